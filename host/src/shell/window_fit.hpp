// Fitting a window into the screen's work area (the screen less its panels): on a small screen a
// window's configured size, and its minimum size, can be larger than the room there is.
#pragma once

namespace murvex::shell {

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The size of a window's content shrunk, in each dimension on its own, to what the work area leaves
// once the frame (the decorations' extra width and height) is around it; never below one pixel. A
// size that fits is kept, and nothing grows.
Size fit_size(Size size, const Rect& work_area, Size frame = {});

// Where a frame of this size goes so that it lies inside the work area, moved as little as possible
// from its place; a frame larger than the work area keeps its top left corner at the work area's.
Rect place_inside(const Rect& frame, const Rect& work_area);

}  // namespace murvex::shell
