/*
 * Reads /proc/<pid>/cmdline whole and splits it at each NUL byte into the argument list.
 */
#include "common/process_cmdline.hpp"

#include <fstream>
#include <iterator>

namespace murvex {

std::vector<std::string> read_process_cmdline(std::string_view pid) {
  std::ifstream in("/proc/" + std::string(pid) + "/cmdline", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> argv;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') {
      argv.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  // A last argument with no closing NUL is kept too; a file that cannot be opened reads as no
  // bytes and gives an empty list.
  if (start < bytes.size()) argv.push_back(bytes.substr(start));
  return argv;
}

}  // namespace murvex
