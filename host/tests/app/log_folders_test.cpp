// The log folder may sit in a state folder others can write to. Whatever was planted there on the
// way to it, a link to a folder of the user's or a folder of another user, every command that
// reaches the logs, the writers and the logout leave it as it is: nothing is removed, emptied,
// written, counted, read or opened there, and no mode changes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>

#include "app/app_commands.hpp"
#include "frpc/lifecycle.hpp"
#include "frpc/log_commands.hpp"
#include "frpc/tunnel_log.hpp"
#include "shell/app_log_file.hpp"
#include "support/fake_app.hpp"
#include "support/other_user.hpp"

namespace murvex::app {
namespace {
namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file and folder under the root with its type, mode, owner and content.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    struct stat st{};
    ::lstat(e.path().c_str(), &st);
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid);
    if (S_ISREG(st.st_mode)) what += " " + read_file(e.path());
    out[e.path().lexically_relative(root).string()] = what;
  }
  return out;
}

const std::string kNotOurs = " is not a directory of this user";

// Each command, with what it must answer when the way to the logs is not the user's own.
struct Command {
  const char* name;
  std::function<void(testing::FakeApp&)> run;
};

const std::vector<Command>& commands() {
  static const std::vector<Command> all = {
      {"clear_app_logs",
       [](testing::FakeApp& app) {
         auto r = clear_app_logs(app);
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
      {"log_usage", [](testing::FakeApp& app) { EXPECT_EQ(log_usage(app)->dump(), R"({"tunnels":0,"app":0})"); }},
      {"open_log_dir",
       [](testing::FakeApp& app) {
         auto r = open_log_dir(app);
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
      {"clear_logs",
       [](testing::FakeApp& app) {
         auto r = frpc::clear_logs(app);
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
      {"frpc_log_tail",
       [](testing::FakeApp& app) {
         auto r = frpc::frpc_log_tail(app, "t1", std::nullopt);
         ASSERT_FALSE(r) << r->dump();
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
      {"frpc_log_size", [](testing::FakeApp& app) { EXPECT_EQ(*frpc::frpc_log_size(app, "t1"), 0); }},
      {"frpc_log_clear",
       [](testing::FakeApp& app) {
         auto r = frpc::frpc_log_clear(app, "t1");
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
      {"frpc_log_reveal",
       [](testing::FakeApp& app) {
         auto r = frpc::frpc_log_reveal(app, "t1");
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
      {"open_tunnels_log_dir",
       [](testing::FakeApp& app) {
         auto r = frpc::open_tunnels_log_dir(app);
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
      {"a tunnel's record", [](testing::FakeApp& app) { frpc::append_tunnel_log(app, "t1", 2, "INFO", "ours"); }},
      {"the logout", [](testing::FakeApp& app) { frpc::logout_cleanup(app); }},
      {"the application log",
       [](testing::FakeApp& app) {
         auto r = shell::log::AppLogFile::open(app.log_folders());
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find(kNotOurs), std::string::npos) << r.error();
       }},
  };
  return all;
}

class PlantedLogFolder : public ::testing::Test {
 protected:
  // A fresh application for each command, its log folder at <state>/com.murvex.client/logs in a
  // state folder open to everyone; `plant` prepares the way there.
  void each_command_leaves_alone(const std::function<void(testing::FakeApp&, const fs::path& state)>& plant,
                                 const std::function<fs::path(testing::FakeApp&)>& watched) {
    for (const auto& command : commands()) {
      SCOPED_TRACE(command.name);
      testing::FakeApp app;
      ::chmod(app.root.c_str(), 0755);
      const auto state = app.root / "state";
      fs::create_directories(state);
      ::chmod(state.c_str(), 0777);
      app.log_place = {state, {"com.murvex.client", "logs"}};
      plant(app, state);
      const auto before = snapshot(watched(app));
      ASSERT_FALSE(before.empty());
      command.run(app);
      EXPECT_EQ(snapshot(watched(app)), before);
      EXPECT_TRUE(app.opener_fake.opened.empty());
      EXPECT_TRUE(app.opener_fake.revealed.empty());
    }
  }

  // A folder of the user's, holding what a log folder would: a log of theirs in a folder others may
  // read, and a tunnels folder with a record in it.
  static void fill(const fs::path& folder) {
    fs::create_directories(folder / "logs" / "tunnels");
    std::ofstream(folder / "logs" / "notes.log") << std::string(4000, 'n');
    std::ofstream(folder / "logs" / "tunnels" / frpc::tunnel_log_name("t1")) << "1\tINFO\tnot from this app\n";
    ::chmod((folder / "logs").c_str(), 0755);
  }
};

TEST_F(PlantedLogFolder, ALinkForTheApplicationsFolder) {
  each_command_leaves_alone(
      [](testing::FakeApp& app, const fs::path& state) {
        fill(app.root / "theirs");
        fs::create_directory_symlink(app.root / "theirs", state / "com.murvex.client");
      },
      [](testing::FakeApp& app) { return app.root / "theirs"; });
}

TEST_F(PlantedLogFolder, ALinkForTheLogFolder) {
  each_command_leaves_alone(
      [](testing::FakeApp& app, const fs::path& state) {
        fill(app.root / "theirs");
        fs::create_directories(state / "com.murvex.client");
        fs::create_directory_symlink(app.root / "theirs" / "logs", state / "com.murvex.client" / "logs");
      },
      [](testing::FakeApp& app) { return app.root / "theirs"; });
}

TEST_F(PlantedLogFolder, AFolderOfAnotherUser) {
  MURVEX_SKIP_WITHOUT_ANOTHER_USER();
  each_command_leaves_alone(
      [](testing::FakeApp&, const fs::path& state) {
        // Everything in it open to everyone, so that only its owner tells it from the user's own.
        const auto own = state / "com.murvex.client";
        const std::string dirs[] = {own.string(), (own / "logs").string(), (own / "logs" / "tunnels").string()};
        const std::string file = (own / "logs" / "tunnels" / frpc::tunnel_log_name("t1")).string();
        ASSERT_EQ(testing::run_as_other_user([&] {
                    for (const auto& d : dirs)
                      if (::mkdir(d.c_str(), 0777) != 0 || ::chmod(d.c_str(), 0777) != 0) return 1;
                    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                    if (fd < 0) return 1;
                    static const char kRecord[] = "1\tINFO\tnot from this app\n";
                    const bool written = ::write(fd, kRecord, sizeof kRecord - 1) == sizeof kRecord - 1;
                    return ::close(fd) == 0 && written ? 0 : 1;
                  }),
                  0);
      },
      [](testing::FakeApp& app) { return app.root / "state"; });
}

}  // namespace
}  // namespace murvex::app
