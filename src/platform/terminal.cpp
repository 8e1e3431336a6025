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
#include <memory>
#include <bitset>
#include <cstring>
#include <stdexcept>

#include "platform/charset.h"
#include "platform/cp437.h"

namespace zeb {

// Terminfo access, defined at the end of this file: the terminfo header
// defines capability macros (lines, columns, buttons ...) that must not
// reach the code above it.
namespace terminfo {
bool Load(const std::string& term, int fd, TerminalBackend::Caps& caps, std::string& error);
// A capability with parameters, expanded (tiparm) and padded (tputs).
std::string Param1(const std::string& cap, int a);
std::string Param2(const std::string& cap, int a, int b);
// Frees what Load read; Param1 and Param2 are not used afterwards.
void Release();
}  // namespace terminfo

namespace {

// What a cell whose bytes did not all reach the terminal counts as: no
// character, so the next paint writes it again.
constexpr char32_t kUnknownShown = 0xFFFFFFFF;

// The characters every terminal shows in one column, as the program's
// screens have always used them: Latin letters (up to U+02FF) and the
// characters of CP437.
const std::bitset<0x10000> kCp437Narrow = [] {
  std::bitset<0x10000> set;
  for (char32_t c = 0x20; c < 0x300; ++c) set[c] = CharacterWidth(c) == 1;
  for (size_t code = 1; code < 256; ++code) set[kCp437Characters[code]] = true;
  return set;
}();

// The CP437 code of a character (UnicodeToCp437) from a table of the
// Basic Multilingual Plane: a terminal outside UTF-8 looks up every cell it
// writes.
int Cp437Of(char32_t c) {
  static const auto table = [] {
    auto t = std::make_unique<std::array<int16_t, 0x10000>>();
    t->fill(-1);
    for (char32_t u = 0; u < 0x80; ++u) (*t)[u] = static_cast<int16_t>(u);
    for (size_t code = 1; code < 256; ++code) (*t)[kCp437Characters[code]] = static_cast<int16_t>(code);
    (*t)[0] = 0;
    return t;
  }();
  if (c >= 0x10000) return -1;
  return (*table)[c];
}

// Ctrl+Z: the key that suspends a program on a terminal.
constexpr uint8_t kCtrlZ = 26;

// Mouse reporting for a terminal whose kmous is an xterm report (CSI M or
// CSI <): button-event tracking, so that the pointer follows a drag, with
// SGR coordinates, which have no limit at column 223.
constexpr const char* kXtermMouseOn = "\x1B[?1002h\x1B[?1006h";
constexpr const char* kXtermMouseOff = "\x1B[?1006l\x1B[?1002l";

// What a signal handler needs to put the terminal back: filled before the
// handlers are installed, read only by them (and by the destructor), except
// `programMode`, which says whether the terminal is in the program's mode
// (not given back to the shell or to another program).
struct TerminalRestore {
  int inFd = 0;
  int outFd = 1;
  int wakeFd = -1;  // the self-pipe's end that the handlers write to
  struct termios saved {}, raw{};
  char text[1024] = {};
  size_t length = 0;
  std::atomic<bool> programMode{false};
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
// once the handler returns (a crash signal also recurs by itself). A
// terminal that is not in the program's mode is someone else's and stays
// as it is.
void OnFatalSignal(int sig) {
  const int savedErrno = errno;
  if (TerminalRestore* r = g_restore.exchange(nullptr); r && r->programMode.load()) RestoreTerminal(*r);
  raise(sig);
  errno = savedErrno;
}

// Set by the handlers of SIGTSTP and SIGCONT, taken by the key wait.
std::atomic<bool> g_stopAsked{false};
std::atomic<bool> g_continued{false};

void WakeKeyWait() {
  if (TerminalRestore* r = g_restore.load(); r && r->wakeFd >= 0) {
    const char byte = 's';
    (void)!write(r->wakeFd, &byte, 1);  // a full pipe is already a wake-up
  }
}

// SIGTSTP: the key wait gives the terminal back and stops.
void OnStop(int) {
  const int savedErrno = errno;
  g_stopAsked.store(true);
  WakeKeyWait();
  errno = savedErrno;
}

// SIGCONT: a process stopped by SIGSTOP finds the terminal as the shell left
// it (line mode, where a read waits for a whole line): the program's mode is
// set again at once, before the next read, and the key wait draws the whole
// screen.
void OnContinue(int) {
  const int savedErrno = errno;
  if (TerminalRestore* r = g_restore.load(); r && r->programMode.load()) tcsetattr(r->inFd, TCSANOW, &r->raw);
  g_continued.store(true);
  WakeKeyWait();
  errno = savedErrno;
}

void SetHandler(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
  sigaction(sig, &sa, nullptr);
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

// The VT100 line-drawing letter (as terminfo's acsc names them) that shows
// a CP437 code, or 0: every line, corner, tee and cross (double lines as
// single ones), the shades and the full block, and the symbols the set has.
char LineDrawingFor(uint8_t code) {
  switch (code) {
    case 179: case 186: return 'x';                      // vertical
    case 196: case 205: return 'q';                      // horizontal
    case 218: case 201: case 213: case 214: return 'l';  // upper left
    case 191: case 187: case 184: case 183: return 'k';  // upper right
    case 192: case 200: case 212: case 211: return 'm';  // lower left
    case 217: case 188: case 190: case 189: return 'j';  // lower right
    case 195: case 204: case 198: case 199: return 't';  // tee pointing right
    case 180: case 185: case 181: case 182: return 'u';  // tee pointing left
    case 194: case 203: case 209: case 210: return 'w';  // tee pointing down
    case 193: case 202: case 207: case 208: return 'v';  // tee pointing up
    case 197: case 206: case 216: case 215: return 'n';  // cross
    case 176: case 177: case 178: return 'a';            // shades: the checker board
    case 219: return '0';                                // full block
    case 4: return '`';                                  // diamond
    case 248: return 'f';                                // degree
    case 241: return 'g';                                // plus or minus
    case 7: case 249: case 250: return '~';              // bullet
    case 24: case 30: return '-';                        // up
    case 25: case 31: return '.';                        // down
    case 26: case 16: return '+';                        // right
    case 27: case 17: return ',';                        // left
    case 243: return 'y';                                // less than or equal
    case 242: return 'z';                                // greater than or equal
    case 227: return '{';                                // pi
    case 156: return '}';                                // pound sterling
    default: return 0;
  }
}

// The nearest ASCII character of each CP437 code: a line '-' or '|', a
// corner, tee or cross '+', a shade or block '#', a letter without its
// accent, a symbol by its look.
constexpr char kNearestAscii[257] =
    " oo****o#o#oodd*><|!PS-|^v><L-^v"  // 0-31: the IBM glyphs
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 128-159
    "aiounNao?--?" "?!<>###|++++++|+++++"  // 160-191: "?" "?" is no trigraph
    "++++-++++++++-+++++++++++++#####"  // 192-223
    "asGpSsutFOOd8fen=+><()/~o..vn2# "; // 224-255

}  // namespace

GlyphTable GlyphsFor(const std::string& codeSet, const std::string& acsc) {
  GlyphTable table;
  if (charset::IsUtf8CodeSet(codeSet)) {
    for (int code = 0; code < 256; ++code) table[static_cast<size_t>(code)].text = Cp437ToUtf8(static_cast<uint8_t>(code));
    return table;
  }
  std::array<char, 128> lineDrawing{};
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(acsc[i]);
    if (letter < 128) lineDrawing[letter] = acsc[i + 1];
  }
  auto printable = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b != 0x7F;
  };
  for (int code = 0; code < 256; ++code) {
    TermGlyph& g = table[static_cast<size_t>(code)];
    if (code >= 0x20 && code < 0x7F) {
      g.text = std::string(1, static_cast<char>(code));
      continue;
    }
    const std::string_view utf8 = Cp437ToUtf8(static_cast<uint8_t>(code));
    const char letter = LineDrawingFor(static_cast<uint8_t>(code));
    if (code == 0) {
      g.text = " ";
    } else if (const auto own = charset::ByteIn(utf8, codeSet, false); own && printable(*own)) {
      g.text = std::string(1, *own);
    } else if (letter != 0 && lineDrawing[static_cast<size_t>(letter)] != 0) {
      g.text = std::string(1, lineDrawing[static_cast<size_t>(letter)]);
      g.lineDrawing = true;
    } else if (const auto folded = charset::ByteIn(utf8, codeSet, true); folded && printable(*folded)) {
      g.text = std::string(1, *folded);
    } else {
      g.text = std::string(1, kNearestAscii[code]);
    }
  }
  return table;
}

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
  mode_ = ColourModeFor(caps_.colours, colourless || caps_.sgr0.empty());
  if (caps_.sgr0.empty()) {
    // Without a way back to plain text no attribute is ever set.
    caps_.bold.clear();
    caps_.blink.clear();
    caps_.rev.clear();
    caps_.smul.clear();
  }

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
  // The mouse, where terminfo says the terminal has one.
  if (caps_.kmous.rfind("\x1B[M", 0) == 0 || caps_.kmous.rfind("\x1B[<", 0) == 0) {
    mouseOn_ = kXtermMouseOn;
    mouseOff_ = kXtermMouseOff;
  } else if (!caps_.xm.empty()) {
    mouseOn_ = terminfo::Param1(caps_.xm, 1);
    mouseOff_ = terminfo::Param1(caps_.xm, 0);
  }
  terminfo::Release();
  if (mouseOn_.empty()) mouse_ = false;

