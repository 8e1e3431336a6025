#include "platform/platform.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <variant>

#include "platform/journal.h"

namespace zeb {

namespace {
constexpr uint64_t kPollIntervalMs = 1;
constexpr uint64_t kFlushIntervalMs = 16;  // about 60 pictures a second
// Looks that may go by between two readings of the clock, at most.
constexpr uint64_t kMostLooksPerClock = 256;
}  // namespace

Platform::Platform(std::unique_ptr<Backend> backend, std::unique_ptr<ProcessRunner> runner, const Environment& env,
                   std::string hostCwd)
    : env_(env),
      backend_(std::move(backend)),
      runner_(std::move(runner)),
      mouse_(backend_->MouseAvailable() && !env.IsOff("ZEB_MOUSE")),
      files_(std::move(hostCwd), env) {
  printer_ = std::make_unique<Printer>(files_, env_);
  bellOn_ = !env.IsOff("ZEB_BELL");
  if (const auto dir = env.Get("ZEB_DATA_DIR"); dir && !dir->empty()) dataDirs_.push_back(*dir);
}

std::string Platform::FindDataFile(const std::string& dosName) const {
  if (files_.Exists(dosName)) return files_.HostPath(dosName);
  for (const std::string& dir : dataDirs_) {
    const FileSystem shipped(dir, env_);
    if (shipped.Exists(dosName)) return shipped.HostPath(dosName);
  }
  return {};
}

std::vector<std::string> ShippedDataDirectories(const Environment& env, const std::string& sourceDataDir,
                                                const std::string& buildDir) {
  std::vector<std::string> dirs;
  if (const auto dir = env.Get("ZEB_DATA_DIR"); dir && !dir->empty()) dirs.push_back(*dir);
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  const std::string program = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string{};
  if (!program.empty()) {
    // The program's directory, then the one above it: the prefix.
    std::string prefix = program;
    for (int up = 0; up < 2; ++up) {
      const size_t slash = prefix.find_last_of('/');
      prefix.resize(slash == std::string::npos ? 0 : slash);
    }
    dirs.push_back(prefix + "/share/zeb");
  }
  // A program in its build tree uses the data of its sources; an installed
  // copy never looks there.
  if (!sourceDataDir.empty() && !buildDir.empty() && program.rfind(buildDir + "/", 0) == 0)
    dirs.push_back(sourceDataDir);
  return dirs;
}

Platform::~Platform() = default;

void Platform::Take(std::vector<InputEvent>& events) {
  // Events are applied in order. After a change of the mouse buttons the
  // rest waits until the program has read the mouse (or has gone round its
  // loop once, to its next idle wait), so that a program reading the button
  // state sees a press even when its release arrived with it.
  // Keys wait here while the keyboard buffer is full, so that a burst of
  // typing or a paste is never cut off.
  size_t used = 0;
  while (used < events.size() && !mouse_.changeUnseen()) {
    const InputEvent& e = events[used];
    if (const auto* k = std::get_if<KeyEvent>(&e)) {
      if (!keyboard_.Push(*k)) break;
    } else if (const auto* m = std::get_if<MouseEvent>(&e)) mouse_.OnEvent(*m);
    else if (const auto* mod = std::get_if<ModifierEvent>(&e)) keyboard_.SetModifiers(*mod);
    ++used;
  }
  events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(used));
}

void Platform::Flush() {
  if (late_) late_->NowWithOuter();
  // The pointer moves without changing the screen, so its cell counts too.
  const uint64_t gen = screen_.generation() * 4096 + static_cast<uint64_t>(mouse_.visible()) * 2048 +
                       static_cast<uint64_t>(mouse_.pointerRow() * 81 + mouse_.pointerColumn());
  if (gen == shownGeneration_) return;
  // A picture the backend could not show in full is presented again.
  shownGeneration_ = backend_->Present(screen_, mouse_) ? gen : ~gen;
  lastFlushMs_ = backend_->Milliseconds();
}

