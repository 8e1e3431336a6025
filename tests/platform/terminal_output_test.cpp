// The terminal backend on a pseudo-terminal: what it sends, what it reads,
// and the terminal settings it leaves behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "platform/terminal.h"
#include "platform/terminal_sample.h"

namespace zeb {
namespace {

// Everything the backend has written so far.
std::string Drain(int master) {
  std::string s;
  for (;;) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) return s;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return s;
    s.append(buf, static_cast<size_t>(n));
  }
}

size_t Count(const std::string& s, const std::string& part) {
  size_t n = 0;
  for (size_t pos = s.find(part); pos != std::string::npos; pos = s.find(part, pos + 1)) ++n;
  return n;
}

class TerminalOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    if (system("infocmp xterm-256color >/dev/null 2>&1") != 0) GTEST_SKIP() << "no terminfo entry for xterm-256color";
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(slave_, TIOCSWINSZ, &ws);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    env_.Set("TERM", "xterm-256color");
    env_.Set("LANG", "C.UTF-8");
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  int master_ = -1, slave_ = -1;
  struct termios before_ {};
  Environment env_;
};

TEST_F(TerminalOnPty, SendsOnlyTheCellsThatChanged) {
  TextScreen screen;
  Mouse mouse(false);
  {
    TerminalBackend backend(env_, true, slave_, slave_);
    const std::string init = Drain(master_);
    EXPECT_NE(init.find("\x1B[?1002h\x1B[?1006h"), std::string::npos) << "mouse reporting not switched on";
    EXPECT_NE(init.find("\x1B[?2004h"), std::string::npos) << "bracketed paste not switched on";

    EXPECT_TRUE(backend.Present(screen, mouse));
    const std::string first = Drain(master_);
    EXPECT_EQ(Count(first, " "), 2000u) << "the first picture sends every cell";

    EXPECT_TRUE(backend.Present(screen, mouse));
    EXPECT_EQ(Drain(master_), "") << "nothing changed, nothing sent";

    screen.Put(0, 3, 5, Cell{4, 0x0E});
    screen.Put(0, 3, 6, Cell{'A', 0x0E});
    EXPECT_TRUE(backend.Present(screen, mouse));
    const std::string second = Drain(master_);
    EXPECT_NE(second.find("\x1B[3;5H"), std::string::npos) << second;
    EXPECT_NE(second.find("\x1B[93m"), std::string::npos) << "yellow is bright yellow: " << second;
    EXPECT_NE(second.find("\xE2\x99\xA6" "A"), std::string::npos) << "the diamond and the A in one run";
    EXPECT_EQ(Count(second, "H"), 1u) << "one cursor move for two neighbouring cells: " << second;
    EXPECT_LT(second.size(), 40u) << second;

    // The cursor: shown where the page's cursor is, as a block for shape 0.
    screen.SetCursor(0, 10, 20);
    screen.SetCursorShape(0, 7);
    screen.SetCursorVisible(true);
    EXPECT_TRUE(backend.Present(screen, mouse));
    const std::string cursor = Drain(master_);
    EXPECT_NE(cursor.find("\x1B[10;20H"), std::string::npos) << cursor;
    EXPECT_NE(cursor.find("\x1B[1 q"), std::string::npos) << "block cursor: " << cursor;

    // An idle screen: the same cursor, set again, sends nothing; a change of
    // a cell sends the cursor's place again, since writing moved it.
    screen.SetCursor(0, 10, 20);
    screen.SetCursorShape(0, 7);
    screen.SetCursorVisible(true);
    EXPECT_TRUE(backend.Present(screen, mouse));
    EXPECT_EQ(Drain(master_), "") << "an unchanged cursor is sent again";
    screen.Put(0, 1, 1, Cell{'Q', 0x07});
    EXPECT_TRUE(backend.Present(screen, mouse));
    const std::string moved = Drain(master_);
    EXPECT_NE(moved.find("\x1B[10;20H"), std::string::npos) << moved;

    // The visual page is what is shown.
    screen.Put(1, 1, 1, Cell{'Z', 0x07});
    screen.SetVisualPage(1);
    EXPECT_TRUE(backend.Present(screen, mouse));
    const std::string page = Drain(master_);
    EXPECT_NE(page.find("Z"), std::string::npos);

    EXPECT_EQ(backend.DisplayType(), 7);
  }
  const std::string restore = Drain(master_);
  EXPECT_NE(restore.find("\x1B[?1006l\x1B[?1002l"), std::string::npos) << "mouse reporting left on";
  EXPECT_NE(restore.find("\x1B[?2004l"), std::string::npos) << "bracketed paste left on";
  EXPECT_NE(restore.find("\x1B[?1049l"), std::string::npos) << "alternate screen not left";
  EXPECT_NE(restore.find("\x1B[?25h"), std::string::npos) << "cursor not shown again";
  struct termios after {};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

TEST_F(TerminalOnPty, MousePointerIsDrawnOnItsCell) {
  TextScreen screen;
  screen.Put(0, 2, 3, Cell{'x', 0x07});
  Mouse mouse(true);
  ASSERT_TRUE(mouse.Reset());
  mouse.MoveTo(16, 8);  // row 2, column 3
  mouse.Show();
  TerminalBackend backend(env_, false, slave_, slave_);
  const std::string init = Drain(master_);
  EXPECT_EQ(init.find("\x1B[?1002h"), std::string::npos) << "mouse switched off, but reporting on";
  EXPECT_TRUE(backend.Present(screen, mouse));
  const std::string shown = Drain(master_);
  // The default pointer: screen mask 77FF, cursor mask 7700 (attribute 0x07
  // becomes 0x70, black on light grey).
  EXPECT_NE(shown.find("\x1B[30m\x1B[47mx"), std::string::npos) << shown;
}

TEST_F(TerminalOnPty, ReadsKeysWithoutWaiting) {
  TerminalBackend backend(env_, true, slave_, slave_);
  Drain(master_);
  std::vector<InputEvent> events;
  backend.PollInput(events);
  EXPECT_TRUE(events.empty());
  const std::string keys = "\x1B[1;5Dq\x1B[<0;10;5M";
  ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  backend.WaitInput(backend.Ticks() + 18, events);
  backend.PollInput(events);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(std::get<KeyEvent>(events[0]), (KeyEvent{0, 115}));
  EXPECT_EQ(std::get<KeyEvent>(events[1]), (KeyEvent{'q', 0}));
  EXPECT_EQ(std::get<MouseEvent>(events[2]), (MouseEvent{5, 10, 1}));
}

TEST_F(TerminalOnPty, NoColorGivesMonochrome) {
  env_.Set("NO_COLOR", "1");
  TerminalBackend backend(env_, true, slave_, slave_);
  EXPECT_EQ(backend.DisplayType(), 1);
}

TEST_F(TerminalOnPty, SmallTerminalShowsWhy) {
  struct winsize ws {};
  ws.ws_row = 20;
  ws.ws_col = 70;
  ioctl(slave_, TIOCSWINSZ, &ws);
  TerminalBackend backend(env_, true, slave_, slave_);
  Drain(master_);
  TextScreen screen;
  Mouse mouse(false);
  EXPECT_TRUE(backend.Present(screen, mouse));
  const std::string shown = Drain(master_);
  EXPECT_NE(shown.find("ZEB needs a terminal of at least 80 x 25; this one is 70 x 20."), std::string::npos) << shown;
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(slave_, TIOCSWINSZ, &ws);
  EXPECT_TRUE(backend.Present(screen, mouse));
  EXPECT_EQ(Count(Drain(master_), " "), 2000u) << "the whole screen after the resize";
}

// The terminal takes the first part of a picture and then fails: the
// cells it did not get are sent with the next picture, and only those.
TEST_F(TerminalOnPty, CellsAFailedWriteDidNotSendAreSentAgain) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  TextScreen screen;
  Mouse mouse(false);
  const int out = dup(slave_);
  ASSERT_GE(out, 0);
  {
    TerminalBackend backend(env_, true, slave_, out);
    EXPECT_TRUE(backend.Present(screen, mouse));
    Drain(master_);
    // Every cell changes, each in other colours than its neighbour, so that
    // the picture is far longer than the pipe below holds.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) screen.Put(0, r, c, Cell{'X', static_cast<uint8_t>((r + c) % 2 ? 0x1E : 0x2F)});
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    ASSERT_EQ(dup2(fds[1], out), out);
    close(fds[1]);
    std::string taken;
    std::thread reader([&] {
      char buf[4096];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) taken.assign(buf, static_cast<size_t>(n));
      close(fds[0]);  // the terminal is gone
    });
    EXPECT_FALSE(backend.Present(screen, mouse)) << "the terminal went away part-way";
    reader.join();
    ASSERT_EQ(dup2(slave_, out), out);  // and back

    // The picture sent again is longer than the pseudo-terminal holds: it
    // is read while it is written.
    std::string again;
    std::thread drain([&] { again = Drain(master_); });
    EXPECT_TRUE(backend.Present(screen, mouse));
    drain.join();
    const size_t first = Count(taken, "X"), second = Count(again, "X");
    EXPECT_GT(first, 0u);
    EXPECT_LT(first, 2000u);
    // What the pipe took after the last read is lost with it: at most its
    // 4096 bytes, far fewer than 300 cells of 16 bytes.
    EXPECT_LE(first + second, 2000u);
    EXPECT_GE(first + second, 1700u) << "cells the terminal never got were counted as shown";
    EXPECT_TRUE(backend.Present(screen, mouse));
    EXPECT_EQ(Drain(master_), "") << "the whole picture is shown now";
  }
  close(out);
  sigaction(SIGPIPE, &old, nullptr);
}

