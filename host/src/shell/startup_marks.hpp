// Marks of the start-up phases, read by the start-up benchmark (scripts/bench.d/app.mjs). In
// development builds started with MURVEX_STARTUP_MARKS set, each mark is written to standard error
// as one line "startup-mark <phase> begin|end <CLOCK_MONOTONIC nanoseconds>"; otherwise a mark does
// nothing.
#pragma once
#include <string_view>

namespace murvex::shell::startup {

void begin(std::string_view phase);
void end(std::string_view phase);

// Marks the phase's begin now and its end when it leaves the scope.
class Phase {
 public:
  explicit Phase(std::string_view phase) : phase_(phase) { begin(phase_); }
  ~Phase() { end(phase_); }
  Phase(const Phase&) = delete;
  Phase& operator=(const Phase&) = delete;

 private:
  std::string_view phase_;
};

}  // namespace murvex::shell::startup
