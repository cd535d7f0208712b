// The single-instance guard: a Unix socket in a 0700 directory of the user's runtime directory.
// The first process listens; a later one sends its arguments and working directory and ends.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/result.hpp"

namespace murvex::shell {

// Only a peer of the same user may talk to the running instance.
bool peer_uid_allowed(uid_t peer, uid_t self);

class SingleInstanceGuard;

// What a launch found at the socket.
struct InstanceClaim {
  enum class Role {
    Primary,     // no instance ran: this process holds the socket (guard set)
    HandedOver,  // a running instance took the message: this process ends
    Unanswered,  // an instance holds the socket but did not take the message in time: this process
                 // ends too, since a second full instance would fight the first over its tunnels
  };
  Role role = Role::Primary;
  std::unique_ptr<SingleInstanceGuard> guard;
};

class SingleInstanceGuard {
 public:
  using OnSecond = std::function<void(std::vector<std::string> args, std::string cwd)>;

  // An error: the guard could not be set up (the directory is not a private directory of this
  // user, the socket cannot be made); the caller may run unguarded.
  static Result<InstanceClaim> acquire(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                       const std::string& cwd);
  ~SingleInstanceGuard();

  // Starts accepting later instances; the callback runs on the guard's thread.
  void start(OnSecond on_second);
  // Stops listening and removes the socket (idempotent).
  void release();

  const std::filesystem::path& socket_path() const { return path_; }

 private:
  SingleInstanceGuard(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void serve(OnSecond on_second);

  int fd_ = -1;
  int wake_[2] = {-1, -1};
  std::filesystem::path path_;
  std::thread thread_;
  std::atomic<bool> released_{false};
};

}  // namespace murvex::shell
