// The POSIX child-process runner against the stand-in frpc and small system programs.
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "shell/linux/child_environment.hpp"
#include "shell/plugins.hpp"

namespace murvex::shell {
namespace {

// Collects every event of one child and waits for its end.
struct Recorder {
  std::mutex m;
  std::condition_variable cv;
  std::vector<ChildEvent> events;
  bool ended = false;

  std::function<void(ChildEvent)> sink() {
    return [this](ChildEvent e) {
      std::lock_guard l(m);
      if (ended) ADD_FAILURE() << "event after Terminated";
      ended = e.kind == ChildEvent::Kind::Terminated;
      events.push_back(std::move(e));
      cv.notify_all();
    };
  }
  bool wait(std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::unique_lock l(m);
    return cv.wait_for(l, limit, [&] { return ended; });
  }
  std::vector<std::string> lines(ChildEvent::Kind kind) {
    std::lock_guard l(m);
    std::vector<std::string> out;
    for (auto& e : events)
      if (e.kind == kind) out.push_back(e.data);
    return out;
  }
  ChildEvent last() {
    std::lock_guard l(m);
    return events.back();
  }
};

class ProcessRunnerTest : public ::testing::Test {
 protected:
  ProcessRunnerTest() {
    char tmpl[] = "/tmp/murvex-runner-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~ProcessRunnerTest() override { std::filesystem::remove_all(dir); }
  std::filesystem::path script(const std::string& steps) {
    auto p = dir / "cfg.toml";
    std::ofstream(p) << steps;
    return p;
  }
  std::filesystem::path standin() { return std::filesystem::path(MURVEX_TEST_BIN_DIR) / "frpc"; }
  std::unique_ptr<ProcessRunner> runner = make_process_runner();
  std::filesystem::path dir;
};

TEST_F(ProcessRunnerTest, WholeLinesInOrderThenTermination) {
  auto cfg = script(
      "#! write first \n#! sleep 30\n#! write half\\nsecond\\n\n"
      "#! write crlf\\r\\n\n#! write bad\\xff\\n\n#! write \\n\n"
      "#! write-err [E] err line\\n\n#! long 300000\n"
      "#! flood 5000 n\n#! write tail without newline\n#! exit 7\n");
  Recorder rec;
  ASSERT_TRUE(runner->spawn(standin(), {"-c", cfg.string()}, rec.sink()));
  ASSERT_TRUE(rec.wait());
  auto out = rec.lines(ChildEvent::Kind::Stdout);
  ASSERT_EQ(out.size(), 5u + 1 + 5000 + 1);
  EXPECT_EQ(out[0], "first half");
  EXPECT_EQ(out[1], "second");
  EXPECT_EQ(out[2], "crlf\r");  // bytes as written; the supervisor trims
  EXPECT_EQ(out[3], "bad\xff");
  EXPECT_EQ(out[4], "");
  EXPECT_EQ(out[5], std::string(300000, 'x'));
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(out[6 + i], "n " + std::to_string(i));
  EXPECT_EQ(out.back(), "tail without newline");
  EXPECT_EQ(rec.lines(ChildEvent::Kind::Stderr), std::vector<std::string>{"[E] err line"});
  auto end = rec.last();
  EXPECT_EQ(end.kind, ChildEvent::Kind::Terminated);
  EXPECT_EQ(end.exit_code, 7);
  EXPECT_FALSE(end.signal);
}

TEST_F(ProcessRunnerTest, SignalDeathAndKill) {
  Recorder died;
  ASSERT_TRUE(runner->spawn(standin(), {"-c", script("#! out x\n#! signal 15\n").string()}, died.sink()));
  ASSERT_TRUE(died.wait());
  EXPECT_FALSE(died.last().exit_code);
  EXPECT_EQ(died.last().signal, SIGTERM);

  // A child that ignores SIGTERM still ends on kill; killing it again after the reap is harmless.
  Recorder hung;
  auto child =
      runner->spawn(standin(), {"-c", script("#! ignore-term\n#! out ready\n#! hang\n").string()}, hung.sink());
  ASSERT_TRUE(child);
  {
    std::unique_lock l(hung.m);
    ASSERT_TRUE(hung.cv.wait_for(l, std::chrono::seconds(10), [&] { return !hung.events.empty(); }));
  }
  ::kill((*child)->pid(), SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(hung.ended);
  EXPECT_FALSE((*child)->wait_reaped(std::chrono::milliseconds(50)));
  ASSERT_TRUE((*child)->kill());
  // Once the wait says so, the pid is gone from the process table.
  ASSERT_TRUE((*child)->wait_reaped(std::chrono::seconds(10)));
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string((*child)->pid())));
  ASSERT_TRUE(hung.wait());
  EXPECT_EQ(hung.last().signal, SIGKILL);
  EXPECT_TRUE((*child)->kill());
}

TEST_F(ProcessRunnerTest, ChildStartsWithDefaultSignalsAndOnlyStdio) {
  // The tests' main ignores SIGPIPE; block SIGUSR1 here too: neither may reach the child.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  Recorder rec;
  auto r = runner->spawn("sh", {"-c", "grep -E '^Sig(Blk|Ign)' /proc/self/status; ls -l /proc/self/fd"}, rec.sink());
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(r);
  ASSERT_TRUE(rec.wait());
  auto out = rec.lines(ChildEvent::Kind::Stdout);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "SigBlk:\t0000000000000000");
  // glibc's posix_spawn leaves its two internal signals (32, 33) ignored; every other is default.
  ASSERT_EQ(out[1].rfind("SigIgn:\t", 0), 0u);
  EXPECT_EQ(std::stoull(out[1].substr(8), nullptr, 16) & ~0x180000000ull, 0u) << out[1];
  // 0, 1, 2 and the descriptor ls opens for /proc/self/fd: nothing inherited beyond stdio.
  auto fds = std::count_if(out.begin(), out.end(), [](auto& l) { return !l.empty() && l[0] == 'l'; });
  EXPECT_EQ(fds, 4) << ::testing::PrintToString(out);
}

// Variables the application sets for its own libraries stay out of its children; a value the user
// gave stands in both.
TEST_F(ProcessRunnerTest, ChildGetsTheUsersEnvironment) {
  ::setenv("MURVEX_TEST_USERS", "user's", 1);
  set_own_variable("MURVEX_TEST_OWN", "1");
  set_own_variable("MURVEX_TEST_USERS", "1");
  EXPECT_STREQ(std::getenv("MURVEX_TEST_OWN"), "1");
  EXPECT_STREQ(std::getenv("MURVEX_TEST_USERS"), "user's");
  Recorder rec;
  ASSERT_TRUE(
      runner->spawn("sh", {"-c", "echo \"${MURVEX_TEST_OWN-unset} $MURVEX_TEST_USERS ${HOME:+home}\""}, rec.sink()));
  ASSERT_TRUE(rec.wait());
  EXPECT_EQ(rec.lines(ChildEvent::Kind::Stdout), std::vector<std::string>{"unset user's home"});
}

// A line longer than 1 MiB (750,000 characters of three bytes) comes in pieces of at most 1 MiB,
// each cut between characters (one straddles the limit), and nothing is lost.
TEST_F(ProcessRunnerTest, AnOverlongLineComesInWholeCharacters) {
  std::string want;
  for (int i = 0; i < 750000; ++i) want += "中";
  // All at once, and with a pause right after the first 1 MiB, which ends inside a character: the
  // reader then holds exactly that much, without the byte after it.
  for (const char* command :
       {"yes 中 | head -c 3000000 | tr -d '\\n'",
        "f=$(mktemp); yes 中 | head -c 3000000 | tr -d '\\n' > $f; head -c 1048576 $f; sleep 0.3; tail -c +1048577 $f; "
        "rm -f $f"}) {
    Recorder rec;
    ASSERT_TRUE(runner->spawn("sh", {"-c", command}, rec.sink()));
    ASSERT_TRUE(rec.wait());
    auto out = rec.lines(ChildEvent::Kind::Stdout);
    ASSERT_EQ(out.size(), 3u) << command;  // 1 MiB less a byte, again, and the rest
    std::string joined;
    for (auto& piece : out) {
      EXPECT_LE(piece.size(), 1u << 20);
      EXPECT_EQ(piece.size() % 3, 0u) << command;
      EXPECT_EQ(piece.rfind("中", 0), 0u) << command;
      joined += piece;
    }
    EXPECT_TRUE(joined == want) << command << ": " << joined.size() << " bytes";
  }
}

// The child forks and exits; what it left behind goes on writing into the inherited pipes without
// end, faster than the receiver takes the lines (as the tunnel engine, which writes each to a file).
// The child's own output and its end are still reported, and the pipes are closed behind it.
TEST_F(ProcessRunnerTest, EndIsReportedWhileAProcessLeftBehindKeepsWriting) {
  auto cfg = script("#! out before\n#! write-err on stderr\\n\n#! fork 300\n#! flood 1000000000 left behind\n");
  Recorder rec;
  auto slow = [sink = rec.sink()](ChildEvent e) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    sink(std::move(e));
  };
  ASSERT_TRUE(runner->spawn(standin(), {"-c", cfg.string()}, slow));
  const bool ended = rec.wait(std::chrono::seconds(20));
  int left_behind = 0;
  std::ifstream(cfg.string() + ".forked") >> left_behind;
  ASSERT_GT(left_behind, 0);
  if (!ended) ::kill(left_behind, SIGKILL);
  ASSERT_TRUE(ended);
  EXPECT_EQ(rec.last().exit_code, 0);
  EXPECT_EQ(rec.lines(ChildEvent::Kind::Stdout).at(0), "before");
  EXPECT_EQ(rec.lines(ChildEvent::Kind::Stderr), std::vector<std::string>{"on stderr"});
  // Its next write finds the pipe closed, and SIGPIPE ends it.
  auto gone = [&] {
    std::ifstream st("/proc/" + std::to_string(left_behind) + "/stat");
    std::string s;
    if (!std::getline(st, s)) return true;
    auto rp = s.rfind(')');
    return rp != std::string::npos && rp + 2 < s.size() && s[rp + 2] == 'Z';
  };
  for (int i = 0; i < 500 && !gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(gone());
  ::kill(left_behind, SIGKILL);
}

TEST_F(ProcessRunnerTest, FailuresAndSidecarPath) {
  Recorder rec;
  auto missing = runner->spawn(dir / "nope", {}, rec.sink());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("nope"), std::string::npos);
  EXPECT_FALSE(runner->spawn("", {}, rec.sink()));
  auto side = runner->sidecar_path("frpc");
  EXPECT_TRUE(side.is_absolute());
  EXPECT_EQ(side.filename(), "frpc");
  EXPECT_EQ(side.parent_path(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace murvex::shell
