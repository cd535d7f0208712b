// Replaces the application directory with the contents of a verified update archive: unpacked
// into a staging directory beside it, then swapped in with one atomic exchange (or, where the file
// system cannot exchange, two renames with the old directory put back on failure). The old
// directory is removed once the new one is in place.
#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace murvex::shell::updater {

// archive: the .tar.gz, holding the application directory's files either at its top or inside a
// single top-level directory; executable_name must be a regular executable file among them.
Result<void> install_bundle(std::string_view archive, const std::filesystem::path& app_dir,
                            std::string_view executable_name);

}  // namespace murvex::shell::updater
