#include "shell/run.h"

namespace zeb {

RunSlot::RunSlot() = default;
RunSlot::~RunSlot() = default;

void RunSlot::Retire() {
  if (run_) retired_.push_back(std::move(run_));
}

void RunSlot::Drop() {
  Retire();
  keyBarDue = false;
}

CommandOutcome RunSlot::Start(Program& prog, std::unique_ptr<Run> run) {
  // The run replaced may be the one whose step is starting this one: it
  // is kept until the loop frees it.
  Retire();
  run_ = std::move(run);
  return Take(prog, run_.get(), RunStep::Continue());
}

void RunSlot::Hand(std::unique_ptr<Run> run) {
  Retire();
  run_ = std::move(run);
}

CommandOutcome RunSlot::Take(Program& prog, const Run* from, RunStep step) {
  for (;;) {
    if (!run_ || from != run_.get()) return step.Outcome();
    switch (step.kind()) {
      case RunStep::Kind::kWait:
      case RunStep::Kind::kRestart: return step.Outcome();
      case RunStep::Kind::kEnd:
        Retire();
        return step.Outcome();
      case RunStep::Kind::kContinue:
        step = run_->Step(prog);
        // A prompt the step put up looks at the buttons afresh.
        presses.Note(0);
        break;
    }
  }
}

std::optional<CommandOutcome> RunSlot::Offer(Program& prog, const RunInput& input) {
  Run* run = run_.get();
  if (!run) return std::nullopt;
  const std::optional<RunStep> step = run->Input(prog, input);
  if (!step) return std::nullopt;
  return Take(prog, run, *step);
}

}  // namespace zeb
