/*
 * Checks the preferences code from text to disk and back: the lenient parser, which yields either
 * a whole parsed value or the defaults, the fixed indented bytes the serializer writes, and
 * app_prefs_set, which changes the in-memory state before it writes the file. It also checks that
 * load_prefs falls back to defaults when the file or its directory cannot be found.
 */
#include "app/prefs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/app_commands.hpp"
#include "app/states.hpp"
#include "support/fake_app.hpp"

namespace murvex::app {
namespace {

// Reads the file as raw bytes so the serializer's exact output, newlines included, can be
// compared; a missing file gives an empty string.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each case either parses completely or yields the defaults unchanged, never a mix of good keys
// and a rejected value.
TEST(Prefs, LenientReadFallsBackToDefaultsAsAWhole) {
  const AppPrefs d = default_app_prefs();
  struct Case {
    std::string text;
    AppPrefs expected;
  };
  // Sixty thousand levels of nesting inside an unknown key must still return, and it returns the
  // defaults.
  const std::string deep =
      R"({"closeAction":"quit","extra":)" + std::string(60000, '[') + std::string(60000, ']') + "}";
  // Present keys override defaults one by one ({"hideOnStart":true} gives {true, "tray"}), values
  // keep their case, and the array form is read by position. A null, a wrong type, a duplicate
  // key, extra elements, trailing text, a bare string or bytes before the object reject the whole
  // text.
  const Case cases[] = {
      {deep, d},
      {"", d},
      {" \n\t ", d},
      {R"({"closeAction":"quit"})", {false, "quit"}},
      {R"({"hideOnStart":true})", {true, "tray"}},
      {R"( {"hideOnStart":true,"closeAction":"QUIT"} )", {true, "QUIT"}},
      {R"({"closeAction":null})", d},
      {R"({"hideOnStart":true,"hideOnStart":false})", d},
      {R"({"hideOnStart":1})", d},
      {R"([true,"quit"])", {true, "quit"}},
      {R"([true])", {true, "tray"}},
      {R"([])", d},
      {R"([true,"quit",1])", d},
      {R"({"closeAction":"quit"}{"closeAction":"quit"})", d},
      {R"({"closeAction":"quit"} x)", d},
      {R"({"extra":{"deep":[1,{"x":null}]},"closeAction":"quit","hideOnStart":true})", {true, "quit"}},
      {R"({"extra":{"deep":[1,}},"closeAction":"quit"})", d},
      {"\"quit\"", d},
      {"\xEF\xBB\xBF{\"closeAction\":\"quit\"}", d},
  };
  // The first 80 characters identify a failing case without printing the 120000-byte nested one.
  for (const auto& c : cases) EXPECT_EQ(parse_prefs(c.text), c.expected) << c.text.substr(0, 80);
}

TEST(Prefs, FileBytesAreTheIndentedObject) {
  EXPECT_EQ(serialize_prefs(default_app_prefs()), "{\n  \"hideOnStart\": false,\n  \"closeAction\": \"tray\"\n}");
  // The default output is 51 bytes: two-space indentation, keys in a fixed order, and no newline
  // after the closing brace.
  EXPECT_EQ(serialize_prefs(default_app_prefs()).size(), 51u);
  // Quotes and newlines in the action are escaped, so the file stays parseable.
  EXPECT_EQ(serialize_prefs({true, "a\"b\n"}), "{\n  \"hideOnStart\": true,\n  \"closeAction\": \"a\\\"b\\n\"\n}");
}

TEST(Prefs, SetUpdatesMemoryThenWritesTheFileAndGetReportsMemory) {
  testing::FakeApp app;
  AppPrefsState state;
  auto path = *app.app_data_dir() / "prefs.json";
  EXPECT_FALSE(std::filesystem::exists(path));
  // Only closeAction is given, so hideOnStart keeps its default of false in the written file.
  ASSERT_TRUE(app_prefs_set(app, state, std::nullopt, std::string("quit")));
  EXPECT_EQ(read_all(path), "{\n  \"hideOnStart\": false,\n  \"closeAction\": \"quit\"\n}");
  EXPECT_EQ(load_prefs(app), (AppPrefs{false, "quit"}));
  // No keys: the file is rewritten from memory.
  std::filesystem::remove(path);
  // With both values absent nothing changes in memory, yet the file is written again, which
  // restores the one just removed.
  ASSERT_TRUE(app_prefs_set(app, state, std::nullopt, std::nullopt));
  EXPECT_EQ(load_prefs(app), (AppPrefs{false, "quit"}));
  // No temporary file is left behind.
  for (auto& e : std::filesystem::directory_iterator(path.parent_path())) EXPECT_EQ(e.path().filename(), "prefs.json");
}

TEST(Prefs, WriteFailureAnswersTheErrorAndKeepsTheNewValuesInMemory) {
  testing::FakeApp app;
  AppPrefsState state;
  // The data directory is a file, so nothing can be created inside it.
  std::filesystem::create_directories(app.root);
  // A regular file at the data directory's path makes the write fail while the path itself is
  // still known.
  std::ofstream(*app.app_data_dir()) << "not a directory";
  auto r = app_prefs_set(app, state, true, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().empty());
  // The state already holds hideOnStart true even though the write failed.
  EXPECT_EQ(app_prefs_get(state)->dump(), R"({"hideOnStart":true,"closeAction":"tray"})");

  // When the directory cannot be located the set still lands in memory, as hideOnStart going back
  // to false shows.
  app.data_dir_unknown = true;
  auto unknown = app_prefs_set(app, state, false, std::nullopt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "无法定位配置目录");
  EXPECT_EQ(state.get().hide_on_start, false);
}

TEST(Prefs, MissingOrUnreadableFileGivesDefaults) {
  testing::FakeApp app;
  EXPECT_EQ(load_prefs(app), default_app_prefs());
  app.data_dir_unknown = true;
  EXPECT_EQ(load_prefs(app), default_app_prefs());
}

}  // namespace
}  // namespace murvex::app
