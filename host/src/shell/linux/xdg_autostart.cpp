#include "shell/linux/xdg_autostart.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/atomic_file.hpp"
#include "common/encoding.hpp"
#include "common/private_directory.hpp"

namespace murvex::shell {

XdgAutostart::XdgAutostart(std::filesystem::path config_home, std::string identifier, std::string app_name,
                           std::filesystem::path executable)
    : entry_(config_home / "autostart" / (identifier + ".desktop")),
      app_name_(std::move(app_name)),
      executable_(std::move(executable)) {}

std::string XdgAutostart::entry_text() const {
  // The executable as one argument of Exec: in double quotes with ", `, $ and \ escaped by a
  // backslash, and % doubled (field codes are expanded inside quotes too). The key file's own string
  // escaping then doubles each backslash and writes line breaks as escapes.
  std::string exec = "\"";
  for (char c : executable_.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
    if (c == '%') exec += '%';
    exec += c;
  }
  exec += '"';
  std::string value;
  for (char c : exec) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return "[Desktop Entry]\nType=Application\nName=" + app_name_ + "\nExec=" + value +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

Result<bool> XdgAutostart::is_enabled() {
  std::error_code ec;
  bool exists = std::filesystem::is_regular_file(entry_, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return fail(ec.message());
  return exists;
}

Result<void> XdgAutostart::enable() {
  // A desktop entry is UTF-8 text: a session would not start an entry naming any other path.
  if (!is_valid_utf8(executable_.string()))
    return fail("the executable's path is not UTF-8: no desktop entry can name it");
  // Whoever may write the entry decides what the session starts: the folder, when it is made here, is
  // the user's alone and the entry is the user's to write, whatever the file-creation mask.
  MURVEX_TRY(create_directories_owner_only(entry_.parent_path()));
  return write_file_atomically(entry_, entry_text(), 0644);
}

Result<void> XdgAutostart::disable() {
  std::error_code ec;
  std::filesystem::remove(entry_, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace murvex::shell
