// Placeholder until the Secret Service store is built: there is never an item, and storing fails.
#include "shell/plugins.hpp"

namespace murvex::shell {
namespace {
class NoStore : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string&, const std::string&) override { return std::nullopt; }
  Result<void> write(const std::string&, const std::string&, const std::string&) override {
    return fail("凭证存储尚未构建");
  }
  Result<bool> remove(const std::string&, const std::string&) override { return false; }
};
}  // namespace
std::unique_ptr<CredentialStore> make_credential_store() { return std::make_unique<NoStore>(); }
}  // namespace murvex::shell
