// libcurl, loaded on the first request rather than with the executable: the library and what it
// brings (two TLS stacks, LDAP, SSH, RTMP) cost every start its loading and relocation, and most
// starts show their first window before any request is made.
#pragma once
#include <curl/curl.h>

#include "common/result.hpp"

namespace murvex::curl {

// The entry points of libcurl this program calls.
struct Library {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL* handle);
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

// Loads libcurl and initialises it once for the process; later calls answer the same library, or
// the same error ("libcurl: …") when it could not be loaded.
Result<const Library*> load();

// The library after a successful load(); every handle comes from it, so whoever holds one calls this.
const Library& loaded();

}  // namespace murvex::curl