  codeSet_ = charset::LocaleCodeSet(env);
  utf8_ = charset::IsUtf8CodeSet(codeSet_);
  glyphs_ = GlyphsFor(codeSet_, caps_.smacs.empty() ? std::string() : caps_.acsc);
  lineDrawing_ = std::any_of(glyphs_.begin(), glyphs_.end(), [](const TermGlyph& g) { return g.lineDrawing; });

  initText_ = caps_.smcup + caps_.rmam + caps_.civis + caps_.sgr0 + caps_.clear;
  if (lineDrawing_) initText_ += caps_.enacs;
  if (mouse_) initText_ += mouseOn_;
  // A paste arrives bracketed, so that it can only ever be text.
  initText_ += caps_.be;
  if (lineDrawing_) restoreText_ += caps_.rmacs;
  restoreText_ += caps_.bd;
  if (mouse_) restoreText_ += mouseOff_;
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

  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("cannot make the terminal's wake-up pipe");
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];

  auto* restore = new TerminalRestore;
  restore->inFd = inFd_;
  restore->outFd = outFd_;
  restore->wakeFd = wakeWrite_;
  restore->saved = saved_;
  restore->raw = raw_;
  restore->length = std::min(restoreText_.size(), sizeof restore->text);
  std::memcpy(restore->text, restoreText_.data(), restore->length);
  TerminalRestore* expected = nullptr;
  if (!g_restore.compare_exchange_strong(expected, restore)) {
    delete restore;
    close(wakeRead_);
    close(wakeWrite_);
    throw std::runtime_error("the terminal is already in use");
  }
  g_stopAsked.store(false);
  g_continued.store(false);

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
  SetHandler(SIGTSTP, OnStop);
  SetHandler(SIGCONT, OnContinue);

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
  sigaction(SIGTSTP, &dfl, nullptr);
  sigaction(SIGCONT, &dfl, nullptr);
  delete g_restore.exchange(nullptr);
  close(wakeRead_);
  close(wakeWrite_);
}

