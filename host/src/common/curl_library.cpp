/*
 * Holds the process's single libcurl table. load() fills it once through fill, which resolves
 * every entry point and runs global initialisation, and loaded() hands the filled table to code
 * that already holds a handle.
 */
#include "common/curl_library.hpp"

#include <cstdlib>
#include <string>

#include "common/shared_library.hpp"

namespace murvex::curl {
namespace {

shared_library::Loaded<Library> g_curl;

bool resolve(void* lib, Library& t) {
  const auto find = [lib](auto& slot, const char* name) { return shared_library::find(lib, slot, name); };
  // The && chain stops at the first name that is not found, and the load then fails.
  return find(t.global_init, "curl_global_init") && find(t.easy_init, "curl_easy_init") &&
         find(t.easy_cleanup, "curl_easy_cleanup") && find(t.easy_setopt, "curl_easy_setopt") &&
         find(t.easy_perform, "curl_easy_perform") && find(t.easy_getinfo, "curl_easy_getinfo") &&
         find(t.easy_strerror, "curl_easy_strerror") && find(t.slist_append, "curl_slist_append") &&
         find(t.slist_free_all, "curl_slist_free_all");
}

std::string fill(Library& t) {
  std::string error = shared_library::load_table("libcurl.so.4", "libcurl", t, resolve);
  if (!error.empty()) return error;
  if (CURLcode code = t.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    error = std::string("libcurl: ") + t.easy_strerror(code);
    // The table is cleared so that loaded(), which tests easy_init, aborts rather than hand out a
    // library whose initialisation failed.
    t = {};
  }
  return error;
}

}  // namespace

Result<const Library*> load() { return g_curl.get(fill); }

const Library& loaded() {
  if (!g_curl.table().easy_init) std::abort();  // a handle without a loaded library: a programming error
  return g_curl.table();
}

}  // namespace murvex::curl
