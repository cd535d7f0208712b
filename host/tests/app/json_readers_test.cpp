// Every reader of JSON from outside (a page's call, a later launch's message, the service's answers,
// the update description, the files the application keeps) given numbers too large for a double:
// each answers as it answers a syntax error, and none lets the parser's error end the process.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "app/app_states.hpp"
#include "app/dispatcher.hpp"
#include "app/prefs.hpp"
#include "config/app_config.hpp"
#include "frpc/autostart_list.hpp"
#include "frpc/config_sync.hpp"
#include "shell/ipc.hpp"
#include "shell/linux/single_instance.hpp"
#include "shell/updater/description.hpp"
#include "shell/window_state.hpp"
#include "sso/exchange.hpp"
#include "support/fake_app.hpp"

namespace murvex::app {
namespace {

namespace fs = std::filesystem;

// Keeps only the last delivered outcome as text. "unanswered" remains if the router returns before
// a reply, and page_call reads the text immediately.
class Answer : public shell::Responder {
 public:
  std::string text = "unanswered";

 protected:
  // The ok flag picks the prefix and json_text renders the value, giving forms such as ok [] or
  // refused followed by a quoted message.
  void deliver(bool ok, Json value) override { text = (ok ? "ok " : "refused ") + json_text(value); }
};

// The router in front of the real dispatcher, as the webview backend wires them.
class DispatchingBackend : public shell::ipc::Backend {
 public:
  explicit DispatchingBackend(shell::App& app) : app_(app) {}
  void dispatch_to(const std::string&, const Json&) override {}
  bool host_command(shell::CommandCall call) override { return invoke_handler_dispatch(app_, std::move(call)); }
  Result<void> open_url(const std::string&) override { return {}; }
  // Dialogs resolve at once with an empty value, so no call waits on a user.
  void open_dialog(const std::string&, const Json&, std::shared_ptr<shell::Responder> r) override { r->resolve({}); }
  void restart() override {}
  Result<void> start_dragging(const std::string&) override { return {}; }
  // Blocking work runs inline, so a command answers before host_command returns and page_call can
  // read the text straight after handle.
  void spawn_blocking(std::function<void()> task) override { task(); }

 private:
  shell::App& app_;
};

// What a later launch's message came to: "delivered" when the running instance acknowledged it.
std::string send_to_instance(const fs::path& socket, const std::string& text) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr was zeroed and at most one byte less than the buffer is copied, so the path stays
  // NUL-terminated.
  std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "no instance";
  }
  (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string reply;
  char buf[16];
  pollfd p{fd, POLLIN, 0};
  // Reads until the peer closes, an error occurs, or ten seconds pass with no data.
  while (::poll(&p, 1, 10000) > 0) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    reply.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Only an exact reply of "1" counts as acknowledged; silence, a closed connection or any other
  // reply reads as ignored.
  return reply == "1" ? "delivered" : "ignored";
}

class JsonReaders : public ::testing::Test {
 protected:
  JsonReaders() { testing::manage_app_states(app); }

  std::string page_call(const std::string& text) {
    auto answer = std::make_shared<Answer>();
    router.handle({"console", true, "murvex://localhost/index.html"}, text, answer);
    return answer->text;
  }
  fs::path file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

