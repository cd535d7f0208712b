#include "frpc/tunnel_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <deque>

#include "common/encoding.hpp"
#include "common/regular_file.hpp"
#include "common/time.hpp"
#include "frpc/config_store.hpp"
#include "frpc/events.hpp"

namespace murvex::frpc {
namespace {

// A log file is read only when it is a regular file, and only its last few MiB: the writer keeps
// each file near 1 MB, but the record that passes that mark may be a whole piece of output (up to
// 1 MiB, four times that in escapes when it is all control characters); anything larger was not
// written by it.
constexpr off_t kReadLimit = 8 << 20;

// The whole text of a regular file in the open folder (its last kReadLimit bytes, from the first
// full line), or nothing when it is missing, not a regular file, unreadable or not valid UTF-8.
std::optional<std::string> read_log_file(int dir, const std::string& name) {
  auto file = open_regular_file_at(dir, name, O_RDONLY | O_NOFOLLOW);
  if (!file) return std::nullopt;
  const auto size = static_cast<off_t>(file->size);
  const bool cut = size > kReadLimit;
  const off_t start = cut ? size - kReadLimit : 0;
  std::string text;
  text.resize(static_cast<std::size_t>(size - start));
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::pread(file->fd.get(), text.data() + got, text.size() - got, start + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  if (cut) {
    auto nl = text.find('\n');
    text.erase(0, nl == std::string::npos ? text.size() : nl + 1);
  }
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

void split_lines(std::string_view text, std::deque<std::string_view>& out, std::uint64_t keep) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A last line without its line feed that is no whole record is what an interrupted write left.
    if (nl == std::string_view::npos && !parse_whole_record(line)) break;
    out.push_back(line);
    if (out.size() > keep) out.pop_front();
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

}  // namespace

Result<std::filesystem::path> tunnels_log_dir(shell::App& app) {
  return app.log_folders().path(shell::LogFolder::Tunnels);
}

Result<std::filesystem::path> tunnel_log_path(shell::App& app, std::string_view tunnel_id) {
  MURVEX_TRY_VALUE(dir, tunnels_log_dir(app));
  return dir / tunnel_log_name(tunnel_id);
}

std::filesystem::path rotated_log_path(const std::filesystem::path& path) {
  auto p = path;
  p += ".1";
  return p;
}

std::string tunnel_log_name(std::string_view tunnel_id) { return tunnel_file_stem(tunnel_id) + ".log"; }

std::string rotated_log_name(std::string_view name) { return std::string(name) + ".1"; }

void append_tunnel_log(shell::App& app, std::string_view tunnel_id, std::int64_t t, std::string_view lv,
                       std::string_view m) {
  std::string record = std::to_string(t);
  record += '\t';
  record += lv;
  record += '\t';
  // The message as the application log writes outside text: one line that reads as it was written.
  record += escape_control_characters_reversibly(m);
  record += '\n';
  const std::string name = tunnel_log_name(tunnel_id);
  auto file = app.log_folders().file(shell::LogFolder::Tunnels, name, {rotated_log_name(name), kRotateAtBytes, false});
  (void)file->append(record);
}

void release_tunnel_log(shell::App& app, std::string_view tunnel_id) {
  app.log_folders().close_file(shell::LogFolder::Tunnels, tunnel_log_name(tunnel_id));
}

void log_tunnel_line(shell::App& app, std::string_view tunnel_id, std::string_view lv, std::string_view m) {
  const std::int64_t t = now_millis();
  append_tunnel_log(app, tunnel_id, t, lv, m);
  emit_tunnel_log(app, tunnel_id, t, lv, m);
}

std::optional<TailRecord> parse_whole_record(std::string_view line) {
  auto tab1 = line.find('\t');
  if (tab1 == std::string_view::npos || tab1 == 0) return std::nullopt;
  auto tab2 = line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos) return std::nullopt;
  std::string_view first = line.substr(0, tab1);
  if (first.front() == '+') first.remove_prefix(1);
  // Digits only after an optional sign: from_chars takes "-" but not "+", and nothing else.
  bool digits = !first.empty() && (first.front() != '-' || first.size() > 1);
  if (!digits || (line.front() == '+' && first.front() == '-')) return std::nullopt;
  std::int64_t t = 0;
  auto [ptr, ec] = std::from_chars(first.data(), first.data() + first.size(), t);
  if (ec != std::errc() || ptr != first.data() + first.size()) return std::nullopt;
  return TailRecord{t, std::string(line.substr(tab1 + 1, tab2 - tab1 - 1)), std::string(line.substr(tab2 + 1))};
}

TailRecord parse_tail_line(std::string_view line) {
  if (auto record = parse_whole_record(line)) {
    record->m = unescape_control_characters(record->m);
    return std::move(*record);
  }
  auto tab1 = line.find('\t');
  if (tab1 == std::string_view::npos) return {0, "INFO", unescape_control_characters(line)};
  return {0, std::string(line.substr(0, tab1)), unescape_control_characters(line.substr(tab1 + 1))};
}

std::vector<TailRecord> read_tail(int dir, std::string_view current, std::uint64_t want) {
  std::vector<TailRecord> out;
  if (want == 0) return out;
  auto rotated = read_log_file(dir, rotated_log_name(current));
  auto now = read_log_file(dir, std::string(current));
  std::deque<std::string_view> lines;
  if (rotated) split_lines(*rotated, lines, want);
  if (now) split_lines(*now, lines, want);
  out.reserve(lines.size());
  for (auto line : lines) out.push_back(parse_tail_line(line));
  return out;
}

}  // namespace murvex::frpc
