// Logout as one step for the tunnel engine, with the stand-in frpc as real processes: from the
// moment logout begins no tunnel starts, whatever started before is ended by the clean-up, and
// when logout answers no frpc runs, the registry is empty and the configurations are gone.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/logout.hpp"
#include "auth/commands.hpp"
#include "frpc/config_sync.hpp"
#include "frpc/frpc_test_support.hpp"
#include "frpc/lifecycle.hpp"
#include "frpc/registry_commands.hpp"
#include "frpc/supervisor.hpp"

namespace murvex::app {
namespace {

using test::alive;
using test::eventually;
using test::write_script;

// The test's keychain: the fake store, with a step of the test run while logout deletes the key.
class KeychainDuringLogout : public shell::CredentialStore {
 public:
  explicit KeychainDuringLogout(shell::CredentialStore& inner) : inner_(inner) {}
  Result<std::optional<std::string>> read(const std::string& s, const std::string& a) override {
    return inner_.read(s, a);
  }
  Result<void> write(const std::string& s, const std::string& a, const std::string& secret) override {
    return inner_.write(s, a, secret);
  }
  Result<bool> remove(const std::string& s, const std::string& a) override {
    if (auto step = std::exchange(during_deletion, nullptr)) step();
    return inner_.remove(s, a);
  }
  std::function<void()> during_deletion;

 private:
  shell::CredentialStore& inner_;
};

// The build's runner, remembering the pid of every process it started.
class PidRecordingRunner : public shell::ProcessRunner {
 public:
  explicit PidRecordingRunner(shell::ProcessRunner& inner) : inner_(inner) {}
  std::filesystem::path sidecar_path(const std::string& name) override { return inner_.sidecar_path(name); }
  Result<std::shared_ptr<shell::Child>> spawn(const std::filesystem::path& program,
                                              const std::vector<std::string>& args,
                                              std::function<void(shell::ChildEvent)> on_event) override {
    if (auto step = std::exchange(before_spawn, nullptr)) step();
    auto child = inner_.spawn(program, args, std::move(on_event));
    if (child) {
      std::lock_guard lock(mutex_);
      pids_.push_back((*child)->pid());
    }
    return child;
  }
  std::vector<int> pids() {
    std::lock_guard lock(mutex_);
    return pids_;
  }
  bool none_alive() {
    return eventually([&] {
      for (int pid : pids())
        if (alive(pid)) return false;
      return true;
    });
  }
  // Whether every process started is gone from the process table now, zombies included.
  bool none_left() {
    for (int pid : pids())
      if (std::filesystem::exists("/proc/" + std::to_string(pid))) return false;
    return true;
  }
  std::function<void()> before_spawn;

 private:
  shell::ProcessRunner& inner_;
  std::mutex mutex_;
  std::vector<int> pids_;
};

class LogoutApp : public test::TunnelTestApp {
 public:
  LogoutApp() {
    runner = &recording;
    credentials_fake.items[{auth::kKeychainService, auth::kKeychainAccount}] = "sk-1";
    session.set("sk-1");
  }
  // The children's readers reach this handle until they end: they end before any part of it goes.
  ~LogoutApp() override {
    frpc::stop_all_on_exit(*this);
    bin_runner.wait_all_ended();
  }
  shell::CredentialStore& credentials() override { return keychain; }
  Result<std::filesystem::path> app_data_dir() override {
    std::function<void()> step;
    {
      std::lock_guard lock(step_mutex_);
      if (std::this_thread::get_id() == data_dir_step_thread_) step = std::exchange(data_dir_step_, nullptr);
    }
    if (step) step();
    return test::TunnelTestApp::app_data_dir();
  }
  // Runs the step once, at the next look-up of the data directory that this thread makes.
  void at_next_data_dir_lookup(std::function<void()> step) {
    std::lock_guard lock(step_mutex_);
    data_dir_step_thread_ = std::this_thread::get_id();
    data_dir_step_ = std::move(step);
  }

  KeychainDuringLogout keychain{credentials_fake};
  PidRecordingRunner recording{bin_runner};
  auth::Session session;

