#include "shell/updater/install.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/system_error.hpp"
#include "shell/updater/unpack.hpp"

namespace murvex::shell::updater {
namespace fs = std::filesystem;
namespace {

// Removes the staging directory however the installation ended.
struct Staging {
  fs::path path;
  ~Staging() {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The directory that holds the application inside the unpacked tree.
fs::path bundle_root(const fs::path& unpacked) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(unpacked, ec)) entries.push_back(e);
  if (entries.size() == 1 && entries[0].is_directory(ec) && !entries[0].is_symlink(ec)) return entries[0].path();
  return unpacked;
}

// The unpacking checked each link against the directory it unpacked into; when the application is a
// single top-level directory inside it, that directory becomes the application directory, and each
// link must stay inside it instead.
Result<void> check_links_within(const fs::path& root) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink(ec)) continue;
    auto target = fs::read_symlink(it->path(), ec);
    if (ec) break;
    MURVEX_TRY(check_link_target(fs::relative(it->path(), root), target.string()));
  }
  if (ec) return fail("无法检查解包的文件：" + ec.message());
  return {};
}

Result<void> swap_directories(const fs::path& fresh, const fs::path& app_dir, Staging& staging) {
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, app_dir.c_str(), RENAME_EXCHANGE) == 0) return {};
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return fail("无法替换应用目录：" + errno_text(err));
  // No exchange on this file system: move the old directory aside, the new one in, and put the
  // old one back if the second step fails.
  fs::path previous = staging.path / "previous";
  if (::rename(app_dir.c_str(), previous.c_str()) != 0) return fail("无法替换应用目录：" + errno_text(errno));
  if (::rename(fresh.c_str(), app_dir.c_str()) != 0) {
    err = errno;
    if (::rename(previous.c_str(), app_dir.c_str()) != 0) {
      // The staging directory now holds the only copy of the application: it stays.
      staging.path.clear();
      return fail("无法替换应用目录，旧目录位于 " + previous.string() + "：" + errno_text(err));
    }
    return fail("无法替换应用目录：" + errno_text(err));
  }
  return {};
}

}  // namespace

Result<void> install_bundle(std::string_view archive, const fs::path& app_dir_in, std::string_view executable_name) {
  std::error_code ec;
  fs::path app_dir = fs::canonical(app_dir_in, ec);
  if (ec || !fs::is_directory(app_dir, ec)) return fail("找不到应用目录：" + app_dir_in.string());
  struct stat app_stat{};
  if (::stat(app_dir.c_str(), &app_stat) != 0) return fail("找不到应用目录：" + errno_text(errno));

  // Staging beside the application directory, on the same file system, so that renames are atomic.
  std::string staging_name = ".";
  staging_name += app_dir.filename().string();
  staging_name += ".update-XXXXXX";
  std::string pattern = (app_dir.parent_path() / staging_name).string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) return fail("无法创建临时目录：" + errno_text(errno));
  Staging staging{fs::path(buf.data())};
  fs::path unpacked = staging.path / "bundle";
  if (!fs::create_directory(unpacked, ec)) return fail("无法创建临时目录：" + ec.message());

  if (auto ok = unpack_tar_gz(archive, unpacked); !ok) return ok;

  fs::path fresh = bundle_root(unpacked);
  if (fresh != unpacked) MURVEX_TRY(check_links_within(fresh));
  fs::path exe = fresh / std::string(executable_name);
  struct stat exe_stat{};
  if (::lstat(exe.c_str(), &exe_stat) != 0 || !S_ISREG(exe_stat.st_mode) || (exe_stat.st_mode & S_IXUSR) == 0)
    return fail("更新包中缺少可执行文件 " + std::string(executable_name));
  ::chmod(fresh.c_str(), app_stat.st_mode & 07777);

  return swap_directories(fresh, app_dir, staging);
}

}  // namespace murvex::shell::updater
