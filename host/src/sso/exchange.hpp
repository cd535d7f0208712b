// The code exchange after a browser sign-in, and the events that tell the page how it ended.
#pragma once
#include <string>
#include <string_view>
#include <variant>

#include "shell/app.hpp"

namespace murvex::sso {

struct ExchangeJob {
  shell::App* app = nullptr;
  std::string api_base;
  std::string code;
  std::string code_verifier;
};

// What the service's reply says, read as the envelope {code, msg, data}.
struct ExchangeKey {
  std::string key;
};
struct ExchangeRateLimited {};
struct ExchangeBanned {};
struct ExchangeFailed {
  std::string message;  // for the log only; never holds reply bytes beyond the service's msg
};
using ExchangeOutcome = std::variant<ExchangeKey, ExchangeRateLimited, ExchangeBanned, ExchangeFailed>;

ExchangeOutcome read_exchange_reply(std::string_view body);

// Trades the code for the secret key, stores it and reports through the log and the events.
// Runs on the account lane of the async runtime.
void exchange_secret_key(ExchangeJob job);

// "sso-error" with {"code": code} to every window; a failure to send is ignored.
void emit_sso_error(shell::App& app, std::string_view code);

}  // namespace murvex::sso
