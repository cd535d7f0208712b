// Opening one of the application's log folders in the file manager.
#pragma once
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::shell {

// Makes the folder when it is missing (0700, through the log folders' checks) and opens it in the
// file manager. A folder that is not this user's own is not opened: its error is the answer.
Result<void> open_log_folder_in_file_manager(App& app, LogFolder folder);

}  // namespace murvex::shell
