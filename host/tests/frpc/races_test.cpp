// Interleavings that real processes cannot time, driven through a fake process runner.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "frpc/lifecycle.hpp"
#include "frpc/registry_commands.hpp"
#include "frpc_test_support.hpp"
#include "shell/log.hpp"

namespace murvex::test {
namespace {

// Stands in for a spawned process. kill() only counts calls, and the child counts as reaped once
// it has been killed and is not held.
class FakeChild : public shell::Child {
 public:
  explicit FakeChild(int pid) : pid_(pid) {}
  int pid() const override { return pid_; }
  // kill() always succeeds and delivers no Terminated event; tests inject every event themselves
  // through the callback that FakeRunner records.
  Result<void> kill() override {
    ++kills;
    return {};
  }
  // No process behind it: gone once killed, unless a test holds it in the table until reap().
  bool wait_reaped(std::chrono::milliseconds limit) override {
    // Blocks for up to limit and returns true as soon as at least one kill has happened and no
    // hold is in place. Otherwise it returns false when the limit runs out.
    std::unique_lock lock(mutex_);
    return reaped_changed_.wait_for(lock, limit, [&] { return kills > 0 && !held_; });
  }
  // Holding makes wait_reaped keep failing after a kill, so a test can keep logout's clean-up
  // blocked until reap() is called.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void reap() {
    {
      std::lock_guard lock(mutex_);
      // The hold is cleared under the mutex, and waiters are woken after the lock is released so
      // that they re-check the predicate.
      held_ = false;
    }
    reaped_changed_.notify_all();
  }
  // This is atomic because an async logout_cleanup thread increments it while the test thread
  // reads it.
  std::atomic<int> kills{0};

 private:
  int pid_;
  std::mutex mutex_;
  std::condition_variable reaped_changed_;
  bool held_ = false;
};

// Records each spawn instead of starting a process. The pid is 1000 plus the spawn index, so the
// first child gets 1000 and the second 1001.
class FakeRunner : public shell::ProcessRunner {
 public:
  struct Spawned {
    std::vector<std::string> args;
    // The callback handed to spawn. Tests call it to feed output or termination events to the
    // supervisor.
    std::function<void(shell::ChildEvent)> deliver;
    std::shared_ptr<FakeChild> child;
  };
  std::filesystem::path sidecar_path(const std::string& name) override { return "/fake/" + name; }
  Result<std::shared_ptr<shell::Child>> spawn(const std::filesystem::path&, const std::vector<std::string>& args,
                                              std::function<void(shell::ChildEvent)> cb) override {
    auto child = std::make_shared<FakeChild>(1000 + static_cast<int>(spawned.size()));
    // The record is pushed before on_spawn runs, so the hook can already reach runner.spawned. The
    // hook runs inside spawn, before the caller has stored the returned handle.
    spawned.push_back({args, std::move(cb), child});
    if (on_spawn) on_spawn();
    return std::shared_ptr<shell::Child>(child);
  }
  std::vector<Spawned> spawned;
  // A hook that is empty unless a test sets it. Tests reset it to run it only once.
  std::function<void()> on_spawn;
};

shell::ChildEvent out(std::string line) { return {shell::ChildEvent::Kind::Stdout, std::move(line), {}, {}}; }
shell::ChildEvent ended(int code) { return {shell::ChildEvent::Kind::Terminated, {}, code, {}}; }

class Races : public ::testing::Test {
 protected:
  void SetUp() override {
    // Routes all process starts through the fake runner, and back-off waits through the sleeper.
    // The sleeper records each delay and resumes only on release().
    app.runner = &runner;
    app.registry().set_sleeper(sleeper);
    // Gives tunnel t1 a configuration so that frpc_start can find it.
    write_script(app, "t1", "x = 1\n");
  }
  TunnelTestApp app;
  FakeRunner runner;
  std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>(0);
};

TEST_F(Races, StartSupersededBetweenSpawnAndStoreKillsItsProcess) {
  runner.on_spawn = [&] {
    // Clearing the hook first keeps the later start in this test from being stopped again.
    runner.on_spawn = nullptr;
    ASSERT_TRUE(frpc::stop_tunnel(app, "t1"));
  };
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));  // superseded starts report success
  ASSERT_EQ(runner.spawned.size(), 1u);
  // One kill means the start noticed that it had been superseded and killed its own child.
  EXPECT_EQ(runner.spawned[0].child->kills, 1);
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"starting", "stopped"}));
  // Its events are dropped, and the entry holds no process.
  runner.spawned[0].deliver(out("[I] login to server success"));
  runner.spawned[0].deliver(ended(1));
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "stopped");
  // The dropped Terminated event schedules no back-off.
  EXPECT_TRUE(sleeper->delays().empty());
  EXPECT_TRUE(frpc::frpc_start(app, "t1"));
  EXPECT_EQ(runner.spawned.size(), 2u);
}

