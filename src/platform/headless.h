// The headless backend: the program's own code runs with no terminal.
//
// Input comes from a script of steps: keys, mouse reports, modifier states,
// checkpoints and waits. Keys and mouse reports are taken one at a time by
// looks and idle waits alike (as if typed ahead); checkpoints and waits are
// reached only when the program idles, so a checkpoint sees a settled
// screen; a timed wait (WaitTicks) runs the checkpoints at the head of the
// script too. When the program idles with the script run out, the session ends:
// the idle wait throws SessionEnded, which the test catches.
//
// The clock is virtual: a wait of n ticks returns at once and advances it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/backend.h"

namespace zeb {

// Thrown by the headless backend when the program idles and the script has
// run out. Deliberately not a std::exception, so that no handler of the
// program takes it for one of its own failures.
struct SessionEnded {
  bool stuck = false;  // true when the program looked for input endlessly without idling
};

struct CheckStep {
  std::function<void()> check;
};
struct WaitStep {
  int ticks = 1;  // idle waits that pass, one tick each
};
// Events that arrive together, as a burst of typing or a paste does.
struct BurstStep {
  std::vector<InputEvent> events;
};
using ScriptStep = std::variant<KeyEvent, MouseEvent, ModifierEvent, CheckStep, WaitStep, BurstStep>;

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend() = default;

  // Script building.
  void Add(ScriptStep step) { script_.push_back(std::move(step)); }
  bool scriptDone() const { return script_.empty(); }
  size_t stepsLeft() const { return script_.size(); }

  [[nodiscard]] bool Present(const TextScreen& screen, const Mouse& mouse) override;
  void PollInput(std::vector<InputEvent>& out) override;
  void WaitInput(uint32_t untilTick, std::vector<InputEvent>& out) override;
  void SleepUntil(uint32_t untilTick, std::vector<InputEvent>& out) override;
  uint32_t Ticks() override { return ticks_; }
  uint64_t Milliseconds() override { return static_cast<uint64_t>(ticks_) * 55 + ++msCounter_; }
  CalendarDate Today() override { return today; }
  void Beep() override { ++beeps; }
  void PlayTune(const std::vector<std::pair<int, int>>& notes) override { tunes.push_back(notes); }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  int DisplayType() const override { return displayType; }
  bool MouseAvailable() const override { return mouseAvailable; }

  void AdvanceTicks(uint32_t n) { ticks_ += n; }

  // What the program did with the devices.
  int beeps = 0;
  std::vector<std::vector<std::pair<int, int>>> tunes;
  int suspends = 0, resumes = 0;
  int presents = 0;
  int displayType = 7;
  CalendarDate today{2026, 12, 20};
  bool mouseAvailable = true;
  // Looks without any input in a row after which the session counts as stuck.
  uint64_t stuckLimit = 200'000'000;

 private:
  [[nodiscard]] bool DeliverInput(std::vector<InputEvent>& out);
  std::deque<ScriptStep> script_;
  uint32_t ticks_ = 0;
  uint64_t msCounter_ = 0;
  uint64_t emptyLooks_ = 0;
};

}  // namespace zeb