void TerminalBackend::EnterProgramMode() {
  tcsetattr(inFd_, TCSADRAIN, &raw_);
  if (TerminalRestore* r = g_restore.load()) r->programMode.store(true);
  Write(initText_);
  shownValid_ = false;
  cursorShown_ = false;
  cursorAt_ = -1;
  tooSmallShown_ = false;
  lineDrawingLeft_ = false;
}

void TerminalBackend::LeaveProgramMode() {
  if (TerminalRestore* r = g_restore.load()) r->programMode.store(false);
  Write(restoreText_);
  tcsetattr(inFd_, TCSADRAIN, &saved_);
}

void TerminalBackend::TakeSignals() {
  char drained[64];
  while (read(wakeRead_, drained, sizeof drained) > 0) {
  }
  if (suspended_) return;  // another program has the terminal; Resume() takes it back
  if (g_stopAsked.exchange(false)) StopAndContinue(false);
  if (g_continued.exchange(false)) Redraw();
}

void TerminalBackend::StopAndContinue(bool group) {
  LeaveProgramMode();
  // The default action stops the process before kill() returns; in an
  // orphaned process group (no shell to continue it) the signal is
  // discarded and the program simply goes on.
  SetHandler(SIGTSTP, SIG_DFL);
  kill(group ? 0 : getpid(), SIGTSTP);
  SetHandler(SIGTSTP, OnStop);
  // Continued: what the handlers noted meanwhile is this stop's.
  char drained[64];
  while (read(wakeRead_, drained, sizeof drained) > 0) {
  }
  g_stopAsked.store(false);
  g_continued.store(false);
  Redraw();
}

