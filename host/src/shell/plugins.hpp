// The shell's plug-in facilities that the host's code calls, as interfaces that tests can replace.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace murvex::shell {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a URL or a path with the system's default handler.
  virtual Result<void> open_url(const std::string& url) = 0;
  // Shows the item selected in the file manager (falls back to opening its folder).
  virtual Result<void> reveal_item_in_dir(const std::filesystem::path& path) = 0;
};

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Result<void> enable() = 0;
  virtual Result<void> disable() = 0;
};

// The platform's credential store: items found by service and account.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // nullopt: no item. An error: any other failure, with its text.
  virtual Result<std::optional<std::string>> read(const std::string& service, const std::string& account) = 0;
  virtual Result<void> write(const std::string& service, const std::string& account, const std::string& secret) = 0;
  // true: an item was deleted; false: there was none.
  virtual Result<bool> remove(const std::string& service, const std::string& account) = 0;
};

// One event of a running child: an output line (without its line ending), or its end.
struct ChildEvent {
  enum class Kind { Stdout, Stderr, Error, Terminated };
  Kind kind = Kind::Stdout;
  std::string data;              // Stdout/Stderr: the line's bytes; Error: the text
  std::optional<int> exit_code;  // Terminated: the exit status, when it exited
  std::optional<int> signal;     // Terminated: the signal, when one ended it
};

class Child {
 public:
  virtual ~Child() = default;
  virtual int pid() const = 0;
  // SIGKILL; never signals a process that has already been reaped.
  virtual Result<void> kill() = 0;
  // Waits up to `limit` for the process to have ended and been reaped (gone from the process
  // table); whether it has.
  virtual bool wait_reaped(std::chrono::milliseconds limit) = 0;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // The path of an executable placed beside the application's own.
  virtual std::filesystem::path sidecar_path(const std::string& name) = 0;
  // Starts the program. Events arrive in order on a reader thread; every output line comes
  // before the Terminated event, which is the last one.
  virtual Result<std::shared_ptr<Child>> spawn(const std::filesystem::path& program,
                                               const std::vector<std::string>& args,
                                               std::function<void(ChildEvent)> on_event) = 0;
};

}  // namespace murvex::shell

namespace murvex::shell {
// The platform's implementations, made once by the backend.
std::unique_ptr<CredentialStore> make_credential_store();
std::unique_ptr<ProcessRunner> make_process_runner();
}  // namespace murvex::shell
