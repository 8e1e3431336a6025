// Pieces the screens of module B share.
#pragma once

#include <string>

namespace zeb {

class Program;

namespace report {

// One thing the user did: a key, or a press of the left or right button
// with the pointer's position in pixels.
struct UserInput {
  Key key;
  bool left = false, right = false;
  int x = 0, y = 0;
};

// Waits (idling) for a key or a button press.
[[nodiscard]] UserInput WaitInput(Program& prog);

}  // namespace report
}  // namespace zeb
