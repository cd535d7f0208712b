/*
 * Trades a sign-in's code and verifier for the secret key at the service's exchange path, stores
 * the key and tells the windows how it ended. exchange_secret_key drives the steps: request_key
 * posts the JSON body and hands the reply to read_exchange_reply, which maps the envelope's
 * integer code onto one of four outcomes. A key that cannot be stored becomes a failure. report
 * then logs the outcome and either runs the signed-in hook and sends session-restored, or sends
 * sso-error with rate_limited, banned or failed.
 */
#include "sso/exchange.hpp"

#include <fmt/format.h>

#include "auth/http.hpp"
#include "auth/secret_key_store.hpp"
#include "auth/session.hpp"
#include "auth/url.hpp"
#include "shell/log.hpp"
#include "sso/commands.hpp"
#include "sso/login_url.hpp"
#include "sso/signed_in.hpp"

namespace murvex::sso {
namespace {

constexpr std::uint64_t kExchangeTimeoutMs = 15000;
constexpr long long kSuccess = 10000, kRateLimited = 20009, kBanned = 20012;

// The reply's code counts only as an exact integer: 10000.0 and "10000" are other codes.
std::optional<long long> integer_code(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto it = reply.find("code");
  if (it == reply.end()) return std::nullopt;
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<long long>();
  // An unsigned value counts when it fits a long long, so 10000 read as unsigned still matches
  // kSuccess; a value above LLONG_MAX is no code at all.
  if (it->is_number_unsigned()) {
    auto v = it->get<unsigned long long>();
    if (v <= static_cast<unsigned long long>(LLONG_MAX)) return static_cast<long long>(v);
  }
  return std::nullopt;
}

ExchangeOutcome request_key(const ExchangeJob& job) {
  // Trailing slashes are trimmed first, so a base ending in "/" gives a single slash before the
  // path; the joined URL is checked again before anything is sent.
  const std::string url = auth::trim_trailing_slashes(job.api_base) + "/public/oidc/exchange";
  if (auto allowed = auth::ensure_allowed_url(url); !allowed) return ExchangeFailed{allowed.error()};
  auto client = auth::build_http_client(kExchangeTimeoutMs);
  if (!client) return ExchangeFailed{client.error()};
  Json body = Json::object();
  body["code"] = job.code;
  body["code_verifier"] = job.code_verifier;
  auto response = (*client)->send("POST", url, {{"Content-Type", "application/json"}}, json_text(body));
  if (!response) {
    // The stage picks the prefix: a failure while reading the body is logged apart from a failure
    // at any other stage.
    const char* prefix =
        response.error().stage == auth::HttpError::Stage::ReadBody ? "读取响应失败：" : "兑换请求失败：";
    return ExchangeFailed{prefix + response.error().text};
  }
  return read_exchange_reply(response->body);
}

void report(shell::App& app, const ExchangeOutcome& outcome) {
  auto log = shell::log::logger(shell::log::kSso);
  if (std::holds_alternative<ExchangeKey>(outcome)) {
    log->info("[sso] 换 SecretKey 成功，切到控制台");
    // The hook runs only when the core registered one, and always before session-restored is sent.
    if (auto* signed_in = app.state().try_get<SignedInHook>()) signed_in->run(app);
    emit_session_restored(app);
  } else if (std::holds_alternative<ExchangeRateLimited>(outcome)) {
    log->warn("[sso] 换 SecretKey 被限频（20009）");
    emit_sso_error(app, "rate_limited");
  } else if (std::holds_alternative<ExchangeBanned>(outcome)) {
    log->warn("[sso] 换 SecretKey 遇账号封禁/注销（20012）");
    emit_sso_error(app, "banned");
  } else {
    log->warn("[sso] 换 SecretKey 失败：{}", std::get<ExchangeFailed>(outcome).message);
    emit_sso_error(app, "failed");
  }
}

}  // namespace

ExchangeOutcome read_exchange_reply(std::string_view body) {
  auto parsed = parse_json(body);
  if (!parsed) {
    // The parser's own text quotes the bytes it stopped at, and a cut-off reply can hold the key:
    // only the position is logged.
    if (parsed.error().too_deep) return ExchangeFailed{"解析响应失败：JSON 嵌套过深"};
    return ExchangeFailed{fmt::format("解析响应失败：第 {} 字节处不是有效的 JSON", parsed.error().byte)};
  }
  const Json& reply = *parsed;
  auto code = integer_code(reply);
  // The comparison is on an optional, so a missing or non-integer code matches none of the three
  // known codes.
  if (code == kSuccess) {
    auto data = reply.find("data");
    // Data that is missing, not a string or empty counts as no key, so a success never stores an
    // empty key.
    if (data != reply.end() && data->is_string() && !data->get_ref<const std::string&>().empty())
      return ExchangeKey{data->get<std::string>()};
    return ExchangeFailed{"兑换失败：响应缺少密钥"};
  }
  if (code == kRateLimited) return ExchangeRateLimited{};
  if (code == kBanned) return ExchangeBanned{};
  // Any other code, or none, fails with the service's msg when that is a string, and otherwise
  // with a fixed text.
  if (reply.is_object()) {
    auto msg = reply.find("msg");
    if (msg != reply.end() && msg->is_string()) return ExchangeFailed{msg->get<std::string>()};
  }
  return ExchangeFailed{"兑换失败"};
}

void exchange_secret_key(ExchangeJob job) {
  shell::App& app = *job.app;
  auto* session = app.state().try_get<auth::Session>();
  // This check stops before any request, so the code is never spent without a session to store the
  // key into.
  if (!session) fatal("state not registered: murvex_client_v2_lib::auth::Session");
  ExchangeOutcome outcome = request_key(job);
  if (auto* key = std::get_if<ExchangeKey>(&outcome)) {
    // A key that cannot be stored is reported as failed, with the store's error in the log, never
    // as a success.
    if (auto stored = auth::store_secret_key(app.credentials(), *session, key->key); !stored)
      outcome = ExchangeFailed{stored.error()};
  }
  report(app, outcome);
}

void emit_sso_error(shell::App& app, std::string_view code) {
  Json payload = Json::object();
  payload["code"] = std::string(code);
  app.emit("sso-error", payload);
}

void emit_session_restored(shell::App& app) { app.emit("session-restored", Json(nullptr)); }

}  // namespace murvex::sso
