#include "platform/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"

namespace zeb {

// Terminfo access, defined at the end of this file: the terminfo header
// defines capability macros (lines, columns, buttons ...) that must not
// reach the code above it.
namespace terminfo {
bool Load(const std::string& term, int fd, TerminalBackend::Caps& caps, std::string& error);
std::string Param1(const std::string& cap, int a);
std::string Param2(const std::string& cap, int a, int b);
// Frees what Load read; Param1 and Param2 are not used afterwards.
void Release();
}  // namespace terminfo

namespace {

constexpr const char* kMouseOn = "\x1B[?1002h\x1B[?1006h";
constexpr const char* kMouseOff = "\x1B[?1006l\x1B[?1002l";

// What a signal handler needs to put the terminal back: filled before the
// handlers are installed, read only by them (and by the destructor).
struct TerminalRestore {
  int inFd = 0;
  int outFd = 1;
  struct termios saved {};
  char text[1024] = {};
  size_t length = 0;
};

// The one process-wide pointer: the restore data of the backend that owns
// the terminal, for the signal handlers.
std::atomic<TerminalRestore*> g_restore{nullptr};

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void RestoreTerminal(const TerminalRestore& r) {
  size_t done = 0;
  while (done < r.length) {
    const ssize_t n = write(r.outFd, r.text + done, r.length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  tcsetattr(r.inFd, TCSADRAIN, &r.saved);
}

// Async-signal-safe: write(2) and tcsetattr only. The handler was installed
// with SA_RESETHAND, so raising the signal again takes its default action
// once the handler returns (a crash signal also recurs by itself).
void OnFatalSignal(int sig) {
  const int savedErrno = errno;
  if (TerminalRestore* r = g_restore.exchange(nullptr)) RestoreTerminal(*r);
  raise(sig);
  errno = savedErrno;
}

// SIGWINCH only has to interrupt poll(); the size is read afterwards.
void OnWindowChange(int) {}

uint64_t MonotonicMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The clock tick: 18.2065 a second.
constexpr uint64_t kTickNumerator = 182065;
constexpr uint64_t kTickDenominator = 10000000;  // ms * 182065 / 10^7
uint64_t TicksAt(uint64_t ms) { return ms * kTickNumerator / kTickDenominator; }
uint64_t MsOfTick(uint64_t tick) { return (tick * kTickDenominator + kTickNumerator - 1) / kTickNumerator; }

// Appends the UTF-8 text of a CP437 code, with 0 (and hidden cells) as a blank.
void AppendGlyph(std::string& out, uint8_t ch) { out += Cp437ToUtf8(ch); }

}  // namespace

int AnsiColourForDos(int dosColour) {
  static constexpr int kMap[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kMap[dosColour & 7];
}

TermStyle StyleForAttribute(uint8_t attr, ColourMode mode) {
  TermStyle s;
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  s.blink = (attr & 128) != 0;
  switch (mode) {
    case ColourMode::kColour16:
      s.fg = AnsiColourForDos(fg) + ((fg & 8) ? 8 : 0);
      s.bg = AnsiColourForDos(bg);
      break;
    case ColourMode::kColour8:
      s.fg = AnsiColourForDos(fg);
      s.bg = AnsiColourForDos(bg);
      s.bold = (fg & 8) != 0;
      break;
    case ColourMode::kMonochrome:
      s.bold = (fg & 8) != 0;
      if (bg != 0) {
        s.reverse = true;
      } else if ((fg & 7) == 0) {
        s.hidden = true;
        s.bold = false;
      } else if ((fg & 7) == 1) {
        s.underline = true;
      }
      break;
  }
  return s;
}

ColourMode ColourModeFor(int colours, bool noColor) {
  if (noColor || colours < 8) return ColourMode::kMonochrome;
  return colours >= 16 ? ColourMode::kColour16 : ColourMode::kColour8;
}

std::string TooSmallMessage(int columns, int rows) {
  return "ZEB needs a terminal of at least 80 x 25; this one is " + std::to_string(columns) + " x " +
         std::to_string(rows) + ".";
}

TerminalBackend::TerminalBackend(const Environment& env, bool mouse, int inFd, int outFd)
    : inFd_(inFd), outFd_(outFd), mouse_(mouse) {
  if (!isatty(inFd_) || !isatty(outFd_)) throw std::runtime_error("ZEB must run on a terminal.");
  if (g_restore.load() != nullptr) throw std::runtime_error("the terminal is already in use");
  const std::string term = env.GetOr("TERM", "");
  if (term.empty()) throw std::runtime_error("TERM is not set: ZEB cannot tell which terminal this is.");
  std::string error;
  if (!terminfo::Load(term, outFd_, caps_, error)) throw std::runtime_error(error);
  if (caps_.cup.empty()) {
    terminfo::Release();
    throw std::runtime_error("the terminal " + term + " cannot place the cursor");
  }

  const auto noColor = env.Get("NO_COLOR");
  const bool colourless = (noColor && !noColor->empty()) || caps_.setaf.empty() || caps_.setab.empty();
  mode_ = ColourModeFor(caps_.colours, colourless);

  for (int a = 0; a < 256; ++a) {
    const TermStyle st = StyleForAttribute(static_cast<uint8_t>(a), mode_);
    std::string t = caps_.sgr0;
    if (st.fg >= 0) t += terminfo::Param1(caps_.setaf, st.fg);
    if (st.bg >= 0) t += terminfo::Param1(caps_.setab, st.bg);
    if (st.bold) t += caps_.bold;
    if (st.blink) t += caps_.blink;
    if (st.reverse) t += caps_.rev;
    if (st.underline) t += caps_.smul;
    attrText_[static_cast<size_t>(a)] = std::move(t);
  }
  cupText_.reserve(kScreenRows * kScreenColumns);
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) cupText_.push_back(terminfo::Param2(caps_.cup, r, c));
  // DECSCUSR: 1 blinking block, 3 blinking underline, as the PC's cursor
  // blinks.
  shapeBlock_ = terminfo::Param1(caps_.ss, 1);
  shapeLine_ = terminfo::Param1(caps_.ss, 3);
  terminfo::Release();

  initText_ = caps_.smcup + caps_.rmam + caps_.civis + caps_.sgr0 + caps_.clear;
  if (mouse_) initText_ += kMouseOn;
  // A paste arrives bracketed, so that it can only ever be text.
  initText_ += caps_.be;
  restoreText_ += caps_.bd;
  if (mouse_) restoreText_ += kMouseOff;
  restoreText_ += caps_.sgr0 + caps_.se + caps_.cnorm + caps_.smam;
  restoreText_ += caps_.rmcup.empty() ? caps_.clear : caps_.rmcup;

  if (tcgetattr(inFd_, &saved_) != 0) throw std::runtime_error("cannot read the terminal's settings");
  raw_ = saved_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 0;  // reads never wait
  raw_.c_cc[VTIME] = 0;

  auto* restore = new TerminalRestore;
  restore->inFd = inFd_;
  restore->outFd = outFd_;
  restore->saved = saved_;
  restore->length = std::min(restoreText_.size(), sizeof restore->text);
  std::memcpy(restore->text, restoreText_.data(), restore->length);
  TerminalRestore* expected = nullptr;
  if (!g_restore.compare_exchange_strong(expected, restore)) {
    delete restore;
    throw std::runtime_error("the terminal is already in use");
  }

  struct sigaction sa {};
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kRestoreSignals) sigaction(sig, &sa, nullptr);
  struct sigaction winch {};
  winch.sa_handler = OnWindowChange;
  sigemptyset(&winch.sa_mask);
  winch.sa_flags = 0;  // no SA_RESTART: the resize interrupts poll()
  sigaction(SIGWINCH, &winch, nullptr);

  EnterProgramMode();
  (void)UpdateSize();  // the first size: nothing is shown yet, so nothing is to be shown afresh
}

TerminalBackend::~TerminalBackend() {
  if (!suspended_) LeaveProgramMode();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : kRestoreSignals) sigaction(sig, &dfl, nullptr);
  sigaction(SIGWINCH, &dfl, nullptr);
  delete g_restore.exchange(nullptr);
}

void TerminalBackend::EnterProgramMode() {
  tcsetattr(inFd_, TCSADRAIN, &raw_);
  Write(initText_);
  shownValid_ = false;
  cursorShown_ = false;
  cursorAt_ = -1;
  tooSmallShown_ = false;
}

void TerminalBackend::LeaveProgramMode() {
  Write(restoreText_);
  tcsetattr(inFd_, TCSADRAIN, &saved_);
}

size_t TerminalBackend::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(outFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd p {outFd_, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) break;  // the terminal took no more
    done += static_cast<size_t>(n);
  }
  return done;
}

