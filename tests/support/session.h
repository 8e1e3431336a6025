// A headless session: the program's real code on a temporary directory,
// driven by a script of keys, text and mouse clicks, with checkpoints that
// read the screen and files back, and a virtual clock.
//
//   HeadlessSession s;
//   s.Type("BOOKS").Press(keys::Enter).Check([&] { EXPECT_EQ(s.Row(10), "..."); });
//   s.Run([&](Platform& p) { RunSomeScreen(p); });
//
// Run() returns when the program code returns, or when it idles with the
// script run out. Checkpoints run only while the program waits for input.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/headless.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace zeb::test {

namespace keys {
constexpr KeyEvent Char(uint8_t c) { return KeyEvent{c, 0}; }
constexpr KeyEvent Scan(uint8_t s) { return KeyEvent{0, s}; }
constexpr KeyEvent Enter{13, 0}, Esc{27, 0}, Tab{9, 0}, Backspace{8, 0};
constexpr KeyEvent ShiftTab{0, kScanShiftTab}, Home{0, kScanHome}, Up{0, kScanUp}, PgUp{0, kScanPgUp},
    Left{0, kScanLeft}, Right{0, kScanRight}, End{0, kScanEnd}, Down{0, kScanDown}, PgDn{0, kScanPgDn},
    Ins{0, kScanIns}, Del{0, kScanDel}, CtrlLeft{0, kScanCtrlLeft}, CtrlRight{0, kScanCtrlRight},
    CtrlEnd{0, kScanCtrlEnd}, CtrlPgDn{0, kScanCtrlPgDn}, AltF3{0, 106};
// F1..F10 as the keyboard sends them (the function-key table then applies).
constexpr KeyEvent F(int n) { return KeyEvent{0, static_cast<uint8_t>(kScanF1 + n - 1)}; }
KeyEvent Alt(char letterOrDigit);
constexpr KeyEvent Ctrl(char letter) { return KeyEvent{static_cast<uint8_t>((letter | 0x20) - 'a' + 1), 0}; }
}  // namespace keys

// A key as the bytes a test's log writes for it: a command character as
// itself, an extended key as 0 and its scan code, a text character as its
// CP437 code and 0 (nothing for no key).
inline std::string KeyBytes(const Key& key) {
  switch (key.kind()) {
    case Key::Kind::kNone: return {};
    case Key::Kind::kChar: return std::string(1, static_cast<char>(key.code()));
    case Key::Kind::kScan: return std::string{'\0', static_cast<char>(key.scan())};
    case Key::Kind::kText: return std::string{static_cast<char>(key.cp437()), '\0'};
  }
  return {};
}

class HeadlessSession {
 public:
  HeadlessSession();
  explicit HeadlessSession(const Environment& env);
  ~HeadlessSession();

  Platform& platform() { return *platform_; }
  HeadlessBackend& backend() { return *backend_; }
  RecordingProcessRunner& runner() { return *runner_; }
  const TempDir& dir() const { return dir_; }

  // Script steps; each returns the session for chaining.
  HeadlessSession& Press(KeyEvent key);
  HeadlessSession& Type(std::string_view cp437Text);  // one key per byte
  HeadlessSession& TypeUtf8(std::string_view utf8);   // as CP437 codes
  // Bytes as a terminal sends them, through the key parser, all arriving at
  // once (a burst of typing); Paste sends UTF-8 text as a bracketed paste.
  HeadlessSession& TerminalBytes(std::string_view bytes);
  HeadlessSession& Paste(std::string_view utf8);
  HeadlessSession& Mouse(int row, int column, int buttons);
  HeadlessSession& Click(int row, int column, int button = 1);  // press and release
  HeadlessSession& Check(std::function<void()> check);
  HeadlessSession& Wait(int ticks);

  // Runs program code until it returns or idles with the script run out.
  // Returns false when the program was still waiting for input at the end.
  bool Run(const std::function<void(Platform&)>& program);
  bool stuck() const { return stuck_; }

  // The shown page as text (UTF-8) and attributes; rows and columns from 1.
  std::string Row(int row) const;
  // CP437 bytes, one a cell; a character CP437 lacks as its UTF-8 text
  // (TextScreen::CellsText).
  std::string Text(int row, int column, int length) const;
  uint8_t Attr(int row, int column) const;
  std::string Screen() const;  // all 25 rows, each ended by "\n"

 private:
  TempDir dir_;
  HeadlessBackend* backend_ = nullptr;
  RecordingProcessRunner* runner_ = nullptr;
  std::unique_ptr<Platform> platform_;
  bool stuck_ = false;
};

}  // namespace zeb::test
