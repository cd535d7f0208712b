/*
 * Checks fit_size, which shrinks a window's size so that it and its frame fit the work area, and
 * place_inside, which moves a frame rectangle into the work area. Each row names the case it
 * covers.
 */
#include "shell/window_fit.hpp"

#include <gtest/gtest.h>

namespace murvex::shell {
namespace {

TEST(WindowFit, SizesShrinkToTheRoomLeftByTheFrame) {
  const Size frame{2, 25};
  struct Case {
    const char* name;
    Size size;
    Rect work_area;
    Size fitted;
  };
  // With frame {2, 25} the room in 1024x600 is 1022x575. A dimension shrinks only when it exceeds
  // its room, and with no room at all both dimensions clamp to 1.
  const Case cases[] = {
      {"fits", {1180, 720}, {0, 0, 1920, 1080}, {1180, 720}},
      {"1280x720: the frame's height does not fit", {1180, 720}, {0, 0, 1280, 720}, {1180, 695}},
      {"1366x768 with a panel", {1180, 720}, {0, 27, 1366, 741}, {1180, 716}},
      {"each dimension on its own", {1180, 720}, {0, 0, 1024, 600}, {1022, 575}},
      {"a small window is never enlarged", {440, 640}, {0, 0, 1024, 600}, {440, 575}},
      {"no room at all", {440, 640}, {0, 0, 0, 10}, {1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_size(c.size, c.work_area, frame), c.fitted) << c.name;
  // Without a frame argument all of 1280x720 is room, so 1180x720 stays as it is.
  EXPECT_EQ(fit_size({1180, 720}, {0, 0, 1280, 720}), (Size{1180, 720})) << "without a frame";
}

TEST(WindowFit, AFrameIsMovedInsideTheWorkArea) {
  const Rect area{0, 27, 1366, 741};  // a panel above
  struct Case {
    const char* name;
    Rect frame;
    Rect placed;
  };
  // Past the bottom right: x = 0 + 1366 - 600 = 766 and y = 27 + 741 - 400 = 368. A frame larger
  // than the area goes to the area's top left.
  const Case cases[] = {
      {"inside: unmoved", {100, 100, 600, 400}, {100, 100, 600, 400}},
      {"under the panel", {100, 0, 600, 400}, {100, 27, 600, 400}},
      {"past the bottom right", {1000, 600, 600, 400}, {766, 368, 600, 400}},
      {"left of the screen (a monitor that went)", {-2000, 100, 600, 400}, {0, 100, 600, 400}},
      {"larger than the area: top left", {300, 300, 1400, 800}, {0, 27, 1400, 800}},
  };
  for (const auto& c : cases) EXPECT_EQ(place_inside(c.frame, area), c.placed) << c.name;
}

}  // namespace
}  // namespace murvex::shell
