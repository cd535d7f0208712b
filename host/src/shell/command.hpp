// A command call from the page, as the shell hands it to the host.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <variant>

#include "common/json.hpp"

namespace murvex::shell {

// A raw byte body, sent by the page instead of a JSON value.
struct RawBody {
  std::string bytes;
};
using Payload = std::variant<Json, RawBody>;

// The answer channel of one call. Only the first answer is delivered; later ones are dropped.
class Responder {
 public:
  virtual ~Responder() = default;
  void resolve(Json value) {
    if (!answered_.exchange(true)) deliver(true, std::move(value));
  }
  void reject(std::string text) {
    if (!answered_.exchange(true)) deliver(false, Json(std::move(text)));
  }
  bool answered() const { return answered_.load(); }

 protected:
  // ok: value is the success value; !ok: value is the error text as a JSON string.
  virtual void deliver(bool ok, Json value) = 0;

 private:
  std::atomic<bool> answered_{false};
};

struct CommandCall {
  std::string name;
  Payload payload;
  std::string window_label;  // the calling webview's window
  std::shared_ptr<Responder> responder;
};

}  // namespace murvex::shell
