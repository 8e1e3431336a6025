// The machine the program runs on: screen, keyboard, mouse, clock, speaker,
// files, printer and other programs, behind one object.
//
// The program is one single-threaded loop. Two ways of reading input are
// kept apart:
//  - Look(): a cheap look for loops that work between looks (indexing checks
//    for Esc after each entry). It asks the backend at most once a
//    millisecond and shows the screen at most 60 times a second, so neither
//    input nor output paces the loop; in a fast loop it reads the clock
//    only every few hundred looks.
//  - IdleWait(): for loops that only wait. It shows the screen, then sleeps
//    until input arrives or the next clock tick. It never spins the CPU.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/screen.h"

namespace zeb {

class Platform {
 public:
  // `hostCwd` is the program's current directory. The platform owns the
  // backend and the runner.
  Platform(std::unique_ptr<Backend> backend, std::unique_ptr<ProcessRunner> runner, const Environment& env,
           std::string hostCwd);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  TextScreen& screen() { return screen_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  FileSystem& files() { return files_; }
  Printer& printer() { return *printer_; }
  ProcessRunner& runner() { return *runner_; }
  Backend& backend() { return *backend_; }
  const Environment& environment() const { return env_; }

  // The shipped data files (the help file, ZEB.DOC, ORDER.FRM) are looked
  // up in the current directory, then in each data directory in turn. The
  // platform starts with ZEB_DATA_DIR alone; the programs' main() adds the
  // directories of an installed or built program (ShippedDataDirectories).
  void SetDataDirectories(std::vector<std::string> hostDirs) { dataDirs_ = std::move(hostDirs); }
  const std::vector<std::string>& dataDirectories() const { return dataDirs_; }
  // The host path of a shipped data file found there, or "" when it is
  // nowhere. The name is matched without regard to case, as DOS names are.
  std::string FindDataFile(const std::string& dosName) const;

  // Input.
  void Look();
  void IdleWait();
  // The next key without waiting (a look first); none when no key waits.
  Key ReadKey();
  // Look, then the first key's code without taking it (see Keyboard::Look).
  int KeyWaiting();

  // The clock.
  uint32_t Ticks() { return backend_->Ticks(); }
  CalendarDate Today() { return backend_->Today(); }
  // Waits until the tick counter has changed n times; input that arrives
  // meanwhile stays in the buffers.
  void WaitTicks(int n);

  // Shows the screen now if it has changed. Late draws (see LateDraw) are
  // made first.
  void Flush();

  // The speaker; both are silent when the bell is switched off (ZEB_BELL=off).
  void Beep();
  void PlayTune(const std::vector<std::pair<int, int>>& notes);

  // Other programs, with the terminal handed over meanwhile.
  [[nodiscard]] int RunShell(const std::string& banner = "");
  [[nodiscard]] int RunProgram(const std::vector<std::string>& argv);
  [[nodiscard]] int RunBatchFile(const std::string& dosName);
  // Whether the archiver that batch files run as LHA can be started and can
  // create archives (ProcessRunner::CheckArchiver); the terminal stays.
  [[nodiscard]] int CheckArchiver() { return runner_->CheckArchiver(); }

  // The byte at a memory address the program peeks at: the keyboard status
  // byte (0040:0017) and the video port byte (0040:0063: B4 hex on a
  // monochrome display, D4 hex on colour). Anything else reads 0.
  uint8_t Peek(int segment, int offset) const;
  int DisplayType() const { return backend_->DisplayType(); }

 private:
  friend class LateDraw;
  void Take(std::vector<InputEvent>& events);
  void FlushIfDue();

  Environment env_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<ProcessRunner> runner_;
  TextScreen screen_;
  Keyboard keyboard_;
  Mouse mouse_;
  FileSystem files_;
  std::unique_ptr<Printer> printer_;
  bool bellOn_ = true;
  uint64_t lastPollMs_ = 0;
  uint64_t lastClockMs_ = 0;     // the clock when Look last read it
  uint64_t looksPerClock_ = 1;   // looks between two readings of the clock
  uint64_t looksUnclocked_ = 0;  // looks since the last reading
  uint64_t lastFlushMs_ = 0;
  uint64_t shownGeneration_ = 0;
  std::vector<InputEvent> events_;
  class LateDraw* late_ = nullptr;  // the innermost late draw, linked to the ones around it
  std::vector<std::string> dataDirs_;
};

// Drawing put off until the screen is next shown. A long run that shows a
// counter for every entry marks the counter changed instead of drawing it;
// the platform calls the drawing function before it shows a picture, and the
// owner calls Now() before anything else it draws (and at the end), so every
// picture shown, and the screen at the end, is what drawing at once gives.
// The drawing goes at most as often as the screen is shown.
class LateDraw {
 public:
  LateDraw(Platform& p, std::function<void()> draw) : p_(p), draw_(std::move(draw)), outer_(p.late_) { p.late_ = this; }
  ~LateDraw() {
    Now();
    // Late draws end in the reverse order of their start.
    p_.late_ = outer_;
  }
  LateDraw(const LateDraw&) = delete;
  LateDraw& operator=(const LateDraw&) = delete;

  // What the drawing shows has changed.
  void Mark() { pending_ = true; }
  // Draws now if anything changed since the last draw.
  void Now() {
    if (!pending_) return;
    pending_ = false;
    draw_();
  }
  // The platform's call before a picture: every late draw that is open.
  void NowWithOuter() {
    for (LateDraw* d = this; d; d = d->outer_) d->Now();
  }

 private:
  Platform& p_;
  std::function<void()> draw_;
  LateDraw* outer_;
  bool pending_ = false;
};

// Where a program on this host finds its shipped data, in order: the
// setting ZEB_DATA_DIR, the data directory of the install prefix the
// running program sits in (<prefix>/bin/zeb: <prefix>/share/zeb), and, for
// a program that runs from its build tree `buildDir`, the data directory of
// the source tree it was built from.
std::vector<std::string> ShippedDataDirectories(const Environment& env, const std::string& sourceDataDir,
                                                const std::string& buildDir);

}  // namespace zeb