TEST_F(Races, SupervisorFromBeforeLogoutCannotTouchLaterSignIn) {
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  frpc::logout_cleanup(app);
  write_script(app, "t1", "x = 2\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));  // the new entry is at generation 1 again
  ASSERT_EQ(runner.spawned.size(), 2u);
  // Clears the log of events, so the checks below only see what the old process's events produce.
  app.clear_events();

  // The new entry reuses generation 1, so the stale callback must be rejected by entry identity as
  // well, not by generation number alone.
  auto& old = runner.spawned[0];
  old.deliver(out("[I] login to server success"));
  old.deliver(out("[I] [ssh] start proxy success"));
  old.deliver(ended(1));
  EXPECT_TRUE(app.events().empty());
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "starting");
  EXPECT_EQ(*frpc::frpc_proxies(app, "t1"), Json::object());
  EXPECT_TRUE(sleeper->delays().empty());
  EXPECT_EQ(runner.spawned[1].child->kills, 0);
  EXPECT_EQ(frpc::frpc_start(app, "t1").error(), "该隧道已在运行");  // the new process is still owned
}

// Logout's clean-up answers only once the processes it killed have left the process table.
TEST_F(Races, LogoutCleanUpWaitsForItsKilledProcessesToBeReaped) {
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  auto& child = *runner.spawned.at(0).child;
  // The hold goes in before clean-up starts, so the kill cannot count as reaped yet.
  child.hold();
  auto cleaned = std::async(std::launch::async, [&] { frpc::logout_cleanup(app); });
  // Still blocked after 300 ms, although the kill below has already happened.
  EXPECT_EQ(cleaned.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(child.kills, 1);
  child.reap();
  // Once the child is reaped, clean-up returns well within the limit.
  EXPECT_EQ(cleaned.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(Races, StopDuringOutputEventIsNeverOverwrittenByRunning) {
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  std::atomic<bool> stopped{false};
  // The stop lands after the output event's ownership check, while its line is being logged.
  app.on_emit = [&](std::string_view, std::string_view event, const Json&) {
    // The exchange makes the stop run on the first log event only, even though every later line
    // also emits one.
    if (event == "frpc://log" && !stopped.exchange(true)) {
      ASSERT_TRUE(frpc::stop_tunnel(app, "t1"));
    }
  };
  // This login line would set the status to running, but the stop lands first and must win.
  runner.spawned[0].deliver(out("[I] [ssh] login to server success"));
  runner.spawned[0].deliver(out("[I] [ssh] start proxy success"));
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"starting", "stopped"}));
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "stopped");
  EXPECT_EQ(*frpc::frpc_proxies(app, "t1"), Json::object());
  // The proxy line arrives after the stop, so it produces no proxies event.
  EXPECT_TRUE(app.events_named("frpc://proxies").empty());
}

TEST_F(Races, NewStartDuringBackOffWins) {
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  runner.spawned[0].deliver(out("[I] hello"));
  runner.spawned[0].deliver(ended(1));
  // The first unexpected exit waits backoff_delay(0), which is 1 second.
  ASSERT_EQ(sleeper->delays(), std::vector<int>{1});
  ASSERT_TRUE(frpc::restart_tunnel(app, "t1"));  // as frpc_sync does
  ASSERT_EQ(runner.spawned.size(), 2u);
  // The back-off start wakes up superseded by the restart. It neither spawns a third process nor
  // kills the second.
  sleeper->release();
  EXPECT_EQ(runner.spawned.size(), 2u);
  EXPECT_EQ(runner.spawned[1].child->kills, 0);
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "starting");
}

