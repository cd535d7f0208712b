// The credential store on the Secret Service (libsecret): one item per (service, account),
// found by those two attributes. There is no other place a secret is ever kept.
#include "shell/linux/secret_service_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>

#include "common/encoding.hpp"
#include "shell/linux/bounded_async_calls.hpp"
#include "shell/linux/secret_service_errors.hpp"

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
  explicit SecretServiceStore(std::chrono::milliseconds deletion_bound) : deletion_bound_(deletion_bound) {}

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
  // unlock, so no prompt ever waits for the user, and the whole deletion is bounded: a keyring that
  // does not answer fails it once the bound has passed, not each bus call's 25 seconds later.
  Result<bool> remove(const std::string& service, const std::string& account) override {
    BoundedAsyncCalls calls(deletion_bound_);
    GAsyncResult* searched = calls.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
      secret_password_search(schema(), SECRET_SEARCH_ALL, cancellable, done, data, "service", service.c_str(),
                             "account", account.c_str(), nullptr);
    });
    GError* raw = nullptr;
    GList* found = secret_password_search_finish(searched, &raw);
    g_object_unref(searched);
    ErrorPtr error(raw);
    if (error) {
      if (calls.expired()) return fail(no_answer());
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
      GAsyncResult* deleted = calls.run([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_item_delete(item, cancellable, done, data);
      });
      GError* delete_raw = nullptr;
      const bool ok = secret_item_delete_finish(item, deleted, &delete_raw);
      g_object_unref(deleted);
      ErrorPtr delete_error(delete_raw);
      if (ok)
        removed = true;
      else if (calls.expired())
        failure = no_answer();
      else
        failure = delete_error ? delete_error->message : "Secret Service refused to delete the item";
    }
    g_list_free_full(found, g_object_unref);
    if (failure) return fail(*failure);
    return removed;
  }

 private:
  std::string no_answer() const {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(deletion_bound_).count();
    return "钥匙串在 " + std::to_string(seconds) + " 秒内没有响应";
  }

  std::chrono::milliseconds deletion_bound_;
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store(std::chrono::milliseconds deletion_bound) {
  return std::make_unique<SecretServiceStore>(deletion_bound);
}

std::unique_ptr<CredentialStore> make_credential_store() { return make_secret_service_store(kKeychainDeletionBound); }

}  // namespace murvex::shell
