/*
 * Resolves the folder's path, makes the folder, then opens the path, converted lossily to UTF-8,
 * through the app's opener.
 */
#include "shell/folder_opener.hpp"

#include "common/encoding.hpp"

namespace murvex::shell {

Result<void> open_log_folder_in_file_manager(App& app, LogFolder folder) {
  MURVEX_TRY_VALUE(path, app.log_folders().path(folder));
  MURVEX_TRY(app.log_folders().make(folder));
  return app.opener().open_url(utf8_lossy(path.string()));
}

}  // namespace murvex::shell
