#include "shell/app_log_file.hpp"

namespace murvex::shell::log {

Result<std::shared_ptr<AppLogFile>> AppLogFile::open(LogFolders& folders, std::uint64_t max_bytes) {
  auto file = folders.file(LogFolder::App, kAppLogName, {kAppLogRotatedName, max_bytes, true});
  MURVEX_TRY(file->open());
  return std::shared_ptr<AppLogFile>(new AppLogFile(std::move(file)));
}

void AppLogFile::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  // A record that cannot be written is lost: the log has no other place to say so.
  (void)file_->append(std::string_view(formatted.data(), formatted.size()));
}

}  // namespace murvex::shell::log
