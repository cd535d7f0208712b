// The application's log folders and the log files in them: the log folder (the application log) and
// its folder "tunnels" (one log per tunnel).
//
// The log folder may sit in a folder others can write to. Each of the application's own folders on
// the way to it, and the tunnels folder, is used only when it is a directory of this user's own
// reached without a link (made 0700 when missing, restricted to 0700 otherwise); anything else is
// left as it is and refused with a text naming it. A folder once checked is held open, and every
// file of the logs is written, read, measured, emptied and removed relative to it, never through a
// link: what is put at the paths later changes nothing. A log file is held open between records too,
// so that a record costs one write. Both are opened and checked again only after a failure, a
// rotation (the file) or a clearing.
//
// Threads: records come from any thread, one file's records in turn (its lock, held for the write);
// the folders' lock is taken only to open a file, rotate it or clear, always after a file's lock,
// never before one.
#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/private_directory.hpp"
#include "common/regular_file.hpp"
#include "common/result.hpp"

namespace murvex::shell {

// Where the log folder is: a base folder as the user set it (its path followed as it stands, its
// missing folders made 0700) and the application's own folders in it, outermost first; the last one
// is the log folder.
struct LogFolderPlace {
  std::filesystem::path base;
  std::vector<std::string> own;
  std::filesystem::path path() const;
};

enum class LogFolder { App, Tunnels };
inline constexpr const char* kTunnelsFolderName = "tunnels";

// When a log file makes room: the file is renamed to `rotated_name` (replacing the one there) and the
// record starts a new file.
struct LogRotation {
  std::string rotated_name;
  std::uint64_t limit = 0;
  // false: when the file holds `limit` bytes or more; true: when the record would take a file that
  // is not empty past `limit`.
  bool before_passing = false;
};

class LogFolders;

// One log file, held open between records in the folder it was checked in.
class PrivateLogFile {
 public:
  // Appends the record whole or not at all (a write cut short is taken back), rotating first when
  // due. The error says why nothing was written.
  Result<void> append(std::string_view record);
  // Opens the file now when it is not open, so that a reason why it cannot be written is known
  // before the first record.
  Result<void> open();

 private:
  friend class LogFolders;
  PrivateLogFile(LogFolders& folders, LogFolder folder, std::string name, LogRotation rotation)
      : folders_(folders), folder_(folder), name_(std::move(name)), rotation_(std::move(rotation)) {}

  // All under mutex_; the _locked ones under the folders' lock as well.
  bool due(std::size_t record_bytes) const;
  bool write_whole(std::string_view record);
  void close();
  Result<void> open_locked();
  Result<void> open_in(const std::shared_ptr<const FileDescriptor>& dir);
  Result<void> rotate_locked(std::size_t record_bytes);
  std::string shown() const;

  LogFolders& folders_;
  const LogFolder folder_;
  const std::string name_;
  const LogRotation rotation_;
  std::mutex mutex_;
  std::shared_ptr<const FileDescriptor> dir_;  // the folder the file is open in
  FileDescriptor fd_;
  std::uint64_t size_ = 0;
  std::uint64_t generation_ = 0;  // the folder's clearings when the file was opened
};

// The folders, held for the application's life (every file taken from them refers to them).
class LogFolders {
 public:
  using Locate = std::function<Result<LogFolderPlace>()>;
  explicit LogFolders(Locate locate) : locate_(std::move(locate)) {}
  LogFolders(const LogFolders&) = delete;
  LogFolders& operator=(const LogFolders&) = delete;

  // The folder's path, for the file manager and for texts; the error is the place's.
  Result<std::filesystem::path> path(LogFolder folder) const;

  // The log file of this name in the folder: one object per name for the folders' life.
  std::shared_ptr<PrivateLogFile> file(LogFolder folder, std::string_view name, const LogRotation& rotation);

  // The folder, to read what is in it: nullptr when it does not exist (it is not made here). The
  // error when it is not this user's own (or a folder on the way to it is not) or its place is unknown.
  Result<std::shared_ptr<const FileDescriptor>> find(LogFolder folder);
  // The folder, checked again from its place and made when it is missing; errors as find's.
  Result<void> make(LogFolder folder);
  // Runs `clear` on the folder while no record is written in it; its files start afresh at their
  // next record. False when the folder does not exist; errors as find's.
  Result<bool> clear(LogFolder folder, const std::function<void(int dir)>& clear);
  // Closes the file of this name, when it is open, until its next record: a tunnel's log is held open
  // only while its process may write, so that the descriptors held stay as few as the tunnels running.
  void close_file(LogFolder folder, std::string_view name);
  // Removes the tunnels folder with everything in it (nothing when it does not exist); a tunnel's
  // next record makes it again. Errors as find's: a folder that is not this user's own stays.
  Result<void> remove_tunnels();

 private:
  friend class PrivateLogFile;
  // Under mutex_.
  Result<std::shared_ptr<const FileDescriptor>> held_locked(LogFolder folder, IfMissing missing);
  void forget_locked();
  std::uint64_t generation(LogFolder folder) const {
    return (folder == LogFolder::App ? app_generation_ : tunnels_generation_).load(std::memory_order_acquire);
  }
  // Closes the folder's files (their own locks, one at a time, without mutex_).
  void close_files(LogFolder folder);

  const Locate locate_;
  std::mutex mutex_;
  std::shared_ptr<const FileDescriptor> app_, tunnels_;
  // Raised by every clearing, under mutex_: a file opened before opens again.
  std::atomic<std::uint64_t> app_generation_{0}, tunnels_generation_{0};
  std::mutex files_mutex_;  // the maps only, never held with another lock
  std::map<std::string, std::shared_ptr<PrivateLogFile>, std::less<>> app_files_, tunnel_files_;
};

}  // namespace murvex::shell
