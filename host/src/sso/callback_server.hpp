// The loopback listener of one browser sign-in: sends the browser on to the login page, waits for
// its "/callback", shows the result page and hands the code to the exchange.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "shell/app.hpp"

namespace murvex::sso {

struct CallbackServerContext {
  shell::App* app = nullptr;
  std::string expected_state;
  std::string code_verifier;
  std::string api_base;
  // The path the browser is opened at, answered with a redirect to the login page (login_url), as
  // often as it is asked for.
  std::string start_path;
  std::string login_url;
  std::shared_ptr<std::atomic<bool>> cancel;
  int listener = -1;  // non-blocking, close-on-exec TCP listener on 127.0.0.1; owned by the server
  // How long the flow waits for "/callback", and how long one connection may take to deliver its
  // request line.
  std::chrono::steady_clock::duration timeout = std::chrono::seconds(300);
  std::chrono::milliseconds request_wait{2000};
};

// The body of the listener's thread; closes the listener when it ends.
void run_callback_server(CallbackServerContext ctx);

// Drops the pending sign-in if it is still the one with this cancel flag.
void clear_pending_sso(shell::App& app, const std::shared_ptr<std::atomic<bool>>& cancel);

}  // namespace murvex::sso
