/*
 * Shrinks window sizes and shifts frames into a work area, handling each axis on its own.
 */
#include "shell/window_fit.hpp"

#include <algorithm>

namespace murvex::shell {
namespace {

// Room at or below zero still gives 1; length 800 with room 600 gives 600.
int fit(int length, int room) { return std::clamp(std::min(length, room), 1, std::max(length, 1)); }

// Start 1900, length 400, area 0 to 1920: min(1900, 1520) = 1520.
int inside(int start, int length, int area_start, int area_length) {
  return std::max(area_start, std::min(start, area_start + area_length - length));
}

}  // namespace

Size fit_size(Size size, const Rect& work_area, Size frame) {
  return {fit(size.width, work_area.width - frame.width), fit(size.height, work_area.height - frame.height)};
}

Rect place_inside(const Rect& frame, const Rect& work_area) {
  return {inside(frame.x, frame.width, work_area.x, work_area.width),
          inside(frame.y, frame.height, work_area.y, work_area.height), frame.width, frame.height};
}

}  // namespace murvex::shell
