// The updater's operations behind the page's commands: check hands out a resource id for the
// offered update; download fetches its archive; install verifies and installs what was
// downloaded; close forgets the resource.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/guarded.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "config/app_config.hpp"
#include "shell/updater/description.hpp"
#include "shell/updater/fetch.hpp"
#include "shell/updater/updater.hpp"

namespace murvex::shell::updater {

struct UpdaterOptions {
  std::filesystem::path app_dir;  // the directory an update replaces
  std::string executable_name;    // must be present in every update
  std::string current_version;
  std::string platform{kPlatform};
  std::string trust_pem;  // roots that the update server is verified against
  FetchLimits description_limits{};
  FetchLimits archive_limits{std::chrono::milliseconds(15'000), std::chrono::milliseconds(30 * 60'000),
                             std::chrono::seconds(30), std::uint64_t{512} << 20};
};

class UpdaterService {
 public:
  explicit UpdaterService(UpdaterOptions options) : options_(std::move(options)) {}

  // null, or {version, currentVersion, date, body, rid}.
  Result<Json> check(const config::UpdaterConfig& config);
  Result<Json> download(const Json& args, const ChannelSend& progress);
  Result<Json> install(const config::UpdaterConfig& config, const Json& args);
  Result<Json> download_and_install(const config::UpdaterConfig& config, const Json& args, const ChannelSend& progress);
  Result<Json> close(const Json& args);

 private:
  struct Pending {
    UpdateOffer offer;
    std::mutex busy;                     // held by each download or install of this update
    std::optional<std::string> archive;  // set once downloaded
  };
  Result<std::shared_ptr<Pending>> find(const Json& args);
  Result<void> fetch_archive(Pending& pending, const ChannelSend& progress);
  Result<void> install_archive(const config::UpdaterConfig& config, const Pending& pending);

  UpdaterOptions options_;
  Guarded<std::map<std::uint32_t, std::shared_ptr<Pending>>> resources_;
  Guarded<std::uint32_t> next_rid_{1};
  std::mutex install_mutex_;  // one installation at a time; guards installed_version_
  // The version in the application directory: the running one until an update is installed.
  std::string installed_version_ = options_.current_version;
};

}  // namespace murvex::shell::updater
