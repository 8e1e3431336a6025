// The terminal writer on a pseudo-terminal, against ncurses doing the same
// work, for bench/platform/screen_paint.bench.sh:
//
//   screen_paint zeb FRAMES LANG      ZEB's terminal backend shows FRAMES
//                                     pictures of a CP437 screen (frames,
//                                     shades, accented letters, two
//                                     colours), each changing every cell,
//                                     then as many again changing one cell
//   screen_paint ncurses FRAMES LANG  ncursesw draws the same pictures
//                                     (the same characters as Unicode,
//                                     the same colours) with refresh()
//
// Both run under TERM=xterm-256color and the locale LANG, writing to a
// pseudo-terminal whose other end a thread reads; each prints the pictures
// it drew and the bytes the terminal got.
#define _XOPEN_SOURCE_EXTENDED 1
#include <ncursesw/curses.h>
#include <poll.h>
#include <pty.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstring>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "platform/terminal.h"

namespace {

// The CP437 code and attribute of a cell in picture `frame`.
uint8_t CodeAt(int frame, int r, int c) {
  const int k = (r * 80 + c + frame) % 6;
  static const uint8_t codes[6] = {0xCD, 0xBA, 0xB1, 0x82, 'A', 'z'};
  return k == 4 ? static_cast<uint8_t>('A' + c % 26) : codes[k];
}
uint8_t AttrAt(int frame, int c) { return (c / 10 + frame) % 2 ? 0x1E : 0x70; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: screen_paint zeb|ncurses FRAMES LANG\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int frames = atoi(argv[2]);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &ws);
  std::atomic<bool> done{false};
  std::atomic<long> received{0};
  std::thread reader([&] {
    char buf[65536];
    for (;;) {
      struct pollfd p {master, POLLIN, 0};
      if (poll(&p, 1, 20) > 0) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) received += n;
      } else if (done) {
        return;
      }
    }
  });
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", argv[3], 1);
  unsetenv("LC_ALL");
  if (mode == "zeb") {
    zeb::Environment env;
    env.Set("TERM", "xterm-256color");
    env.Set("LANG", argv[3]);
    zeb::TerminalBackend backend(env, false, slave, slave);
    zeb::TextScreen screen;
    zeb::Mouse mouse(false);
    for (int f = 0; f < frames; ++f) {
      for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) screen.Put(0, r, c, zeb::Cell{CodeAt(f, r, c), AttrAt(f, c)});
      (void)backend.Present(screen, mouse);
    }
    for (int f = 0; f < frames; ++f) {
      screen.Put(0, 12, 40, zeb::Cell{static_cast<uint8_t>('A' + f % 26), 0x1E});
      (void)backend.Present(screen, mouse);
    }
  } else {
    setlocale(LC_ALL, "");
    FILE* out = fdopen(dup(slave), "w");
    FILE* in = fdopen(dup(slave), "r");
    SCREEN* s = newterm(nullptr, out, in);
    set_term(s);
    start_color();
    init_pair(1, COLOR_YELLOW, COLOR_BLUE);
    init_pair(2, COLOR_BLACK, COLOR_WHITE);
    for (int f = 0; f < frames; ++f) {
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
          const uint8_t code = CodeAt(f, r + 1, c + 1);
          char32_t ch = 0;
          (void)zeb::DecodeUtf8(zeb::Cp437ToUtf8(code), ch);
          wchar_t wc[2] = {static_cast<wchar_t>(code == 0 ? U' ' : ch), 0};
          cchar_t cc;
          const bool yellow = AttrAt(f, c + 1) == 0x1E;
          setcchar(&cc, wc, yellow ? A_BOLD : A_NORMAL, static_cast<short>(yellow ? 1 : 2), nullptr);
          mvadd_wch(r, c, &cc);
        }
      refresh();
    }
    for (int f = 0; f < frames; ++f) {
      cchar_t cc;
      wchar_t wc[2] = {static_cast<wchar_t>('A' + f % 26), 0};
      setcchar(&cc, wc, A_BOLD, 1, nullptr);
      mvadd_wch(11, 39, &cc);
      refresh();
    }
    endwin();
    delscreen(s);
    fclose(out);
    fclose(in);
  }
  done = true;
  reader.join();
  printf("%d %ld\n", 2 * frames, received.load());
  return 0;
}
