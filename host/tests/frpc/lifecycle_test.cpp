// The tunnel lifecycle with the stand-in frpc as a real process.
#include "frpc/lifecycle.hpp"

#include <gtest/gtest.h>

#include <future>

#include "frpc/registry_commands.hpp"
#include "frpc/tunnel_log.hpp"
#include "frpc_test_support.hpp"
#include "support/log_capture.hpp"

namespace murvex::test {
namespace {

using frpc::TunnelStatus;

const char* const kConnects =
    "#! out 2026-12-13 10:00:00.000 [I] [client/service.go:301] [abc] login to server success, get run id [abc]\n"
    "#! out 2026-12-13 10:00:00.010 [I] [proxy/proxy_manager.go:177] [abc] [ssh-1] start proxy success\n"
    "#! out 2026-12-13 10:00:00.020 [W] [proxy/proxy_manager.go:180] [abc] [web] start error: port already used\n"
    "#! hang\n";

class Lifecycle : public ::testing::Test {
 protected:
  TunnelTestApp app;
};

TEST_F(Lifecycle, StartWithoutConfigurationFailsWithoutEventOrEntry) {
  auto r = frpc::start_tunnel(app, "t1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "frpc 配置不存在，请先同步该隧道配置（frpc_sync）");
  EXPECT_TRUE(app.events().empty());
  EXPECT_EQ(*frpc::frpc_status_all(app), Json::object());
}

TEST_F(Lifecycle, RunsReportsProxiesAndStops) {
  auto cfg = write_script(app, "t1", kConnects);
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(app.wait_until([](auto& all) {
    for (auto& e : all)
      if (e.event == "frpc://proxies" && e.payload["proxies"].size() == 2) return true;
    return false;
  }));
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"starting", "running"}));
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "running");
  EXPECT_EQ(*frpc::frpc_proxies(app, "t1"), (Json{{"ssh-1", true}, {"web", false}}));
  EXPECT_TRUE(frpc::frpc_started_at(app, "t1")->is_number_integer());
  EXPECT_EQ(*frpc::frpc_started_at_all(app), (Json{{"t1", *frpc::frpc_started_at(app, "t1")}}));
  for (auto& e : app.events()) EXPECT_EQ(e.target, "console");

  // The process's argv: "-c" and the stored configuration's path.
  auto argv = read_file(cfg.string() + ".argv");
  EXPECT_NE(argv.find("\t-c\t" + cfg.string() + "\n"), std::string::npos) << argv;

  // A second start while it runs changes nothing.
  app.clear_events();
  auto again = frpc::frpc_start(app, "t1");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "该隧道已在运行");
  EXPECT_TRUE(app.events().empty());

  // The log file got every line with its level.
  auto tail = tunnel_tail(app, "t1", 10);
  ASSERT_EQ(tail.size(), 3u);
  EXPECT_EQ(tail[0].lv, "OK");
  EXPECT_EQ(tail[2].lv, "WARN");

  int pid = recorded_pids(cfg).at(0);
  testing::LogCapture log;
  ASSERT_TRUE(frpc::frpc_stop(app, "t1"));
  EXPECT_NE(log.text().find("[murvex_client_v2_lib::frpc][info] [frpc] 用户停止 tunnel=t1\n"), std::string::npos)
      << log.text();
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"stopped"}));
  EXPECT_TRUE(eventually([&] { return !alive(pid); }));
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "stopped");
  EXPECT_EQ(*frpc::frpc_proxies(app, "t1"), Json::object());
  EXPECT_EQ(*frpc::frpc_started_at(app, "t1"), nullptr);
  // The old process's end does not change the stopped tunnel.
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"stopped"}));
}

