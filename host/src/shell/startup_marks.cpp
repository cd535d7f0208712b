/*
 * Marks are on only in development builds with the variable set. Each mark writes one line to
 * descriptor 2.
 */
#include "shell/startup_marks.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "murvex/build_settings.hpp"

namespace murvex::shell::startup {
namespace {

bool enabled() {
  // Read once: the static fixes the answer at the first mark, so setting the variable later
  // changes nothing.
  static const bool on = config::kDevBuild && std::getenv("MURVEX_STARTUP_MARKS") != nullptr;
  return on;
}

void mark(std::string_view phase, const char* edge) {
  if (!enabled()) return;
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[160];
  // Nanoseconds are seconds times 10^9 plus the remainder, so 2 s and 5 ns give 2000000005.
  int n = std::snprintf(line, sizeof line, "startup-mark %.*s %s %lld\n", static_cast<int>(phase.size()), phase.data(),
                        edge, static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  // One write per line: marks of several threads never interleave within a line.
  if (n > 0) (void)!::write(2, line, static_cast<size_t>(std::min<int>(n, sizeof line - 1)));
}

}  // namespace

void begin(std::string_view phase) { mark(phase, "begin"); }
void end(std::string_view phase) { mark(phase, "end"); }

}  // namespace murvex::shell::startup