  testing::FakeApp app;
  config::AppConfig config = config::build_app_config();
  DispatchingBackend backend{app};
  // The router is built with the token "tok", which every page call in the cases carries.
  shell::ipc::Router router{config, "tok", backend};
};

TEST_F(JsonReaders, NumbersTooLargeForADoubleAreMalformedTextEverywhere) {
  const fs::path runtime = app.root / "runtime";
  fs::create_directories(runtime);
  // Claims the single-instance socket under the test's own runtime folder. The callback records
  // the first argument of each message handed over.
  auto claim = shell::SingleInstanceGuard::acquire(runtime / "instance", {"murvex"}, "/");
  ASSERT_TRUE(claim && claim->guard) << (claim ? "" : claim.error());
  std::vector<std::string> handed_over;
  claim->guard->start([&](std::vector<std::string> args, std::string) { handed_over.push_back(args.at(0)); });
  const fs::path socket = claim->guard->socket_path();

  const std::map<std::string, std::function<std::string(const std::string&)>> readers = {
      {"page call", [&](const std::string& text) { return page_call(text); }},
      {"later launch", [&](const std::string& text) { return send_to_instance(socket, text); }},
      {"prefs.json",
       [](const std::string& text) {
         auto prefs = parse_prefs(text);
         // parse_prefs answers the defaults on unreadable text, so the reader reports either
         // "defaults" or the parsed close action.
         return prefs == default_app_prefs() ? std::string("defaults") : json_text(prefs.close_action);
       }},
      {"window state",
       [&](const std::string& text) {
         // The state is read from a file written fresh for each case, and the reader reports how
         // many windows it kept.
         auto states = shell::load_window_states(file(app.root / "window-state.json", text));
         return std::to_string(states.size()) + " windows";
       }},
      {"autostart list",
       [](const std::string& text) { return std::to_string(frpc::parse_autostart_list(text).size()) + " tunnels"; }},
      {"config sync",
       [](const std::string& text) {
         auto reply = frpc::interpret_config_reply("t", 200, text);
         // Only a refusal's text is reported; any other reply reads as configuration.
         if (auto* refused = std::get_if<frpc::ConfigRefused>(&reply)) return "refused " + refused->text;
         return std::string("configuration");
       }},
      {"code exchange",
       [](const std::string& text) {
         auto outcome = sso::read_exchange_reply(text);
         if (auto* failed = std::get_if<sso::ExchangeFailed>(&outcome)) return "failed " + failed->message;
         return std::string(std::holds_alternative<sso::ExchangeKey>(outcome) ? "key" : "other");
       }},
      {"update description",
       [](const std::string& text) {
         // Compares against kPlatform and the current version 2.0.5. An error result reads as a
         // refusal, while success tells whether an update is on offer.
         auto offer = shell::updater::parse_description(text, shell::updater::kPlatform, "2.0.5");
         if (!offer) return "refused " + offer.error();
         return std::string(*offer ? "offer" : "no offer");
       }},
  };
  // The tail closes the description with a single platform entry, so each case only supplies its
  // opening keys.
  const std::string description_tail =
      R"(,"platforms":{"linux-x86_64":{"url":"https://u.example/a.tar.gz","signature":"c2ln"}}})";
  struct Case {
    std::string reader;
    std::string text;
    std::string expected;
  };
  // 1e308 still fits a double, so in a page call it reaches argument decoding and fails as the
  // wrong type. 1e999 does not fit and is refused before decoding, at any depth. For the other
  // readers, one such number anywhere discards the whole text; for example, the window state keeps
  // 0 of its 2 windows.
  const Case cases[] = {
      // The first of each reader reads the text without the number, so the outcome is the number's.
      {"page call", R"({"cmd":"frpc_log_tail","token":"tok","payload":{"tunnelId":"x","limit":10}})", "ok []"},
      {"page call", R"({"cmd":"frpc_log_tail","token":"tok","payload":{"tunnelId":"x","limit":1e999}})",
       R"(refused "ipc call holds a number out of range")"},
      {"page call", R"({"cmd":"greet","token":"tok","payload":{"name":"a","x":[{"y":-1e999}]}})",
       R"(refused "ipc call holds a number out of range")"},
      {"page call", R"({"cmd":"greet","token":"tok","payload":{"name":"a"},"n":1e999})",
       R"(refused "ipc call holds a number out of range")"},
      {"page call", R"({"cmd":"frpc_log_tail","token":"tok","payload":{"tunnelId":"x","limit":1e308}})",
       R"(refused "invalid args `limit` for command `frpc_log_tail`: invalid type: floating point `1e+308`, expected u64")"},
      {"later launch", R"({"args":["murvex"],"cwd":"/"})", "delivered"},
      {"later launch", R"({"args":["murvex"],"cwd":"/","n":1e999})", "ignored"},
      {"later launch", R"({"args":["murvex",[-1e999]],"cwd":"/"})", "ignored"},
      {"prefs.json", R"({"hideOnStart":true,"closeAction":"quit"})", R"("quit")"},
      {"prefs.json", R"({"hideOnStart":true,"closeAction":"quit","x":1e999})", "defaults"},
      {"prefs.json", R"([true,"quit",{"x":-1e999}])", "defaults"},
      {"window state", R"({"login":{"x":1,"y":2,"width":3,"height":4}})", "1 windows"},
      {"window state", R"({"login":{"x":1,"y":2,"width":3,"height":4},"console":{"x":1e999}})", "0 windows"},
      {"autostart list", R"(["a","b"])", "2 tunnels"},
      {"autostart list", R"(["a",1e999])", "0 tunnels"},
      {"autostart list", R"(["a",[[-1E+999]]])", "0 tunnels"},
      {"config sync", R"({"code":40000,"msg":"m"})", "refused m"},
      {"config sync", R"({"code":30005,"msg":"m","n":1e999})", "refused 拉取配置失败"},
      {"code exchange", R"({"code":10000,"data":"sk"})", "key"},
      {"code exchange", R"({"code":10000,"data":"sk","n":1e999})", "failed 解析响应失败：第 35 字节处不是有效的 JSON"},
      {"update description", R"({"version":"9.0.0")" + description_tail, "offer"},
      {"update description", R"({"version":"9.0.0","size":1e999)" + description_tail, "refused 更新描述无法解析"},
  };
  for (const auto& c : cases) {
    // The trace names the reader and the text, so a failing case can be told apart from the rest.
    SCOPED_TRACE(c.reader + ": " + c.text);
    EXPECT_EQ(readers.at(c.reader)(c.text), c.expected);
  }
  claim->guard->release();
  // Only the first later-launch case, which held no oversized number, reached the callback.
  EXPECT_EQ(handed_over, std::vector<std::string>{"murvex"}) << "only the whole message was handed over";
}

}  // namespace
}  // namespace murvex::app