// A terminal as small as the backend needs: it takes the bytes the backend
// wrote and keeps what each of the 25 x 80 cells shows (cursor addresses,
// UTF-8 text, a double-width character over two cells; attributes and every
// other control sequence are skipped). A character it is sent takes as many
// columns as the host's wcwidth says.
class ReplayTerminal {
 public:
  void Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const auto b = static_cast<unsigned char>(bytes[0]);
      if (b == 0x1B) {
        bytes.remove_prefix(1);
        SkipEscape(bytes);
        continue;
      }
      if (b < 0x20) {
        bytes.remove_prefix(1);
        continue;
      }
      char32_t c = 0;
      const size_t n = DecodeUtf8(bytes, c);
      bytes.remove_prefix(n == 0 ? bytes.size() : n);
      Put(c);
    }
  }
  // A row as UTF-8, a double-width character once.
  std::string Row(int row) const {
    std::string out;
    for (char32_t c : cells_[static_cast<size_t>(row - 1)])
      if (c != kWideTail) AppendUtf8(c, out);
    return out;
  }

 private:
  void Put(char32_t c) {
    const int width = CharacterWidth(c);
    if (row_ < 0 || row_ >= kScreenRows || column_ < 0 || column_ + width > kScreenColumns) return;
    auto& row = cells_[static_cast<size_t>(row_)];
    row[static_cast<size_t>(column_)] = c;
    if (width == 2) row[static_cast<size_t>(column_ + 1)] = kWideTail;
    column_ += width;
  }
  void SkipEscape(std::string_view& bytes) {
    if (bytes.empty()) return;
    const char kind = bytes[0];
    bytes.remove_prefix(1);
    if (kind == '(' || kind == ')') {
      if (!bytes.empty()) bytes.remove_prefix(1);
      return;
    }
    if (kind != '[') return;
    std::string params;
    while (!bytes.empty() && (bytes[0] < 0x40 || bytes[0] > 0x7E)) {
      params += bytes[0];
      bytes.remove_prefix(1);
    }
    if (bytes.empty()) return;
    const char final = bytes[0];
    bytes.remove_prefix(1);
    if (final == 'H') {
      int r = 1, c = 1;
      if (sscanf(params.c_str(), "%d;%d", &r, &c) < 1) r = 1;
      row_ = r - 1;
      column_ = c - 1;
    } else if (final == 'J' && params == "2") {
      for (auto& row : cells_) row.fill(U' ');
    }
  }
  std::array<std::array<char32_t, kScreenColumns>, kScreenRows> cells_ = [] {
    std::array<std::array<char32_t, kScreenColumns>, kScreenRows> a{};
    for (auto& row : a) row.fill(U' ');
    return a;
  }();
  int row_ = 0, column_ = 0;
};

