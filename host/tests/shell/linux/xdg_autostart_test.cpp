#include "shell/linux/xdg_autostart.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace murvex::shell {
namespace {

namespace fs = std::filesystem;

TEST(XdgAutostart, EnableWritesEntryDisableRemovesIt) {
  fs::path home = fs::temp_directory_path() / ("murvex-autostart-" + std::to_string(::getpid()));
  fs::remove_all(home);
  XdgAutostart a(home, "com.murvex.client", "Murvex", "/opt/My Apps/murvex");
  EXPECT_EQ(a.entry_path(), home / "autostart" / "com.murvex.client.desktop");
  EXPECT_EQ(a.is_enabled().value(), false);
  ASSERT_TRUE(a.enable());
  EXPECT_EQ(a.is_enabled().value(), true);
  std::ifstream in(a.entry_path());
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Murvex\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"/opt/My Apps/murvex\"\n"), std::string::npos);
  ASSERT_TRUE(a.enable());  // enabling twice is fine
  ASSERT_TRUE(a.disable());
  EXPECT_EQ(a.is_enabled().value(), false);
  EXPECT_TRUE(a.disable());  // nothing to remove
  fs::remove_all(home);
}

TEST(XdgAutostart, ExecQuotesSpecialCharacters) {
  XdgAutostart a("/tmp", "id", "Murvex", "/a\"b/$c`d\\e");
  EXPECT_NE(a.entry_text().find("Exec=\"/a\\\\\"b/\\\\$c\\\\`d\\\\\\\\e\"\n"), std::string::npos) << a.entry_text();
}

}  // namespace
}  // namespace murvex::shell
