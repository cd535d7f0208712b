// Tunnel log files: rotation, tail parsing and limits, size, clear, reveal.
#include "frpc/tunnel_log.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>

#include "frpc/log_commands.hpp"
#include "frpc_test_support.hpp"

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

TEST_F(TunnelLog, RotatesAtOneMillionBytesNotBefore) {
  const mode_t old = ::umask(0);
  fill(current(), 999'999);
  frpc::append_tunnel_log(app, "t1", 7, "INFO", "kept");
  EXPECT_FALSE(std::filesystem::exists(frpc::rotated_log_path(current())));
  EXPECT_EQ(std::filesystem::file_size(current()), 999'999u + 12);

  fill(current(), 1'000'000);
  frpc::append_tunnel_log(app, "t1", 8, "INFO", "first");
  EXPECT_EQ(std::filesystem::file_size(frpc::rotated_log_path(current())), 1'000'000u);
  EXPECT_EQ(read_file(current()), "8\tINFO\tfirst\n");

  // A second rotation replaces the first rotated file.
  fill(current(), 1'000'001);
  frpc::append_tunnel_log(app, "t1", -9, "WARN", "second");
  EXPECT_EQ(std::filesystem::file_size(frpc::rotated_log_path(current())), 1'000'001u);
  EXPECT_EQ(read_file(current()), "-9\tWARN\tsecond\n");
  struct stat st{};
  ::stat(current().parent_path().c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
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
  auto tail = frpc::read_tail(current(), frpc::kTailMax);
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
// go only into this user's own log and tunnels folders, never through a link planted for either, and
// a folder of this user's reached through such a link keeps its mode.
TEST_F(TunnelLog, RecordsGoOnlyIntoThisUsersOwnFolders) {
  const auto tunnels = app.log_dir / "tunnels";
  const auto mine = app.root / "mine";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const std::vector<Case> cases = {
      {"the log folder belongs to another user",
       [&] {
         std::filesystem::create_directories(tunnels);
         ASSERT_EQ(::chown(app.log_dir.c_str(), 65534, 65534), 0);
       }},
      {"the tunnels folder belongs to another user",
       [&] {
         std::filesystem::create_directories(tunnels);
         ASSERT_EQ(::chown(tunnels.c_str(), 65534, 65534), 0);
       }},
      {"the tunnels folder is a link to a folder of ours",
       [&] {
         std::filesystem::create_directories(app.log_dir);
         std::filesystem::create_symlink(mine, tunnels);
       }},
      {"the log folder is a link to a folder of ours",
       [&] {
         std::filesystem::create_directories(mine / "tunnels");
         std::filesystem::create_symlink(mine, app.log_dir);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(app.log_dir);
    std::filesystem::remove_all(mine);
    std::filesystem::create_directories(mine);
    std::filesystem::permissions(mine, std::filesystem::perms::all);
    c.plant();
    frpc::append_tunnel_log(app, "t1", 1, "INFO", "private");
    for (const auto& e : std::filesystem::recursive_directory_iterator(app.root))
      EXPECT_FALSE(e.is_regular_file() && read_file(e.path()).find("private") != std::string::npos) << e.path();
    struct stat st{};
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
  }
  // Our own folders take the record.
  std::filesystem::remove_all(app.log_dir);
  frpc::append_tunnel_log(app, "t1", 1, "INFO", "private");
  EXPECT_EQ(read_file(current()), "1\tINFO\tprivate\n");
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
  app.set_dirs_unknown();
  EXPECT_EQ(*frpc::frpc_log_size(app, "t1"), 0);
  EXPECT_FALSE(frpc::frpc_log_tail(app, "t1", std::nullopt));
  EXPECT_FALSE(frpc::frpc_log_clear(app, "t1"));
  EXPECT_EQ(*frpc::clear_logs(app), nullptr);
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
