/*
 * Maps a tunnel id to its stored configuration file and writes that file. The id is hashed into
 * the file stem, so any id, whatever its characters, gives one fixed-length name inside the frpc
 * directory. save_tunnel_config resolves that path, creates the private directory, and then
 * replaces the file atomically.
 */
#include "frpc/config_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "common/atomic_file.hpp"
#include "common/crypto.hpp"
#include "common/encoding.hpp"
#include "common/private_directory.hpp"

namespace murvex::frpc {

std::string tunnel_file_stem(std::string_view tunnel_id) { return hex_lower(sha256(tunnel_id)); }

Result<std::filesystem::path> config_dir(shell::App& app) {
  MURVEX_TRY_VALUE(data, app.app_data_dir());
  return data / "frpc";
}

Result<std::filesystem::path> tunnel_config_path(shell::App& app, std::string_view tunnel_id) {
  MURVEX_TRY_VALUE(dir, config_dir(app));
  return dir / (tunnel_file_stem(tunnel_id) + ".toml");
}

Result<std::filesystem::path> save_tunnel_config(shell::App& app, std::string_view tunnel_id, std::string_view text) {
  auto path = tunnel_config_path(app, tunnel_id);
  // The failed path result is passed back as it is, so the caller sees the data-directory error.
  if (!path) return path;
  MURVEX_TRY(create_private_directory(path->parent_path()));

  // A fresh file that is 0600 from its creation, never a link, renamed over the old one.
  MURVEX_TRY(write_file_atomically(*path, text, 0600));
  return path;
}

}  // namespace murvex::frpc
