#include "shell/log.hpp"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "common/encoding.hpp"
#include "common/private_directory.hpp"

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

void init(bool to_stdout, const std::optional<std::filesystem::path>& log_dir) {
  auto& r = registry();
  r.sinks->set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%^%l%$] %v");
  if (to_stdout) r.sinks->add_sink(std::make_shared<spdlog::sinks::stdout_sink_mt>());
  if (log_dir) {
    (void)create_private_directory(*log_dir);
    // The log holds the account's activity: only its owner may read it, whatever the file-creation
    // mask, also after a rotation opened a new file.
    spdlog::file_event_handlers handlers;
    handlers.after_open = [](const spdlog::filename_t&, std::FILE* file) { ::fchmod(::fileno(file), 0600); };
    try {
      r.sinks->add_sink(std::make_shared<spdlog::sinks::rotating_file_sink_mt>((*log_dir / "Murvex.log").string(),
                                                                               40 * 1024 * 1024, 1, false, handlers));
    } catch (const spdlog::spdlog_ex&) {
      // No file target when the file cannot be opened; standard output still works.
    }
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