TEST_F(Lifecycle, RestartOfRunningTunnelSendsStoppedThenStarting) {
  auto cfg = write_script(app, "t1", "#! hang\n");
  ASSERT_TRUE(frpc::restart_tunnel(app, "t1"));
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"starting"}));
  ASSERT_TRUE(eventually([&] { return recorded_pids(cfg).size() == 1; }));
  ASSERT_TRUE(frpc::restart_tunnel(app, "t1"));
  EXPECT_EQ(app.statuses("t1"), (std::vector<std::string>{"starting", "stopped", "starting"}));
  ASSERT_TRUE(eventually([&] { return recorded_pids(cfg).size() == 2; }));
  EXPECT_TRUE(eventually([&] { return !alive(recorded_pids(cfg)[0]); }));
  EXPECT_TRUE(alive(recorded_pids(cfg)[1]));
}

TEST_F(Lifecycle, ExitWithoutOutputIsLaunchFaultWithoutRetry) {
  auto sleeper = std::make_shared<RecordingSleeper>(0);
  app.registry().set_sleeper(sleeper);
  auto cfg = write_script(app, "t1", "#! exit 3\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(app.wait_status("t1", "errored"));
  auto st = app.events_named("frpc://status").back().payload;
  EXPECT_EQ(
      st.dump(),
      R"({"tunnelId":"t1","status":"errored","detail":"frpc 异常退出（退出码 3），未产生任何输出","cause":"launch"})");
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
  EXPECT_TRUE(sleeper->delays().empty());
  EXPECT_EQ(*frpc::frpc_launch_faults_all(app), std::vector<std::string>{"t1"});
  EXPECT_EQ(recorded_pids(cfg).size(), 1u);
}

TEST_F(Lifecycle, SignalDeathWithoutOutputHasGenericDetail) {
  write_script(app, "t1", "#! signal 9\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(app.wait_status("t1", "errored"));
  EXPECT_EQ(app.events_named("frpc://status").back().payload["detail"], "frpc 异常退出，未产生任何输出");
}

TEST_F(Lifecycle, MissingExecutableIsLaunchFault) {
  BinDirRunner nowhere(app.root / "no-such-dir");
  app.runner = &nowhere;
  write_script(app, "t1", "#! hang\n");
  auto r = frpc::frpc_start(app, "t1");
  ASSERT_FALSE(r);
  auto sent = app.events_named("frpc://status");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].payload["status"], "starting");
  EXPECT_EQ(sent[1].payload["status"], "errored");
  EXPECT_EQ(sent[1].payload["cause"], "launch");
  EXPECT_EQ(sent[1].payload["detail"], "启动失败：" + r.error());
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "errored");
  EXPECT_EQ(*frpc::frpc_launch_faults_all(app), std::vector<std::string>{"t1"});
}

