// Placeholder until the child-process runner is built: every spawn fails.
#include "shell/paths.hpp"
#include "shell/plugins.hpp"

namespace murvex::shell {
namespace {
class NoRunner : public ProcessRunner {
 public:
  // The executable's directory joined with the name; when that directory cannot be found, the bare
  // name alone.
  std::filesystem::path sidecar_path(const std::string& name) override {
    auto dir = executable_dir();
    return dir ? *dir / name : std::filesystem::path(name);
  }
  Result<std::shared_ptr<Child>> spawn(const std::filesystem::path&, const std::vector<std::string>&,
                                       std::function<void(ChildEvent)>) override {
    // Runs nothing and always returns an error, so callers take their failure path.
    return fail("子进程功能尚未构建");
  }
};
}  // namespace
std::unique_ptr<ProcessRunner> make_process_runner() { return std::make_unique<NoRunner>(); }
}  // namespace murvex::shell