 private:
  std::mutex step_mutex_;
  std::function<void()> data_dir_step_;
  std::thread::id data_dir_step_thread_;
};

std::string answer_of(const Result<void>& r) { return r ? "null" : r.error(); }
std::string answer_of(const Result<Json>& r) { return r ? json_text(*r) : r.error(); }

// While the key is being deleted, every way of starting a tunnel is refused and changes nothing:
// when the deletion then fails, the tunnels are as they were and start again; when it succeeds,
// nothing of them is left.
TEST(LogoutTunnels, NoTunnelStartsFromTheMomentLogoutBegins) {
  for (const bool deletion_fails : {true, false}) {
    SCOPED_TRACE(deletion_fails ? "the deletion fails" : "the deletion succeeds");
    LogoutApp app;
    write_script(app, "t1", "x = 1\n");
    write_script(app, "t2", "x = 2\n");
    ASSERT_TRUE(frpc::frpc_start(app, "t1"));
    ASSERT_TRUE(app.wait_status("t1", "running"));
    const int running = app.recording.pids().at(0);

    std::vector<std::string> answers;
    app.keychain.during_deletion = [&] {
      answers.push_back(answer_of(frpc::frpc_start(app, "t2")));
      answers.push_back(answer_of(frpc::restart_tunnel(app, "t1")));
      answers.push_back(answer_of(frpc::frpc_sync(app, app.session, "t3", "https://api.murvex.localhost")));
    };
    if (deletion_fails) app.credentials_fake.remove_error = "access denied";
    auto r = logout(app, app.session);

    EXPECT_EQ(answers, std::vector<std::string>(3, frpc::kLoggingOut));
    EXPECT_EQ(app.recording.pids().size(), 1u) << "a process was started during the logout";
    EXPECT_TRUE(app.statuses("t2").empty());
    if (deletion_fails) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), "退出登录失败：access denied");
      EXPECT_EQ(*auth::has_session(app.session), true);
      EXPECT_TRUE(alive(running));
      EXPECT_EQ(*frpc::frpc_status_all(app), (Json{{"t1", "running"}}));
      ASSERT_TRUE(frpc::frpc_start(app, "t2")) << "the gate stays closed after a failed logout";
      EXPECT_TRUE(app.wait_status("t2", "running"));
    } else {
      ASSERT_TRUE(r) << r.error();
      EXPECT_TRUE(app.recording.none_left()) << "an frpc was still in the process table when logout answered";
      EXPECT_EQ(*frpc::frpc_status_all(app), Json::object());
      EXPECT_FALSE(std::filesystem::exists(app.data_dir / "frpc"));
    }
  }
}

// A start that lands after the clean-up has emptied the registry but before the configurations are
// deleted (the page starting tunnels while the user logs out): it must not leave a process serving
// the previous account's tunnel behind.
TEST(LogoutTunnels, AStartMeetingTheCleanUpLeavesNothingBehind) {
  LogoutApp app;
  write_script(app, "t1", "x = 1\n");
  write_script(app, "t2", "x = 2\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  std::string answer = "not tried";
  app.keychain.during_deletion = [&] {
    // Logout's next look-up of the data directory is the clean-up's, for the configuration folder.
    app.at_next_data_dir_lookup([&] { answer = answer_of(frpc::frpc_start(app, "t2")); });
  };
  auto r = logout(app, app.session);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(answer, frpc::kLoggingOut);
  EXPECT_TRUE(app.recording.none_alive()) << "an frpc outlived the logout";
  EXPECT_EQ(*frpc::frpc_status_all(app), Json::object());
  EXPECT_FALSE(std::filesystem::exists(app.data_dir / "frpc"));
}

// A start that was spawning its process when logout began: logout waits for it to store its
// process, then ends it with the others before it answers.
TEST(LogoutTunnels, AStartUnderWayIsEndedBeforeLogoutAnswers) {
  LogoutApp app;
  write_script(app, "t1", "x = 1\n");
  std::future<Result<Json>> logged_out;
  bool answered_while_spawning = false;
  app.recording.before_spawn = [&] {
    logged_out = std::async(std::launch::async, [&] { return logout(app, app.session); });
    answered_while_spawning = logged_out.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready;
  };
  EXPECT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(logged_out.valid());
  ASSERT_EQ(logged_out.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(answered_while_spawning) << "logout answered while a start was spawning its process";
  auto r = logged_out.get();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(app.recording.none_alive());
  EXPECT_EQ(*frpc::frpc_status_all(app), Json::object());
  EXPECT_EQ(app.statuses("t1").back(), "stopped");
}

// A reconnection whose back-off ends during the logout waits: after a failed deletion the tunnel
// reconnects as before, after a successful one it is gone for good.
TEST(LogoutTunnels, AReconnectionWaitsForTheLogoutsOutcome) {
  for (const bool deletion_fails : {true, false}) {
    SCOPED_TRACE(deletion_fails ? "the deletion fails" : "the deletion succeeds");
    LogoutApp app;
    auto sleeper = std::make_shared<test::RecordingSleeper>(0);  // holds every back-off for the test
    app.registry().set_sleeper(sleeper);
    write_script(app, "t1", "#! out [I] hello\n#! exit 1\n");
    ASSERT_TRUE(frpc::frpc_start(app, "t1"));
    ASSERT_TRUE(sleeper->wait_delays(1));

    app.keychain.during_deletion = [&] { sleeper->release(); };
    if (deletion_fails) app.credentials_fake.remove_error = "access denied";
    auto r = logout(app, app.session);
    EXPECT_EQ(r.has_value(), !deletion_fails);
    EXPECT_EQ(app.recording.pids().size(), 1u) << "a reconnection started during the logout";
    ASSERT_EQ(sleeper->delays().size(), 2u) << "the reconnection was not put off";
    EXPECT_EQ(sleeper->delays()[1], frpc::kReconnectDuringLogout.count());

    sleeper->release();
    EXPECT_EQ(app.recording.pids().size(), deletion_fails ? 2u : 1u);
    const Json left = deletion_fails ? Json{{"t1", "errored"}} : Json::object();
    EXPECT_EQ(*frpc::frpc_status_all(app), left);
  }
}

}  // namespace
}  // namespace murvex::app
