// A session bus and an unlocked Secret Service keyring of the calling process's own, for tests that
// stop, lock or otherwise disturb the keyring: the shared one of scripts/with-desktop.sh serves the
// other tests running beside them. Meant for a death test's child process, whose libraries have not
// met a bus yet: it points HOME, XDG_DATA_HOME and DBUS_SESSION_BUS_ADDRESS at its own.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace murvex::testing {

// The output of a shell command, or nothing when it failed.
inline std::optional<std::string> run_command(const std::string& command) {
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  return ::pclose(p) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

class PrivateKeyring {
 public:
  PrivateKeyring() {
    char home_template[] = "/tmp/murvex-private-keyring.XXXXXX";
    if (!::mkdtemp(home_template)) return;
    home_ = home_template;
    std::filesystem::create_directories(home_ + "/.local/share/keyrings");
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
    ::unsetenv("DISPLAY");  // nothing may prompt

    auto bus = run_command("dbus-daemon --session --fork --print-address=1 --print-pid=1");
    if (!bus) return;
    std::istringstream lines(*bus);
    std::string address;
    std::getline(lines, address);
    std::getline(lines, bus_pid_);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    auto pid = run_command(
        "printf pw | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 & echo $!");
    if (!pid) return;
    keyring_pid_ = std::stoi(*pid);
    const std::string owner_check =
        "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets";
    for (int i = 0; i < 100 && !up_; ++i) {
      auto answer = run_command(owner_check);
      up_ = answer && answer->find("true") != std::string::npos;
      if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~PrivateKeyring() {
    if (keyring_pid_ > 0) {
      ::kill(keyring_pid_, SIGCONT);
      ::kill(keyring_pid_, SIGTERM);
    }
    if (!bus_pid_.empty()) (void)run_command("kill " + bus_pid_);
    if (!home_.empty()) std::filesystem::remove_all(home_);
  }
  PrivateKeyring(const PrivateKeyring&) = delete;
  PrivateKeyring& operator=(const PrivateKeyring&) = delete;

  // Whether the keyring answers on the bus.
  bool up() const { return up_; }
  // The keyring daemon stops answering (SIGSTOP), as a hung one does, and comes back (SIGCONT).
  void stop() { ::kill(keyring_pid_, SIGSTOP); }
  void resume() { ::kill(keyring_pid_, SIGCONT); }

 private:
  std::string home_, bus_pid_;
  int keyring_pid_ = -1;
  bool up_ = false;
};

}  // namespace murvex::testing
