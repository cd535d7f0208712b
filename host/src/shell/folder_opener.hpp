// Opening one of the application's folders in the file manager.
#pragma once
#include <filesystem>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::shell {

// Creates the directory if needed and opens it in the file manager.
Result<void> open_dir_in_file_manager(App& app, const std::filesystem::path& dir);

}  // namespace murvex::shell
