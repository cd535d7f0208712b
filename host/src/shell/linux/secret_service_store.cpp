// The credential store on the Secret Service (libsecret): one item per (service, account),
// found by those two attributes. There is no other place a secret is ever kept.
#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>

#include "common/encoding.hpp"
#include "shell/linux/secret_service_errors.hpp"
#include "shell/plugins.hpp"

namespace murvex::shell {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "com.murvex.client.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &s;
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

class SecretServiceStore : public CredentialStore {
 public:
  Result<std::optional<std::string>> read(const std::string& service, const std::string& account) override {
    GError* raw = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &raw, "service", service.c_str(),
                                                            "account", account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) {
      if (secret_service_unavailable(error.get())) return std::nullopt;
      return fail(error->message);
    }
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    std::string secret(data, length);
    secret_value_unref(value);
    if (!is_valid_utf8(secret)) return fail("stored secret is not UTF-8 text");
    return secret;
  }

  Result<void> write(const std::string& service, const std::string& account, const std::string& secret) override {
    GError* raw = nullptr;
    std::string label = service + " (" + account + ")";
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr, &raw,
                                   "service", service.c_str(), "account", account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) return fail(error->message);
    if (!ok) return fail("Secret Service refused to store the item");
    return {};
  }

  // Every matching item, locked ones included, is looked at: a locked item cannot be deleted, and
  // reporting it as absent would let a sign-out pass while the key stays stored. Nothing here asks to
  // unlock: a prompt would hold up the caller for as long as it stays open.
  Result<bool> remove(const std::string& service, const std::string& account) override {
    GError* raw = nullptr;
    GList* found = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &raw, "service", service.c_str(),
                                               "account", account.c_str(), nullptr);
    ErrorPtr error(raw);
    if (error) {
      if (secret_service_unavailable(error.get())) return false;
      return fail(error->message);
    }
    bool removed = false;
    std::optional<std::string> failure;
    for (GList* entry = found; entry; entry = entry->next) {
      auto* item = SECRET_ITEM(entry->data);
      if (secret_item_get_locked(item)) {
        failure = "钥匙串已锁定";
        continue;
      }
      GError* delete_raw = nullptr;
      if (secret_item_delete_sync(item, nullptr, &delete_raw)) {
        removed = true;
      } else {
        ErrorPtr delete_error(delete_raw);
        failure = delete_error ? delete_error->message : "Secret Service refused to delete the item";
      }
    }
    g_list_free_full(found, g_object_unref);
    if (failure) return fail(*failure);
    return removed;
  }
};

}  // namespace

std::unique_ptr<CredentialStore> make_credential_store() { return std::make_unique<SecretServiceStore>(); }

}  // namespace murvex::shell
