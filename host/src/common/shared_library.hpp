// Libraries opened on first use rather than with the executable: what such a library and its own
// dependencies cost to load and relocate is then paid by the first caller, not by every start.
#pragma once
#include <dlfcn.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "common/result.hpp"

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

// Opens the library and fills its table of entry points through `resolve(lib, table)`, which
// answers false when one is missing. Answers "" when loaded, otherwise the error text, the table
// then empty.
template <class Table, class Resolve>
std::string load_table(const char* file, const char* label, Table& table, Resolve resolve) {
  std::string error;
  void* lib = open(file, label, error);
  if (!lib) return error;
  if (!resolve(lib, table)) {
    table = {};
    return loader_error(label, "an entry point is missing");
  }
  return {};
}

// A library's table of entry points, filled once for the process by the first get().
template <class Table>
class Loaded {
 public:
  // `fill(table)` loads the library into the table and answers "" or the error text; later calls
  // answer the same table, or the same error.
  template <class Fill>
  Result<const Table*> get(Fill fill) {
    std::call_once(once_, [&] { error_ = fill(table_); });
    if (!error_.empty()) return fail(error_);
    return &table_;
  }

  // The table as it stands, filled or empty; for callers that loaded it before.
  const Table& table() const { return table_; }

 private:
  std::once_flag once_;
  Table table_{};
  std::string error_;
};

}  // namespace murvex::shared_library
