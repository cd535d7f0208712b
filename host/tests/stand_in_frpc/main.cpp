// Stand-in frpc for development builds and tests.
//
//   frpc -v        prints $MURVEX_STANDIN_VERSION exactly as given (default "0.71.0\n") and exits
//                  with $MURVEX_STANDIN_VERSION_EXIT (default 0).
//   frpc -c FILE   follows the script in FILE's comment lines that begin with "#!", one step a line:
//     #! run N       the following steps apply to the N-th run with this FILE only ("#! run *": to
//                    every run that has no section of its own); steps before any "run" apply to all
//     #! out TEXT    TEXT and a line feed to stdout       #! err TEXT   the same to stderr
//     #! write ESC   the bytes of ESC in one write to stdout ("\n", "\r", "\t", "\\", "\xHH" escapes)
//     #! write-err ESC                                     the same to stderr
//     #! long N      a line of N letters x to stdout
//     #! flood N TEXT  N lines "TEXT <i>" to stdout as fast as possible
//     #! log L SRC TEXT  a line as the real client prints it: ANSI colour, the local date and time,
//                    the level tag [L], the source tag [SRC] and TEXT, in which "{run}" stands for
//                    this run's id (e.g. "#! log I client/service.go:301 [{run}] login to server success")
//     #! sleep MS    #! hang (ignores SIGTERM and waits forever)    #! exit CODE    #! signal NUM
//     #! wait        waits until a signal ends it
//     #! ignore-term (from here on SIGTERM is ignored)
//     #! fork MS     forks: the parent appends the child's pid to FILE.forked, waits MS milliseconds
//                    and exits with 0; the child goes on with the following steps (with the same
//                    stdout and stderr) at once
//     #! close FD    closes the descriptor FD (1 for stdout, 2 for stderr) and goes on
//     #! dial HOST PORT TEXT  opens a TCP connection to HOST:PORT (an IPv4 address), sends TEXT and a
//                    line feed and holds the connection until `hangup` or the end of the process, as
//                    the real client holds its connection to the server (a failure is ignored)
//     #! hangup      closes that connection
//   At the end of the script the stand-in exits with 0. A FILE without any "#!" line behaves like
//   a connected client: the login line and a proxy success line per `name = "..."` in the real
//   client's form, then it waits.
//   Every run appends "<pid>\t<arg>\t<arg>..." to FILE.argv and counts runs in FILE.runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void write_all(int fd, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::write(fd, s.data() + off, s.size() - off);
    if (n <= 0) return;
    off += static_cast<std::size_t>(n);
  }
}