void TerminalBackend::Redraw() {
  EnterProgramMode();
  (void)UpdateSize();  // program mode starts from a cleared screen whatever the size
  (void)Paint();       // a paint cut short has marked what the next paint writes again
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
    int c = std::clamp(mouse.pointerColumn(), 1, kScreenColumns) - 1;
    RowCells& row = want_.cells[static_cast<size_t>(r)];
    // On the right half of a double-width character the pointer marks the
    // character: the half shows in its lead cell's attribute.
    if (c > 0 && row[static_cast<size_t>(c)].character == kWideTail) --c;
    Cell& cell = row[static_cast<size_t>(c)];
    // The pointer's masks work on a DOS cell: a character CP437 lacks goes
    // through them as code 0 and stays unless the masks set a character.
    const int code = cell.Cp437();
    const uint8_t dosCode = code >= 0 ? static_cast<uint8_t>(code) : 0;
    const uint16_t v = mouse.ApplyPointer(static_cast<uint16_t>((cell.attr << 8) | dosCode));
    cell.attr = static_cast<uint8_t>(v >> 8);
    if (const auto pointerCode = static_cast<uint8_t>(v & 0xFF); pointerCode != dosCode) {
      cell.character = kCp437Characters[pointerCode];
    }
  }
  return Paint();
}

void TerminalBackend::AppendGlyph(char32_t character, bool& lineDrawing, bool& narrowForSure) {
  narrowForSure = true;
  if (utf8_) {
    if (lineDrawing) {
      out_ += caps_.rmacs;
      lineDrawing = false;
    }
    // One append of the character's bytes: the redraw of a whole screen
    // writes two thousand of them.
    char bytes[4];
    size_t n;
    if (character < 0x80) {
      bytes[0] = static_cast<char>(character);
      n = 1;
    } else if (character < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (character >> 6));
      bytes[1] = static_cast<char>(0x80 | (character & 0x3F));
      n = 2;
    } else if (character < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (character >> 12));
      bytes[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (character & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (character >> 18));
      bytes[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (character & 0x3F));
      n = 4;
    }
    out_.append(bytes, n);
    // The terminal's own width tables may differ for characters outside
    // the program's screens (Greek, Cyrillic and CJK under an East Asian
    // setting, newer emoji): the cell after one is addressed afresh.
    narrowForSure = character < kCp437Narrow.size() && kCp437Narrow[character];
    return;
  }
  const TermGlyph* glyph;
  if (const int code = character < 0x80 ? static_cast<int>(character) : Cp437Of(character); code >= 0) {
    glyph = &glyphs_[static_cast<size_t>(code)];
  } else {
    auto it = otherGlyphs_.find(character);
    if (it == otherGlyphs_.end()) {
      // A character CP437 lacks: the locale's own, or its nearest, or "?".
      std::string utf8;
      AppendUtf8(character, utf8);
      TermGlyph g;
      const auto printable = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b != 0x7F;
      };
      if (const auto own = charset::ByteIn(utf8, codeSet_, false); own && printable(*own)) g.text = std::string(1, *own);
      else if (const auto folded = charset::ByteIn(utf8, codeSet_, true); folded && printable(*folded)) g.text = std::string(1, *folded);
      else g.text = "?";
      it = otherGlyphs_.emplace(character, std::move(g)).first;
    }
    glyph = &it->second;
  }
  if (glyph->lineDrawing != lineDrawing) {
    out_ += glyph->lineDrawing ? caps_.smacs : caps_.rmacs;
    lineDrawing = glyph->lineDrawing;
  }
  out_ += glyph->text;
}