const std::string& TerminalBackend::Cup(int row, int column) {
  return cupText_[static_cast<size_t>(row * kScreenColumns + column)];
}

bool TerminalBackend::UpdateSize() {
  struct winsize ws {};
  int rows = termRows_, columns = termColumns_;
  if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows = ws.ws_row;
    columns = ws.ws_col;
  }
  if (rows == termRows_ && columns == termColumns_) return false;
  termRows_ = rows;
  termColumns_ = columns;
  shownValid_ = false;
  tooSmallShown_ = false;
  return true;
}

bool TerminalBackend::Present(const TextScreen& screen, const Mouse& mouse) {
  want_.cells = screen.page(-1);
  const CursorState cur = screen.cursor(-1);
  want_.cursorVisible = screen.cursorVisible();
  want_.cursorRow = std::clamp(cur.row, 1, kScreenRows);
  want_.cursorColumn = std::clamp(cur.column, 1, kScreenColumns);
  want_.blockCursor = screen.cursorStart() == 0;
  if (mouse.visible()) {
    const int r = std::clamp(mouse.pointerRow(), 1, kScreenRows) - 1;
    const int c = std::clamp(mouse.pointerColumn(), 1, kScreenColumns) - 1;
    Cell& cell = want_.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
    const uint16_t v = mouse.ApplyPointer(static_cast<uint16_t>((cell.attr << 8) | cell.ch));
    cell.ch = static_cast<uint8_t>(v & 0xFF);
    cell.attr = static_cast<uint8_t>(v >> 8);
  }
  return Paint();
}

