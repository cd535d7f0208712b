// The sign-in port: the loopback listener the browser is opened at. It sends the browser on to the
// login page of the sign-in in progress, waits for its "/callback", shows the result page and hands
// the code to the exchange.
//
// The port is bound once, at the first sign-in, and kept until the application ends; later sign-ins
// are served on it with their own start address, state and challenge. A start address stands on the
// browser's command line, which every local user can read: were the port let go when a sign-in
// ended, another user could bind it and answer a browser that comes late with a login page of its
// own, whose code would then come back to it. Once the application has ended the port is anyone's:
// the pages it serves move their tab to a copy of themselves that has no network address
// (result_page.cpp), so that nothing the browser keeps of them asks the port again.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common/guarded.hpp"
#include "common/result.hpp"
#include "shell/app.hpp"

namespace murvex::sso {

// One sign-in as the port serves it.
struct SignInFlow {
  // The path the browser is opened at, answered with a redirect to the login page (login_url) as
  // often as it is asked for while this sign-in is the one served.
  std::string start_path;
  std::string login_url;
  std::string expected_state;
  std::string code_verifier;
  std::string api_base;  // the service's origin, where the code is exchanged
  std::shared_ptr<std::atomic<bool>> cancel;
  // How long the sign-in waits for "/callback".
  std::chrono::steady_clock::duration timeout = std::chrono::seconds(300);
};

class CallbackServer {
 public:
  // Binds a port of 127.0.0.1 that the system chooses and starts the thread that serves it.
  // "本地端口监听失败：{}", "读取本地端口失败：{}" or "设置监听模式失败：{}" when the port cannot be had.
  // `request_wait` is how long one connection may take to deliver its request line.
  static Result<std::shared_ptr<CallbackServer>> open(shell::App& app,
                                                      std::chrono::milliseconds request_wait = std::chrono::seconds(2));
  CallbackServer(const CallbackServer&) = delete;
  CallbackServer& operator=(const CallbackServer&) = delete;
  ~CallbackServer();

  std::uint16_t port() const { return port_; }

  // Makes `flow` the sign-in the port serves. The one served before ends without a word: from now on
  // its start address answers that it was replaced or has expired, and its callback is refused. A
  // flow whose flag is raised already (a newer sign-in came first) is not taken.
  void serve(SignInFlow flow);

  // Ends the thread, waits for it and closes the port: afterwards nothing here touches the
  // application again. The application calls it while it ends.
  void stop();

 private:
  struct Current {
    SignInFlow flow;
    std::chrono::steady_clock::time_point deadline;
  };
  struct Flows {
    std::optional<Current> current;
    // The states of the sign-ins that ended last, newest at the back: a callback carrying one of
    // them comes from a browser that finished an old sign-in and is refused without ending the
    // current one.
    std::deque<std::string> ended_states;

    // Ends the current sign-in, remembering its state, and hands it back.
    SignInFlow end_current();
  };
  CallbackServer(shell::App& app, int listener, int wake_read, int wake_write, std::uint16_t port,
                 std::chrono::milliseconds request_wait);
  void run();
  void end_flow_if_over();
  // Answers one request line.
  void handle_request(int fd, const std::string& line);
  void handle_callback(int fd, const SignInFlow& flow, const std::map<std::string, std::string>& params);
  void wake();

  shell::App& app_;
  int listener_;  // non-blocking, close-on-exec TCP listener on 127.0.0.1
  int wake_read_, wake_write_;
  const std::uint16_t port_;
  const std::chrono::milliseconds request_wait_;
  std::atomic<bool> stopping_{false};
  Guarded<Flows> flows_;
  std::thread thread_;
};

// Drops the pending sign-in if it is still the one with this cancel flag.
void clear_pending_sso(shell::App& app, const std::shared_ptr<std::atomic<bool>>& cancel);

}  // namespace murvex::sso