bool TerminalBackend::PaintTooSmall() {
  if (tooSmallShown_) return true;
  out_.clear();
  if (lineDrawingLeft_) out_ += caps_.rmacs;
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
  lineDrawingLeft_ = lineDrawing_ && !whole;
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
  if (lineDrawingLeft_) out_ += caps_.rmacs;
  if (!shownValid_) {
    out_ += caps_.sgr0;
    out_ += caps_.clear;
  }
  const size_t clearEnd = out_.size();
  int attr = -1;  // the attribute the terminal writes with, -1 unknown
  bool lineDrawing = false;  // the line-drawing set is selected
  int atRow = -1, atColumn = -1;
  ShownRow row;
  for (int r = 0; r < kScreenRows; ++r) {
    const RowCells& wantRow = want_.cells[static_cast<size_t>(r)];
    // A row whose cells are those painted last time shows as it did.
    if (shownValid_ && rowShown_[static_cast<size_t>(r)] && paintedRows_[static_cast<size_t>(r)] == wantRow) continue;
    // A row of the characters every terminal shows in one column (every
    // row of the program's CP437 screens) shows as its cells are.
    const ShownRow* shownFrom = &wantRow;
    bool plainRow = true;
    for (const Cell& cell : wantRow) {
      if (cell.character >= kCp437Narrow.size() || !kCp437Narrow[cell.character]) {
        ShowRow(wantRow, utf8_, row);
        shownFrom = &row;
        plainRow = false;
        break;
      }
    }
    ShownRow& shownRow = shown_[static_cast<size_t>(r)];
    for (int c = 0; c < kScreenColumns; ++c) {
      const ShownCell cell = (*shownFrom)[static_cast<size_t>(c)];
      ShownCell& old = shownRow[static_cast<size_t>(c)];
      if (shownValid_ && old == cell) continue;
      if (cell.character == kWideTail) {
        // Shown by its lead cell, which was written with it.
        old = cell;
        continue;
      }
      if (cursorShown_) {
        out_ += caps_.civis;  // no cursor flicker while cells are written
        cursorShown_ = false;
      }
      if (r != atRow || c != atColumn) out_ += Cup(r, c);
      if (cell.attr != attr) {
        // sgr0 leaves the line-drawing set on some terminals, not on others.
        if (lineDrawing) {
          out_ += caps_.rmacs;
          lineDrawing = false;
        }
        attr = cell.attr;
        out_ += attrText_[cell.attr];
      }
      const bool lead = !plainRow && c + 1 < kScreenColumns && (*shownFrom)[static_cast<size_t>(c + 1)].character == kWideTail;
      const bool hidden = mode_ == ColourMode::kMonochrome && StyleForAttribute(cell.attr, mode_).hidden;
      bool narrowForSure = true;
      if (hidden) {
        AppendGlyph(U' ', lineDrawing, narrowForSure);
        if (lead) AppendGlyph(U' ', lineDrawing, narrowForSure);
      } else if (utf8_ && cell.character < 0x80) {
        out_ += static_cast<char>(cell.character);  // ASCII, as most cells are
      } else if (utf8_ && (plainRow || (cell.character < 0x10000 && kCp437Narrow[cell.character]))) {
        // The letters, lines and shades of the program's screens.
        const char32_t ch = cell.character;
        char bytes[3];
        size_t n = 3;
        if (ch < 0x800) {
          bytes[0] = static_cast<char>(0xC0 | (ch >> 6));
          bytes[1] = static_cast<char>(0x80 | (ch & 0x3F));
          n = 2;
        } else {
          bytes[0] = static_cast<char>(0xE0 | (ch >> 12));
          bytes[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
          bytes[2] = static_cast<char>(0x80 | (ch & 0x3F));
        }
        out_.append(bytes, n);
      } else {
        AppendGlyph(cell.character, lineDrawing, narrowForSure);
      }
      written_.push_back(Written{r * kScreenColumns + c, out_.size()});
      old = cell;
      atRow = r;
      atColumn = c + 1;
      if (lead) {
        written_.push_back(Written{r * kScreenColumns + c + 1, out_.size()});
        shownRow[static_cast<size_t>(c + 1)] = (*shownFrom)[static_cast<size_t>(c + 1)];
        ++c;
        atColumn = c + 1;
      }
      if (!narrowForSure || (lead && !hidden)) atRow = -1;  // where the terminal's cursor went is its own business
    }
    paintedRows_[static_cast<size_t>(r)] = wantRow;
    rowShown_[static_cast<size_t>(r)] = true;
  }
  if (lineDrawing) out_ += caps_.rmacs;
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
  lineDrawingLeft_ = lineDrawing_ && done < out_.size();
  if (done == out_.size()) return true;
  // Part of the picture did not reach the terminal. The cells whose bytes
  // were not all written are not shown: the next paint writes them again.
  // Where the terminal's cursor is, and whether it is visible, is unknown.
  if (done < clearEnd) shownValid_ = false;
  for (auto it = written_.rbegin(); it != written_.rend() && it->end > done; ++it) {
    ShownCell& old = shown_[static_cast<size_t>(it->cell / kScreenColumns)][static_cast<size_t>(it->cell % kScreenColumns)];
    old.character = kUnknownShown;  // differs from every cell wanted
    rowShown_[static_cast<size_t>(it->cell / kScreenColumns)] = false;
  }
  cursorAt_ = -1;
  cursorShown_ = !want_.cursorVisible;  // so that the wanted state is sent again
  return false;
}

void TerminalBackend::ReadAvailable(std::vector<InputEvent>& out) {
  TakeSignals();
  const size_t before = out.size();
  char buf[1024];
  for (;;) {
    const ssize_t n = read(inFd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    parser_.Feed(std::string_view(buf, static_cast<size_t>(n)), Milliseconds(), out);
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  parser_.Tick(Milliseconds(), out);
  // Ctrl+Z (the key, not a character of a paste) is the terminal's suspend
  // key: the keys before it stay for the program.
  const auto ctrlZ = [](const InputEvent& e) {
    const auto* k = std::get_if<KeyEvent>(&e);
    return k != nullptr && !k->text && k->ch == kCtrlZ && k->scan == 0;
  };
  const auto first = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(before), out.end(), ctrlZ);
  if (first != out.end()) {
    out.erase(std::remove_if(first, out.end(), ctrlZ), out.end());
    StopAndContinue(true);
  }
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
    struct pollfd fds[2] = {{inFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int r = poll(fds, 2, static_cast<int>(std::min<uint64_t>(timeout, 1000)));
    const struct pollfd& p = fds[0];
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN) && !(fds[1].revents & POLLIN)) {
      // The terminal is gone: sleep instead of spinning on it.
      poll(nullptr, 0, static_cast<int>(std::min<uint64_t>(timeout, 1000)));
    }
  }
}

void TerminalBackend::WaitInput(uint32_t untilTick, std::vector<InputEvent>& out) { Wait(untilTick, true, out); }

void TerminalBackend::SleepUntil(uint32_t untilTick, std::vector<InputEvent>& out) { Wait(untilTick, false, out); }

uint32_t TerminalBackend::Ticks() { return static_cast<uint32_t>(TicksAt(MonotonicMs())); }

uint64_t TerminalBackend::Milliseconds() { return MonotonicMs(); }

void TerminalBackend::Beep() { Write(caps_.bel); }

void TerminalBackend::PlayTune(const std::vector<std::pair<int, int>>& notes) {
  // A terminal has one sound: a tune is one bell.
  if (!notes.empty()) Beep();
}

void TerminalBackend::Suspend() {
  if (suspended_) return;
  LeaveProgramMode();
  // The other program's stops are the terminal's business, and ours with it.
  SetHandler(SIGTSTP, SIG_DFL);
  suspended_ = true;
}

void TerminalBackend::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  SetHandler(SIGTSTP, OnStop);
  g_stopAsked.store(false);
  g_continued.store(false);
  Redraw();
}

}  // namespace zeb

