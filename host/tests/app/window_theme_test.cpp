#include "app/window_theme.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/app_commands.hpp"
#include "app/app_states.hpp"
#include "app/startup.hpp"
#include "app/states.hpp"
#include "support/fake_app.hpp"

namespace murvex::app {
namespace {

namespace fs = std::filesystem;

std::string theme_file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WindowThemeTest : public ::testing::Test {
 protected:
  WindowThemeTest() {
    testing::manage_app_states(app);
    fs::create_directories(*app.app_data_dir());
  }
  fs::path file() { return *window_theme_path(app); }
  testing::FakeApp app;
};

TEST_F(WindowThemeTest, ReadsOnlyOneOfTheThreeWordsFromAPlainFile) {
  EXPECT_EQ(load_window_theme(app), "light") << "nothing remembered yet";
  const std::pair<std::string, std::string> cases[] = {
      {"dark", "dark"},    {"system", "system"}, {"light", "light"},    {"Dark", "light"},
      {"dark\n", "light"}, {"", "light"},        {"\xff\xfe", "light"}, {std::string(1 << 20, 'd'), "light"},
  };
  for (const auto& [text, expected] : cases) {
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(load_window_theme(app), expected) << text.substr(0, 12);
  }
  // A link is not followed, a FIFO not opened (it would block the start).
  fs::remove(file());
  std::ofstream(app.root / "elsewhere") << "dark";
  fs::create_symlink(app.root / "elsewhere", file());
  EXPECT_EQ(load_window_theme(app), "light");
  fs::remove(file());
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(load_window_theme(app), "light");
  fs::remove(file());
  app.data_dir_unknown = true;
  EXPECT_EQ(load_window_theme(app), "light");
  EXPECT_FALSE(save_window_theme(app, "dark"));
}

TEST_F(WindowThemeTest, TheCommandRemembersATheme) {
  ASSERT_TRUE(set_window_theme(app, "dark"));
  EXPECT_EQ(theme_file_text(file()), "dark");
  EXPECT_EQ(app.states.get<WindowThemeState>().get(), "dark");
  // Told again (each window tells its theme as it loads), the file is left alone.
  fs::remove(file());
  ASSERT_TRUE(set_window_theme(app, "dark"));
  EXPECT_FALSE(fs::exists(file()));
  // Only the three words are remembered; others are applied as the system's and not kept.
  ASSERT_TRUE(set_window_theme(app, "system"));
  EXPECT_EQ(theme_file_text(file()), "system");
  ASSERT_TRUE(set_window_theme(app, "Dark"));
  ASSERT_TRUE(set_window_theme(app, std::string(4096, 'x')));
  EXPECT_EQ(theme_file_text(file()), "system");
  EXPECT_EQ(app.states.get<WindowThemeState>().get(), "system");
  // A file that cannot be written is tried again next time.
  fs::remove(file());
  fs::create_directory(file());
  ASSERT_TRUE(set_window_theme(app, "light"));
  EXPECT_EQ(app.states.get<WindowThemeState>().get(), "system");
  fs::remove(file());
  ASSERT_TRUE(set_window_theme(app, "light"));
  EXPECT_EQ(theme_file_text(file()), "light");
}

TEST_F(WindowThemeTest, TheStartPaintsTheWindowsInTheRememberedTheme) {
  const std::pair<const char*, shell::Appearance> cases[] = {
      {"dark", shell::Appearance::Dark}, {"light", shell::Appearance::Light}, {"system", shell::Appearance::System}};
  for (const auto& [remembered, appearance] : cases) {
    std::ofstream(file(), std::ios::trunc) << remembered;
    apply_remembered_window_theme(app);
    for (const char* label : {"login", "console"})
      EXPECT_EQ(app.window(label).appearance, appearance) << remembered << " " << label;
    EXPECT_EQ(app.states.get<WindowThemeState>().get(), remembered);
  }
}

}  // namespace
}  // namespace murvex::app
