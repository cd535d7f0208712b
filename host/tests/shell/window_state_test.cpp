/*
 * Checks that save_window_states and load_window_states round-trip named window geometries through
 * a JSON file. Loading must also cope with a missing or broken file and drop entries whose fields
 * are missing, mistyped or out of int's range.
 */
#include "shell/window_state.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

namespace murvex::shell {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory, named by process id and test name and removed before and
// after, so parallel runs or one after a crash start clean.
class WindowStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("murvex-ws-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // The data directory does not exist yet.
    file_ = dir_ / "data" / ".window-state.json";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& text) {
    fs::create_directories(file_.parent_path());
    std::ofstream(file_) << text;
  }
  fs::path dir_, file_;
};

TEST_F(WindowStateFile, SavesAndLoadsSizeAndPositionOnly) {
  WindowStates states{{"login", {10, 20, 440, 640}}, {"console", {-5, 0, 1300, 800}}};
  // For this to pass, saving must create the missing data directory.
  ASSERT_TRUE(save_window_states(file_, states));
  EXPECT_EQ(load_window_states(file_), states);
  std::ifstream in(file_);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.find("maximized"), std::string::npos);
  // += appends to the file name, so this checks that no .window-state.json.tmp is left beside the
  // file.
  EXPECT_FALSE(fs::exists(fs::path(file_) += ".tmp"));
}

TEST_F(WindowStateFile, MissingBrokenOrPartialEntriesGiveNoState) {
  // A missing file gives an empty map.
  EXPECT_TRUE(load_window_states(file_).empty());
  write("{not json");
  EXPECT_TRUE(load_window_states(file_).empty());
  // A maximised flag from another writer is ignored; entries without a usable size are dropped.
  write(R"({"login":{"x":1,"y":2,"width":500,"height":700,"maximized":true},
            "console":{"x":1,"y":2,"width":0,"height":700},
            "other":{"x":"1","y":2,"width":5,"height":7},
            "edge":{"x":2147483647,"y":-2147483648,"width":1,"height":1},
            "wide":{"x":4294967396,"y":2,"width":500,"height":700},
            "low":{"x":1,"y":-2147483649,"width":500,"height":700},
            "huge":{"x":1,"y":2,"width":18446744073709551615,"height":700}})");
  auto states = load_window_states(file_);
  // Only login and edge remain. console has a zero width, other a string x, wide and low a
  // coordinate outside int's range, and huge an oversized width. edge shows that the int limits
  // themselves are kept.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states["login"], (WindowGeometry{1, 2, 500, 700}));
  EXPECT_EQ(states["edge"], (WindowGeometry{INT_MAX, INT_MIN, 1, 1}));
}

}  // namespace
}  // namespace murvex::shell
