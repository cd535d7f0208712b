#include "shell/log.hpp"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "common/encoding.hpp"
#include "shell/app_log_file.hpp"

namespace murvex::shell::log {
namespace {

// Outside text (service messages, frpc output, paths) reaches the log inside messages; written as it
// is, a line break in it would start a line that looks like a record of its own. Every message is
// written with its control characters escaped.
class EscapingLogger : public spdlog::logger {
 public:
  using spdlog::logger::logger;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string_view payload(msg.payload.data(), msg.payload.size());
    std::string escaped = escape_control_characters(payload);
    if (escaped.size() == payload.size()) return spdlog::logger::sink_it_(msg);
    spdlog::details::log_msg copy = msg;
    copy.payload = spdlog::string_view_t(escaped.data(), escaped.size());
    spdlog::logger::sink_it_(copy);
  }
};

struct Registry {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: loggers are used until the process ends
  return *r;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger(std::string_view target) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(target);
  if (it != r.loggers.end()) return it->second;
  auto l = std::make_shared<EscapingLogger>(std::string(target), r.sinks);
  l->set_level(spdlog::level::info);
  l->flush_on(spdlog::level::info);
  r.loggers.emplace(std::string(target), l);
  return l;
}

void init(bool to_stdout, LogFolders* folders) {
  auto& r = registry();
  r.sinks->set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%^%l%$] %v");
  if (to_stdout) r.sinks->add_sink(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  if (folders) {
    if (auto file = AppLogFile::open(*folders))
      r.sinks->add_sink(*file);
    else
      // Nothing is written on disk then (standard output, when it is a target, still carries every
      // record); one line on standard error says why.
      std::fprintf(stderr, "log: no log file is written: %s\n", file.error().c_str());
  }
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) { registry().sinks->add_sink(std::move(sink)); }
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) { registry().sinks->remove_sink(sink); }

void flush() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& [_, l] : r.loggers) l->flush();
}

}  // namespace murvex::shell::log
