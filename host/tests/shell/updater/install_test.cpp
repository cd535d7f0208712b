#include "shell/updater/install.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>

#include "shell/updater/unpack.hpp"
#include "updater_fixtures.hpp"

// The file system as the replacement sees it, failing on demand: without the atomic exchange, and
// with renames that fail by plan, one letter per rename ('p' passes, 'f' fails; then all pass).
namespace {
std::atomic<bool> g_no_exchange{false};
std::atomic<const char*> g_rename_plan{nullptr};
}  // namespace

extern "C" int renameat2(int old_dir, const char* old_path, int new_dir, const char* new_path,
                         unsigned int flags) noexcept {
  if (g_no_exchange && (flags & RENAME_EXCHANGE)) {
    errno = EINVAL;
    return -1;
  }
  using Real = int (*)(int, const char*, int, const char*, unsigned int);
  static auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "renameat2"));
  return real(old_dir, old_path, new_dir, new_path, flags);
}

extern "C" int rename(const char* old_path, const char* new_path) noexcept {
  if (const char* plan = g_rename_plan; plan && *plan) {
    g_rename_plan = plan + 1;
    if (*plan == 'f') {
      errno = EIO;
      return -1;
    }
  }
  using Real = int (*)(const char*, const char*);
  static auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "rename"));
  return real(old_path, new_path);
}

namespace murvex::shell::updater {
namespace {
using namespace testing;
using K = Member::Kind;

TEST(Unpack, RefusesMembersLeavingTheTarget) {
  struct Case {
    std::vector<Member> members;
    const char* why;
  } cases[] = {
      {{{K::File, "../x", "evil"}}, "parent reference"},
      {{{K::File, "app/../../x", "evil"}}, "parent reference inside the name"},
      {{{K::File, "/abs", "evil"}}, "absolute path"},
      {{{K::Symlink, "link", "/etc"}}, "absolute link"},
      {{{K::Symlink, "link", "../outside"}}, "link climbing out"},
      {{{K::Symlink, "app/link", "../../outside"}}, "nested link climbing out"},
      {{{K::Dir, "d", "", 0755}, {K::Symlink, "d/up", "."}, {K::Symlink, "link", "d/up/../../x"}},
       "link whose .. follows another link"},
      {{{K::Symlink, "link", ""}}, "empty link"},
      {{{K::File, "target", "t"}, {K::Hardlink, "hard", "../target"}}, "hard link to a parent reference"},
      {{{K::File, "target", "t"}, {K::Hardlink, "hard", "/etc/passwd"}}, "hard link to an absolute path"},
      {{{K::Symlink, "escape", "."}, {K::File, "escape/../../x", "evil"}}, "writing through .. after a link"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    fs::path target = dir.path() / "target";
    fs::create_directory(target);
    auto result = unpack_tar_gz(make_tar_gz(c.members), target);
    EXPECT_FALSE(result) << c.why;
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{"target"}) << c.why << ": something escaped";
  }
}

TEST(Unpack, RefusesWritingThroughALinkAlreadyUnpacked) {
  ScratchDir dir;
  fs::path target = dir.path() / "target";
  fs::create_directories(target);
  fs::create_directories(dir.path() / "outside");
  // "sub" points inside, and "sub/x" would land inside too, but only by following a link.
  auto result = unpack_tar_gz(
      make_tar_gz({{K::Dir, "real", "", 0755}, {K::Symlink, "sub", "real"}, {K::File, "sub/x", "through the link"}}),
      target);
  EXPECT_FALSE(result);
  EXPECT_FALSE(fs::exists(target / "real/x"));
}

TEST(Unpack, UnpacksFilesDirectoriesAndInnerLinks) {
  ScratchDir dir;
  auto result = unpack_tar_gz(make_tar_gz({{K::Dir, "./app", "", 0755},
                                           {K::File, "app/murvex", "exe", 04755},
                                           {K::File, "app/icons/32x32.png", "png"},
                                           {K::Symlink, "app/icons/current", "32x32.png"},
                                           {K::Symlink, "app/icons/up", "../murvex"},
                                           {K::Hardlink, "app/murvex-again", "app/murvex"}}),
                              dir.path());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(dir.path() / "app/murvex"), "exe");
  EXPECT_EQ(read_file(dir.path() / "app/icons/current"), "png");
  EXPECT_EQ(read_file(dir.path() / "app/icons/up"), "exe");
  EXPECT_EQ(read_file(dir.path() / "app/murvex-again"), "exe");
  auto perms = fs::status(dir.path() / "app/murvex").permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(perms & fs::perms::set_uid, fs::perms::none) << "set-id bits are never restored";
}

TEST(Unpack, RefusesSpecialFilesAndGarbage) {
  ScratchDir dir;
  EXPECT_FALSE(unpack_tar_gz("definitely not an archive", dir.path()));
  for (auto kind : {K::Fifo, K::CharDevice}) {
    fs::path target = dir.path() / "special";
    fs::create_directory(target);
    auto result = unpack_tar_gz(make_tar_gz({{K::File, "a", "a"}, {kind, "special", "", 0666}}), target);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "归档中有不支持的文件类型：special");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "special")));
    fs::remove_all(target);
  }
  std::string archive = bundle_archive("2.1.0");
  EXPECT_FALSE(unpack_tar_gz(archive.substr(0, archive.size() / 2), dir.path() / "x"));
}

class InstallBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = dir_.path() / "murvex";
    write_file(app_ / "murvex", "old executable", fs::perms::owner_all);
    write_file(app_ / "frpc", "old frpc", fs::perms::owner_all);
    write_file(app_ / "only-in-old", "old");
    before_ = snapshot(app_);
  }
  ScratchDir dir_;
  fs::path app_;
  std::map<std::string, std::string> before_;
};

TEST_F(InstallBundle, SwapsInTheNewDirectoryAndRemovesTheOld) {
  for (bool top_level_dir : {true, false}) {
    std::string archive = top_level_dir
                              ? bundle_archive("2.1.0")
                              : make_tar_gz({{K::File, "murvex", "flat", 0755}, {K::File, "frpc", "f", 0755}});
    auto result = install_bundle(archive, app_, "murvex");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(listing(dir_.path()), std::set<std::string>{"murvex"}) << "no staging left behind";
    EXPECT_FALSE(fs::exists(app_ / "only-in-old"));
    if (top_level_dir) {
      EXPECT_EQ(read_file(app_ / "murvex"), "#!/bin/sh\necho 2.1.0\n");
      EXPECT_EQ(read_file(app_ / "current-icon"), "png");
    } else {
      EXPECT_EQ(read_file(app_ / "murvex"), "flat");
    }
    EXPECT_EQ(fs::status(app_).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
  }
}

TEST_F(InstallBundle, LeavesTheApplicationUntouchedOnFailure) {
  fs::permissions(app_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  struct Case {
    std::string archive;
    const char* why;
  } cases[] = {
      {make_tar_gz({{K::File, "murvex/murvex", "new", 0755}, {K::File, "../escape", "x"}}), "hostile member"},
      {make_tar_gz({{K::File, "murvex/frpc", "no executable", 0755}}), "executable missing"},
      {make_tar_gz({{K::File, "murvex/murvex", "not executable", 0644}}), "executable not executable"},
      {make_tar_gz({{K::Dir, "murvex/murvex", "", 0755}}), "executable is a directory"},
      {"garbage", "not an archive"},
      {"", "no bytes at all"},
      {make_tar_gz({}), "an archive without members"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(install_bundle(c.archive, app_, "murvex")) << c.why;
    EXPECT_EQ(snapshot(app_), before_) << c.why;
    EXPECT_EQ(listing(dir_.path()), std::set<std::string>{"murvex"}) << c.why << ": staging left behind";
  }
  EXPECT_FALSE(install_bundle(bundle_archive("2.1.0"), dir_.path() / "missing", "murvex"));
}

// Links are checked against the directory the archive is unpacked into; when the application sits
// inside a single top-level directory, that directory becomes the application directory, and a link
// that climbs out of it would point beside the installed application.
TEST_F(InstallBundle, RefusesALinkThatLeavesTheTopLevelDirectory) {
  write_file(dir_.path() / "secret", "beside the application");
  const std::vector<Member> cases[] = {
      {{K::Dir, "murvex-2", "", 0755},
       {K::File, "murvex-2/murvex", "new", 0755},
       {K::Symlink, "murvex-2/up", "../secret"}},
      {{K::Dir, "murvex-2", "", 0755},
       {K::File, "murvex-2/murvex", "new", 0755},
       {K::Dir, "murvex-2/lib", "", 0755},
       {K::Symlink, "murvex-2/lib/up", "../../secret"}},
  };
  for (const auto& members : cases) {
    auto result = install_bundle(make_tar_gz(members), app_, "murvex");
    ASSERT_FALSE(result) << members.back().name;
    EXPECT_EQ(snapshot(app_), before_) << members.back().name;
    EXPECT_EQ(listing(dir_.path()), (std::set<std::string>{"murvex", "secret"})) << "staging left behind";
  }
}

TEST_F(InstallBundle, AFullDiskLeavesTheApplicationUntouched) {
  std::string archive = make_tar_gz({{K::Dir, "murvex-2", "", 0755},
                                     {K::File, "murvex-2/murvex", "new", 0755},
                                     {K::File, "murvex-2/big", std::string(256 << 10, 'b')}});
  // A write that fails part of the way, as on a full disk: a file size limit, in a child process.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 << 10, 64 << 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto result = install_bundle(archive, app_, "murvex");
    ::_exit(!result && result.error().starts_with("无法写入 murvex-2/big") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed write is reported as such";
  EXPECT_EQ(snapshot(app_), before_);
  EXPECT_EQ(listing(dir_.path()), std::set<std::string>{"murvex"}) << "staging left behind";
}

// Where the file system cannot exchange two directories, the old one is moved aside and put back
// when the new one cannot take its place; when even that fails, it stays where the answer says.
TEST_F(InstallBundle, WithoutExchangeTheOldApplicationSurvivesAFailedReplacement) {
  g_no_exchange = true;
  g_rename_plan = "pf";  // aside, the new one cannot move in, back
  auto put_back = install_bundle(bundle_archive("2.1.0"), app_, "murvex");
  ASSERT_FALSE(put_back);
  EXPECT_EQ(put_back.error(), "无法替换应用目录：Input/output error");
  EXPECT_EQ(snapshot(app_), before_);
  EXPECT_EQ(listing(dir_.path()), std::set<std::string>{"murvex"}) << "staging left behind";

  g_rename_plan = "pff";  // nor can the old one come back
  auto stranded = install_bundle(bundle_archive("2.1.0"), app_, "murvex");
  g_rename_plan = nullptr;
  ASSERT_FALSE(stranded);
  const std::string& text = stranded.error();
  const std::string lead = "无法替换应用目录，旧目录位于 ";
  auto end = text.find("：", lead.size());
  ASSERT_TRUE(text.starts_with(lead) && end != std::string::npos) << text;
  fs::path previous = text.substr(lead.size(), end - lead.size());
  ASSERT_TRUE(fs::is_directory(previous)) << text;
  EXPECT_EQ(snapshot(previous), before_) << "the old application is kept where the answer names it";

  // Without a failure, the two renames install the update.
  fs::rename(previous, app_);
  fs::remove_all(previous.parent_path());
  auto installed = install_bundle(bundle_archive("2.1.0"), app_, "murvex");
  g_no_exchange = false;
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(app_ / "frpc"), "frpc 2.1.0");
  EXPECT_EQ(listing(dir_.path()), std::set<std::string>{"murvex"});
}

}  // namespace
}  // namespace murvex::shell::updater