bool TerminalBackend::PaintTooSmall() {
  if (tooSmallShown_) return true;
  out_.clear();
  out_ += caps_.civis;
  out_ += caps_.sgr0;
  out_ += caps_.clear;
  // The message, broken into lines as wide as the terminal.
  const std::string msg = TooSmallMessage(termColumns_, termRows_);
  const size_t width = static_cast<size_t>(std::max(termColumns_, 1));
  int row = 0;
  for (size_t pos = 0; pos < msg.size() && row < termRows_ && row < kScreenRows; pos += width, ++row) {
    out_ += Cup(row, 0);
    out_.append(msg, pos, width);
  }
  const bool whole = Write(out_) == out_.size();
  cursorShown_ = false;
  cursorAt_ = -1;
  tooSmallShown_ = whole;  // a message cut short is written again
  shownValid_ = false;
  return whole;
}

bool TerminalBackend::Paint() {
  if (suspended_) return true;
  (void)UpdateSize();  // a new size has cleared shownValid_, which this paint goes by
  if (termRows_ < kScreenRows || termColumns_ < kScreenColumns) return PaintTooSmall();
  out_.clear();
  written_.clear();
  if (!shownValid_) {
    out_ += caps_.sgr0;
    out_ += caps_.clear;
  }
  const size_t clearEnd = out_.size();
  int attr = -1;  // the attribute the terminal writes with, -1 unknown
  int atRow = -1, atColumn = -1;
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const Cell cell = want_.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
      Cell& old = shown_.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (shownValid_ && old == cell) continue;
      if (cursorShown_) {
        out_ += caps_.civis;  // no cursor flicker while cells are written
        cursorShown_ = false;
      }
      if (r != atRow || c != atColumn) out_ += Cup(r, c);
      if (cell.attr != attr) {
        attr = cell.attr;
        out_ += attrText_[cell.attr];
      }
      const bool hidden = mode_ == ColourMode::kMonochrome && StyleForAttribute(cell.attr, mode_).hidden;
      AppendGlyph(out_, hidden ? ' ' : cell.ch);
      written_.push_back(Written{r * kScreenColumns + c, out_.size()});
      old = cell;
      atRow = r;
      atColumn = c + 1;
    }
  }
  if (attr >= 0) out_ += caps_.sgr0;
  shownValid_ = true;
  tooSmallShown_ = false;

  // Cells written move the terminal's cursor; otherwise it is still where
  // it was left, and an unchanged place is not sent again.
  if (!out_.empty()) cursorAt_ = -1;
  if (want_.cursorVisible) {
    const int at = (want_.cursorRow - 1) * kScreenColumns + (want_.cursorColumn - 1);
    if (at != cursorAt_) {
      out_ += Cup(want_.cursorRow - 1, want_.cursorColumn - 1);
      cursorAt_ = at;
    }
    if (!cursorShown_ || cursorBlock_ != want_.blockCursor) {
      if (!caps_.ss.empty()) {
        out_ += caps_.cnorm;
        out_ += want_.blockCursor ? shapeBlock_ : shapeLine_;
      } else {
        out_ += (want_.blockCursor && !caps_.cvvis.empty()) ? caps_.cvvis : caps_.cnorm;
      }
      cursorShown_ = true;
      cursorBlock_ = want_.blockCursor;
    }
  } else if (cursorShown_) {
    out_ += caps_.civis;
    cursorShown_ = false;
  }
  if (out_.empty()) return true;
  const size_t done = Write(out_);
  if (done == out_.size()) return true;
  // Part of the picture did not reach the terminal. The cells whose bytes
  // were not all written are not shown: the next paint writes them again.
  // Where the terminal's cursor is, and whether it is visible, is unknown.
  if (done < clearEnd) shownValid_ = false;
  for (auto it = written_.rbegin(); it != written_.rend() && it->end > done; ++it) {
    Cell& old = shown_.cells[static_cast<size_t>(it->cell / kScreenColumns)][static_cast<size_t>(it->cell % kScreenColumns)];
    old.ch = static_cast<uint8_t>(old.ch ^ 1);  // differs from the cell wanted
  }
  cursorAt_ = -1;
  cursorShown_ = !want_.cursorVisible;  // so that the wanted state is sent again
  return false;
}