void Platform::FlushIfDue() {
  const uint64_t now = backend_->Milliseconds();
  if (now - lastFlushMs_ >= kFlushIntervalMs) Flush();
}

void Platform::Look() {
  // In a loop that looks after every record, reading the clock costs more
  // than the look: it is read once every looksPerClock_ looks. That number
  // doubles while the clock stands still between two readings and shrinks
  // in proportion when more than the polling interval went by, so a slow
  // loop still sees its input about once a millisecond. A clock that moves
  // with every reading (the headless one) is read at every look.
  if (++looksUnclocked_ < looksPerClock_) return;
  looksUnclocked_ = 0;
  const uint64_t now = backend_->Milliseconds();
  const uint64_t since = now - lastClockMs_;
  lastClockMs_ = now;
  if (since == 0)
    looksPerClock_ = std::min(looksPerClock_ * 2, kMostLooksPerClock);
  else if (since > kPollIntervalMs)
    looksPerClock_ = std::max<uint64_t>(1, looksPerClock_ / since);
  if (now - lastPollMs_ >= kPollIntervalMs || lastPollMs_ == 0) {
    lastPollMs_ = now;
    if (events_.empty()) backend_->PollInput(events_);
    Take(events_);
    FlushIfDue();
  }
}

void Platform::IdleWait() {
  // No key is waited for inside a journaled change (platform/journal.h): the
  // catalog's change lock would be held while the user thinks, keeping every
  // reader out. A prompt goes before or after the change; only a question
  // that decides whether the change goes on (a JournalPause) is asked inside.
  assert(files_.journal().KeyWaitAllowed() && "a key wait inside a journaled change");
  Flush();
  mouse_.ForgetChange();
  // Keys held back by a full keyboard buffer are no reason to wake.
  if (events_.empty() || keyboard_.full()) backend_->WaitInput(backend_->Ticks() + 1, events_);
  Take(events_);
  lastPollMs_ = backend_->Milliseconds();
}

Key Platform::ReadKey() {
  if (!keyboard_.HasKey()) Look();
  return keyboard_.Take();
}

int Platform::KeyWaiting() {
  if (!keyboard_.HasKey()) Look();
  return keyboard_.Look();
}

void Platform::WaitTicks(int n) {
  if (n <= 0) return;
  Flush();
  std::vector<InputEvent> arrived;
  backend_->SleepUntil(backend_->Ticks() + static_cast<uint32_t>(n), arrived);
  events_.insert(events_.end(), arrived.begin(), arrived.end());
  Take(events_);
}

void Platform::Beep() {
  if (bellOn_) backend_->Beep();
}

void Platform::PlayTune(const std::vector<std::pair<int, int>>& notes) {
  if (bellOn_) backend_->PlayTune(notes);
}

int Platform::RunShell(const std::string& banner) {
  Flush();
  backend_->Suspend();
  int rc = runner_->RunShell(files_.hostCwd(), banner);
  backend_->Resume();
  shownGeneration_ = 0;
  Flush();
  return rc;
}

int Platform::RunProgram(const std::vector<std::string>& argv) {
  Flush();
  backend_->Suspend();
  int rc = runner_->RunProgram(argv, files_.hostCwd());
  backend_->Resume();
  shownGeneration_ = 0;
  Flush();
  return rc;
}

int Platform::RunBatchFile(const std::string& dosName) {
  Flush();
  backend_->Suspend();
  int rc = 0;
  try {
    rc = zeb::RunBatchFile(files_, *runner_, dosName);
  } catch (...) {
    backend_->Resume();
    shownGeneration_ = 0;
    throw;
  }
  backend_->Resume();
  shownGeneration_ = 0;
  Flush();
  return rc;
}

uint8_t Platform::Peek(int segment, int offset) const {
  const int linear = segment * 16 + offset;
  if (linear == 0x417) return keyboard_.statusByte();
  if (linear == 0x463) return backend_->DisplayType() == 1 ? 0xB4 : 0xD4;
  return 0;
}

}  // namespace zeb