// Exits after output retry after 1, 2, 4, 8, 16, 30, 30 seconds; "running" resets the count.
TEST_F(Lifecycle, UnexpectedExitsBackOffAndRunningResets) {
  auto sleeper = std::make_shared<RecordingSleeper>(8);
  app.registry().set_sleeper(sleeper);
  auto cfg = write_script(app, "t1",
                          "#! run 8\n#! out [I] login to server success\n#! exit 0\n"
                          "#! run *\n#! out [I] [service.go:1] connecting\n#! exit 1\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(sleeper->wait_delays(9));
  sleeper->join();
  EXPECT_EQ(sleeper->delays(), (std::vector<int>{1, 2, 4, 8, 16, 30, 30, 1, 2}));
  // Every start after a back-off shows "errored" until a login, and an exit gives "退出码 1".
  auto st = app.statuses("t1");
  EXPECT_EQ(st.front(), "starting");
  EXPECT_EQ(std::count(st.begin(), st.end(), "starting"), 1);
  EXPECT_EQ(std::count(st.begin(), st.end(), "running"), 1);
  bool exit_detail = false;
  for (auto& e : app.events_named("frpc://status"))
    if (e.payload["detail"] == "退出码 1" && e.payload["cause"].is_null()) exit_detail = true;
  EXPECT_TRUE(exit_detail);
  auto tail = tunnel_tail(app, "t1", 100);
  bool counted = false;
  for (auto& r : tail)
    if (r.lv == "WARN" && r.m == "frpc 退出，30s 后重连（第 7 次）…") counted = true;
  EXPECT_TRUE(counted);
  ASSERT_TRUE(frpc::frpc_stop(app, "t1"));
  EXPECT_EQ(recorded_pids(cfg).size(), 9u);
}

TEST_F(Lifecycle, StopDuringBackOffMeansNoStart) {
  auto sleeper = std::make_shared<RecordingSleeper>(0);
  app.registry().set_sleeper(sleeper);
  auto cfg = write_script(app, "t1", "#! out [I] hello\n#! exit 1\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(sleeper->wait_delays(1));
  ASSERT_TRUE(frpc::frpc_stop(app, "t1"));
  sleeper->release();
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
  EXPECT_EQ(recorded_pids(cfg).size(), 1u);
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "stopped");
  EXPECT_EQ(app.statuses("t1").back(), "stopped");
}

TEST_F(Lifecycle, LogoutStopsEveryTunnelAndDeletesBothDirectories) {
  auto c1 = write_script(app, "t1", "#! hang\n");
  auto c2 = write_script(app, "t2", "#! out [I] hello\n#! hang\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(frpc::frpc_start(app, "t2"));
  ASSERT_TRUE(eventually([&] { return recorded_pids(c1).size() == 1 && recorded_pids(c2).size() == 1; }));
  ASSERT_TRUE(app.wait_until([](auto& all) {
    for (auto& e : all)
      if (e.event == "frpc://log") return true;
    return false;
  }));
  int p1 = recorded_pids(c1)[0], p2 = recorded_pids(c2)[0];
  app.clear_events();
  frpc::logout_cleanup(app);
  EXPECT_EQ(app.statuses("t1"), std::vector<std::string>{"stopped"});
  EXPECT_EQ(app.statuses("t2"), std::vector<std::string>{"stopped"});
  EXPECT_EQ(app.events().size(), 2u);
  EXPECT_TRUE(eventually([&] { return !alive(p1) && !alive(p2); }));
  EXPECT_EQ(*frpc::frpc_status_all(app), Json::object());
  EXPECT_FALSE(std::filesystem::exists(app.data_dir / "frpc"));
  EXPECT_FALSE(std::filesystem::exists(app.log_dir / "tunnels"));
  // A later entry starts again at generation 0.
  write_script(app, "t1", "#! hang\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  EXPECT_EQ(app.registry().with([](auto& m) { return m.at("t1").generation; }), 1u);
}

TEST_F(Lifecycle, StopAllOnExitKillsSilentlyAndKeepsEntries) {
  auto c1 = write_script(app, "t1", "#! out [I] login to server success\n#! hang\n");
  auto c2 = write_script(app, "t2", "#! hang\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(frpc::frpc_start(app, "t2"));
  ASSERT_TRUE(app.wait_status("t1", "running"));
  ASSERT_TRUE(eventually([&] { return recorded_pids(c2).size() == 1; }));
  int p1 = recorded_pids(c1)[0], p2 = recorded_pids(c2)[0];
  app.clear_events();
  frpc::stop_all_on_exit(app);
  EXPECT_TRUE(eventually([&] { return !alive(p1) && !alive(p2); }));
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
  EXPECT_TRUE(app.events().empty());
  EXPECT_EQ(*frpc::frpc_status_all(app), (Json{{"t1", "running"}, {"t2", "starting"}}));
  EXPECT_TRUE(frpc::frpc_started_at(app, "t1")->is_number_integer());
}

// A process that writes a flood of lines before its start has stored its handle: the start handles
// at most the one line that came before it, the runner's reader waiting meanwhile, and returns; the
// reader handles the rest, every line in order. (The reader used to go on reading into a queue without
// limit while the starting thread handled the whole flood.)
TEST_F(Lifecycle, AFloodBeforeTheStartIsDoneWaitsForItsLines) {
  // The spawn returns only once the process's first line has reached the reader, however slow the
  // machine, so the flood has begun before the start stores its handle. Whether that line is queued
  // for the start or handled by the reader once the start is done depends on the scheduler.
  struct LateStore : BinDirRunner {
    Result<std::shared_ptr<shell::Child>> spawn(const std::filesystem::path& p, const std::vector<std::string>& a,
                                                std::function<void(shell::ChildEvent)> cb) override {
      auto first_line = std::make_shared<std::promise<void>>();
      auto arrived = first_line->get_future();
      auto child = BinDirRunner::spawn(p, a, [first_line, cb = std::move(cb)](shell::ChildEvent e) mutable {
        if (first_line) std::exchange(first_line, nullptr)->set_value();
        cb(std::move(e));
      });
      if (child) arrived.wait_for(std::chrono::seconds(60));
      return child;
    }
  } runner;
  app.runner = &runner;
  app.registry().set_sleeper(std::make_shared<RecordingSleeper>(0));
  const auto starter = std::this_thread::get_id();
  std::atomic<int> on_starter{0};
  app.on_emit = [&](std::string_view, std::string_view event, const Json&) {
    if (event == "frpc://log" && std::this_thread::get_id() == starter) ++on_starter;
  };
  write_script(app, "t1", "#! flood 20000 line\n#! exit 1\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  EXPECT_LE(on_starter, 1);
  ASSERT_TRUE(runner.wait_all_ended(std::chrono::seconds(60)));
  auto logs = app.events_named("frpc://log");
  ASSERT_EQ(logs.size(), 20001u);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(logs[i].payload["m"], "line " + std::to_string(i));
  EXPECT_LE(on_starter, 1);
}

// Descriptors this process holds open on files of the tunnels' log folder.
int open_tunnel_logs(TunnelTestApp& app) {
  auto dir = frpc::tunnels_log_dir(app);
  if (!dir) return -1;
  int n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(fd.path(), ec);
    if (!ec && target.parent_path() == *dir) ++n;
  }
  return n;
}

// A tunnel's log stays open only while its process may write: once every process has ended (one
// stopped, one that ended on its own without a reconnection), no log file is held, and a new start
// writes to the same log again.
TEST_F(Lifecycle, ATunnelsLogIsHeldOnlyWhileItsProcessRuns) {
  write_script(app, "t1", kConnects);
  write_script(app, "t2", "#! out [W] starting\n#! exit 0\n");
  app.registry().set_sleeper(std::make_shared<RecordingSleeper>(0));
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(app.wait_status("t1", "running"));
  EXPECT_EQ(open_tunnel_logs(app), 1);
  ASSERT_TRUE(frpc::frpc_stop(app, "t1"));
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
  EXPECT_EQ(open_tunnel_logs(app), 0);

  ASSERT_TRUE(frpc::frpc_start(app, "t2"));
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
  EXPECT_TRUE(eventually([&] { return open_tunnel_logs(app) == 0; }));
  EXPECT_FALSE(tunnel_tail(app, "t2", 10).empty());

  const auto before = tunnel_tail(app, "t1", 100).size();
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(eventually([&] { return tunnel_tail(app, "t1", 100).size() == before + 3; }));
  ASSERT_TRUE(frpc::frpc_stop(app, "t1"));
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
}

// A process that closes its output and goes on running is still running, and a stop ends it.
TEST_F(Lifecycle, AProcessThatClosesItsOutputRunsUntilStopped) {
  auto cfg = write_script(app, "t1", "#! out [I] login to server success\n#! close 1\n#! close 2\n#! wait\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(app.wait_status("t1", "running"));
  const int pid = recorded_pids(cfg).at(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(alive(pid));
  EXPECT_EQ(*frpc::frpc_status(app, "t1"), "running");
  ASSERT_TRUE(frpc::frpc_stop(app, "t1"));
  ASSERT_TRUE(app.bin_runner.wait_all_ended());  // reaped: its end was reported
  EXPECT_FALSE(alive(pid));
  EXPECT_EQ(app.statuses("t1").back(), "stopped");
}

// What was on its way when the application quit: a configuration sync's restart, a start, a
// reconnection after its back-off. None of them leaves a process behind the application.
TEST_F(Lifecycle, NoStartAfterTheStopAllAtExit) {
  auto sleeper = std::make_shared<RecordingSleeper>(0);
  app.registry().set_sleeper(sleeper);
  auto c1 = write_script(app, "t1", "#! hang\n");
  auto c2 = write_script(app, "t2", "#! out [I] hello\n#! exit 1\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(frpc::frpc_start(app, "t2"));
  ASSERT_TRUE(sleeper->wait_delays(1));
  ASSERT_TRUE(eventually([&] { return recorded_pids(c1).size() == 1; }));
  frpc::stop_all_on_exit(app);
  app.clear_events();

  EXPECT_TRUE(frpc::restart_tunnel(app, "t1"));
  EXPECT_TRUE(frpc::start_tunnel(app, "t3"));  // not even an entry is made
  sleeper->release();
  ASSERT_TRUE(app.bin_runner.wait_all_ended());
  EXPECT_EQ(recorded_pids(c1).size(), 1u);
  EXPECT_EQ(recorded_pids(c2).size(), 1u);
  EXPECT_TRUE(app.events().empty());
  EXPECT_EQ(*frpc::frpc_status_all(app), (Json{{"t1", "starting"}, {"t2", "errored"}}));
}

TEST_F(Lifecycle, StopOfUnknownTunnelSendsStoppedAndCreatesNothing) {
  ASSERT_TRUE(frpc::frpc_stop(app, "ghost"));
  EXPECT_EQ(app.statuses("ghost"), std::vector<std::string>{"stopped"});
  EXPECT_EQ(*frpc::frpc_status_all(app), Json::object());
  EXPECT_EQ(*frpc::frpc_status(app, "ghost"), "stopped");
  EXPECT_EQ(*frpc::frpc_proxies(app, "ghost"), Json::object());
  EXPECT_EQ(*frpc::frpc_started_at(app, "ghost"), nullptr);
}

TEST_F(Lifecycle, OutputEdgesReachTheLogAsLines) {
  app.registry().set_sleeper(std::make_shared<RecordingSleeper>(0));
  write_script(app, "t1",
               "#! write [I] split \n#! sleep 50\n#! write line\\n\n"
               "#! write crlf line\\r\\n\n"
               "#! write bad \\xff\\xfe bytes\\n\n"
               "#! write-err [E] on stderr\\n\n"
               "#! long 200000\n"
               "#! write no final newline\n");
  ASSERT_TRUE(frpc::frpc_start(app, "t1"));
  ASSERT_TRUE(app.wait_status("t1", "errored"));
  auto logs = app.events_named("frpc://log");
  std::vector<std::string> ms;
  for (auto& e : logs) ms.push_back(e.payload["m"]);
  ASSERT_GE(ms.size(), 6u);
  EXPECT_EQ(ms[0], "[I] split line");
  EXPECT_EQ(ms[1], "crlf line");
  EXPECT_EQ(ms[2], "bad \xEF\xBF\xBD\xEF\xBF\xBD bytes");
  EXPECT_NE(std::find(ms.begin(), ms.end(), "[E] on stderr"), ms.end());
  EXPECT_NE(std::find(ms.begin(), ms.end(), std::string(200000, 'x')), ms.end());
  EXPECT_NE(std::find(ms.begin(), ms.end(), "no final newline"), ms.end());
}

}  // namespace
}  // namespace murvex::test
