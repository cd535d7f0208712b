// The argument list of a running process, from /proc/<pid>/cmdline.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace murvex {

// pid: a process id, or "self". Empty when the process is gone or unreadable.
std::vector<std::string> read_process_cmdline(std::string_view pid);

}  // namespace murvex
