// Placeholder until the updater is built: no update is ever offered.
#include "shell/updater/updater.hpp"

namespace murvex::shell::updater {

Result<Json> handle(const config::AppConfig&, std::string_view cmd, const Json&, ChannelSend) {
  if (cmd == "check") return Json(nullptr);
  return fail("更新功能尚未构建");
}

Result<Json> close_resource(const Json&) { return Json(nullptr); }

}  // namespace murvex::shell::updater
