#include "common/curl_library.hpp"

#include <cstdlib>
#include <mutex>
#include <string>

#include "common/shared_library.hpp"

namespace murvex::curl {
namespace {

Library g_library{};
std::string g_error;

// Fills the table from the opened library; false with the loader's text when an entry is missing.
bool resolve(void* lib) {
  const auto find = [lib](auto& slot, const char* name) { return shared_library::find(lib, slot, name); };
  return find(g_library.global_init, "curl_global_init") && find(g_library.easy_init, "curl_easy_init") &&
         find(g_library.easy_cleanup, "curl_easy_cleanup") && find(g_library.easy_setopt, "curl_easy_setopt") &&
         find(g_library.easy_perform, "curl_easy_perform") && find(g_library.easy_getinfo, "curl_easy_getinfo") &&
         find(g_library.easy_strerror, "curl_easy_strerror") && find(g_library.slist_append, "curl_slist_append") &&
         find(g_library.slist_free_all, "curl_slist_free_all");
}

void load_once() {
  g_error = shared_library::load_table("libcurl.so.4", "libcurl", g_library, resolve);
  if (!g_error.empty()) return;
  if (CURLcode code = g_library.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    g_error = std::string("libcurl: ") + g_library.easy_strerror(code);
    g_library = {};
  }
}

std::once_flag g_once;

}  // namespace

Result<const Library*> load() {
  std::call_once(g_once, load_once);
  if (!g_error.empty()) return fail(g_error);
  return &g_library;
}

const Library& loaded() {
  if (!g_library.easy_init) std::abort();  // a handle without a loaded library: a programming error
  return g_library;
}

}  // namespace murvex::curl