std::string unescape(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\' || i + 1 == in.size()) {
      out += in[i];
      continue;
    }
    char c = in[++i];
    if (c == 'n')
      out += '\n';
    else if (c == 'r')
      out += '\r';
    else if (c == 't')
      out += '\t';
    else if (c == 'x' && i + 2 < in.size()) {
      out += static_cast<char>(std::stoi(in.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

[[noreturn]] void hang() {
  std::signal(SIGTERM, SIG_IGN);
  for (;;) ::pause();
}

// The real client's run id: 16 lower-case hex digits.
std::string run_id() {
  char buf[17];
  auto t = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::snprintf(buf, sizeof buf, "%016llx", (t * 6364136223846793005ull) ^ static_cast<unsigned long long>(::getpid()));
  return buf;
}

// "\x1b[1;34m2026-12-13 10:00:00.123 [I] [client/service.go:301] text\x1b[0m\n"
std::string client_line(char level, const std::string& source, std::string text, const std::string& run) {
  for (std::size_t at; (at = text.find("{run}")) != std::string::npos;) text.replace(at, 5, run);
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&secs, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03d", static_cast<int>(millis));
  const char* colour = level == 'E' ? "\x1b[1;31m" : level == 'W' ? "\x1b[1;33m" : "\x1b[1;34m";
  return std::string(colour) + stamp + ms + " [" + level + "] [" + source + "] " + text + "\x1b[0m\n";
}

// "HOST PORT TEXT": a connection to HOST:PORT that has been sent TEXT and a line feed, or -1.
int dial(const std::string& rest) {
  auto sp = rest.find(' ');
  auto sp2 = sp == std::string::npos ? sp : rest.find(' ', sp + 1);
  if (sp2 == std::string::npos) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(std::atoi(rest.substr(sp + 1, sp2 - sp - 1).c_str())));
  if (::inet_pton(AF_INET, rest.substr(0, sp).c_str(), &addr.sin_addr) != 1) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // A server that has gone away never ends the client with SIGPIPE.
  const std::string line = rest.substr(sp2 + 1) + "\n";
  (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
  return fd;
}

int next_run(const std::string& cfg) {
  int runs = 0;
  std::ifstream(cfg + ".runs") >> runs;
  std::ofstream(cfg + ".runs", std::ios::trunc) << ++runs;
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "-v") == 0) {
    const char* v = std::getenv("MURVEX_STANDIN_VERSION");
    const char* code = std::getenv("MURVEX_STANDIN_VERSION_EXIT");
    write_all(1, v ? v : "0.71.0\n");
    return code ? std::atoi(code) : 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "-c") != 0) {
    write_all(2, "usage: frpc -c FILE | frpc -v\n");
    return 2;
  }
  const std::string cfg = argv[2];
  {
    std::ostringstream rec;
    rec << ::getpid();
    for (int i = 1; i < argc; ++i) rec << '\t' << argv[i];
    std::ofstream(cfg + ".argv", std::ios::app) << rec.str() << '\n';
  }
  const int run = next_run(cfg);

  std::ifstream in(cfg);
  if (!in) {
    write_all(2, "[E] cannot read the configuration file\n");
    return 1;
  }
  std::vector<std::string> all, mine, star, names;
  bool has_own = false, scripted = false;
  enum { Common, Mine, Star, Other } section = Common;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#!", 0) == 0) {
      scripted = true;
      std::string step = line.substr(2);
      step.erase(0, step.find_first_not_of(' '));
      if (step.rfind("run ", 0) == 0) {
        std::string n = step.substr(4);
        if (n == "*")
          section = Star;
        else if (std::atoi(n.c_str()) == run)
          section = Mine, has_own = true;
        else
          section = Other;
        continue;
      }
      if (section == Common)
        all.push_back(step);
      else if (section == Mine)
        mine.push_back(step);
      else if (section == Star)
        star.push_back(step);
    } else if (auto p = line.find("name = \""); p == 0) {
      names.push_back(line.substr(8, line.rfind('"') - 8));
    }
  }
  const std::string run_tag = run_id();
  int link = -1;
  if (!scripted) {
    write_all(
        1, client_line('I', "client/service.go:301", "[{run}] login to server success, get run id [{run}]", run_tag));
    for (auto& n : names)
      write_all(1, client_line('I', "client/control.go:168", "[{run}] [" + n + "] start proxy success", run_tag));
    for (;;) ::pause();
  }
  auto& steps_section = has_own ? mine : star;
  all.insert(all.end(), steps_section.begin(), steps_section.end());

  for (const auto& step : all) {
    auto sp = step.find(' ');
    std::string verb = step.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : step.substr(sp + 1);
    if (verb == "out")
      write_all(1, rest + "\n");
    else if (verb == "err")
      write_all(2, rest + "\n");
    else if (verb == "write")
      write_all(1, unescape(rest));
    else if (verb == "write-err")
      write_all(2, unescape(rest));
    else if (verb == "log") {
      // L SRC TEXT
      auto sp2 = rest.find(' ');
      auto sp3 = sp2 == std::string::npos ? sp2 : rest.find(' ', sp2 + 1);
      if (sp3 == std::string::npos || sp2 != 1) continue;
      write_all(1, client_line(rest[0], rest.substr(sp2 + 1, sp3 - sp2 - 1), rest.substr(sp3 + 1), run_tag));
    } else if (verb == "wait") {
      for (;;) ::pause();
    } else if (verb == "long")
      write_all(1, std::string(std::strtoul(rest.c_str(), nullptr, 10), 'x') + "\n");
    else if (verb == "flood") {
      auto sp2 = rest.find(' ');
      unsigned long n = std::strtoul(rest.substr(0, sp2).c_str(), nullptr, 10);
      std::string text = sp2 == std::string::npos ? "line" : rest.substr(sp2 + 1);
      std::string buf;
      for (unsigned long i = 0; i < n; ++i) {
        buf += text + " " + std::to_string(i) + "\n";
        if (buf.size() > 60000) write_all(1, buf), buf.clear();
      }
      write_all(1, buf);
    } else if (verb == "sleep")
      ::usleep(static_cast<useconds_t>(std::atoi(rest.c_str())) * 1000);
    else if (verb == "hang")
      hang();
    else if (verb == "ignore-term")
      std::signal(SIGTERM, SIG_IGN);
    else if (verb == "fork") {
      pid_t pid = ::fork();
      if (pid > 0) {
        std::ofstream(cfg + ".forked", std::ios::app) << pid << '\n';
        ::usleep(static_cast<useconds_t>(std::atoi(rest.c_str())) * 1000);
        ::_exit(0);
      }
    } else if (verb == "close")
      ::close(std::atoi(rest.c_str()));
    else if (verb == "dial") {
      if (link < 0) link = dial(rest);
    } else if (verb == "hangup") {
      if (link >= 0) ::close(link);
      link = -1;
    } else if (verb == "exit")
      return std::atoi(rest.c_str());
    else if (verb == "signal") {
      int sig = std::atoi(rest.c_str());
      std::signal(sig, SIG_DFL);
      ::raise(sig);
      for (;;) ::pause();
    }
  }
  return 0;
}
