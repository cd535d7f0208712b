/*
 * Prepares the process, then assembles the application and runs it on a shell backend.
 * process_main makes sure descriptors 0 to 2 exist, ignores SIGPIPE, installs a handler that
 * reports overflows of the main thread's stack, and then calls run. run registers the plugins, the
 * managed states and the hooks on a builder. It then builds the configuration and the assets on a
 * separate thread with an 8 MiB stack and hands all of them to the backend's run function.
 * Afterwards it flushes the logs and stdio and leaves through _exit.
 */
#include "app/entry.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "app/states.hpp"
#include "app/windows.hpp"
#include "auth/session.hpp"
#include "config/app_config.hpp"
#include "config/assets.hpp"
#include "frpc/registry.hpp"
#include "shell/log.hpp"
#include "shell/startup_marks.hpp"
#include "sso/signed_in.hpp"
#include "sso/sso_state.hpp"

namespace murvex::app {
namespace {

// Descriptors 0, 1 and 2 open on /dev/null when the process was started without them.
void ensure_standard_descriptors() {
  int null_fd = -1;
  for (int fd = 0; fd <= 2; ++fd) {
    // A descriptor counts as missing only when F_GETFD fails with EBADF; any other result leaves
    // that descriptor alone.
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (null_fd < 0) {
      // open returns the lowest free descriptor. For example, with 0 open and 1 and 2 closed,
      // /dev/null opens as 1, needs no dup2, and is then duplicated onto 2.
      null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd < 0) std::abort();
      if (null_fd != fd) {
        if (::dup2(null_fd, fd) < 0) std::abort();
      }
    } else if (::dup2(null_fd, fd) < 0) {
      std::abort();
    }
  }
}

// Main-thread stack overflow reporting: the fault address within a page of the stack's low end.
std::uintptr_t g_stack_low = 0;
// Only a default until install_stack_overflow_guard stores the real page size.
std::uintptr_t g_page = 4096;

void on_fault(int sig, siginfo_t* info, void*) {
  auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  // A fault counts as an overflow when its address lies within one page on either side of the
  // stack's low end. For example, with the low end at 0x10000 and pages of 4096 bytes, addresses
  // from 0xF000 through 0x10FFF match.
  if (g_stack_low != 0 && addr + g_page >= g_stack_low && addr < g_stack_low + g_page) {
    static const char msg[] = "\nthread 'main' has overflowed its stack\nfatal runtime error: stack overflow\n";
    (void)!::write(2, msg, sizeof msg - 1);
    std::abort();
  }
  // Any other fault: fall back to the default action, which the re-executed instruction then triggers.
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
}

void install_stack_overflow_guard() {
  g_page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  pthread_attr_t attr;
  // If the main thread's stack cannot be read, g_stack_low stays 0 and the handler never reports
  // an overflow.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) g_stack_low = reinterpret_cast<std::uintptr_t>(addr);
    pthread_attr_destroy(&attr);
  }
  // The handler needs its own stack, because an overflowed stack leaves no room to run it. This
  // stack takes at least 64 KiB, or more if SIGSTKSZ is larger, and it is static so that it
  // outlives this function.
  static std::vector<char> alt_stack(std::max<size_t>(SIGSTKSZ, 64 * 1024));
  stack_t ss{};
  ss.ss_sp = alt_stack.data();
  ss.ss_size = alt_stack.size();
  if (::sigaltstack(&ss, nullptr) != 0) fatal("failed to set up alternative stack guard page");
  for (int sig : {SIGSEGV, SIGBUS}) {
    struct sigaction current{};
    ::sigaction(sig, nullptr, &current);
    if (current.sa_handler != SIG_DFL) continue;  // only where no handler is present
    struct sigaction sa{};
    sa.sa_sigaction = on_fault;
    // SA_ONSTACK runs the handler on the alternate stack, and SA_SIGINFO supplies the fault
    // address in si_addr.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
  }
}

// What the backend needs from the build step; assets points at the embedded asset table and is not
// owned.
struct Context {
  config::AppConfig config;
  const config::EmbeddedAssetTable* assets = nullptr;
};

// Builds the application context on a thread with an 8 MiB stack and waits for it.
Context build_context() {
  Context context;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0)
    fatal("unable to create thread with 8MiB stack");
  // A lambda without captures converts to the plain function pointer that pthread_create expects;
  // it fills the Context through its argument.
  auto body = [](void* arg) -> void* {
    auto* c = static_cast<Context*>(arg);
    c->config = config::build_app_config();
    c->assets = &config::EmbeddedAssetTable::embedded();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, body, &context) != 0) fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  // The join keeps context alive for the whole time the thread writes to it.
  pthread_join(thread, nullptr);
  return context;
}

}  // namespace

int process_main(ShellRun shell_run) {
  shell::startup::end("process-start");
  ensure_standard_descriptors();
  // With SIGPIPE ignored, writing to a closed pipe or socket fails with EPIPE instead of ending
  // the process.
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) fatal("cannot ignore SIGPIPE");
  install_stack_overflow_guard();
  // The main thread keeps the process name: on Linux renaming it would rename the process itself.
  int code = run(shell_run);
  return code;
}

int run(ShellRun shell_run) {
  shell::Builder builder;
  builder
      .plugin(shell::plugin::SingleInstance{
          [](shell::App& app, std::vector<std::string> args, std::string cwd) { on_second_instance(app, args, cwd); }})
      .plugin(shell::plugin::Log{})
      .plugin(shell::plugin::Opener{})
      .plugin(shell::plugin::Dialog{})
      .plugin(shell::plugin::ChildProcess{})
      .plugin(shell::plugin::WindowState{})
      .plugin(shell::plugin::Autostart{})
      .plugin(shell::plugin::Updater{})
      .plugin(shell::plugin::Process{})
      .plugin(shell::plugin::KeyBlocker{0x329});

  // Each state type is registered here once. Commands fetch these states through Decoder::state,
  // which fails with the state_error text when a type is missing.
  builder.manage<LastActive>()
      .manage<WebviewSuspend>()
      .manage<AppPrefsState>()
      .manage<WindowThemeState>()
      .manage<auth::Session>()
      .manage<sso::SsoState>()
      .manage<sso::SignedInHook>(sso::SignedInHook{show_console_after_sign_in})
      .manage<frpc::FrpcRegistry>();

  // The command hook passes every page call to invoke_handler_dispatch; when that returns false,
  // the name is left to the shell.
  builder.hooks({
      .setup = [](shell::App& app) { return setup_app(app); },
      .window_event = [](shell::App& app, shell::WebviewWindow& w,
                         shell::WindowEvent& e) { on_window_event_handler(app, w, e); },
      .command = [](shell::App& app, shell::CommandCall call) { return invoke_handler_dispatch(app, std::move(call)); },
      .run_event = [](shell::App& app, shell::RunEvent e) { on_run_event(app, e); },
  });

  Context context = build_context();
  int code = shell_run(builder, std::move(context.config), *context.assets);
  // The logs and the C stdio buffers are flushed here because _exit below skips the flushing
  // normally done at exit.
  shell::log::flush();
  std::fflush(nullptr);
  // Worker threads may still be running: leave without running static destructors under them.
  ::_exit(code);
}

}  // namespace murvex::app
