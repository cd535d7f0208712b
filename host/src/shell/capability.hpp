// Which of the shell's own commands a page may call, and which addresses the opener may open.
#pragma once
#include <string_view>

#include "config/app_config.hpp"

namespace murvex::shell {

// A "plugin:…" command is allowed when it is in the configuration's table, the calling window is one of
// the capability windows and the page is one of the application's own (local) pages.
bool command_allowed(const config::AppConfig& config, std::string_view name, std::string_view window_label,
                     bool local_page);

// True when the URL matches one of the opener's patterns ("scheme:*" or a prefix ending in "*").
bool opener_allows(const config::AppConfig& config, std::string_view url);

}  // namespace murvex::shell
