#include "shell/app_log_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/private_directory.hpp"
#include "common/system_error.hpp"

namespace murvex::shell::log {
namespace {

constexpr const char* kName = "Murvex.log";
constexpr const char* kRotatedName = "Murvex.1.log";

}  // namespace

Result<std::shared_ptr<AppLogFile>> AppLogFile::open(const std::filesystem::path& dir, std::uint64_t max_bytes) {
  if (auto made = create_directories_owner_only(dir.parent_path()); !made)
    return fail("cannot create " + dir.parent_path().string() + ": " + made.error());
  MURVEX_TRY_VALUE(dir_fd, open_private_directory(dir));
  std::shared_ptr<AppLogFile> file(new AppLogFile(std::move(dir_fd), max_bytes));
  if (auto opened = file->open_file(); !opened) return fail((dir / kName).string() + opened.error());
  return file;
}

Result<void> AppLogFile::open_file() {
  auto file = open_regular_file_at(dir_.get(), kName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
  if (!file) return fail(file.error() == 0 ? " is not a regular file" : ": " + errno_text(file.error()));
  struct stat st{};
  if (::fstat(file->fd.get(), &st) != 0) return fail(": " + errno_text(errno));
  // A second name for the file (a hard link) may stand anywhere: another user's way to a file of ours.
  if (st.st_uid != ::getuid() || st.st_nlink != 1) return fail(" is not a file of this user's log alone");
  // Only its owner may read the account's activity, also in a file an earlier version left readable.
  if ((st.st_mode & 07777) != 0600 && ::fchmod(file->fd.get(), 0600) != 0) return fail(": " + errno_text(errno));
  file_ = std::move(file->fd);
  size_ = file->size;
  return {};
}

void AppLogFile::rotate() {
  file_ = FileDescriptor();
  if (::renameat(dir_.get(), kName, dir_.get(), kRotatedName) != 0) {
    // The file cannot be moved aside: it starts again rather than grow without limit.
    auto file = open_regular_file_at(dir_.get(), kName, O_WRONLY | O_NOFOLLOW);
    if (file) (void)::ftruncate(file->fd.get(), 0);
  }
  (void)open_file();
}

void AppLogFile::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  if (file_.get() < 0) {
    (void)open_file();
  } else if (size_ + formatted.size() > max_bytes_) {
    // The file may have been emptied since (the settings clear the logs): its real size decides.
    struct stat st{};
    if (::fstat(file_.get(), &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
    if (size_ > 0 && size_ + formatted.size() > max_bytes_) rotate();
  }
  if (file_.get() < 0) return;
  std::size_t done = 0;
  while (done < formatted.size()) {
    ssize_t n = ::write(file_.get(), formatted.data() + done, formatted.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  size_ += done;
}

}  // namespace murvex::shell::log
