// The tunnel registry: one entry per tunnel id.
#pragma once
#include <mutex>

namespace murvex::frpc {

class FrpcRegistry {
 public:
  FrpcRegistry() = default;

 private:
  std::mutex mutex_;
};

}  // namespace murvex::frpc
