/*
 * Answers whether the frpc sidecar file is present and executable, and which version it reports.
 * frpc_version runs "frpc -v" under a time limit and parses the output. It caches the first
 * version it reads successfully for the life of the process, so later calls skip the run. A
 * failure is not cached, so it is retried on the next call. Every answer has the same shape: the
 * expected version, and the actual one or null.
 */
#include "frpc/executable_checks.hpp"

#include <sys/stat.h>

#include <mutex>

#include "common/encoding.hpp"
#include "frpc/run_capture.hpp"
#include "frpc/text.hpp"

namespace murvex::frpc {
namespace {

// Filled once, with the first version read successfully; never cleared.
struct VersionCache {
  std::mutex mutex;
  std::optional<std::string> value;
};
VersionCache& version_cache() {
  static VersionCache c;
  return c;
}

Json version_info(const std::optional<std::string>& actual) {
  Json j = Json::object();
  j["expected"] = kExpectedFrpcVersion;
  j["actual"] = actual ? Json(*actual) : Json(nullptr);
  return j;
}

}  // namespace

bool frpc_is_available(const std::filesystem::path& path) {
  if (path.empty()) return false;
  struct stat st{};
  // stat follows links, and any one of the owner, group or other execute bits is enough.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

std::optional<std::string> parse_version_output(std::string_view out) {
  // Invalid UTF-8 is replaced lossily before trimming. For example, "  v0.71.0\n" trims to
  // "v0.71.0" and then becomes "0.71.0".
  const std::string text = utf8_lossy(out);
  std::string_view v = trim_space(text);
  while (!v.empty() && v.front() == 'v') v.remove_prefix(1);
  if (v.empty() || v.size() > 32) return std::nullopt;
  return std::string(v);
}

Result<Json> frpc_available(shell::App& app) { return Json(frpc_is_available(app.processes().sidecar_path("frpc"))); }

Result<Json> frpc_version(shell::App& app) {
  auto& cache = version_cache();
  {
    std::lock_guard lock(cache.mutex);
    if (cache.value) return version_info(cache.value);
  }
  // The lock is released while frpc runs, so two callers can both run it. The first to finish
  // fills the cache, and the other leaves the cache as it is.
  auto& runner = app.processes();
  const auto path = runner.sidecar_path("frpc");
  if (!frpc_is_available(path)) return version_info(std::nullopt);
  auto run = run_capture(runner, path, {"-v"}, kVersionTimeLimit);
  // A spawn failure, a timeout or a non-zero exit all report null without caching.
  if (!run || run->timed_out || run->exit_code != 0) return version_info(std::nullopt);
  auto version = parse_version_output(run->out);
  if (version) {
    std::lock_guard lock(cache.mutex);
    if (!cache.value) cache.value = version;
  }
  return version_info(version);
}

}  // namespace murvex::frpc
