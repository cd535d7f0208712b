// Libraries opened on first use rather than with the executable: what such a library and its own
// dependencies cost to load and relocate is then paid by the first caller, not by every start.
#pragma once
#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace murvex::shared_library {

// Opens the library by its file name and keeps it for the process (never closed: what it hands
// out may outlive any owner here). nullptr when it cannot be opened, with `error` set to
// "<label>: <the loader's text>".
void* open(const char* file, const char* label, std::string& error);

// Points `slot` at the library's entry point `name`; false when the library has none.
template <class Fn>
bool find(void* lib, Fn& slot, const char* name) {
  slot = reinterpret_cast<std::remove_reference_t<Fn>>(::dlsym(lib, name));
  return slot != nullptr;
}

// "<label>: <the loader's last text>", or "<label>: <fallback>" when it has none.
std::string loader_error(const char* label, const char* fallback);

// Opens the library and fills its table of entry points through `resolve(lib)`, which answers
// false when one is missing. Answers "" when loaded, otherwise the error text, the table then empty.
template <class Table, class Resolve>
std::string load_table(const char* file, const char* label, Table& table, Resolve resolve) {
  std::string error;
  void* lib = open(file, label, error);
  if (!lib) return error;
  if (!resolve(lib)) {
    table = {};
    return loader_error(label, "an entry point is missing");
  }
  return {};
}

}  // namespace murvex::shared_library
