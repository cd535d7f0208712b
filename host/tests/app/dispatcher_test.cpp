/*
 * Drives invoke_handler_dispatch on a fake application with the app states registered. It checks
 * exact-name lookup, argument decoding and its error texts, and the shapes of answers. It also
 * checks threading: task commands answer after dispatch returns, logout waits on the keyring off
 * the caller's thread and ahead of stalled requests, and slow requests never delay runtime timers.
 * The call helper pairs a RecordingResponder's future with one dispatch and waits a bounded time.
 * A sweep then sends every command every argument replaced by unusual values, and inspects the
 * file tree and the opener afterwards.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>

#include "app/app_states.hpp"
#include "app/states.hpp"
#include "auth/fake_service.hpp"
#include "auth/session.hpp"
#include "frpc/lifecycle.hpp"
#include "frpc/registry.hpp"
#include "sso/sso_state.hpp"
#include "support/fake_app.hpp"

namespace murvex::app {
namespace {

// Records the one answer of a call and lets a test wait for it.
class RecordingResponder : public shell::Responder {
 public:
  std::future<std::pair<bool, Json>> answer() { return promise_.get_future(); }

 protected:
  // Setting a promise a second time throws, so each recorder expects exactly one answer per call.
  void deliver(bool ok, Json value) override { promise_.set_value({ok, std::move(value)}); }

 private:
  std::promise<std::pair<bool, Json>> promise_;
};

// Counts the answers of calls that may outlive the test's body (requests left waiting on a slow
// service).
class CountingResponder : public shell::Responder {
 public:
  explicit CountingResponder(std::shared_ptr<std::atomic<int>> n) : n_(std::move(n)) {}

 protected:
  // Only a count is kept; the shared pointer keeps the counter alive for answers that arrive after
  // the test body ends.
  void deliver(bool, Json) override { ++*n_; }

 private:
  std::shared_ptr<std::atomic<int>> n_;
};

struct Outcome {
  bool handled;
  bool ok;
  Json value;
};

Outcome call(shell::App& app, const std::string& name, shell::Payload payload) {
  auto responder = std::make_shared<RecordingResponder>();
  auto answer = responder->answer();
  bool handled = invoke_handler_dispatch(app, {name, std::move(payload), "console", responder});
  // An unknown name is rejected synchronously, and the responder is never used.
  if (!handled) return {false, false, nullptr};
  // The ten-second bound turns a command that never answers into the value "no answer" instead of
  // a hung test; handled stays true.
  if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {true, false, "no answer"};
  auto [ok, value] = answer.get();
  return {true, ok, value};
}

class DispatcherTest : public ::testing::Test {
 protected:
  DispatcherTest() { testing::manage_app_states(app); }
  testing::FakeApp app;
};

TEST_F(DispatcherTest, KnowsExactlyTheThirtyNineCommandsByExactName) {
  // The rejected names are near misses of real ones (changed case, a trailing space, a shortened
  // or extended name, an empty name), so lookup must be exact.
  EXPECT_EQ(command_names().size(), 39u);
  for (const char* name : {"Greet", "greet ", "app_prefs", "", "plugin:event|emit", "frpc_start_"})
    EXPECT_FALSE(call(app, name, Json::object()).handled) << name;
}

TEST_F(DispatcherTest, DecodesArgumentsByKindAndReportsTheKey) {
  struct Case {
    std::string name;
    shell::Payload payload;
    bool ok;
    std::string error_part;  // must appear in the error text
  };
  // An array payload counts as lacking the key, and a raw body is not read as an object for a
  // command that takes keys. limit rejects negatives, fractions and strings. Every error must name
  // both the key and the command.
  const std::vector<Case> cases = {
      {"greet", Json{{"name", "Ada"}}, true, ""},
      {"greet", Json::object(), false, "missing required key name"},
      {"greet", Json{{"name", nullptr}}, false, "`name`"},
      {"greet", Json::array({"Ada"}), false, "missing required key name"},
      {"switch_window", Json{{"target", 5}}, false, "`target`"},
      {"app_prefs_set", Json::object(), true, ""},
      {"app_prefs_set", shell::RawBody{"{}"}, false, "`hideOnStart`"},
      {"app_prefs_set", Json{{"hideOnStart", "yes"}}, false, "`hideOnStart`"},
      {"app_prefs_set", Json{{"hideOnStart", nullptr}, {"closeAction", nullptr}}, true, ""},
      {"app_platform", shell::RawBody{"\x01\x02"}, true, ""},
      {"app_autostart_set", Json{{"on", 1}}, false, "`on`"},
      {"frpc_log_tail", Json{{"tunnelId", "t"}, {"limit", -1}}, false, "`limit`"},
      {"frpc_log_tail", Json{{"tunnelId", "t"}, {"limit", 2.5}}, false, "`limit`"},
      {"frpc_log_tail", Json{{"tunnelId", "t"}, {"limit", "10"}}, false, "`limit`"},
      {"frpc_start", Json::object(), false, "missing required key tunnelId"},
      {"api_request", Json{{"url", "u"}, {"method", "GET"}, {"headers", {{"a", 1}}}}, false, "`headers`"},
      {"node_ping", Json::object(), false, "missing required key host"},
  };
  for (const auto& c : cases) {
    auto out = call(app, c.name, c.payload);
    ASSERT_TRUE(out.handled) << c.name;
    EXPECT_EQ(out.ok, c.ok) << c.name << " " << out.value.dump();
    if (!c.ok) {
      ASSERT_TRUE(out.value.is_string()) << c.name;
      EXPECT_NE(out.value.get<std::string>().find(c.error_part), std::string::npos) << c.name << ": " << out.value;
      EXPECT_NE(out.value.get<std::string>().find(c.name), std::string::npos) << "names the command: " << out.value;
    }
  }
}

// switch_window with a numeric target must fail in decoding, before the body runs: LastActive
// keeps its initial "login" and neither window records a call.
TEST_F(DispatcherTest, BadArgumentChangesNothing) {
  app.window("console").visible = true;
  auto out = call(app, "switch_window", Json{{"target", 5}});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(app.states.get<LastActive>().get(), "login");
  EXPECT_TRUE(app.window("console").calls().empty());
  EXPECT_TRUE(app.window("login").calls().empty());
}

TEST_F(DispatcherTest, AnswersShapesOfTheApplicationCommands) {
  EXPECT_EQ(call(app, "app_platform", Json::object()).value, "linux");
  // app_version ignores its payload, even a bare number.
  EXPECT_EQ(call(app, "app_version", Json(42)).value, "2.0.5");
  EXPECT_EQ(call(app, "app_prefs_get", Json::object()).value.dump(), R"({"hideOnStart":false,"closeAction":"tray"})");
  auto greeting = call(app, "greet", Json{{"name", "Ada"}}).value.get<std::string>();
  EXPECT_TRUE(greeting.starts_with("Hello, Ada!")) << greeting;
  EXPECT_EQ(call(app, "has_session", Json::object()).value, false);
}

TEST_F(DispatcherTest, MissingStateIsReportedAndTheBodyDoesNotRun) {
  testing::FakeApp bare;
  // bare never had the states registered, so the command answers the lookup error instead of
  // running its body.
  auto out = call(bare, "app_prefs_get", Json::object());
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.value.get<std::string>().find("state not managed"), std::string::npos);
}

TEST_F(DispatcherTest, TaskCommandsAnswerFromTheRuntimeWhileOthersAreServed) {
  // A task command's decoding error is answered by the task, after invoke_handler_dispatch has returned.
  auto responder = std::make_shared<RecordingResponder>();
  auto answer = responder->answer();
  // node_ping lacks host, yet dispatch still returns true at once. The decoding error arrives
  // later from the task, after app_platform has already been served.
  ASSERT_TRUE(invoke_handler_dispatch(app, {"node_ping", Json::object(), "console", responder}));
  EXPECT_TRUE(call(app, "app_platform", Json::object()).ok);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto [ok, value] = answer.get();
  EXPECT_FALSE(ok);
  EXPECT_NE(value.get<std::string>().find("host"), std::string::npos);
}

TEST_F(DispatcherTest, LogoutWaitsForTheKeyringOffTheCallersThread) {
  // A keyring that does not answer: its store is held until the test lets it go.
  std::unique_lock keyring(app.credentials_fake.mutex);
  auto responder = std::make_shared<RecordingResponder>();
  auto answer = responder->answer();
  // Dispatch runs on its own thread, so the test can notice if it blocks on the held keyring
  // instead of returning.
  auto dispatched = std::async(std::launch::async, [&] {
    return invoke_handler_dispatch(app, {"logout", Json::object(), "console", responder});
  });
  const bool returned = dispatched.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Short-circuits so that a blocked dispatch does not also make this call wait.
  const bool others_served = returned && call(app, "app_platform", Json::object()).ok;
  const bool waited = answer.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout;
  // Unlocking before any assertion lets logout finish even when a check fails. Otherwise the async
  // future's destructor, which waits for its task, would hang the test.
  keyring.unlock();
  EXPECT_TRUE(returned) << "the call waited for the keyring";
  EXPECT_TRUE(others_served);
  EXPECT_TRUE(waited) << "logout answered before the keyring did";
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  auto [ok, value] = answer.get();
  EXPECT_TRUE(ok) << value.dump();
}

// Requests to a service that has stopped answering fill the blocking pool (the fake has four
// threads) and more wait behind them: logout still answers as soon as the keychain does.
TEST_F(DispatcherTest, LogoutNeverWaitsBehindStalledRequests) {
  testing::FakeService service;
  auto answered = std::make_shared<std::atomic<int>>(0);
  // Six requests go to an endpoint that holds its reply for 60 seconds, past the 45-second
  // timeout. Four fill the blocking pool and two queue behind them.
  const Json stalled = {{"url", service.base() + "/__probe/slow-head?ms=60000"},
                        {"method", "GET"},
                        {"headers", Json::object()},
                        {"timeoutMs", 45000u}};
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(invoke_handler_dispatch(
        app, {"api_request", stalled, "console", std::make_shared<CountingResponder>(answered)}));
  // Both a session and a stored key exist, so logout has something to clear in each.
  app.states.get<auth::Session>().set("sk-1");
  app.credentials_fake.items[{auth::kKeychainService, auth::kKeychainAccount}] = "sk-1";

  auto out = call(app, "logout", Json::object());
  EXPECT_TRUE(out.ok) << out.value.dump();
  // Zero answered means logout finished while all six requests were still pending.
  EXPECT_EQ(answered->load(), 0) << "a request ended before logout answered";
  EXPECT_TRUE(app.credentials_fake.items.empty());
  EXPECT_EQ(call(app, "has_session", Json::object()).value, false);
  // The stalled requests end with the service.
}

TEST_F(DispatcherTest, HostileArgumentsAreAnsweredAndNeverNameAPathOrAnAddress) {
  app.states.manage<frpc::FrpcRegistry>();
  app.states.manage<sso::SsoState>();
  // Every argument the commands take, with values that reach no network and no real window.
  const Json base = Json::parse(R"({"name":"n","target":"console","mode":"dark","hideOnStart":false,
      "closeAction":"tray","on":true,"url":"https://evil.example/","method":"GET","headers":{},"body":"b",
      "timeoutMs":100,"dashboardUrl":"https://evil.example","apiUrl":"https://evil.example","host":"-h",
      "tunnelId":"t","baseUrl":"https://evil.example","toml":"x","limit":3})");
  // The values are numbers at and past the integer limits, and wrong container and scalar kinds.
  // They also include an embedded NUL, relative and absolute paths, option-like and shell-laden
  // text, other-scheme and userinfo URLs, and a 1 MiB string.
  const std::vector<Json> hostile = {Json(5),
                                     Json(-1),
                                     Json(2.5),
                                     Json(18446744073709551615ull),
                                     Json::array({"x"}),
                                     Json::object(),
                                     Json(nullptr),
                                     Json(false),
                                     Json(""),
                                     Json(std::string("a\0b", 3)),
                                     Json("../escape"),
                                     Json("../../escape"),
                                     Json("/tmp/murvex-escape"),
                                     Json("-c"),
                                     Json("a\nb;$(touch escape)`id`|x"),
                                     Json("file:///etc/passwd"),
                                     Json("https://evil.example@api.murvex.localhost.evil.example/"),
                                     Json(std::string(1 << 20, 'x'))};
  // Where "../../escape" would lead from the tunnel configuration and log folders (which the logout
  // and the clearing of the logs remove, so they are made again before each call).
  std::ofstream(app.root / "escape.toml") << "x";
  // A command that read this file through a path taken from its arguments would echo the word
  // planted, which the loop checks for.
  std::ofstream(app.root / "escape.log") << "1\tINFO\tplanted\n";
  // Worked count: base, three non-object payloads, and 18 keys each replaced by the 18 values give
  // 328 payloads. Each is sent to every one of the 39 commands.
  std::vector<Json> payloads = {base, Json::array(), Json("t"), Json(nullptr)};
  for (const auto& [key, _] : base.items())
    for (const auto& value : hostile) {
      Json p = base;
      p[key] = value;
      payloads.push_back(std::move(p));
    }
  for (auto name : command_names())
    for (const auto& payload : payloads) {
      std::filesystem::create_directories(app.root / "data" / "frpc");
      std::filesystem::create_directories(app.root / "logs" / "tunnels");
      auto out = call(app, std::string(name), payload);
      ASSERT_TRUE(out.handled) << name;
      // Every combination must be answered within the helper's ten seconds.
      ASSERT_NE(out.value, "no answer") << name << " " << payload.dump().substr(0, 200);
      EXPECT_EQ(json_text(out.value).find("planted"), std::string::npos)
          << name << " " << payload.dump().substr(0, 200);
    }
  app.drain_main();
  frpc::stop_all_on_exit(app);
  app.states.get<sso::SsoState>().stop();

  // No browser was sent anywhere, and only the application's own folders were opened.
  for (const auto& url : app.opener_fake.opened) EXPECT_TRUE(url.starts_with(app.root.string() + "/")) << url;
  // No id found a configuration to start, and ids and addresses named no file: the tree holds only
  // the application's own names and the planted files, unchanged.
  for (const auto& e : app.events())
    EXPECT_FALSE(e.event == "frpc://status" && e.payload["status"] == "starting") << e.payload;
  EXPECT_TRUE(std::filesystem::exists(app.root / "escape.toml"));
  EXPECT_TRUE(std::filesystem::exists(app.root / "escape.log"));
  // Any path under the root beyond these nine entries fails the check below.
  const std::set<std::string> expected = {
      "data", "data/prefs.json", "data/autostart.json", "data/window-theme", "data/frpc",
      "logs", "logs/tunnels",    "escape.toml",         "escape.log"};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(app.root))
    EXPECT_TRUE(expected.contains(entry.path().lexically_relative(app.root).string())) << entry.path();
  // None of the places an argument could have named as escape may exist afterwards: relative to
  // the root, its parent or the working directory, or the absolute path.
  for (const auto& path : {app.root / "escape", app.root.parent_path() / "escape",
                           std::filesystem::current_path() / "escape", std::filesystem::path("/tmp/murvex-escape")})
    EXPECT_FALSE(std::filesystem::exists(path)) << path;
}

TEST_F(DispatcherTest, SlowRequestsNeverHoldUpTheRuntimesTimers) {
  // More requests waiting on a slow service than the runtime has workers (the fake has two), then a
  // back-off timer: it must fire while they are all still waiting.
  testing::FakeService service;
  auto answered = std::make_shared<std::atomic<int>>(0);
  const Json slow = {
      {"url", service.base() + "/__probe/slow-head?ms=8000"}, {"method", "GET"}, {"headers", Json::object()}};
  // Three eight-second requests against the fake's two workers, so at least one is still queued
  // when the timer is set.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        invoke_handler_dispatch(app, {"api_request", slow, "console", std::make_shared<CountingResponder>(answered)}));
  auto fired = std::make_shared<std::promise<int>>();
  auto when = fired->get_future();
  // The callback holds its own copies of both shared pointers, so it stays valid even if it runs
  // after the test has moved on.
  app.runtime().after(std::chrono::milliseconds(50), [fired, answered] { fired->set_value(answered->load()); });
  ASSERT_EQ(when.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The timer records how many requests had answered when it fired; zero means it fired while all
  // three were still waiting.
  EXPECT_EQ(when.get(), 0) << "the timer waited for a slow request to end";
}

}  // namespace
}  // namespace murvex::app
