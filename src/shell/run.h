// Runs: a search, a listing, the Quick View list, a sort menu ... as an
// object that the main key loop owns and resumes.
//
// A command that starts a run hands the object to the loop with
// `prog.runs().Start(prog, std::make_unique<MyRun>(...))` and returns what
// that leaves the loop to do. From then on the run is the active run:
//
//   Step(prog)     goes on from where the run stands until it must wait for
//                  input or has ended, and says what comes next (RunStep):
//                    Wait()          the run waits: the loop reads input
//                    Continue()      call Step again (at once)
//                    Restart(stage)  the start-up set-up again from a stage;
//                                    the run stays (a set-up from stage C or
//                                    earlier drops it)
//                    End(then)       the run is over: dropped; the loop goes
//                                    on, or sets up again (`then` a restart)
//   Input(prog, in) input while the run waits: no value when the run does
//                  not take it (the entry form and the shell are next), else
//                  the step it leads to.
//   Exclusive()    the run waits on a prompt of its own: every key and click
//                  is its, and the shell neither moves the cursor nor opens
//                  a menu until the run stops being exclusive.
//
// The loop (shell/main_screen.cpp) asks an exclusive run alone; a waiting
// run that is not exclusive (a search paused on an entry) gets the keys the
// shell leaves, through the key router (app/router.cpp), before the form.
// A run's long scan (thousands of entries) stays inside one Step, with its
// own look at the keyboard between entries; only waits go through the loop.
//
// The steps a command or a key causes are taken at once, where the command
// or key is handled (Start and Take take Step while it says continue), so
// the screen is drawn in the order the command draws it; the loop takes
// over at the first wait. A run may start another run from inside its own
// step (a search ending in the Quick View list): the new run replaces it,
// and the replaced run's own step then says nothing more about the slot.
// No prompt outlives the screen it was drawn on: a set-up drops an
// exclusive run whatever its stage. A caller that must keep its window
// open until a run's prompt is answered waits with WaitOnExclusiveRun
// (shell/main_screen.h), which takes the same looks as the loop.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/program.h"

namespace zeb {

class Program;

// What a run asks the key loop to do next.
class [[nodiscard]] RunStep {
 public:
  enum class Kind { kWait, kContinue, kRestart, kEnd };
  static constexpr RunStep Wait() { return RunStep(Kind::kWait, 0); }
  static constexpr RunStep Continue() { return RunStep(Kind::kContinue, 0); }
  static constexpr RunStep Restart(int stage) { return RunStep(Kind::kRestart, stage); }
  static constexpr RunStep End(CommandOutcome then = CommandOutcome::GoOn()) {
    return RunStep(Kind::kEnd, then.Restarts() ? then.RestartStage() : 0);
  }
  // A command's outcome inside a run: going on is waiting, a restart a
  // restart.
  static constexpr RunStep Of(CommandOutcome outcome) {
    return outcome.Restarts() ? Restart(outcome.RestartStage()) : Wait();
  }
  constexpr Kind kind() const { return kind_; }
  constexpr int stage() const { return stage_; }
  // What the step leaves the key loop to do once the run waits or has
  // ended: the restart, or go on.
  constexpr CommandOutcome Outcome() const {
    return stage_ != 0 ? CommandOutcome::Restart(stage_) : CommandOutcome::GoOn();
  }
  constexpr bool operator==(const RunStep&) const = default;

 private:
  constexpr RunStep(Kind kind, int stage) : kind_(kind), stage_(stage) {}
  Kind kind_;
  int stage_;
};

// One look at the keyboard and the mouse while a run waits.
struct RunInput {
  Key key;  // the key read, none when none
  int pressed = 0;  // the buttons pressed since the last look (1 left, 2 right, 4 middle)
  int x = 0, y = 0;  // the pointer, in pixels
  bool Pressed(int button) const { return (pressed & button) != 0; }
};

class Run {
 public:
  virtual ~Run() = default;
  virtual RunStep Step(Program& prog) = 0;
  [[nodiscard]] virtual std::optional<RunStep> Input(Program& prog, const RunInput& input) {
    (void)prog;
    (void)input;
    return std::nullopt;
  }
  virtual bool Exclusive() const { return false; }
  // Draws again the labels the run keeps on the bottom row, after the shell
  // drew its key bar over them (a menu opened while the run waits).
  virtual void DrawLabels(Program& prog) { (void)prog; }
};

// The active run: the slot the key loop owns (Program::runs()).
class RunSlot {
 public:
  RunSlot();
  ~RunSlot();
  RunSlot(const RunSlot&) = delete;
  RunSlot& operator=(const RunSlot&) = delete;

  // Makes `run` the active run in place of any other and takes its first
  // steps: what they leave the key loop to do.
  CommandOutcome Start(Program& prog, std::unique_ptr<Run> run);
  // Makes `run` the active run in place of any other, waiting for input:
  // no step is taken until its input asks for one.
  void Hand(std::unique_ptr<Run> run);
  // Carries out the step `from` asked for: further steps while it says
  // continue, the run dropped when it ends. A step of a run that is no
  // longer the active one only passes its restart on.
  CommandOutcome Take(Program& prog, const Run* from, RunStep step);
  // Input for the active run: no value when there is none or it does not
  // take the input; else what its step leaves the key loop to do.
  [[nodiscard]] std::optional<CommandOutcome> Offer(Program& prog, const RunInput& input);

  Run* active() const { return run_.get(); }
  // The active run waits on a prompt of its own.
  bool exclusive() const { return run_ && run_->Exclusive(); }
  // Drops the active run (the set-up from stage C, the error trap).
  void Drop();
  // Frees the runs replaced or ended meanwhile; the key loop calls it
  // between looks, when no run's call is under way.
  void FreeRetired() {
    // Freeing a run while one of its calls is under way would pull the
    // object from under it.
    assert(calls_ == 0 && "runs are freed only by the key loop, between looks");
    retired_.clear();
  }

  // The presses of an exclusive wait: the loop's look gives the buttons
  // newly down since the look before; a run that reads the mouse again
  // while handling a press (a hold) notes what it saw. An exclusive wait
  // begins with none seen.
  PressEdge presses;
  // Set when a command leaves an exclusive wait behind whose caller still
  // had to draw the key bar (a menu): the loop draws it when the wait ends
  // and the shell goes on.
  bool keyBarDue = false;

 private:
  void Retire();
  int calls_ = 0;  // the runs' Step and Input calls under way
  std::unique_ptr<Run> run_;
  std::vector<std::unique_ptr<Run>> retired_;
};

}  // namespace zeb