// Unicode text of many languages written into cells and shown by the
// backend: a terminal that replays its bytes shows every row as the screen
// holds it, and a double-width character never moves the columns after it.
TEST_F(TerminalOnPty, ShowsUnicodeTextInItsColumns) {
  const struct {
    const char* what;
    const char* utf8;
    const char* ascii;  // as a terminal in the C locale shows it
  } cases[] = {
      {"Czech", "Dvořák Čapek", "Dvorak Capek"},
      {"Polish", "Stanisław Łódź", "Stanislaw Lodz"},
      {"Nordic", "Søren Ødegård Ålund", nullptr},
      {"Turkish", "Çiğdem Yılmaz İzmir", nullptr},
      {"Vietnamese", "Nguye\xCC\x82\xCC\x83n Thị Ngũgĩ", nullptr},
      {"Greek", "Καζαντζάκης", nullptr},
      {"Cyrillic", "Достоевский", nullptr},
      {"CJK", "村上春樹", "? ? ? ? "},
      {"emoji", "📚 Books", "?  Books"},
  };
  for (const char* lang : {"C.UTF-8", "C"}) {
    env_.Set("LANG", lang);
    const bool utf8 = std::string(lang) == "C.UTF-8";
    TextScreen screen;
    Mouse mouse(false);
    ReplayTerminal terminal;
    TerminalBackend backend(env_, false, slave_, slave_);
    terminal.Feed(Drain(master_));
    int row = 2;
    for (const auto& c : cases) {
      screen.PutUtf8(0, row, 3, c.utf8, 0x1E);
      screen.PutUtf8(0, row, 40, "|end", 0x07);
      ++row;
    }
    EXPECT_TRUE(backend.Present(screen, mouse));
    const std::string bytes = Drain(master_);
    terminal.Feed(bytes);
    row = 2;
    for (const auto& c : cases) {
      if (utf8) {
        EXPECT_EQ(terminal.Row(row), screen.RowText(0, row)) << c.what;
      } else if (c.ascii != nullptr) {
        const std::string shown = terminal.Row(row);
        EXPECT_EQ(shown.substr(2, std::string(c.ascii).size()), c.ascii) << c.what << ": " << shown;
      }
      EXPECT_EQ(terminal.Row(row).substr(terminal.Row(row).size() - 41, 4), "|end") << c.what << " (" << lang << ")";
      ++row;
    }
    if (!utf8) {
      EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }), 0)
          << "only ASCII for the C locale";
    }
    // A double-width character is sent once; the cell after it is addressed.
    if (utf8) {
      EXPECT_NE(bytes.find("\xE6\x9D\x91\x1B[9;5H\xE4\xB8\x8A"), std::string::npos) << terminal_sample::Readable(bytes);
    }

    // Idle: nothing. One ideograph changed: it alone is sent.
    EXPECT_TRUE(backend.Present(screen, mouse));
    EXPECT_EQ(Drain(master_), "");
    screen.PutUtf8(0, 9, 5, "山", 0x1E);
    EXPECT_TRUE(backend.Present(screen, mouse));
    const std::string one = Drain(master_);
    terminal.Feed(one);
    if (utf8) {
      EXPECT_EQ(terminal.Row(9), screen.RowText(0, 9));
      EXPECT_NE(one.find("\x1B[9;5H"), std::string::npos) << terminal_sample::Readable(one);
      EXPECT_NE(one.find("山"), std::string::npos) << terminal_sample::Readable(one);
      EXPECT_EQ(one.find("村"), std::string::npos) << "an unchanged ideograph sent again: " << terminal_sample::Readable(one);
    }
    EXPECT_LT(one.size(), 40u) << terminal_sample::Readable(one);

    // The tail written over: the lead shows as one replacement character,
    // and the columns stay.
    screen.Put(0, 9, 8, Cell{'x', 0x1E});
    EXPECT_TRUE(backend.Present(screen, mouse));
    terminal.Feed(Drain(master_));
    if (utf8) {
      EXPECT_EQ(terminal.Row(9), screen.RowText(0, 9));
    }
    const std::string nine = screen.RowText(0, 9);
    EXPECT_NE(nine.find("\xEF\xBF\xBDx"), std::string::npos) << nine;
    Drain(master_);
  }
}

