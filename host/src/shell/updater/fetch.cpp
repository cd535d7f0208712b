/*
 * Performs one HTTPS GET with libcurl, gathering the body in memory up to limits.max_bytes.
 * Progress goes only to the callbacks of a 2xx answer. The write callback shares a Transfer with
 * https_get through CURLOPT_WRITEDATA. address_for_log cuts the query, fragment and user part from
 * a URL.
 */
#include "shell/updater/fetch.hpp"

#include "common/https_handle.hpp"
#include "murvex/build_settings.hpp"

namespace murvex::shell::updater {
namespace {

// The state shared between https_get and on_data for one transfer.
struct Transfer {
  CURL* curl = nullptr;
  const FetchLimits* limits = nullptr;
  const FetchProgress* progress = nullptr;
  std::string body;
  bool started = false;
  bool too_large = false;

  // Runs only once (started). The length is passed when curl knows it (0 or more), otherwise
  // nullopt.
  void announce() {
    if (started) return;
    started = true;
    if (!progress->started) return;
    curl_off_t length = -1;
    std::optional<std::uint64_t> announced;
    if (murvex::curl::loaded().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0)
      announced = static_cast<std::uint64_t>(length);
    progress->started(announced);
  }
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  long status = 0;
  murvex::curl::loaded().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // The limit counts every body byte, whatever the status. With max_bytes 100, 90 held and a
  // 20-byte chunk, 110 exceeds it. The transfer aborts, and too_large tells that apart from other
  // failures.
  if (t->body.size() + n > t->limits->max_bytes) {
    t->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  t->body.append(data, n);
  // Progress is reported for the body of a successful answer only.
  if (status >= 200 && status < 300) {
    t->announce();
    if (t->progress->chunk && n > 0) t->progress->chunk(n);
  }
  return n;
}

}  // namespace

std::string address_for_log(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const auto authority = scheme_end + 3;
  const auto path = url.find_first_of("/\\", authority);
  const auto at = url.substr(0, path).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(url);
  return std::string(url.substr(0, authority)) + std::string(url.substr(at + 1));
}

Result<FetchResult> https_get(std::string_view url, std::string_view trust_pem, const FetchLimits& limits,
                              const FetchProgress& progress) {
  // The handle is also given max_bytes, which is why CURLE_FILESIZE_EXCEEDED is read below as "too
  // large".
  auto handle = https_handle(trust_pem, limits.max_bytes);
  if (!handle) return fail("无法创建 HTTP 请求：" + handle.error());
  const murvex::curl::Library& lib = murvex::curl::loaded();
  Transfer t;
  t.curl = handle->get();
  t.limits = &limits;
  t.progress = &progress;
  // A std::string gives curl the NUL-terminated text that a string_view may lack.
  std::string address(url);
  CURL* c = handle->get();
  lib.easy_setopt(c, CURLOPT_URL, address.c_str());
  lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count()));
  lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
  // Aborts when fewer than 1 byte per second arrive over stall_timeout.count() seconds.
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  lib.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_timeout.count()));
  // curl copies string options, so the temporary may go after this call.
  lib.easy_setopt(c, CURLOPT_USERAGENT, (std::string("murvex/") + std::string(config::kVersion)).c_str());
  lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  lib.easy_setopt(c, CURLOPT_WRITEDATA, &t);

  CURLcode rc = lib.easy_perform(c);
  // too_large comes first: its abort also makes easy_perform fail, and would otherwise show as a
  // write error.
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) return fail("文件过大");
  if (rc != CURLE_OK) return fail(lib.easy_strerror(rc));
  FetchResult result;
  // Statuses other than 2xx are not errors here; the caller gets the status and body.
  lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
  // A 2xx answer with an empty body never reached on_data, so it is announced here.
  if (result.status >= 200 && result.status < 300) t.announce();
  result.body = std::move(t.body);
  return result;
}

}  // namespace murvex::shell::updater
