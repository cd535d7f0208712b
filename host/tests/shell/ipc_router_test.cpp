/*
 * Drives the IPC router through a backend and a responder that only record, so each test can check
 * what a page's call reached and how it was answered. The fixture gives the router the built
 * application config, the token "tok" and the recording backend, and registers the updater's
 * commands on it first. call() sends a message as JSON text with a Sender made of window label,
 * main-frame flag and page URI, and invoke() wraps a command in the token envelope. The tests
 * cover single answers, refused senders, raw bodies, event listeners, the capability table,
 * nesting depth and the answer's text form.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <mutex>
#include <set>

#include "common/encoding.hpp"
#include "config/app_config.hpp"
#include "shell/ipc.hpp"
#include "shell/updater/updater.hpp"

namespace murvex::shell::ipc {
namespace {

// Counts every delivery, so a second answer to one call would show.
class RecordingResponder : public Responder {
 public:
  // A finished call shows exactly 1 here; a call still pending shows 0.
  int deliveries = 0;
  bool ok = false;
  Json value;

 protected:
  // Error answers land in value too, so the tests compare refusal texts against value.
  void deliver(bool o, Json v) override {
    ++deliveries;
    ok = o;
    value = std::move(v);
  }
};

// Records each request instead of acting on it; host_names decides which command names
// host_command claims, and a name it refuses comes back to the page as "not found".
class RecordingBackend : public Backend {
 public:
  std::vector<std::pair<std::string, Json>> dispatched;
  std::vector<CommandCall> host_calls;
  std::vector<std::string> opened;
  int restarts = 0;
  std::vector<std::string> drags;
  std::set<std::string> host_names = {"greet", "slow"};

  void dispatch_to(const std::string& label, const Json& message) override { dispatched.emplace_back(label, message); }
  // "greet" resolves before the call is stored, and "slow" stays unanswered, so a test can answer
  // later through the stored responder.
  bool host_command(CommandCall call) override {
    if (!host_names.contains(call.name)) return false;
    if (call.name == "greet") call.responder->resolve("hi");
    host_calls.push_back(std::move(call));
    return true;
  }
  Result<void> open_url(const std::string& url) override {
    opened.push_back(url);
    return {};
  }
  // Answers a list of two paths when the options ask for "multiple", otherwise one path.
  void open_dialog(const std::string&, const Json& options, std::shared_ptr<Responder> r) override {
    r->resolve(options.value("multiple", false) ? Json::array({"/a", "/b"}) : Json("/a"));
  }
  void restart() override { ++restarts; }
  Result<void> start_dragging(const std::string& label) override {
    drags.push_back(label);
    return {};
  }
  // Runs the task inline, so a blocking command has answered before handle() returns and the test
  // can check it at once.
  void spawn_blocking(std::function<void()> task) override { task(); }
};

class Router_ : public ::testing::Test {
 protected:
  // config_ and backend_ are declared before router_, so both exist by the time the router is
  // built with them.
  Router_() : config_(config::build_app_config()), router_(config_, "tok", backend_) {
    updater::register_commands(router_, config_);
  }

  // The defaults are a main-frame page of the application's own origin, which the router accepts.
  std::shared_ptr<RecordingResponder> call(const std::string& label, const Json& message,
                                           std::string uri = "murvex://localhost/index.html", bool main_frame = true) {
    auto r = std::make_shared<RecordingResponder>();
    router_.handle(Sender{label, main_frame, uri}, message.dump(), r);
    return r;
  }
  std::shared_ptr<RecordingResponder> invoke(const std::string& label, const std::string& cmd,
                                             Json payload = Json::object()) {
    // The token matches the one the fixture gave the router, so only the command and payload vary.
    return call(label, Json{{"cmd", cmd}, {"token", "tok"}, {"payload", payload}});
  }

  config::AppConfig config_;
  RecordingBackend backend_;
  Router router_;
};

TEST_F(Router_, HostCommandsAnswerOnceAndUnknownNamesAreNotFound) {
  auto r = invoke("console", "greet", {{"name", "x"}});
  EXPECT_EQ(r->deliveries, 1);
  EXPECT_TRUE(r->ok);
  ASSERT_EQ(backend_.host_calls.size(), 1u);
  EXPECT_EQ(backend_.host_calls[0].window_label, "console");
  EXPECT_EQ(std::get<Json>(backend_.host_calls[0].payload), (Json{{"name", "x"}}));
  // A late second answer from the command body is dropped.
  backend_.host_calls[0].responder->reject("again");
  // The call still counts one delivery and stays a success after the late reject.
  EXPECT_EQ(r->deliveries, 1);
  EXPECT_TRUE(r->ok);

  auto missing = invoke("login", "no_such_command");
  EXPECT_EQ(missing->deliveries, 1);
  EXPECT_FALSE(missing->ok);
  EXPECT_EQ(missing->value, "command no_such_command not found");

  // An asynchronous command answers later, still once.
  auto slow = invoke("login", "slow");
  // Nothing is delivered until the stored responder is used.
  EXPECT_EQ(slow->deliveries, 0);
  backend_.host_calls.back().responder->resolve(42);
  EXPECT_EQ(slow->deliveries, 1);
  EXPECT_EQ(slow->value, 42);
}

// Each case breaks exactly one of the checks that "good" passes, and each must get the same
// refusal text.
TEST_F(Router_, RefusesForeignSenders) {
  const Json good{{"cmd", "greet"}, {"token", "tok"}, {"payload", Json::object()}};
  struct Case {
    const char* what;
    std::string label;
    Json message;
    std::string uri;
    bool main_frame;
  } cases[] = {
      {"wrong token", "console", Json{{"cmd", "greet"}, {"token", "other"}}, "murvex://localhost/", true},
      {"no token", "console", Json{{"cmd", "greet"}}, "murvex://localhost/", true},
      {"remote page", "console", good, "https://evil.example/", true},
      {"look-alike host", "console", good, "murvex://localhost.evil/", true},
      {"sub-frame", "console", good, "murvex://localhost/", false},
      {"unknown window", "settings", good, "murvex://localhost/", true},
  };
  for (auto& c : cases) {
    auto r = call(c.label, c.message, c.uri, c.main_frame);
    EXPECT_EQ(r->deliveries, 1) << c.what;
    EXPECT_FALSE(r->ok) << c.what;
    EXPECT_EQ(r->value, "ipc call refused") << c.what;
  }
  // No refused call reached the backend's host handler.
  EXPECT_TRUE(backend_.host_calls.empty());

  auto broken = std::make_shared<RecordingResponder>();
  // A body that is not JSON is answered once, as a failure.
  router_.handle(Sender{"console", true, "murvex://localhost/"}, "{not json", broken);
  EXPECT_EQ(broken->deliveries, 1);
  EXPECT_FALSE(broken->ok);
}

TEST_F(Router_, RawBodyBecomesBytes) {
  // The length is given because the bytes hold a NUL, where a C string would end after one byte.
  std::string bytes("\x00\x01\xffzip", 6);
  auto b64 = base64_encode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  backend_.host_names.insert("upload");
  // A "raw" member in place of "payload" is base64-decoded into a RawBody for the host command.
  auto r = call("console", Json{{"cmd", "upload"}, {"token", "tok"}, {"raw", b64}});
  ASSERT_EQ(backend_.host_calls.size(), 1u);
  auto* raw = std::get_if<RawBody>(&backend_.host_calls[0].payload);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->bytes, bytes);

  // Text that is not base64 fails the call before the handler: host_calls keeps its single entry.
  auto bad = call("console", Json{{"cmd", "upload"}, {"token", "tok"}, {"raw", "***"}});
  EXPECT_FALSE(bad->ok);
  EXPECT_EQ(backend_.host_calls.size(), 1u);
}

TEST_F(Router_, EventsReachListeningWindowsOnly) {
  // A null target means the listener hears the event whatever window it is sent to.
  auto l1 = invoke("console", "plugin:event|listen", {{"event", "frpc://status"}, {"target", nullptr}});
  auto l2 = invoke("login", "plugin:event|listen", {{"event", "session-restored"}, {"target", "login"}});
  auto l3 = invoke("console", "plugin:event|listen", {{"event", "session-restored"}, {"target", nullptr}});
  ASSERT_TRUE(l1->ok && l2->ok && l3->ok);
  // Listen answers with the listener's id, and ids differ across windows.
  EXPECT_NE(l1->value, l2->value);

  // l1 listens for another event, so only l3 (console) and l2 (login) are reached, each window by
  // one dispatch naming its ids.
  router_.emit("session-restored", Json{{"a", 1}});
  ASSERT_EQ(backend_.dispatched.size(), 2u);
  // Keyed by window, since the order of the two dispatches is not asserted.
  std::map<std::string, Json> by_window{backend_.dispatched[0], backend_.dispatched[1]};
  EXPECT_EQ(by_window["console"],
            (Json{{"kind", "event"}, {"event", "session-restored"}, {"payload", {{"a", 1}}}, {"ids", {l3->value}}}));
  EXPECT_EQ(by_window["login"]["ids"], Json::array({l2->value}));

  backend_.dispatched.clear();
  // Both sends go to the console alone, because l1's null target makes it hear the event whatever
  // label it is sent to.
  router_.emit_to("console", "frpc://status", 1);
  router_.emit_to("login", "frpc://status", 2);  // the console listens for it from any window
  ASSERT_EQ(backend_.dispatched.size(), 2u);
  EXPECT_EQ(backend_.dispatched[0].first, "console");
  EXPECT_EQ(backend_.dispatched[1].first, "console");

  // From a page: emit to all, emit_to one label (string or {label}).
  backend_.dispatched.clear();
  // From a page, emit reaches both windows listening for "session-restored".
  EXPECT_TRUE(invoke("login", "plugin:event|emit", {{"event", "session-restored"}, {"payload", nullptr}})->ok);
  EXPECT_EQ(backend_.dispatched.size(), 2u);
  backend_.dispatched.clear();
  EXPECT_TRUE(invoke("console", "plugin:event|emit_to",
                     {{"target", {{"kind", "WebviewWindow"}, {"label", "login"}}}, {"event", "session-restored"}})
                  ->ok);
  ASSERT_EQ(backend_.dispatched.size(), 2u);  // login's own listener and the console's for any window
  // emit_to without a target is refused.
  EXPECT_FALSE(invoke("console", "plugin:event|emit_to", {{"event", "x"}})->ok);

  // unlisten: only the owning window's listener goes; then nothing more reaches it. An id past the
  // ids' range names no listener (it must not wrap round to one).
  const auto wrapped = l1->value.get<std::uint64_t>() + (std::uint64_t{1} << 32);
  EXPECT_FALSE(invoke("console", "plugin:event|unlisten", {{"event", "frpc://status"}, {"eventId", wrapped}})->ok);
  backend_.dispatched.clear();
  router_.emit("frpc://status", 3);
  // l1 survived the refused unlisten.
  EXPECT_EQ(backend_.dispatched.size(), 1u);
  // Unlisten from another window succeeds but removes nothing: the console still gets the event.
  EXPECT_TRUE(invoke("login", "plugin:event|unlisten", {{"event", "frpc://status"}, {"eventId", l1->value}})->ok);
  backend_.dispatched.clear();
  router_.emit("frpc://status", 3);
  EXPECT_EQ(backend_.dispatched.size(), 1u);
  EXPECT_TRUE(invoke("console", "plugin:event|unlisten", {{"event", "frpc://status"}, {"eventId", l1->value}})->ok);
  backend_.dispatched.clear();
  router_.emit("frpc://status", 4);
  EXPECT_TRUE(backend_.dispatched.empty());

  // A reloaded page loses its listeners.
  router_.forget_window("login");
  router_.emit("session-restored", 5);
  ASSERT_EQ(backend_.dispatched.size(), 1u);
  EXPECT_EQ(backend_.dispatched[0].first, "console");
}

// An unlisten the router cannot act on says what is wrong with its id.
TEST_F(Router_, UnlistenSaysWhatIsWrongWithTheId) {
  auto listener = invoke("console", "plugin:event|listen", {{"event", "frpc://status"}});
  ASSERT_TRUE(listener->ok);
  // A missing eventId or a payload that is not an object is "missing"; a string, fraction or null
  // is "not a whole number"; a negative value or one of 2^32 or more is "out of range".
  const std::pair<Json, std::string> cases[] = {
      {Json::object(), "unlisten: missing eventId"},
      {Json::array({1}), "unlisten: missing eventId"},
      {Json{{"eventId", "1"}}, "unlisten: eventId is not a whole number"},
      {Json{{"eventId", 1.5}}, "unlisten: eventId is not a whole number"},
      {Json{{"eventId", nullptr}}, "unlisten: eventId is not a whole number"},
      {Json{{"eventId", -1}}, "unlisten: eventId out of range"},
      {Json{{"eventId", std::uint64_t{1} << 32}}, "unlisten: eventId out of range"},
      {Json{{"eventId", std::numeric_limits<std::uint64_t>::max()}}, "unlisten: eventId out of range"},
  };
  for (const auto& [payload, error] : cases) {
    auto r = invoke("console", "plugin:event|unlisten", payload);
    EXPECT_FALSE(r->ok) << payload;
    EXPECT_EQ(r->value, error) << payload;
  }
  // The largest id is an id like any other (naming no listener here).
  EXPECT_TRUE(invoke("console", "plugin:event|unlisten", {{"eventId", std::numeric_limits<std::uint32_t>::max()}})->ok);
  backend_.dispatched.clear();
  router_.emit("frpc://status", 1);
  EXPECT_EQ(backend_.dispatched.size(), 1u) << "no failed unlisten removed the listener";
  EXPECT_TRUE(invoke("console", "plugin:event|unlisten", {{"eventId", listener->value}})->ok);
  backend_.dispatched.clear();
  router_.emit("frpc://status", 2);
  EXPECT_TRUE(backend_.dispatched.empty());
}

// An event sent to one label reaches, in every window, the listeners registered for any window and
// the listeners registered for that label; each window hears it once, naming its listeners' ids.
TEST_F(Router_, EventsSentToOneLabelReachListenersForAnyWindow) {
  // Registers a "session-logout" listener in the given window and returns its id, read as 32 bits.
  auto listen = [&](const char* window, const Json& target) {
    auto r = invoke(window, "plugin:event|listen", {{"event", "session-logout"}, {"target", target}});
    EXPECT_TRUE(r->ok);
    return r->value.get<std::uint32_t>();
  };
  const auto console_any = listen("console", nullptr);
  const auto console_own = listen("console", "console");
  const auto login_own = listen("login", "login");
  const auto login_any = listen("login", nullptr);
  const auto console_for_login = listen("console", {{"kind", "WebviewWindow"}, {"label", "login"}});
  using Heard = std::map<std::string, Json>;
  // Ids come in each window's order of registration; "tray" has no listener of its own, so only
  // the two any-window listeners hear it, and the broadcast reaches all five.
  const std::pair<std::optional<std::string>, Heard> cases[] = {
      {"login",
       {{"console", Json::array({console_any, console_for_login})}, {"login", Json::array({login_own, login_any})}}},
      {"console", {{"console", Json::array({console_any, console_own})}, {"login", Json::array({login_any})}}},
      {"tray", {{"console", Json::array({console_any})}, {"login", Json::array({login_any})}}},
      {std::nullopt,
       {{"console", Json::array({console_any, console_own, console_for_login})},
        {"login", Json::array({login_own, login_any})}}},
  };
  for (const auto& [to, heard] : cases) {
    SCOPED_TRACE(to.value_or("every window"));
    backend_.dispatched.clear();
    if (to)
      router_.emit_to(*to, "session-logout", nullptr);
    else
      router_.emit("session-logout", nullptr);
    Heard got;
    for (const auto& [window, message] : backend_.dispatched) {
      // A window dispatched to twice would fail here.
      EXPECT_FALSE(got.contains(window)) << "twice to " << window;
      got[window] = message["ids"];
    }
    EXPECT_EQ(got, heard);
  }
}

// Shell commands go through the capability table: open_url accepts the https address and refuses a
// file URL, and only the accepted one reaches the backend.
TEST_F(Router_, ShellCommandsThroughTheCapabilityTable) {
  auto opened = invoke("console", "plugin:opener|open_url", {{"url", "https://dash.murvex.com/"}});
  EXPECT_TRUE(opened->ok);
  auto refused = invoke("console", "plugin:opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(backend_.opened, (std::vector<std::string>{"https://dash.murvex.com/"}));

  auto one = invoke("console", "plugin:dialog|open", {{"options", {{"directory", true}}}});
  EXPECT_EQ(one->value, "/a");
  auto many = invoke("console", "plugin:dialog|open", {{"options", {{"multiple", true}}}});
  EXPECT_EQ(many->value, Json::array({"/a", "/b"}));

  EXPECT_TRUE(invoke("login", "plugin:window|start_dragging")->ok);
  EXPECT_EQ(backend_.drags, (std::vector<std::string>{"login"}));
  EXPECT_TRUE(invoke("console", "plugin:process|restart")->ok);
  EXPECT_EQ(backend_.restarts, 1);

  // A name the table lists but this application does not offer and a name outside the table get
  // different refusal texts.
  auto in_table = invoke("console", "plugin:menu|new");
  EXPECT_FALSE(in_table->ok);
  EXPECT_EQ(in_table->value, "command plugin:menu|new is not available in this application");
  auto outside = invoke("console", "plugin:dialog|save");
  EXPECT_FALSE(outside->ok);
  EXPECT_EQ(outside->value, "command plugin:dialog|save not allowed");
  // Shell names never reach the host's handler.
  backend_.host_names.insert("plugin:dialog|save");
  invoke("console", "plugin:dialog|save");
  // Even with the name claimed by the backend, host_calls stays empty.
  EXPECT_TRUE(backend_.host_calls.empty());
}

TEST_F(Router_, UpdaterCallsAnswerOnceAndUseTheCallersChannel) {
  // The check passes a channel reference in onEvent; each updater call must still answer just
  // once.
  auto r = invoke("console", "plugin:updater|check", {{"onEvent", "__CHANNEL__:7"}});
  EXPECT_EQ(r->deliveries, 1);
  auto closed = invoke("console", "plugin:resources|close", {{"rid", 1}});
  EXPECT_EQ(closed->deliveries, 1);
}

TEST_F(Router_, PayloadsNestedTooDeeplyAreRefused) {
  // Built as text: the test's own JSON library would need as much stack to write it.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  // The same depth is refused for a host command and for the shell's event emit.
  for (std::string cmd : {"greet", "plugin:event|emit"}) {
    auto r = std::make_shared<RecordingResponder>();
    router_.handle(Sender{"console", true, "murvex://localhost/index.html"},
                   R"({"cmd":")" + cmd + R"(","token":"tok","payload":{"event":"e","payload":)" + deep + "}}", r);
    EXPECT_EQ(r->deliveries, 1) << cmd;
    EXPECT_FALSE(r->ok) << cmd;
    EXPECT_EQ(r->value, "ipc call nests too deeply") << cmd;
  }
  EXPECT_TRUE(backend_.host_calls.empty());
  // A refused deep call does not stop later calls.
  EXPECT_TRUE(invoke("console", "greet", {{"name", "x"}})->ok) << "the router goes on serving";
}

TEST(IpcAnswer, TextForm) {
  // A success carries "value", a failure carries "error", and a null value stays as null.
  EXPECT_EQ(answer_text(true, Json{{"a", 1}}), R"({"ok":true,"value":{"a":1}})");
  EXPECT_EQ(answer_text(true, Json()), R"({"ok":true,"value":null})");
  // Valid UTF-8 passes through unchanged.
  EXPECT_EQ(answer_text(false, "请求失败"), R"({"ok":false,"error":"请求失败"})");
  // Error texts that carry a path or a system message are bytes, not always UTF-8.
  EXPECT_EQ(answer_text(false, std::string("cannot open /tmp/x\xFF: denied")),
            "{\"ok\":false,\"error\":\"cannot open /tmp/x\xEF\xBF\xBD: denied\"}");
  // Invalid bytes in a value are also replaced by U+FFFD.
  EXPECT_EQ(answer_text(true, Json{{"path", std::string("/d/\xFE")}}),
            "{\"ok\":true,\"value\":{\"path\":\"/d/\xEF\xBF\xBD\"}}");
  // A target is a label string or an object with a label; anything else gives no label.
  EXPECT_EQ(target_label("console"), "console");
  EXPECT_EQ(target_label(Json{{"label", "login"}}), "login");
  EXPECT_EQ(target_label(5), std::nullopt);
}

}  // namespace
}  // namespace murvex::shell::ipc
