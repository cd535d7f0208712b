#include "shell/folder_opener.hpp"

#include "common/encoding.hpp"

namespace murvex::shell {

Result<void> open_dir_in_file_manager(App& app, const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return app.opener().open_url(utf8_lossy(dir.string()));
}

}  // namespace murvex::shell
