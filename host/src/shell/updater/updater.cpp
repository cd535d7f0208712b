// The updater plug-in: one service for the process, replacing the directory of the running
// executable and verifying the update server against the built-in trust set.
#include "shell/updater/updater.hpp"

#include <filesystem>
#include <system_error>

#include "config/root_certificates.hpp"
#include "shell/updater/service.hpp"

namespace murvex::shell::updater {
namespace {

std::filesystem::path running_executable() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

// Taken when the process starts: after an update has swapped the directory, /proc/self/exe names
// the removed copy, while this path names the installed executable.
const std::filesystem::path kInstalledExecutable = running_executable();

UpdaterService& service(const config::AppConfig& config) {
  static UpdaterService instance([&] {
    UpdaterOptions options;
    const auto& exe = kInstalledExecutable;
    options.app_dir = exe.parent_path();
    options.executable_name = exe.filename().string();
    options.current_version = config.version;
    options.trust_pem = std::string(config::root_certificates_pem());
    return options;
  }());
  return instance;
}

}  // namespace

Result<Json> handle(const config::AppConfig& config, std::string_view cmd, const Json& args, ChannelSend progress) {
  auto& updater = service(config);
  if (cmd == "check") return updater.check(config.updater);
  if (cmd == "download") return updater.download(args, progress);
  if (cmd == "install") return updater.install(config.updater, args);
  if (cmd == "download_and_install") return updater.download_and_install(config.updater, args, progress);
  return fail("未知的更新命令：" + std::string(cmd));
}

void register_commands(ipc::Router& router, const config::AppConfig& config) {
  router.add_plugin(
      {"plugin:updater|", true, [&config](std::string_view cmd, const Json& args, const ipc::ChannelSend& progress) {
         return handle(config, cmd, args, progress);
       }});
  router.add_plugin({"plugin:resources|close", false,
                     [](std::string_view, const Json& args, const ipc::ChannelSend&) { return close_resource(args); }});
}

Result<Json> close_resource(const Json& args) {
  // Resources exist only once a check has made the service; before that there is nothing to close.
  return service(config::build_app_config()).close(args);
}

}  // namespace murvex::shell::updater
