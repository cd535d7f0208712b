// The theme the page chose last ("light", "dark" or "system"), kept in window-theme in the
// application data directory: the next start paints its windows in it before their pages load.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace murvex::shell {
class App;
}

namespace murvex::app {

// Whether the text is one of the three themes, exactly.
bool is_window_theme(std::string_view mode);
// window-theme in the application data directory, or nothing when that is unknown.
std::optional<std::filesystem::path> window_theme_path(shell::App& app);
// The remembered theme; "light", the page's own default, when none is or the file holds anything
// else (a link, a FIFO or a large file is not read).
std::string load_window_theme(shell::App& app);
Result<void> save_window_theme(shell::App& app, std::string_view mode);

}  // namespace murvex::app
