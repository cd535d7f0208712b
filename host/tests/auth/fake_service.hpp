// The development service (tests/fake-service) started by a test on a free port, over HTTPS with the
// development root that the dev build trusts, plus small helpers to steer it and to read what it saw.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "auth/http.hpp"
#include "common/json.hpp"

extern char** environ;

namespace murvex::testing {

class FakeService {
 public:
  // Starts `node server.mjs` with the given certificate (default: the dev build's server certificate).
  explicit FakeService(std::string cert = kDevCa + std::string("/server.pem"),
                       std::string key = kDevCa + std::string("/server.key")) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string server = std::string(MURVEX_SOURCE_DIR) + "/tests/fake-service/server.mjs";
    const char* argv[] = {"node", server.c_str(), "--cert", cert.c_str(), "--key", key.c_str(), "--port", "0", nullptr};
    if (posix_spawnp(&pid_, "node", &actions, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "listening %d", &port_) == 1) break;
    }
    std::fclose(f);  // the server writes nothing more to its standard output
    if (port_ <= 0) std::abort();
  }
  ~FakeService() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  int port() const { return port_; }
  // https://<host>:<port>, by default on the API host of the dev build.
  std::string base(const std::string& host = "api.murvex.localhost") const {
    return "https://" + host + ":" + std::to_string(port_);
  }

  Json call(const std::string& method, const std::string& path, const Json& body = nullptr) const {
    // A ceiling for TLS under a sanitizer on a loaded machine; the service answers at once.
    auto client = auth::build_http_client(60000);
    if (!client) return nullptr;
    std::optional<std::string> text;
    if (!body.is_null()) text = body.dump();
    auto r = (*client)->send(method, base() + path, {{"Content-Type", "application/json"}}, text);
    if (!r) return nullptr;
    return Json::parse(r->body, nullptr, false);
  }
  void reset() const { call("POST", "/__reset", Json::object()); }
  Json control(const std::string& module, const Json& body) const { return call("POST", "/__control/" + module, body); }
  // The requests the service has seen since the last reset.
  Json requests() const { return call("GET", "/__log"); }

  static constexpr const char* kDevCa = MURVEX_TEST_BIN_DIR "/../dev-ca";

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A test suite sharing one development service: started once for the suite, reset before each test.
class WithFakeService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = new FakeService(); }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }
  void SetUp() override { service->reset(); }

  static inline FakeService* service = nullptr;
};

}  // namespace murvex::testing
