// Pieces the screens of module B share.
#pragma once

#include <string>

namespace zeb {

class Program;

namespace report {

// One thing the user did: a key, or a press of the left or right button
// with the pointer's position in pixels.
struct UserInput {
  std::string key;
  bool left = false, right = false;
  int x = 0, y = 0;
};

// Waits (idling) for a key or a button press.
[[nodiscard]] UserInput WaitInput(Program& prog);

// Pixel coordinates of a cell, as the mouse reports them.
constexpr int PixelX(int column) { return (column - 1) * 8; }
constexpr int PixelY(int row) { return (row - 1) * 8; }
constexpr int CellRow(int y) { return y / 8 + 1; }
constexpr int CellColumn(int x) { return x / 8 + 1; }

}  // namespace report
}  // namespace zeb