TEST_F(Races, EventsBeforeTheHandleIsStoredAreHandledAfterIt) {
  // The process writes and ends before start_tunnel has stored its handle.
  runner.on_spawn = [&] {
    // Both events arrive while frpc_start is still inside spawn, before it has stored the handle.
    runner.spawned[0].deliver(out("[I] hello"));
    runner.spawned[0].deliver(ended(0));
  };
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  // The exit is still acted on once the handle is stored, which schedules the 1 second back-off.
  EXPECT_EQ(sleeper->delays(), std::vector<int>{1});
  // Without this reset, the back-off spawn would re-deliver the same events to the first process.
  runner.on_spawn = nullptr;
  sleeper->release();
  // The back-off start found no stale handle in the entry.
  EXPECT_EQ(runner.spawned.size(), 2u);
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "errored");
}

TEST_F(Races, FailedReconnectEndsRetries) {
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  runner.spawned[0].deliver(out("[I] hello"));
  runner.spawned[0].deliver(ended(1));
  std::filesystem::remove_all(app.data_dir / "frpc");  // the configuration is gone by then
  sleeper->release();
  // The last status event reports why the reconnection failed, and it carries no cause.
  auto last = app.events_named("frpc://status").back().payload;
  EXPECT_EQ(last["status"], "errored");
  EXPECT_EQ(last["detail"], "重连失败：frpc 配置不存在，请先同步该隧道配置（frpc_sync）");
  EXPECT_TRUE(last["cause"].is_null());
  // No second process is spawned when the configuration is missing.
  EXPECT_EQ(runner.spawned.size(), 1u);
}

TEST_F(Races, LogoutDuringBackOffLeavesNoTrace) {
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  runner.spawned[0].deliver(out("[I] hello"));
  runner.spawned[0].deliver(ended(1));
  ASSERT_EQ(sleeper->delays(), std::vector<int>{1});
  auto logs = app.events_named("frpc://log");
  ASSERT_FALSE(logs.empty());
  // The last tunnel log line holds the back-off message, so a reconnection is pending when logout
  // happens.
  ASSERT_NE(logs.back().payload["m"].get<std::string>().find("后重连"), std::string::npos);

  frpc::logout_cleanup(app);
  // Logout removes the tunnel log directory.
  ASSERT_FALSE(std::filesystem::exists(app.log_dir / "tunnels"));
  app.clear_events();
  std::ostringstream captured;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  // This sink captures application-log writes made while the stale back-off finishes.
  shell::log::add_sink(sink);
  sleeper->release();  // the back-off ends after the logout
  shell::log::remove_sink(sink);

  EXPECT_TRUE(app.events().empty());
  EXPECT_FALSE(std::filesystem::exists(app.log_dir / "tunnels")) << "the tunnel log directory came back";
  EXPECT_EQ(captured.str(), "") << "the superseded reconnection wrote to the application log";
  // The stale back-off spawns nothing.
  EXPECT_EQ(runner.spawned.size(), 1u);
}

TEST_F(Races, WarningsAndErrorsAlsoGoToTheApplicationLog) {
  std::ostringstream captured;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  // The pattern prints the logger name, the level and the message, which is the shape the expected
  // strings below match.
  sink->set_pattern("%n %l %v");
  shell::log::add_sink(sink);
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  runner.spawned[0].deliver(out("[W] [web] start error: port used"));
  runner.spawned[0].deliver(out("[E] boom"));
  // Info lines stay out of the application log.
  runner.spawned[0].deliver(out("[I] quiet"));
  // A process error event, as opposed to a line of output.
  runner.spawned[0].deliver({shell::ChildEvent::Kind::Error, "pipe broke", {}, {}});
  shell::log::remove_sink(sink);
  const auto text = captured.str();
  EXPECT_NE(text.find("murvex_client_v2_lib::frpc warning [frpc:t1] [W] [web] start error: port used"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("murvex_client_v2_lib::frpc error [frpc:t1] [E] boom"), std::string::npos);
  // Process errors are logged at error level with a fixed prefix before their text.
  EXPECT_NE(text.find("murvex_client_v2_lib::frpc error [frpc:t1] 进程错误：pipe broke"), std::string::npos);
  EXPECT_EQ(text.find("quiet"), std::string::npos);
  // The process error reaches the tunnel log too.
  auto logs = app.events_named("frpc://log");
  // The tunnel log entry uses "m" for the message and "lv" for the level.
  EXPECT_EQ(logs.back().payload["m"], "frpc 进程错误：pipe broke");
  EXPECT_EQ(logs.back().payload["lv"], "ERR");
}

}  // namespace
}  // namespace murvex::test
