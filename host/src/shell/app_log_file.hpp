// The application log file: Murvex.log in the log folder, moved to Murvex.1.log when the next record
// would take it past its size limit. It is one of the log folders' files (shell/log_folders.hpp): the
// folder must be this user's own, the file is opened inside it, never through a link, and only when
// it is a regular file of this user, so that no one else can point the log at another file.
#pragma once
#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "common/result.hpp"
#include "shell/log_folders.hpp"

namespace murvex::shell::log {

inline constexpr std::uint64_t kAppLogMaxBytes = 40 * 1024 * 1024;
inline constexpr const char* kAppLogName = "Murvex.log";
inline constexpr const char* kAppLogRotatedName = "Murvex.1.log";

class AppLogFile : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Makes the log folder when it is missing and opens the file (0600). The error says why no file
  // can be written there. The folders outlive the sink.
  static Result<std::shared_ptr<AppLogFile>> open(LogFolders& folders, std::uint64_t max_bytes = kAppLogMaxBytes);

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}

 private:
  explicit AppLogFile(std::shared_ptr<PrivateLogFile> file) : file_(std::move(file)) {}

  std::shared_ptr<PrivateLogFile> file_;
};

}  // namespace murvex::shell::log
