// What a backend provides: showing the screen, input, the clock, the
// speaker, and handing the terminal over to another program.
//
// Two backends exist: the terminal backend (ncursesw, the real program) and
// the headless backend (tests). Every call has a harmless default so that a
// backend only does what it can.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/screen.h"

namespace zeb {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

// Today's date from the host's local clock.
CalendarDate HostToday();

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the visual page of the screen (and the mouse pointer on it).
  // Called by the platform when the screen has changed, at most about 60
  // times a second, and always before an idle wait. Returns false when the
  // picture did not reach the screen in full: the platform presents it
  // again at its next flush, changed or not.
  [[nodiscard]] virtual bool Present(const TextScreen& screen, const Mouse& mouse) {
    (void)screen;
    (void)mouse;
    return true;
  }

  // Takes the input that is already there, without waiting.
  virtual void PollInput(std::vector<InputEvent>& out) = 0;
  // Waits until input arrives or the tick counter reaches `untilTick`, then
  // takes the input that is there.
  virtual void WaitInput(uint32_t untilTick, std::vector<InputEvent>& out) = 0;
  // Waits until the tick counter reaches `untilTick`; input that arrives
  // meanwhile is taken too (so that it is not lost).
  virtual void SleepUntil(uint32_t untilTick, std::vector<InputEvent>& out) = 0;

  // The clock tick counter, 18.2 ticks a second.
  virtual uint32_t Ticks() = 0;
  // Milliseconds of a monotonic clock: used to pace looks and screen output.
  virtual uint64_t Milliseconds() = 0;

  // Today's date (the headless backend gives a fixed one).
  virtual CalendarDate Today() { return HostToday(); }

  // The speaker. A tune is a list of (note number, length in ticks).
  virtual void Beep() {}
  virtual void PlayTune(const std::vector<std::pair<int, int>>& notes) { (void)notes; }

  // Hands the terminal to another program and takes it back.
  virtual void Suspend() {}
  virtual void Resume() {}

  // The display type the backend reports (7 colour VGA, 1 monochrome).
  virtual int DisplayType() const { return 7; }
  // Whether the backend can report the mouse at all.
  virtual bool MouseAvailable() const { return true; }

  // Whether a typed or pasted character CP437 lacks is delivered as itself
  // (the refused character with its code point, which a field that holds
  // UTF-8 takes) rather than folded to its nearest CP437 form. Off unless
  // set; a backend that reads terminal bytes tells its key parser.
  virtual void SetKeepUnicode(bool keep) { keepUnicode_ = keep; }
  bool keepUnicode() const { return keepUnicode_; }

 private:
  bool keepUnicode_ = false;
};

}  // namespace zeb
