#include "shell/log_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/directory_tree.hpp"
#include "common/system_error.hpp"

namespace murvex::shell {
namespace {

// One name inside a folder: no separator, not "." or "..".
bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

std::filesystem::path LogFolderPlace::path() const {
  auto p = base;
  for (const auto& name : own) p /= name;
  return p;
}

// ---- the file ----

Result<void> PrivateLogFile::append(std::string_view record) {
  std::lock_guard lock(mutex_);
  bool failed = false;
  if (fd_.get() >= 0 && generation_ == folders_.generation(folder_) && !due(record.size())) {
    if (write_whole(record)) {
      size_ += record.size();
      return {};
    }
    failed = true;
  }
  std::lock_guard folders_lock(folders_.mutex_);
  // Cleared since it was opened, or failing: the file opens again, a failing one in a folder
  // checked again from its place.
  if (failed || generation_ != folders_.generation(folder_)) close();
  if (failed) folders_.forget_locked();
  if (fd_.get() < 0) MURVEX_TRY(open_locked());
  if (due(record.size())) MURVEX_TRY(rotate_locked(record.size()));
  if (!write_whole(record)) {
    const int error = errno;
    close();
    folders_.forget_locked();
    return fail(shown() + ": " + errno_text(error));
  }
  size_ += record.size();
  return {};
}

Result<void> PrivateLogFile::open() {
  std::lock_guard lock(mutex_);
  std::lock_guard folders_lock(folders_.mutex_);
  if (generation_ != folders_.generation(folder_)) close();
  if (fd_.get() >= 0) return {};
  return open_locked();
}

bool PrivateLogFile::due(std::size_t record_bytes) const {
  if (rotation_.before_passing) return size_ > 0 && size_ + record_bytes > rotation_.limit;
  return size_ >= rotation_.limit;
}

bool PrivateLogFile::write_whole(std::string_view record) {
  std::size_t done = 0;
  while (done < record.size()) {
    const ssize_t n = ::write(fd_.get(), record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      // A record cut short (a full disk) is taken back, so that no partial record is left for the
      // next one to be glued to. The file's end, not the size counted, says where it began.
      struct stat st{};
      if (done > 0 && ::fstat(fd_.get(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= done)
        (void)::ftruncate(fd_.get(), st.st_size - static_cast<off_t>(done));
      errno = error;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void PrivateLogFile::close() {
  fd_ = FileDescriptor();
  dir_.reset();
  size_ = 0;
}

Result<void> PrivateLogFile::open_locked() {
  // A folder held from before may have been removed behind the application's back: once more, from
  // its place.
  for (int attempt = 0;; ++attempt) {
    generation_ = folders_.generation(folder_);
    auto dir = folders_.held_locked(folder_, IfMissing::Create);
    auto opened = dir ? open_in(*dir) : Result<void>(fail(std::move(dir).error()));
    if (opened || attempt > 0) return opened;
    folders_.forget_locked();
  }
}

Result<void> PrivateLogFile::open_in(const std::shared_ptr<const FileDescriptor>& dir) {
  // Never through a link, never a FIFO or a device (not waited on), and only a file of this user's
  // that has no second name: a hard link may stand anywhere, another user's way to a file of ours.
  FileDescriptor fd(
      ::openat(dir->get(), name_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(shown() + ": " + errno_text(errno));
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return fail(shown() + ": " + errno_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(shown() + " is not a regular file");
  if (st.st_uid != ::getuid() || st.st_nlink != 1) return fail(shown() + " is not a file of this user's log alone");
  // Only its owner may read it, also a file an earlier version left readable.
  if ((st.st_mode & 07777) != 0600 && ::fchmod(fd.get(), 0600) != 0) return fail(shown() + ": " + errno_text(errno));
  dir_ = dir;
  fd_ = std::move(fd);
  size_ = static_cast<std::uint64_t>(st.st_size);
  return {};
}

Result<void> PrivateLogFile::rotate_locked(std::size_t record_bytes) {
  // The size counted may be more than the file holds (it may have been emptied meanwhile): the
  // file decides. One that has no name any more was removed behind the application's back.
  struct stat st{};
  if (::fstat(fd_.get(), &st) != 0 || st.st_nlink == 0) {
    close();
    folders_.forget_locked();
    return open_locked();
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  if (!due(record_bytes)) return {};
  if (::renameat(dir_->get(), name_.c_str(), dir_->get(), rotation_.rotated_name.c_str()) == 0) {
    // The new file in the same folder, checked like the first.
    const auto dir = dir_;
    close();
    return open_in(dir);
  }
  if (errno == ENOENT) {
    close();
    folders_.forget_locked();
    return open_locked();
  }
  // The file cannot be moved aside: it starts again rather than grow without limit.
  if (::ftruncate(fd_.get(), 0) == 0) size_ = 0;
  return {};
}

std::string PrivateLogFile::shown() const {
  auto dir = folders_.path(folder_);
  return ((dir ? *dir : std::filesystem::path()) / name_).string();
}

// ---- the folders ----

Result<std::filesystem::path> LogFolders::path(LogFolder folder) const {
  MURVEX_TRY_VALUE(place, locate_());
  auto p = place.path();
  if (folder == LogFolder::Tunnels) p /= kTunnelsFolderName;
  return p;
}

std::shared_ptr<PrivateLogFile> LogFolders::file(LogFolder folder, std::string_view name, const LogRotation& rotation) {
  std::lock_guard lock(files_mutex_);
  auto& files = folder == LogFolder::App ? app_files_ : tunnel_files_;
  auto it = files.find(name);
  if (it == files.end())
    it = files
             .emplace(std::string(name),
                      std::shared_ptr<PrivateLogFile>(new PrivateLogFile(*this, folder, std::string(name), rotation)))
             .first;
  return it->second;
}

void LogFolders::close_file(LogFolder folder, std::string_view name) {
  std::shared_ptr<PrivateLogFile> file;
  {
    std::lock_guard lock(files_mutex_);
    const auto& files = folder == LogFolder::App ? app_files_ : tunnel_files_;
    if (auto it = files.find(name); it != files.end()) file = it->second;
  }
  if (!file) return;
  std::lock_guard lock(file->mutex_);
  file->close();
}

Result<std::shared_ptr<const FileDescriptor>> LogFolders::find(LogFolder folder) {
  std::lock_guard lock(mutex_);
  return held_locked(folder, IfMissing::Leave);
}

Result<void> LogFolders::make(LogFolder folder) {
  std::lock_guard lock(mutex_);
  // Checked afresh: the folder is made for the file manager, which goes by its path.
  forget_locked();
  MURVEX_TRY(held_locked(folder, IfMissing::Create));
  return {};
}

Result<bool> LogFolders::clear(LogFolder folder, const std::function<void(int dir)>& clear) {
  close_files(folder);
  std::lock_guard lock(mutex_);
  MURVEX_TRY_VALUE(dir, held_locked(folder, IfMissing::Leave));
  // A file that opened between the closing and now opens again at its next record.
  (folder == LogFolder::App ? app_generation_ : tunnels_generation_).fetch_add(1, std::memory_order_release);
  if (!dir) return false;
  clear(dir->get());
  return true;
}

Result<void> LogFolders::remove_tunnels() {
  close_files(LogFolder::Tunnels);
  std::lock_guard lock(mutex_);
  // A file that opened between the closing and now opens again at its next record, in a new folder.
  tunnels_.reset();
  tunnels_generation_.fetch_add(1, std::memory_order_release);
  MURVEX_TRY_VALUE(logs, held_locked(LogFolder::App, IfMissing::Leave));
  if (!logs) return {};
  MURVEX_TRY_VALUE(place, locate_());
  // Only a folder of this user's own is removed: a link or another user's folder stays as it is.
  MURVEX_TRY_VALUE(tunnels, open_private_directory_at(logs->get(), kTunnelsFolderName, IfMissing::Leave,
                                                      place.path() / kTunnelsFolderName));
  if (!tunnels) return {};
  (void)remove_tree_at(logs->get(), kTunnelsFolderName);
  return {};
}

Result<std::shared_ptr<const FileDescriptor>> LogFolders::held_locked(LogFolder folder, IfMissing missing) {
  auto& held = folder == LogFolder::App ? app_ : tunnels_;
  if (held) return held;
  MURVEX_TRY_VALUE(place, locate_());
  if (folder == LogFolder::Tunnels) {
    MURVEX_TRY_VALUE(logs, held_locked(LogFolder::App, missing));
    if (!logs) return logs;
    MURVEX_TRY_VALUE(
        dir, open_private_directory_at(logs->get(), kTunnelsFolderName, missing, place.path() / kTunnelsFolderName));
    if (!dir) return std::shared_ptr<const FileDescriptor>();
    held = std::make_shared<const FileDescriptor>(std::move(*dir));
    return held;
  }
  if (place.own.empty()) return fail(place.base.string() + " names no folder of the application's own");
  if (missing == IfMissing::Create) {
    if (auto made = create_directories_owner_only(place.base); !made)
      return fail("cannot create " + place.base.string() + ": " + made.error());
  }
  FileDescriptor dir(::open(place.base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    if (errno == ENOENT && missing == IfMissing::Leave) return std::shared_ptr<const FileDescriptor>();
    return fail("cannot open " + place.base.string() + ": " + errno_text(errno));
  }
  // Below the base, the application's own folders, one at a time and never through a link.
  auto shown = place.base;
  for (const auto& name : place.own) {
    shown /= name;
    if (!is_plain_name(name)) return fail(shown.string() + " is not a folder name");
    MURVEX_TRY_VALUE(next, open_private_directory_at(dir.get(), name, missing, shown));
    if (!next) return std::shared_ptr<const FileDescriptor>();
    dir = std::move(*next);
  }
  held = std::make_shared<const FileDescriptor>(std::move(dir));
  return held;
}

void LogFolders::forget_locked() {
  app_.reset();
  tunnels_.reset();
}

void LogFolders::close_files(LogFolder folder) {
  std::vector<std::shared_ptr<PrivateLogFile>> files;
  {
    std::lock_guard lock(files_mutex_);
    for (const auto& [_, file] : folder == LogFolder::App ? app_files_ : tunnel_files_) files.push_back(file);
  }
  for (const auto& file : files) {
    std::lock_guard lock(file->mutex_);
    file->close();
  }
}

}  // namespace murvex::shell
