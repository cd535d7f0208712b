#include "shell/linux/xdg_autostart.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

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

// Under a mask that takes nothing away, the entry is still the user's alone to change: the folders
// made for it are 0700 and the entry is 0644, also when it replaces one that others could write.
TEST(XdgAutostart, ModesDoNotComeFromTheMask) {
  fs::path base = fs::temp_directory_path() / ("murvex-autostart-mask-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const fs::path config_home = base / "home" / ".config";
  auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions() & fs::perms::all); };
  const mode_t old = ::umask(0);
  XdgAutostart a(config_home, "com.murvex.client", "Murvex", "/opt/murvex/murvex");
  ASSERT_TRUE(a.enable());
  EXPECT_EQ(mode(config_home / "autostart"), 0700u);
  EXPECT_EQ(mode(config_home), 0700u);
  EXPECT_EQ(mode(a.entry_path()), 0644u);
  ::chmod(a.entry_path().c_str(), 0666);
  // A folder the user made earlier keeps its mode.
  ::chmod((config_home / "autostart").c_str(), 0750);
  ASSERT_TRUE(a.enable());
  ::umask(old);
  EXPECT_EQ(mode(a.entry_path()), 0644u);
  EXPECT_EQ(mode(config_home / "autostart"), 0750u);
  fs::remove_all(base);
}

TEST(XdgAutostart, ExecQuotesSpecialCharacters) {
  XdgAutostart a("/tmp", "id", "Murvex", "/a\"b/$c`d\\e");
  EXPECT_NE(a.entry_text().find("Exec=\"/a\\\\\"b/\\\\$c\\\\`d\\\\\\\\e\"\n"), std::string::npos) << a.entry_text();
}

// The session reads the entry with GLib's desktop-entry parser and starts what its Exec names. For an
// installation under directories holding every character that the entry's quoting rules treat
// specially, GLib must start exactly that executable, with no argument: an unescaped "%20" once
// started ".../murvex0client/murvex", a program of whoever could create that directory.
//
// GLib checks that the program exists before it expands field codes, so it looks for a "%" path
// under its escaped name ("%%"): a decoy there lets the entry load, and must not be what starts.
TEST(XdgAutostart, GLibStartsExactlyTheExecutableTheEntryNames) {
  std::string pattern = (fs::temp_directory_path() / "murvex-autostart-XXXXXX").string();
  const fs::path base = ::mkdtemp(pattern.data());
  const std::string dirs[] = {
      "murvex%20client", "100%",        "%u %F %%",  "quote\"d",  "it's",
      "$HOME",           "${PATH}",     "`id`",      "$(id)",     "back\\slash",
      "back\\\\two",     "two  spaces", " lead",     "new\nline", "tab\there",
      "carriage\rret",   "semi;colon",  "hash#=[x]", "中文 目录", "a\\\"`$%b",
  };
  int n = 0;
  for (const std::string& dir : dirs) {
    SCOPED_TRACE(dir);
    const fs::path exe = base / std::to_string(n) / dir / "murvex";
    const fs::path marker = base / ("ran-" + std::to_string(n));
    auto write_script = [&](const fs::path& path) {
      fs::create_directories(path.parent_path());
      std::ofstream(path) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$#\" > '" << marker.string() << "'\n";
      fs::permissions(path, fs::perms::owner_all);
    };
    write_script(exe);
    if (dir.find('%') != std::string::npos) {
      std::string escaped;
      for (char c : dir) escaped += c == '%' ? std::string("%%") : std::string(1, c);
      write_script(base / std::to_string(n) / escaped / "murvex");
    }
    ++n;

    XdgAutostart a(base / "config", "id", "Murvex", exe);
    GKeyFile* file = g_key_file_new();
    const std::string text = a.entry_text();
    ASSERT_TRUE(g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) << text;
    GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file);
    g_key_file_unref(file);
    ASSERT_NE(info, nullptr) << text;
    GError* error = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
    g_object_unref(info);
    EXPECT_TRUE(launched) << (error ? error->message : "") << "\n" << text;
    if (error) g_error_free(error);
    if (!launched) continue;
    // The script writes its marker in one go; the limit is a ceiling for a loaded machine.
    std::string ran;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         ran.empty() && std::chrono::steady_clock::now() < end;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(marker);
      ran.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(ran, exe.string() + "|0") << text;
  }
  fs::remove_all(base);
}

TEST(XdgAutostart, APathThatIsNotUtf8IsNotWritten) {
  fs::path home = fs::temp_directory_path() / ("murvex-autostart-bytes-" + std::to_string(::getpid()));
  XdgAutostart a(home, "id", "Murvex", "/opt/m\xFFx/murvex");
  auto r = a.enable();
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(a.is_enabled().value());
  fs::remove_all(home);
}

}  // namespace
}  // namespace murvex::shell
