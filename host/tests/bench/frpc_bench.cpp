// Throughput of one tunnel's output: a stand-in frpc prints N lines as fast as it can; prints the
// lines per second that reach the tunnel log file and the console window's event sink, and the
// host's CPU time per 1,000 lines.   frpc_bench [lines]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "frpc/config_store.hpp"
#include "frpc/registry.hpp"
#include "frpc/registry_commands.hpp"
#include "frpc/tunnel_log.hpp"
#include "support/fake_app.hpp"

namespace {

using namespace murvex;

// Counts the log events instead of keeping them.
class BenchApp : public testing::FakeApp {
 public:
  void emit_to(std::string_view, std::string_view event, const Json&) override {
    if (event == "frpc://log") {
      std::lock_guard l(m);
      ++log_events;
      cv.notify_all();
    }
  }
  std::mutex m;
  std::condition_variable cv;
  long log_events = 0;
};

double cpu_seconds() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

long count_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  long n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 200000;
  BenchApp app;
  app.states.manage<frpc::FrpcRegistry>();
  if (!frpc::save_tunnel_config(app, "bench",
                                "#! flood " + std::to_string(lines) + " [I] [proxy.go:1] bench line\n#! hang\n")) {
    std::fprintf(stderr, "cannot store the configuration\n");
    return 1;
  }
  const double cpu0 = cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  if (auto r = frpc::frpc_start(app, "bench"); !r) {
    std::fprintf(stderr, "start failed: %s\n", r.error().c_str());
    return 1;
  }
  {
    std::unique_lock l(app.m);
    if (!app.cv.wait_for(l, std::chrono::minutes(5), [&] { return app.log_events >= lines; })) {
      std::fprintf(stderr, "only %ld of %ld lines arrived\n", app.log_events, lines);
      return 1;
    }
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = cpu_seconds() - cpu0;
  (void)frpc::frpc_stop(app, "bench");

  // Each line is appended to the file before its event is sent, so the last event marks the
  // last write; rotation keeps only the newest two files, which must end with the last line.
  auto path = *frpc::tunnel_log_path(app, "bench");
  auto dir = app.log_folders().find(shell::LogFolder::Tunnels);
  auto tail =
      dir && *dir ? frpc::read_tail((*dir)->get(), frpc::tunnel_log_name("bench"), 1) : std::vector<frpc::TailRecord>();
  const bool last_in_file = !tail.empty() && tail[0].m == "[I] [proxy.go:1] bench line " + std::to_string(lines - 1);
  std::printf("lines: %ld in %.3f s\n", lines, secs);
  std::printf(
      "log file + console events: %.0f lines/s (last line in file: %s; %ld lines kept in the newest two files)\n",
      lines / secs, last_in_file ? "yes" : "NO", count_lines(path) + count_lines(frpc::rotated_log_path(path)));
  std::printf("host CPU: %.3f ms per 1,000 lines (%.3f s total)\n", cpu * 1000.0 / (lines / 1000.0), cpu);
  return last_in_file ? 0 : 1;
}
