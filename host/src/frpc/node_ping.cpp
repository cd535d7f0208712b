/*
 * Measures a node's latency by running the system ping once for a host that passes a strict
 * character check, then reading the round-trip time from its output. node_ping chains the steps:
 * valid_ping_host filters the host, run_capture runs ping under kPingTimeLimit, and
 * parse_ping_output turns the captured text into whole milliseconds. Every failure along the way
 * answers JSON null rather than an error.
 */
#include "frpc/node_ping.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "common/encoding.hpp"
#include "frpc/run_capture.hpp"

namespace murvex::frpc {

bool valid_ping_host(std::string_view host) {
  // The leading "-" check stops ping from reading the host as one of its options, since the host
  // is passed as a plain argument.
  if (host.empty() || host.front() == '-') return false;
  for (unsigned char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_ping_output(std::string_view raw) {
  const std::string text = utf8_lossy(raw);
  std::string_view out = text;
  // Markers are tried in this order, and the first one followed by a usable number wins; a marker
  // with a malformed number falls through to the next marker. For "time=12.6 ms" the run is
  // "12.6", which rounds to 13; "time<1ms" gives 1.
  for (std::string_view marker : {"time=", "time<", "时间=", "时间<"}) {
    auto at = out.find(marker);
    if (at == std::string_view::npos) continue;
    std::size_t i = at + marker.size();
    while (i < out.size() && out[i] == ' ') ++i;
    std::size_t j = i;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == '.')) ++j;
    std::string run(out.substr(i, j - i));
    // Rejects "", "." and runs such as "1.2.3", so strtod only ever sees at most one decimal
    // point.
    if (run.empty() || run == "." || std::count(run.begin(), run.end(), '.') > 1) continue;
    double v = std::strtod(run.c_str(), nullptr);
    if (!std::isfinite(v) || v < 0) continue;
    double r = std::round(v);  // halves away from zero
    // Values at or above the uint32 maximum are clamped to it instead of overflowing the cast.
    if (r >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
      return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(r);
  }
  return std::nullopt;
}

Result<Json> node_ping(shell::App& app, std::string host) {
  if (!valid_ping_host(host)) return Json(nullptr);
  // The host is ping's own last argument, never passed through a shell.
  auto run = run_capture(app.processes(), "ping", {"-c", "1", "-W", "1", host}, kPingTimeLimit);
  // A ping that could not start, or that ran past the limit and was killed, answers null, the same
  // as no reply.
  if (!run || run->timed_out) return Json(nullptr);
  auto ms = parse_ping_output(run->out);
  return ms ? Json(*ms) : Json(nullptr);
}

}  // namespace murvex::frpc
