// Restart: the process replaces its image with the (possibly updated) executable.
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "shell/gtk/gtk_app.hpp"
#include "shell/linux/child_environment.hpp"

namespace murvex::shell::gtk {
namespace fs = std::filesystem;

void GtkApp::exec_self() {
  if (executable_.empty()) return;
  std::error_code ec;
  std::string exe = executable_.string();
  // A replaced executable reads as "<path> (deleted)"; the new file is at the plain path.
  if (exe.ends_with(" (deleted)")) exe.resize(exe.size() - std::strlen(" (deleted)"));
  // The new image starts clean: the web processes of this one are ended and reaped (they would stay
  // behind as zombies), and no descriptor of this image (the display connection among them) survives.
  for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  char* argv[] = {exe.data(), nullptr};
  std::vector<char*> envp = child_environment();
  ::execve(exe.c_str(), argv, envp.data());
  std::fprintf(stderr, "restart failed: %s\n", std::strerror(errno));
}

}  // namespace murvex::shell::gtk
