/*
 * Opens libraries with dlopen and turns the loader's last message into a labelled error text.
 */
#include "common/shared_library.hpp"

namespace murvex::shared_library {

void* open(const char* file, const char* label, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here, not at a later call.
  void* lib = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!lib) error = loader_error(label, "cannot be loaded");
  return lib;
}

std::string loader_error(const char* label, const char* fallback) {
  const char* why = ::dlerror();
  return std::string(label) + ": " + (why ? why : fallback);
}

}  // namespace murvex::shared_library
