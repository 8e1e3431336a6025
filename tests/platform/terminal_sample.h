// A sample session of the terminal backend on a pseudo-terminal, and every
// byte it writes: taking the terminal over, a first picture of a screen with
// frames, shades, colours, CP437 letters and the IBM glyphs, a second picture
// that changes a few cells and shows the cursor, a bell, and giving the
// terminal back. The tests run it under several TERM and locale values.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/terminal.h"

namespace zeb::terminal_sample {

// Everything the other end of the pseudo-terminal has to read, waiting up
// to `quietMs` for more after each read.
inline std::string Drain(int master, int quietMs = 20) {
  std::string s;
  for (;;) {
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0 || !(p.revents & POLLIN)) return s;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return s;
    s.append(buf, static_cast<size_t>(n));
  }
}

inline void PutText(TextScreen& s, int row, int column, const std::string& cp437, uint8_t attr) {
  for (size_t i = 0; i < cp437.size(); ++i)
    s.Put(0, row, column + static_cast<int>(i), Cell{static_cast<uint8_t>(cp437[i]), attr});
}

// A screen as the program draws them: a menu bar, a double-line window with
// a shadow, a single-line box with tees, shades and blocks, accented letters
// and symbols of CP437, and the glyphs of control codes.
inline void DrawSample(TextScreen& s) {
  for (int c = 1; c <= kScreenColumns; ++c) s.Put(0, 1, c, Cell{' ', 0x70});
  PutText(s, 1, 2, "Make entries  Edit  Search  Utilities", 0x70);
  // A double-line window, rows 3-8, columns 5-30.
  PutText(s, 3, 5, "\xC9" + std::string(24, '\xCD') + "\xBB", 0x1F);
  for (int r = 4; r <= 7; ++r) {
    PutText(s, r, 5, "\xBA" + std::string(24, ' ') + "\xBA", 0x1F);
    s.Put(0, r + 1, 31, Cell{' ', 0x08});
  }
  PutText(s, 8, 5, "\xC8" + std::string(24, '\xCD') + "\xBC", 0x1F);
  PutText(s, 4, 7, "Caf\x82 M\x81ller \x8E" "rger", 0x1E);
  PutText(s, 5, 7, "20\xF8" "C \xF1" "1 \xAB \x9C" "5 \xE3 \xFB \xF6", 0x1B);
  PutText(s, 6, 7, "\x04\x10\x11\x18\x19\x1A\x1B\x01\x7F", 0x0E);
  PutText(s, 7, 7, "\xB0\xB1\xB2\xDB\xDC\xDF\xFE\xFA", 0x1A);
  // A single-line box with a tee and a cross, rows 10-14, columns 40-60.
  PutText(s, 10, 40, "\xDA" + std::string(9, '\xC4') + "\xC2" + std::string(9, '\xC4') + "\xBF", 0x07);
  PutText(s, 11, 40, "\xB3 TITLE   \xB3 AUTHOR  \xB3", 0x07);
  PutText(s, 12, 40, "\xC3" + std::string(9, '\xC4') + "\xC5" + std::string(9, '\xC4') + "\xB4", 0x07);
  PutText(s, 13, 40, "\xB3 Dune    \xB3 Herbert \xB3", 0x4F);
  PutText(s, 14, 40, "\xC0" + std::string(9, '\xC4') + "\xC1" + std::string(9, '\xC4') + "\xD9", 0x07);
  // Mixed double and single lines.
  PutText(s, 16, 3, "\xD5\xCD\xB8 \xD6\xC4\xB7 \xC6\xCD\xB5 \xC7\xC4\xB6 \xCB\xCA\xCE \xD1\xCF\xD8 \xD2\xD0\xD7 \xD4\xBE\xD3\xBD", 0x03);
  PutText(s, 20, 3, "Blinking", 0x8C);
  PutText(s, 25, 1, " F1 Back  F2 Next  F5 Save ", 0x30);
}

struct Options {
  bool mouse = true;
  int rows = 25, columns = 80;
};

// The bytes of the whole session under `env`, or "" with `error` set when
// the backend refused the terminal.
inline std::string Session(const Environment& env, std::string& error, Options options = {}) {
  error.clear();
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    error = "no pseudo-terminal";
    return {};
  }
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.columns);
  ioctl(slave, TIOCSWINSZ, &ws);
  std::string bytes;
  try {
    {
      TerminalBackend backend(env, options.mouse, slave, slave);
      TextScreen screen;
      Mouse mouse(false);
      DrawSample(screen);
      (void)backend.Present(screen, mouse);
      bytes += Drain(master);
      screen.Put(0, 13, 42, Cell{'X', 0x4F});
      screen.Put(0, 6, 7, Cell{0xC5, 0x0E});
      screen.SetCursor(0, 13, 43);
      screen.SetCursorShape(0, 7);
      screen.SetCursorVisible(true);
      (void)backend.Present(screen, mouse);
      bytes += Drain(master);
      backend.Beep();
      bytes += Drain(master);
    }
    bytes += Drain(master);
  } catch (const std::exception& e) {
    error = e.what();
    bytes += Drain(master);
  }
  close(master);
  close(slave);
  return bytes;
}

// The bytes shown so that a person can read them: ESC as \E, other control
// bytes as ^X or \ooo, bytes from 128 up as \xHH.
inline std::string Readable(const std::string& bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) out += "\\E";
    else if (b == '\\') out += "\\\\";
    else if (b < 0x20) {
      out += '^';
      out += static_cast<char>(b + '@');
    } else if (b < 0x7F) out += c;
    else {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

}  // namespace zeb::terminal_sample
