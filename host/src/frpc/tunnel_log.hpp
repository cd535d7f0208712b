// Per-tunnel log files: <log dir>/tunnels/<hex sha-256 of the id>.log and one rotated ".1".
// A record is "t<TAB>lv<TAB>m<LF>", m with its control characters and backslashes escaped
// (escape_control_characters_reversibly), so that it is one line and reads as it was written.
// The files are written, read and removed only through the application's log folders
// (shell/log_folders.hpp), inside the checked tunnels folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::frpc {

inline constexpr std::uintmax_t kRotateAtBytes = 1'000'000;
inline constexpr std::uint64_t kTailDefault = 500;
inline constexpr std::uint64_t kTailMax = 2000;

// The paths, for the file manager and for texts.
Result<std::filesystem::path> tunnels_log_dir(shell::App& app);
Result<std::filesystem::path> tunnel_log_path(shell::App& app, std::string_view tunnel_id);
std::filesystem::path rotated_log_path(const std::filesystem::path& path);
// The names in the tunnels folder.
std::string tunnel_log_name(std::string_view tunnel_id);
std::string rotated_log_name(std::string_view name);

// Appends one record (rotating first when the file holds 1,000,000 bytes or more); reports nothing.
void append_tunnel_log(shell::App& app, std::string_view tunnel_id, std::int64_t t, std::string_view lv,
                       std::string_view m);
// Lets go of the tunnel's open log file once its process has ended; its next record opens it again.
void release_tunnel_log(shell::App& app, std::string_view tunnel_id);
// Stamps the record with now_millis, appends it, then sends it as "frpc://log".
void log_tunnel_line(shell::App& app, std::string_view tunnel_id, std::string_view lv, std::string_view m);

struct TailRecord {
  std::int64_t t = 0;
  std::string lv;
  std::string m;
  bool operator==(const TailRecord&) const = default;
};
// "t<TAB>lv<TAB>m" with t a signed 64-bit decimal number; nothing for any other line.
std::optional<TailRecord> parse_whole_record(std::string_view line);
// Any line: a whole record, else "lv<TAB>m" with t 0, else an INFO message.
TailRecord parse_tail_line(std::string_view line);
// The last `want` records of the rotated file followed by the current one, both named inside the
// open folder `dir` and read only when they are regular files there (never through a link).
std::vector<TailRecord> read_tail(int dir, std::string_view current, std::uint64_t want);

}  // namespace murvex::frpc
