/*
 * Plays one queue of scripted steps from its front. DeliverInput hands over input steps only, so a
 * check or wait step holds back the keys behind it until WaitInput gets past it. SleepUntil gets
 * past checks alone.
 */
#include "platform/headless.h"

namespace zeb {

bool HeadlessBackend::Present(const TextScreen&, const Mouse&) {
  ++presents;
  return true;
}

bool HeadlessBackend::DeliverInput(std::vector<InputEvent>& out) {
  if (script_.empty()) return false;
  ScriptStep& step = script_.front();
  if (auto* k = std::get_if<KeyEvent>(&step)) out.emplace_back(*k);
  else if (auto* m = std::get_if<MouseEvent>(&step)) out.emplace_back(*m);
  else if (auto* mod = std::get_if<ModifierEvent>(&step)) out.emplace_back(*mod);
  else if (auto* burst = std::get_if<BurstStep>(&step)) out.insert(out.end(), burst->events.begin(), burst->events.end());
  else return false;
  script_.pop_front();
  emptyLooks_ = 0;
  return true;
}

void HeadlessBackend::PollInput(std::vector<InputEvent>& out) {
  // An empty look raises the count: with stuckLimit 2, the third in a row throws.
  if (!DeliverInput(out) && ++emptyLooks_ > stuckLimit) throw SessionEnded{true};
}

void HeadlessBackend::WaitInput(uint32_t untilTick, std::vector<InputEvent>& out) {
  emptyLooks_ = 0;
  for (;;) {
    if (script_.empty()) throw SessionEnded{};
    if (DeliverInput(out)) return;
    ScriptStep& step = script_.front();
    if (auto* c = std::get_if<CheckStep>(&step)) {
      // Moved out and popped first, so the check may add steps, and one that throws is not run
      // again.
      CheckStep check = std::move(*c);
      script_.pop_front();
      if (check.check) check.check();
      continue;
    }
    if (auto* w = std::get_if<WaitStep>(&step)) {
      if (untilTick > ticks_) ticks_ = untilTick;
      else ++ticks_;
      // Counts waits, not ticks: at tick 100 with untilTick 118, a step of 2 jumps to 118 and has
      // 1 left.
      if (--w->ticks <= 0) script_.pop_front();
      return;
    }
  }
}

void HeadlessBackend::SleepUntil(uint32_t untilTick, std::vector<InputEvent>&) {
  // A timed wait shows a settled screen too: checkpoints at the head of the
  // script run here (keys stay for the next look).
  while (!script_.empty()) {
    auto* c = std::get_if<CheckStep>(&script_.front());
    if (!c) break;
    CheckStep check = std::move(*c);
    script_.pop_front();
    if (check.check) check.check();
  }
  // A tick already past leaves the clock as it is.
  if (untilTick > ticks_) ticks_ = untilTick;
}

}  // namespace zeb
