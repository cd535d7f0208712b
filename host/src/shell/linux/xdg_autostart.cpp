#include "shell/linux/xdg_autostart.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/atomic_file.hpp"

namespace murvex::shell {

XdgAutostart::XdgAutostart(std::filesystem::path config_home, std::string identifier, std::string app_name,
                           std::filesystem::path executable)
    : entry_(config_home / "autostart" / (identifier + ".desktop")),
      app_name_(std::move(app_name)),
      executable_(std::move(executable)) {}

std::string XdgAutostart::entry_text() const {
  // Exec quoting: the argument in double quotes with ", `, $ and \ escaped by a backslash; the
  // desktop file's own string escaping then doubles each backslash.
  std::string quoted = "\"";
  for (char c : executable_.string()) {
    if (c == '\\')
      quoted += "\\\\\\\\";  // \ at the Exec level, each doubled again by the string escaping
    else if (c == '"' || c == '`' || c == '$')
      quoted += std::string("\\\\") + c;
    else
      quoted += c;
  }
  quoted += "\"";
  return "[Desktop Entry]\nType=Application\nName=" + app_name_ + "\nExec=" + quoted +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

Result<bool> XdgAutostart::is_enabled() {
  std::error_code ec;
  bool exists = std::filesystem::is_regular_file(entry_, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail(ec.message());
  return exists;
}

Result<void> XdgAutostart::enable() {
  std::error_code ec;
  std::filesystem::create_directories(entry_.parent_path(), ec);
  if (ec) return fail(ec.message());
  return write_file_atomically(entry_, entry_text());
}

Result<void> XdgAutostart::disable() {
  std::error_code ec;
  std::filesystem::remove(entry_, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace murvex::shell
