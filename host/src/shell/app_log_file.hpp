// The application log file: Murvex.log in the log directory, moved to Murvex.1.log when the next
// record would take it past its size limit. The directory must be one of this user's (it may sit in
// a folder others can write to); the file is opened inside that directory, never through a link, and
// only when it is a regular file of this user, so that no one else can point the log at another file.
#pragma once
#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "common/regular_file.hpp"
#include "common/result.hpp"

namespace murvex::shell::log {

inline constexpr std::uint64_t kAppLogMaxBytes = 40 * 1024 * 1024;

class AppLogFile : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Creates the directory's missing parents, claims the directory and opens the file (0600). The error
  // says why no file can be written there.
  static Result<std::shared_ptr<AppLogFile>> open(const std::filesystem::path& dir,
                                                  std::uint64_t max_bytes = kAppLogMaxBytes);

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  AppLogFile(FileDescriptor dir, std::uint64_t max_bytes) : dir_(std::move(dir)), max_bytes_(max_bytes) {}
  Result<void> open_file();
  void rotate();

  FileDescriptor dir_;
  FileDescriptor file_;
  std::uint64_t size_ = 0;
  std::uint64_t max_bytes_;
};

}  // namespace murvex::shell::log