void TerminalBackend::ReadAvailable(std::vector<InputEvent>& out) {
  char buf[1024];
  for (;;) {
    const ssize_t n = read(inFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    parser_.Feed(std::string_view(buf, static_cast<size_t>(n)), Milliseconds(), out);
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  parser_.Tick(Milliseconds(), out);
}

// On a Linux virtual console the keyboard's lock flags and shift state can
// be read; elsewhere the first attempt fails and it is not tried again.
void TerminalBackend::CheckModifiers(std::vector<InputEvent>& out) {
  if (!consoleModifiers_) return;
  const uint64_t now = Milliseconds();
  if (modifiersSent_ && now - lastModifierCheckMs_ < 20) return;
  lastModifierCheckMs_ = now;
  char flags = 0;
  if (ioctl(inFd_, KDGKBLED, &flags) != 0) {
    consoleModifiers_ = false;
    return;
  }
  ModifierEvent m;
  m.capsLock = (flags & LED_CAP) != 0;
  m.numLock = (flags & LED_NUM) != 0;
  char shift = TIOCL_GETSHIFTSTATE;
  if (ioctl(inFd_, TIOCLINUX, &shift) == 0) m.alt = (shift & (1 << KG_ALT)) != 0;
  if (!modifiersSent_ || !(m == modifiers_)) {
    modifiers_ = m;
    modifiersSent_ = true;
    out.emplace_back(m);
  }
}

void TerminalBackend::PollInput(std::vector<InputEvent>& out) {
  ReadAvailable(out);
  CheckModifiers(out);
}

void TerminalBackend::Wait(uint32_t untilTick, bool returnOnInput, std::vector<InputEvent>& out) {
  const size_t before = out.size();
  const uint64_t startMs = Milliseconds();
  const uint64_t startTick = TicksAt(startMs);
  const int32_t ahead = static_cast<int32_t>(untilTick - static_cast<uint32_t>(startTick));
  const uint64_t endMs = ahead > 0 ? MsOfTick(startTick + static_cast<uint64_t>(ahead)) : startMs;
  for (;;) {
    ReadAvailable(out);
    CheckModifiers(out);
    // Resized: show the screen afresh. A paint cut short has marked the
    // cells it did not write, which the next paint writes again.
    if (UpdateSize()) (void)Paint();
    if (returnOnInput && out.size() > before) return;
    const uint64_t now = Milliseconds();
    if (now >= endMs) return;
    const uint64_t timeout = std::min(endMs - now, parser_.MsUntilTimeout(now));
    struct pollfd p {inFd_, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(std::min<uint64_t>(timeout, 1000)));
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) {
      // The terminal is gone: sleep instead of spinning on it.
      poll(nullptr, 0, static_cast<int>(std::min<uint64_t>(timeout, 1000)));
    }
  }
}

void TerminalBackend::WaitInput(uint32_t untilTick, std::vector<InputEvent>& out) { Wait(untilTick, true, out); }

void TerminalBackend::SleepUntil(uint32_t untilTick, std::vector<InputEvent>& out) { Wait(untilTick, false, out); }

uint32_t TerminalBackend::Ticks() { return static_cast<uint32_t>(TicksAt(MonotonicMs())); }

uint64_t TerminalBackend::Milliseconds() { return MonotonicMs(); }

void TerminalBackend::Beep() { Write(caps_.bel.empty() ? std::string("\a") : caps_.bel); }

void TerminalBackend::PlayTune(const std::vector<std::pair<int, int>>& notes) {
  // A terminal has one sound: a tune is one bell.
  if (!notes.empty()) Beep();
}

void TerminalBackend::Suspend() {
  if (suspended_) return;
  LeaveProgramMode();
  suspended_ = true;
}

void TerminalBackend::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  EnterProgramMode();
  (void)UpdateSize();  // program mode starts from a cleared screen whatever the size
  (void)Paint();       // a paint cut short has marked what the next paint writes again
}

}  // namespace zeb