// Last in the file: see the declaration of namespace terminfo above.
#include <term.h>

namespace zeb::terminfo {

namespace {

// A capability as terminfo has it, "" when absent or cancelled.
std::string Str(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// tputs writes through a function of one character: it collects here.
std::string* g_padded = nullptr;
int CollectPadded(int c) {
  g_padded->push_back(static_cast<char>(c));
  return c;
}

// A capability's text as tputs sends it: its padding ($<n>) turned into the
// delay the terminal needs (pad characters), or into nothing where it needs
// none (a terminal with XON/XOFF flow control).
std::string Padded(const std::string& text, int linesAffected = 1) {
  std::string out;
  if (text.empty()) return out;
  g_padded = &out;
  tputs(text.c_str(), linesAffected, CollectPadded);
  g_padded = nullptr;
  return out;
}

// A capability without parameters, ready to send.
std::string Ready(const char* name, int linesAffected = 1) { return Padded(Str(name), linesAffected); }

}  // namespace

bool Load(const std::string& term, int fd, TerminalBackend::Caps& caps, std::string& error) {
  int err = 0;
  if (setupterm(term.c_str(), fd, &err) != 0) {  // 0 is OK
    error = "the terminal type " + term + " is not known (no terminfo entry)";
    return false;
  }
  caps.clear = Ready("clear", kScreenRows);
  caps.sgr0 = Ready("sgr0");
  caps.bold = Ready("bold");
  caps.blink = Ready("blink");
  caps.rev = Ready("rev");
  caps.smul = Ready("smul");
  caps.civis = Ready("civis");
  caps.cnorm = Ready("cnorm");
  caps.cvvis = Ready("cvvis");
  caps.se = Ready("Se");
  caps.smcup = Ready("smcup");
  caps.rmcup = Ready("rmcup");
  caps.smam = Ready("smam");
  caps.rmam = Ready("rmam");
  caps.bel = Ready("bel");
  caps.be = Ready("BE");
  caps.bd = Ready("BD");
  caps.smacs = Ready("smacs");
  caps.rmacs = Ready("rmacs");
  caps.enacs = Ready("enacs");
  caps.cup = Str("cup");
  caps.setaf = Str("setaf");
  caps.setab = Str("setab");
  caps.ss = Str("Ss");
  caps.xm = Str("XM");
  caps.acsc = Str("acsc");
  caps.kmous = Str("kmous");
  caps.colours = tigetnum("colors");
  if (caps.cvvis == caps.cnorm) caps.cvvis.clear();
  return true;
}

std::string Param1(const std::string& cap, int a) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a);
  return s ? Padded(s) : std::string();
}

std::string Param2(const std::string& cap, int a, int b) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? Padded(s) : std::string();
}

void Release() {
  if (TERMINAL* t = cur_term) {
    set_curterm(nullptr);
    del_curterm(t);
  }
}

}  // namespace zeb::terminfo
