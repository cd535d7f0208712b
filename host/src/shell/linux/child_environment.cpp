/*
 * Records each variable this process sets for itself, so that child_environment can leave those
 * out of what children inherit. The name list is shared under a mutex; environ itself is read
 * without a lock.
 */
#include "shell/linux/child_environment.hpp"

#include <unistd.h>  // environ

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace murvex::shell {
namespace {

std::mutex names_mutex;
std::vector<std::string> names;  // guarded by names_mutex

bool names_variable(const char* entry, const std::string& name) {
  // Matches only the exact name: for FOO, the entry FOO=1 matches but FOOBAR=1 does not, because
  // the byte after the prefix must be '='.
  return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

}  // namespace

void set_own_variable(const char* name, const char* value) {
  // A name that is already set, even to an empty value, is left alone and not recorded.
  if (std::getenv(name)) return;
  if (::setenv(name, value, 0) != 0) return;
  std::lock_guard lock(names_mutex);
  names.emplace_back(name);
}

std::vector<std::string> own_variable_names() {
  std::lock_guard lock(names_mutex);
  return names;
}

std::vector<char*> child_environment() {
  const std::vector<std::string> own = own_variable_names();
  std::vector<char*> out;
  for (char** entry = environ; entry && *entry; ++entry)
    if (std::none_of(own.begin(), own.end(), [&](const std::string& n) { return names_variable(*entry, n); }))
      out.push_back(*entry);
  out.push_back(nullptr);
  return out;
}

}  // namespace murvex::shell
