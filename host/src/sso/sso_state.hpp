// The pending browser sign-in, if any.
#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "common/guarded.hpp"

namespace murvex::sso {

struct PendingSso {
  std::string login_url;                         // kept for sso_reopen
  std::shared_ptr<std::atomic<bool>> cancelled;  // shared with the callback listener
};

struct SsoState : Guarded<std::optional<PendingSso>> {};

}  // namespace murvex::sso
