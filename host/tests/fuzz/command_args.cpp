// A page's call as the command bridge receives it: the message ({cmd, token, payload} or
// {cmd, token, raw}), the bridge's own commands, and the host commands' argument decoding, answered
// the way the webview backend answers.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/args.hpp"
#include "check.hpp"
#include "config/app_config.hpp"
#include "shell/ipc.hpp"
#include "support/fake_app.hpp"

using namespace murvex;
using shell::ipc::answer_text;

namespace {

// The argument names of the host's commands.
constexpr std::string_view kKeys[] = {"name",   "target", "mode",     "hideOnStart", "closeAction", "on",
                                      "url",    "method", "headers",  "body",        "timeoutMs",   "dashboardUrl",
                                      "apiUrl", "host",   "tunnelId", "baseUrl",     "toml",        "limit"};

class TextResponder : public shell::Responder {
 public:
  int deliveries = 0;

 protected:
  void deliver(bool ok, Json value) override {
    ++deliveries;
    answer_text(ok, value);
  }
};

// Every decoder on every argument name; the answer carries what was decoded.
Json decode_all(const app::args::Decoder& d) {
  Json out = Json::array();
  auto add = [&](const auto& r) { r ? out.push_back(Json(*r)) : out.push_back(r.error()); };
  auto add_optional = [&](const auto& r) {
    if (!r)
      out.push_back(r.error());
    else
      out.push_back(r->has_value() ? Json(**r) : Json());
  };
  for (auto key : kKeys) {
    add(d.text(key));
    add(d.boolean(key));
    add(d.text_map(key));
    add_optional(d.optional_boolean(key));
    add_optional(d.optional_text(key));
    add_optional(d.optional_u64(key));
  }
  return out;
}

class DecodingBackend : public shell::ipc::Backend {
 public:
  explicit DecodingBackend(shell::App& app) : app_(app) {}
  void dispatch_to(const std::string&, const Json& message) override { (void)message.dump(); }
  bool host_command(shell::CommandCall call) override {
    app::args::Decoder decoder(app_, call);
    call.responder->resolve(decode_all(decoder));
    return true;
  }
  Result<void> open_url(const std::string&) override { return {}; }
  void open_dialog(const std::string&, const Json&, std::shared_ptr<shell::Responder> r) override {
    r->resolve(Json());
  }
  void restart() override {}
  Result<void> start_dragging(const std::string&) override { return {}; }
  void spawn_blocking(std::function<void()> task) override { task(); }

 private:
  shell::App& app_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::FakeApp app;
  static const config::AppConfig config = config::build_app_config();
  static DecodingBackend backend(app);
  // A fresh bridge for every input, so that listeners added by one input do not pile up.
  shell::ipc::Router router(config, "fuzz-token", backend);

  auto responder = std::make_shared<TextResponder>();
  router.handle(shell::ipc::Sender{"console", true, "murvex://localhost/index.html"},
                std::string_view(reinterpret_cast<const char*>(data), size), responder);
  FUZZ_CHECK(responder->deliveries == 1);
  return 0;
}
