// Tunnel log files: rotation, tail parsing and limits, size, clear, reveal.
#include "frpc/tunnel_log.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include "frpc/lifecycle.hpp"
#include "frpc/log_commands.hpp"
#include "frpc_test_support.hpp"
#include "support/other_user.hpp"

namespace murvex::test {
namespace {

class TunnelLog : public ::testing::Test {
 protected:
  std::filesystem::path current() { return *frpc::tunnel_log_path(app, "t1"); }
  void fill(const std::filesystem::path& p, std::size_t bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
  }
  void lines(const std::filesystem::path& p, int from, int count) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::app);
    for (int i = from; i < from + count; ++i) f << i << "\tINFO\tline " << i << "\n";
  }
  TunnelTestApp app;
};

TEST_F(TunnelLog, PathsAreHashedUnderTunnels) {
  auto abc = *frpc::tunnel_log_path(app, "abc");
  EXPECT_EQ(abc, app.log_dir / "tunnels" / "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.log");
  EXPECT_EQ(frpc::rotated_log_path(abc).filename(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.log.1");
}

// Files an earlier run left: the first record rotates a current file of 1,000,000 bytes or more,
// replacing the rotated file before it, and is appended to one of 999,999.
TEST(TunnelLogRotation, AtOneMillionBytesNotBefore) {
  const mode_t old = ::umask(0);
  for (const std::uintmax_t before : {999'999u, 1'000'000u, 1'000'001u}) {
    SCOPED_TRACE(before);
    TunnelTestApp app;
    const auto current = *frpc::tunnel_log_path(app, "t1"), rotated = frpc::rotated_log_path(current);
    std::filesystem::create_directories(current.parent_path());
    std::ofstream(current, std::ios::binary) << std::string(before, 'x');
    std::ofstream(rotated, std::ios::binary) << "older";
    frpc::append_tunnel_log(app, "t1", -9, "WARN", "next");
    if (before < frpc::kRotateAtBytes) {
      EXPECT_EQ(read_file(current), std::string(before, 'x') + "-9\tWARN\tnext\n");
      EXPECT_EQ(read_file(rotated), "older");
    } else {
      EXPECT_EQ(std::filesystem::file_size(rotated), before);
      EXPECT_EQ(read_file(current), "-9\tWARN\tnext\n");
    }
    struct stat st{};
    ::stat(current.parent_path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  ::umask(old);
}

TEST(TailLine, Parsing) {
  const std::pair<std::string, frpc::TailRecord> cases[] = {
      {"42\tINFO\thello world", {42, "INFO", "hello world"}},
      {"5\tWARN\ta\tb", {5, "WARN", "a\tb"}},
      {"-7\tOK\tm", {-7, "OK", "m"}},
      {"+7\tOK\tm", {7, "OK", "m"}},
      {"abc\tdef", {0, "abc", "def"}},
      {"no tabs here", {0, "INFO", "no tabs here"}},
      {"\tERR\tx", {0, "", "ERR\tx"}},
      {"99999999999999999999\tINFO\tbig", {0, "99999999999999999999", "INFO\tbig"}},
      {"1x\tINFO\tm", {0, "1x", "INFO\tm"}},
      {"+-1\tINFO\tm", {0, "+-1", "INFO\tm"}},
      {"", {0, "INFO", ""}},
  };
  for (const auto& [line, want] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(frpc::parse_tail_line(line), want);
  }
}

TEST_F(TunnelLog, TailLimitsAndOrder) {
  EXPECT_EQ(*frpc::frpc_log_tail(app, "t1", std::nullopt), Json::array());
  lines(frpc::rotated_log_path(current()), 0, 300);
  lines(current(), 300, 400);
  auto tail = *frpc::frpc_log_tail(app, "t1", std::nullopt);
  ASSERT_EQ(tail.size(), 500u);
  EXPECT_EQ(tail[0].dump(), R"({"t":200,"lv":"INFO","m":"line 200"})");
  EXPECT_EQ(tail[499]["t"], 699);
  EXPECT_EQ(frpc::frpc_log_tail(app, "t1", 0)->size(), 0u);
  EXPECT_EQ(frpc::frpc_log_tail(app, "t1", 3)->at(0)["t"], 697);
  lines(current(), 700, 2000);
  EXPECT_EQ(frpc::frpc_log_tail(app, "t1", 5000)->size(), 2000u);
}

TEST_F(TunnelLog, TailSkipsBadFilesAndDropsCarriageReturns) {
  std::filesystem::create_directories(current().parent_path());
  std::ofstream(frpc::rotated_log_path(current()), std::ios::binary) << "1\tINFO\tbad \xFF\n";
  std::ofstream(current(), std::ios::binary) << "2\tINFO\tcr\r\n3\tOK\tlast";
  auto tail = *frpc::frpc_log_tail(app, "t1", std::nullopt);
  EXPECT_EQ(tail.dump(), R"([{"t":2,"lv":"INFO","m":"cr"},{"t":3,"lv":"OK","m":"last"}])");
}

// frpc's colours, a carriage return that would move the rest of the line over its start, and other
// controls are escapes in the file, so that viewing it shows each record as written; the tail gives
// the message back as it was logged.
TEST_F(TunnelLog, ControlCharactersAreEscapedInTheFileAndReadBack) {
  const std::string message = "\x1b[1;34m[I] login\x1b[0m\r[E] forged\\x1b \\\\n\ta\x07\x7f\n中文";
  frpc::append_tunnel_log(app, "t1", 5, "INFO", message);
  EXPECT_EQ(read_file(current()),
            "5\tINFO\t\\x1b[1;34m[I] login\\x1b[0m\\r[E] forged\\\\x1b \\\\\\\\n\\ta\\x07\\x7f\\n中文\n");
  // Lines written before messages were escaped read as they are, but for the escapes themselves.
  std::ofstream(current(), std::ios::binary | std::ios::app) << "6\tINFO\tC:\\dir\\x41 \\q \\x\n";
  auto tail = *frpc::frpc_log_tail(app, "t1", std::nullopt);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0]["m"], message);
  EXPECT_EQ(tail[1]["m"], "C:\\dir\\x41 \\q \\x");
}

// The application log's rule: C1 controls (the one-character CSI, the next-line), bidirectional
// controls and invisible characters are escapes in the file too, and come back from the tail as frpc
// wrote them. Escape-like text in the output comes back as it was as well.
TEST_F(TunnelLog, UnicodeControlsAreEscapedInTheFileAndReadBack) {
  const std::string message =
      "csi\u009B2J nel\u0085 rlo\u202Egpj.exe\u202C lri\u2066x\u2069 fsi\u2068 lre\u202A rle\u202B "
      "lro\u202D marks\u200E\u200F\u061C zw\u200B\u200C\u200D\u2060\uFEFF\u00AD ls\u2028ps\u2029 "
      "tag\U000E0041 text \\u{85} \\u{202e} \\u{41} \\x41 é 😀";
  frpc::append_tunnel_log(app, "t1", 5, "INFO", message);
  EXPECT_EQ(read_file(current()),
            "5\tINFO\tcsi\\u{9b}2J nel\\u{85} rlo\\u{202e}gpj.exe\\u{202c} lri\\u{2066}x\\u{2069} fsi\\u{2068} "
            "lre\\u{202a} rle\\u{202b} lro\\u{202d} marks\\u{200e}\\u{200f}\\u{61c} "
            "zw\\u{200b}\\u{200c}\\u{200d}\\u{2060}\\u{feff}\\u{ad} ls\\u{2028}ps\\u{2029} tag\\u{e0041} text "
            "\\\\u{85} \\\\u{202e} \\\\u{41} \\\\x41 é 😀\n");
  // Escapes that no writer makes read as they stand: a character the rule keeps, one beyond Unicode,
  // one without its brace.
  std::ofstream(current(), std::ios::binary | std::ios::app) << "6\tINFO\t\\u{41} \\u{110000} \\u{85 \\u{}\n";
  auto tail = *frpc::frpc_log_tail(app, "t1", std::nullopt);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(tail[0]["m"], message);
  EXPECT_EQ(tail[1]["m"], "\\u{41} \\u{110000} \\u{85 \\u{}");
}

// The longest record the writer makes: a whole 1 MiB piece of output, all control characters. It and
// the lines before it in the same file stay in the tail.
TEST_F(TunnelLog, TheLongestRecordAndTheLinesBeforeItAreRead) {
  for (int i = 0; i < 1000; ++i) frpc::append_tunnel_log(app, "t1", i, "INFO", "line");
  const std::string nuls(1 << 20, '\0');
  frpc::append_tunnel_log(app, "t1", 1000, "INFO", nuls);
  frpc::append_tunnel_log(app, "t1", 1001, "INFO", "after");  // rotates first
  ASSERT_GT(std::filesystem::file_size(frpc::rotated_log_path(current())), 4u << 20);
  auto tail = tunnel_tail(app, "t1", frpc::kTailMax);
  ASSERT_EQ(tail.size(), 1002u);
  EXPECT_EQ(tail[0].t, 0);
  EXPECT_TRUE(tail[1000].m == nuls);
  EXPECT_EQ(tail[1001].m, "after");
}

TEST_F(TunnelLog, AFullDiskLeavesNoPartialRecordAndTheTailSkipsOne) {
  lines(current(), 1, 2);
  const auto whole = std::filesystem::file_size(current());
  // A write that only partly succeeds, as on a full disk: a file size limit, in a child process.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{whole + 10, whole + 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    frpc::append_tunnel_log(app, "t1", 3, "INFO", std::string(100, 'x'));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(std::filesystem::file_size(current()), whole) << "the cut record is taken back";
  frpc::append_tunnel_log(app, "t1", 4, "INFO", "next");
  EXPECT_EQ(read_file(current()), "1\tINFO\tline 1\n2\tINFO\tline 2\n4\tINFO\tnext\n");

  // A cut record that another writer left at the end is not read as a record.
  std::ofstream(current(), std::ios::binary | std::ios::app) << "17123";
  auto tail = *frpc::frpc_log_tail(app, "t1", std::nullopt);
  EXPECT_EQ(tail.size(), 3u);
  EXPECT_EQ(tail.back()["m"], "next");
}

TEST_F(TunnelLog, FifoAtLogPathNeverBlocks) {
  std::filesystem::create_directories(current().parent_path());
  ASSERT_EQ(::mkfifo(current().c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(frpc::rotated_log_path(current()).c_str(), 0600), 0);
  EXPECT_EQ(*frpc::frpc_log_tail(app, "t1", std::nullopt), Json::array());
  frpc::append_tunnel_log(app, "t1", 1, "INFO", "nowhere");  // returns instead of waiting for a reader
  std::filesystem::remove(current());
  std::filesystem::create_symlink("/etc/hostname", current());
  EXPECT_EQ(*frpc::frpc_log_tail(app, "t1", std::nullopt), Json::array());
}

// The log folder may sit in a folder others can write to (XDG_STATE_HOME on a shared disk): records
// go only into this user's own folders on the way, never through a link planted for one, and a
// folder of this user's reached through such a link keeps its mode.
class TunnelLogPlanted : public TunnelLog {
 protected:
  TunnelLogPlanted() {
    app.log_place = {state, {"com.murvex.client", "logs"}};
    ::chmod(app.root.c_str(), 0755);
  }
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  void expect_no_record_outside(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      std::filesystem::remove_all(state);
      std::filesystem::remove_all(mine);
      std::filesystem::create_directories(state);
      ::chmod(state.c_str(), 0777);
      std::filesystem::create_directories(mine / "logs" / "tunnels");
      for (const auto& p : {mine, mine / "logs", mine / "logs" / "tunnels"}) ::chmod(p.c_str(), 0777);
      c.plant();
      frpc::append_tunnel_log(app, "t1", 1, "INFO", "private");
      for (const auto& e : std::filesystem::recursive_directory_iterator(app.root))
        EXPECT_FALSE(e.is_regular_file() && read_file(e.path()).find("private") != std::string::npos) << e.path();
      for (const auto& p : {mine, mine / "logs", mine / "logs" / "tunnels"}) {
        struct stat st{};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0777u) << p;
      }
    }
    // Our own folders take the record.
    std::filesystem::remove_all(state);
    frpc::append_tunnel_log(app, "t1", 2, "INFO", "private");
    EXPECT_EQ(read_file(*frpc::tunnel_log_path(app, "t1")), "2\tINFO\tprivate\n");
  }
  const std::filesystem::path state = app.root / "state", own = state / "com.murvex.client", logs = own / "logs",
                              tunnels = logs / "tunnels", mine = app.root / "mine";
};

TEST_F(TunnelLogPlanted, RecordsGoThroughNoLink) {
  expect_no_record_outside({
      {"the application's folder is a link to a folder of ours",
       [&] { std::filesystem::create_directory_symlink(mine, own); }},
      {"the log folder is a link to a folder of ours",
       [&] {
         std::filesystem::create_directories(own);
         std::filesystem::create_directory_symlink(mine / "logs", logs);
       }},
      {"the tunnels folder is a link to a folder of ours",
       [&] {
         std::filesystem::create_directories(logs);
         std::filesystem::create_directory_symlink(mine / "logs" / "tunnels", tunnels);
       }},
  });
}

TEST_F(TunnelLogPlanted, RecordsGoIntoNoFolderOfAnotherUser) {
  MURVEX_SKIP_WITHOUT_ANOTHER_USER();
  // The other user makes the folders given, open to everyone.
  auto made_by_other_user = [&](std::vector<std::filesystem::path> folders) {
    std::vector<std::string> paths;
    for (const auto& f : folders) paths.push_back(f.string());
    ASSERT_EQ(testing::run_as_other_user([&] {
                for (const auto& p : paths)
                  if (::mkdir(p.c_str(), 0777) != 0 || ::chmod(p.c_str(), 0777) != 0) return 1;
                return 0;
              }),
              0);
  };
  expect_no_record_outside({
      // Open to everyone: a folder made in it would be this user's, in a place the other user rules.
      {"the application's folder belongs to another user", [&] { made_by_other_user({own}); }},
      {"the log folder belongs to another user",
       [&] {
         std::filesystem::create_directories(own);
         ::chmod(own.c_str(), 0777);
         made_by_other_user({logs, tunnels});
       }},
      {"the tunnels folder belongs to another user",
       [&] {
         std::filesystem::create_directories(logs);
         ::chmod(logs.c_str(), 0777);
         made_by_other_user({tunnels});
       }},
  });
}

TEST_F(TunnelLog, SizeClearAndClearAll) {
  EXPECT_EQ(*frpc::frpc_log_size(app, "t1"), 0);
  fill(current(), 10);
  fill(frpc::rotated_log_path(current()), 5);
  EXPECT_EQ(*frpc::frpc_log_size(app, "t1"), 15);
  EXPECT_EQ(*frpc::frpc_log_clear(app, "t1"), nullptr);
  EXPECT_EQ(*frpc::frpc_log_size(app, "t1"), 0);
  EXPECT_TRUE(std::filesystem::exists(current().parent_path()));
  EXPECT_EQ(*frpc::frpc_log_clear(app, "t1"), nullptr);
  EXPECT_EQ(*frpc::clear_logs(app), nullptr);
  EXPECT_FALSE(std::filesystem::exists(current().parent_path()));
  EXPECT_EQ(*frpc::clear_logs(app), nullptr);
  // The next line recreates the directory, 0700.
  frpc::append_tunnel_log(app, "t1", 1, "INFO", "again");
  EXPECT_EQ(read_file(current()), "1\tINFO\tagain\n");
  EXPECT_EQ(std::filesystem::status(current().parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // A file held open between records: after a clearing the next record starts a new one, whichever
  // way it was cleared.
  frpc::append_tunnel_log(app, "t1", 2, "INFO", "held");
  EXPECT_EQ(*frpc::frpc_log_clear(app, "t1"), nullptr);
  EXPECT_EQ(*frpc::frpc_log_size(app, "t1"), 0);
  frpc::append_tunnel_log(app, "t1", 3, "INFO", "after clear");
  EXPECT_EQ(read_file(current()), "3\tINFO\tafter clear\n");
  EXPECT_EQ(*frpc::clear_logs(app), nullptr);
  frpc::append_tunnel_log(app, "t1", 4, "INFO", "after clear all");
  EXPECT_EQ(read_file(current()), "4\tINFO\tafter clear all\n");
  frpc::logout_cleanup(app);
  EXPECT_FALSE(std::filesystem::exists(current().parent_path()));
  frpc::append_tunnel_log(app, "t1", 5, "INFO", "after logout");
  EXPECT_EQ(read_file(current()), "5\tINFO\tafter logout\n");
  EXPECT_EQ(std::filesystem::status(current().parent_path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(TunnelLogPlace, UnknownLogFolder) {
  TunnelTestApp app;
  app.set_dirs_unknown();
  frpc::append_tunnel_log(app, "t1", 1, "INFO", "nowhere");
  EXPECT_EQ(*frpc::frpc_log_size(app, "t1"), 0);
  EXPECT_FALSE(frpc::frpc_log_tail(app, "t1", std::nullopt));
  EXPECT_FALSE(frpc::frpc_log_clear(app, "t1"));
  EXPECT_EQ(*frpc::clear_logs(app), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(app.root));
}

// A tunnel's file is held open between records: what is put at its folder's path meanwhile gets
// nothing, and a record costs no walk through the folders.
TEST_F(TunnelLog, RecordsStayInTheCheckedFolder) {
  frpc::append_tunnel_log(app, "t1", 1, "INFO", "one");
  const auto tunnels = current().parent_path();
  std::filesystem::rename(tunnels, app.root / "moved");
  std::filesystem::create_directories(app.root / "planted");
  std::filesystem::create_directory_symlink(app.root / "planted", tunnels);
  frpc::append_tunnel_log(app, "t1", 2, "INFO", "two");
  EXPECT_EQ(read_file(app.root / "moved" / current().filename()), "1\tINFO\tone\n2\tINFO\ttwo\n");
  EXPECT_TRUE(std::filesystem::is_empty(app.root / "planted"));
}

// Records of many tunnels from several threads each while the commands read, measure and clear the
// logs and a logout removes them: every line in the files is a whole record, and each tunnel's next
// record after the last clearing starts its file afresh.
TEST_F(TunnelLog, RecordsFromManyThreadsWhileTheLogsAreCleared) {
  constexpr int kTunnels = 4, kThreadsEach = 2, kRecords = 1500;
  std::atomic<int> running{kTunnels * kThreadsEach};
  std::vector<std::thread> writers;
  for (int t = 0; t < kTunnels; ++t)
    for (int w = 0; w < kThreadsEach; ++w)
      writers.emplace_back([&, t, w] {
        // Records of 1 KiB: the files rotate meanwhile.
        const std::string message(1024, static_cast<char>('a' + w));
        for (int i = 0; i < kRecords; ++i) frpc::append_tunnel_log(app, "t" + std::to_string(t), i, "INFO", message);
        --running;
      });
  for (int round = 0; running > 0; ++round) {
    EXPECT_TRUE(frpc::frpc_log_tail(app, "t0", 5));
    (void)frpc::frpc_log_size(app, "t1");
    EXPECT_TRUE(frpc::frpc_log_clear(app, "t2"));
    if (round % 3 == 0) {
      EXPECT_TRUE(frpc::clear_logs(app));
    }
    if (round % 7 == 0) frpc::logout_cleanup(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& w : writers) w.join();
  for (int t = 0; t < kTunnels; ++t) {
    const std::string id = "t" + std::to_string(t);
    const auto path = *frpc::tunnel_log_path(app, id);
    std::istringstream in(read_file(frpc::rotated_log_path(path)) + read_file(path));
    for (std::string line; std::getline(in, line);)
      ASSERT_TRUE(frpc::parse_whole_record(line)) << id << ": " << line.substr(0, 80);
  }
  EXPECT_TRUE(frpc::clear_logs(app));
  for (int t = 0; t < kTunnels; ++t) {
    const std::string id = "t" + std::to_string(t);
    frpc::append_tunnel_log(app, id, 7, "INFO", "last");
    EXPECT_EQ(read_file(*frpc::tunnel_log_path(app, id)), "7\tINFO\tlast\n") << id;
  }
}

TEST_F(TunnelLog, RevealFallsBackToFolders) {
  ASSERT_TRUE(frpc::frpc_log_reveal(app, "t1"));
  ASSERT_EQ(app.opener_fake.opened.size(), 1u);
  EXPECT_EQ(app.opener_fake.opened[0], app.log_dir.string());
  std::filesystem::create_directories(current().parent_path());
  ASSERT_TRUE(frpc::frpc_log_reveal(app, "t1"));
  EXPECT_EQ(app.opener_fake.opened[1], current().parent_path().string());
  fill(current(), 1);
  ASSERT_TRUE(frpc::frpc_log_reveal(app, "t1"));
  ASSERT_EQ(app.opener_fake.revealed.size(), 1u);
  EXPECT_EQ(app.opener_fake.revealed[0], current());
  std::filesystem::remove_all(current().parent_path());
  ASSERT_TRUE(frpc::open_tunnels_log_dir(app));
  EXPECT_TRUE(std::filesystem::is_directory(current().parent_path()));
  EXPECT_EQ(app.opener_fake.opened.back(), current().parent_path().string());
}

}  // namespace
}  // namespace murvex::test