// Last in the file: see the declaration of namespace terminfo above.
#include <term.h>

namespace zeb::terminfo {

namespace {
std::string Str(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}
}  // namespace

bool Load(const std::string& term, int fd, TerminalBackend::Caps& caps, std::string& error) {
  int err = 0;
  if (setupterm(term.c_str(), fd, &err) != 0) {  // 0 is OK
    error = "the terminal type " + term + " is not known (no terminfo entry)";
    return false;
  }
  caps.cup = Str("cup");
  caps.clear = Str("clear");
  caps.sgr0 = Str("sgr0");
  if (caps.sgr0.empty()) caps.sgr0 = "\x1B[m";
  caps.setaf = Str("setaf");
  caps.setab = Str("setab");
  caps.bold = Str("bold");
  caps.blink = Str("blink");
  caps.rev = Str("rev");
  caps.smul = Str("smul");
  caps.civis = Str("civis");
  caps.cnorm = Str("cnorm");
  caps.cvvis = Str("cvvis");
  caps.ss = Str("Ss");
  caps.se = Str("Se");
  caps.smcup = Str("smcup");
  caps.rmcup = Str("rmcup");
  caps.smam = Str("smam");
  caps.rmam = Str("rmam");
  caps.bel = Str("bel");
  caps.be = Str("BE");
  caps.bd = Str("BD");
  caps.colours = tigetnum("colors");
  if (caps.cvvis == caps.cnorm) caps.cvvis.clear();
  return true;
}

std::string Param1(const std::string& cap, int a) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  return s ? std::string(s) : std::string();
}

std::string Param2(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

void Release() {
  if (TERMINAL* t = cur_term) {
    set_curterm(nullptr);
    del_curterm(t);
  }
}

}  // namespace zeb::terminfo
