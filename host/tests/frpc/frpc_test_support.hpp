// Helpers shared by the tunnel engine's tests.
#pragma once
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <fstream>
#include <sstream>
#include <thread>

#include "frpc/config_store.hpp"
#include "frpc/tunnel_log.hpp"
#include "frpc_fake_app.hpp"

namespace murvex::test {

// Stores a configuration whose "#!" comment lines script the stand-in frpc.
inline std::filesystem::path write_script(TunnelTestApp& app, const std::string& id, const std::string& script) {
  auto p = frpc::save_tunnel_config(app, id, script);
  if (!p) throw std::runtime_error(p.error());
  return *p;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The last records of a tunnel's log, read inside the checked tunnels folder.
inline std::vector<frpc::TailRecord> tunnel_tail(TunnelTestApp& app, std::string_view id, std::uint64_t want) {
  auto dir = app.log_folders().find(shell::LogFolder::Tunnels);
  if (!dir || !*dir) return {};
  return frpc::read_tail((*dir)->get(), frpc::tunnel_log_name(id), want);
}

// The pids the stand-in recorded for this configuration, one per run.
inline std::vector<int> recorded_pids(const std::filesystem::path& cfg) {
  std::vector<int> pids;
  std::istringstream in(read_file(cfg.string() + ".argv"));
  for (std::string line; std::getline(in, line);) pids.push_back(std::stoi(line));
  return pids;
}

// Whether the pid still names a live (not zombie) process.
inline bool alive(int pid) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  if (!std::getline(st, s)) return false;
  auto rp = s.rfind(')');
  return rp != std::string::npos && rp + 2 < s.size() && s[rp + 2] != 'Z' && s[rp + 2] != 'X';
}

inline bool eventually(const std::function<bool()>& f, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return f();
}

// A sleeper that records each delay; it runs the continuation at once (on its own thread) until
// `run_limit` continuations have run, and holds the later ones for the test to release.
class RecordingSleeper : public frpc::Sleeper {
 public:
  explicit RecordingSleeper(std::size_t run_limit) : run_limit_(run_limit) {}
  ~RecordingSleeper() override {
    for (auto& t : threads_) t.join();
  }
  void sleep_then(std::chrono::seconds delay, std::function<void()> then) override {
    std::lock_guard l(m_);
    delays_.push_back(static_cast<int>(delay.count()));
    cv_.notify_all();
    if (ran_ < run_limit_) {
      ++ran_;
      threads_.emplace_back(std::move(then));
    } else {
      held_.push_back(std::move(then));
    }
  }
  std::vector<int> delays() {
    std::lock_guard l(m_);
    return delays_;
  }
  bool wait_delays(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, limit, [&] { return delays_.size() >= n; });
  }
  // Runs the held continuations on this thread.
  void release() {
    std::deque<std::function<void()>> h;
    {
      std::lock_guard l(m_);
      h.swap(held_);
    }
    for (auto& f : h) f();
  }
  void join() {
    std::vector<std::thread> t;
    {
      std::lock_guard l(m_);
      t.swap(threads_);
    }
    for (auto& x : t) x.join();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::size_t run_limit_;
  std::size_t ran_ = 0;
  std::vector<int> delays_;
  std::deque<std::function<void()>> held_;
  std::vector<std::thread> threads_;
};

}  // namespace murvex::test
