#include "shell/run.h"

namespace zeb {

namespace {

// Counts one call of a run under way while it lasts (also when it throws).
class CallUnderWay {
 public:
  explicit CallUnderWay(int& calls) : calls_(calls) { ++calls_; }
  ~CallUnderWay() { --calls_; }
  CallUnderWay(const CallUnderWay&) = delete;
  CallUnderWay& operator=(const CallUnderWay&) = delete;

 private:
  int& calls_;
};

}  // namespace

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
        {
          const CallUnderWay call(calls_);
          step = run_->Step(prog);
        }
        // A prompt the step put up looks at the buttons afresh.
        presses.Note(0);
        break;
    }
  }
}

std::optional<CommandOutcome> RunSlot::Offer(Program& prog, const RunInput& input) {
  Run* run = run_.get();
  if (!run) return std::nullopt;
  std::optional<RunStep> step;
  {
    const CallUnderWay call(calls_);
    step = run->Input(prog, input);
  }
  if (!step) return std::nullopt;
  return Take(prog, run, *step);
}

}  // namespace zeb