TEST_F(TerminalOnPty, OnlyOneBackendAtATime) {
  TerminalBackend backend(env_, true, slave_, slave_);
  EXPECT_THROW(TerminalBackend(env_, true, slave_, slave_), std::runtime_error);
}

// Reads the other end until the bytes hold `part` (at most 5 s).
std::string ReadUntil(int master, const std::string& part) {
  std::string s;
  for (int i = 0; i < 250 && s.find(part) == std::string::npos; ++i) s += Drain(master);
  return s;
}

bool LineMode(int fd) {
  struct termios t {};
  tcgetattr(fd, &t);
  return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

// A process with the backend on the pseudo-terminal, stopped and continued
// as a shell's job is: by SIGTSTP, by Ctrl+Z, and by SIGSTOP with the shell
// setting line mode meanwhile. Each stop gives the terminal back; each
// continue takes it again and draws the whole screen.
TEST_F(TerminalOnPty, StopsAndContinuesWithTheTerminalPutBack) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A job of its own, as a shell with job control starts it.
    setpgid(0, 0);
    close(report[0]);
    try {
      TerminalBackend backend(env_, true, slave_, slave_);
      TextScreen screen;
      Mouse mouse(false);
      terminal_sample::DrawSample(screen);
      (void)backend.Present(screen, mouse);
      (void)!write(report[1], "R", 1);
      for (;;) {
        std::vector<InputEvent> events;
        backend.WaitInput(backend.Ticks() + 18, events);
        for (const InputEvent& e : events) {
          const auto* k = std::get_if<KeyEvent>(&e);
          if (k == nullptr) continue;
          const char c = static_cast<char>(k->ch);
          (void)!write(report[1], &c, 1);
          if (c == 'q') _exit(0);
        }
      }
    } catch (...) {
      _exit(3);
    }
  }
  close(report[1]);
  auto reported = [&] {
    char c = 0;
    struct pollfd p {report[0], POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || read(report[0], &c, 1) != 1) return '?';
    return c;
  };
  auto stopped = [&] {
    int status = 0;
    return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
  };
  ASSERT_EQ(reported(), 'R');
  ReadUntil(master_, "Herbert");

  // SIGTSTP: the terminal as it was, then the stop.
  kill(pid, SIGTSTP);
  ASSERT_TRUE(stopped());
  const std::string given = Drain(master_);
  EXPECT_NE(given.find("\x1B[?1006l\x1B[?1002l"), std::string::npos) << "mouse left on";
  EXPECT_NE(given.find("\x1B[?25h"), std::string::npos) << "cursor not shown";
  EXPECT_NE(given.find("\x1B[?1049l"), std::string::npos) << "program's screen not left";
  EXPECT_TRUE(LineMode(slave_));
  // SIGCONT: the program's mode, and the whole screen again.
  kill(pid, SIGCONT);
  std::string taken = ReadUntil(master_, "Herbert");
  EXPECT_NE(taken.find("\x1B[?1049h"), std::string::npos);
  EXPECT_NE(taken.find("\x1B[?1002h"), std::string::npos) << "mouse not on again";
  EXPECT_NE(taken.find("Herbert"), std::string::npos) << "screen not drawn again";
  EXPECT_FALSE(LineMode(slave_));

  // Ctrl+Z between two keys: the stop comes at once; both keys are the
  // program's once it continues, and Ctrl+Z is none.
  ASSERT_EQ(write(master_, "a\x1A" "b", 3), 3);
  ASSERT_TRUE(stopped());
  EXPECT_TRUE(LineMode(slave_));
  Drain(master_);
  kill(pid, SIGCONT);
  taken = ReadUntil(master_, "Herbert");
  EXPECT_NE(taken.find("Herbert"), std::string::npos) << "screen not drawn again after Ctrl+Z";
  EXPECT_EQ(reported(), 'a');
  EXPECT_EQ(reported(), 'b');

  // SIGSTOP, which the program never sees, while the shell sets line mode.
  kill(pid, SIGSTOP);
  ASSERT_TRUE(stopped());
  Drain(master_);
  tcsetattr(slave_, TCSANOW, &before_);
  kill(pid, SIGCONT);
  taken = ReadUntil(master_, "Herbert");
  EXPECT_NE(taken.find("Herbert"), std::string::npos) << "screen not drawn again after SIGSTOP";
  EXPECT_FALSE(LineMode(slave_));
  // Keys are read as before: a read in line mode would wait for a line.
  ASSERT_EQ(write(master_, "q", 1), 1);
  EXPECT_EQ(reported(), 'q');
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(report[0]);
}

}  // namespace
}  // namespace zeb
