// zebtermcheck: the terminal backend end to end, for the tmux test.
//
// Draws a known screen (CP437 glyphs, a double-line box, text in several
// colours), then shows every key string it decodes on row 24 ("0;72" for an
// extended key, "65" for a character) and appends it to the log file named
// on the command line, one per line. Mouse presses and releases are logged
// as "press X,Y" / "release X,Y" in pixels. Ctrl+X ends it. The process id
// goes to <log>.pid so that the test can measure its idle CPU time. With
// ZEB_TERMCHECK_TEXT naming a file of UTF-8 lines, each line is drawn as
// Unicode text from row 12 on, from column 3 to at most column 39, with a
// "|" at column 40.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/terminal.h"

namespace {

using zeb::Cell;
using zeb::Platform;

void PutText(zeb::TextScreen& s, int row, int column, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    s.Put(0, row, column + static_cast<int>(i), Cell{static_cast<uint8_t>(text[i]), attr});
}

void DrawScreen(zeb::TextScreen& s) {
  for (int r = 1; r <= zeb::kScreenRows; ++r)
    for (int c = 1; c <= zeb::kScreenColumns; ++c) s.Put(0, r, c, Cell{' ', 0x07});
  // Row 1: a title bar, white on blue across the screen.
  for (int c = 1; c <= zeb::kScreenColumns; ++c) s.Put(0, 1, c, Cell{' ', 0x1F});
  PutText(s, 1, 2, "ZEB terminal check", 0x1F);
  // Row 3: the IBM glyphs of control codes, yellow.
  const uint8_t glyphs[] = {4, 15, 16, 17, 24, 25};
  for (int i = 0; i < 6; ++i) s.Put(0, 3, 3 + i, Cell{glyphs[i], 0x0E});
  // Rows 5 to 8: a double-line box from column 3 to 12.
  s.Put(0, 5, 3, Cell{201, 0x07});
  s.Put(0, 5, 12, Cell{187, 0x07});
  s.Put(0, 8, 3, Cell{200, 0x07});
  s.Put(0, 8, 12, Cell{188, 0x07});
  for (int c = 4; c <= 11; ++c) {
    s.Put(0, 5, c, Cell{205, 0x07});
    s.Put(0, 8, c, Cell{205, 0x07});
  }
  for (int r = 6; r <= 7; ++r) {
    s.Put(0, r, 3, Cell{186, 0x07});
    s.Put(0, r, 12, Cell{186, 0x07});
  }
  PutText(s, 6, 5, "BOX", 0x07);
  // Row 10: colours: light red, green, blue, white on red, black on cyan.
  PutText(s, 10, 3, "LIGHTRED", 0x0C);
  PutText(s, 10, 13, "GREEN", 0x02);
  PutText(s, 10, 20, "BLUE", 0x01);
  PutText(s, 10, 26, "WHITEONRED", 0x4F);
  PutText(s, 10, 38, "BLACKONCYAN", 0x30);
  PutText(s, 25, 1, "READY", 0x70);
}

std::string KeyText(const zeb::Key& key) {
  if (key.IsExtended() || key.IsRefusedChar()) return "0;" + std::to_string(key.scan());
  return std::to_string(key.cp437());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: zebtermcheck LOGFILE\n";
    return 2;
  }
  const std::string logName = argv[1];
  std::ofstream(logName + ".pid") << getpid() << "\n";
  std::ofstream log(logName, std::ios::app);

  const zeb::Environment env = zeb::Environment::FromProcess();
  try {
    auto backend = std::make_unique<zeb::TerminalBackend>(env, !env.IsOff("ZEB_MOUSE"));
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return 2;
    Platform platform(std::move(backend), std::make_unique<zeb::RecordingProcessRunner>(), env, cwd);
    (void)platform.mouse().Reset();  // without a mouse the screen is checked all the same
    DrawScreen(platform.screen());
    if (const auto textFile = env.Get("ZEB_TERMCHECK_TEXT")) {
      std::ifstream text(*textFile);
      std::string line;
      for (int row = 12; row <= 22 && std::getline(text, line); ++row) {
        (void)platform.screen().PutUtf8(0, row, 3, line, 0x07, 37);
        (void)platform.screen().PutUtf8(0, row, 40, "|", 0x07);
      }
    }
    platform.screen().SetCursor(0, 25, 7);
    platform.screen().SetCursorVisible(true);

    std::string status;
    for (;;) {
      platform.IdleWait();
      // Keys first: those in the buffer came before any button change the
      // mouse shows, since the platform holds input that follows a button
      // change until the mouse has been read.
      for (;;) {
        const zeb::Key key = platform.ReadKey();
        if (key.empty()) break;
        if (key.IsChar(24)) {  // Ctrl+X
          log << "quit" << std::endl;
          return 0;
        }
        const std::string text = KeyText(key);
        log << text << std::endl;
        status = (status + " " + text);
        if (status.size() > 70) status.erase(0, status.size() - 70);
        for (int c = 1; c <= zeb::kScreenColumns; ++c) platform.screen().Put(0, 24, c, Cell{' ', 0x07});
        PutText(platform.screen(), 24, 1, "KEYS:" + status, 0x07);
      }
      int st, count, x, y;
      platform.mouse().ButtonPress(0, st, count, x, y);
      if (count > 0) log << "press " << x << "," << y << std::endl;
      platform.mouse().ButtonRelease(0, st, count, x, y);
      if (count > 0) log << "release " << x << "," << y << std::endl;
    }
  } catch (const std::exception& e) {
    std::cerr << "zebtermcheck: " << e.what() << "\n";
    return 1;
  }
}
