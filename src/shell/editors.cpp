#include "shell/editors.h"

#include "platform/ascii.h"
#include "shell/basic_text.h"
#include "shell/program.h"

namespace zeb {

namespace {

// The line editor's own Alt keys: Alt+C clears the field, Alt+R restores the
// text it started with.
constexpr int kScanAltC = 46, kScanAltR = 19;
// The lock keys' flags on the key bar.
constexpr ScreenPoint kCapsLockAt{25, 69};
constexpr ScreenPoint kNumLockAt{25, 75};

bool Mono(Program& prog) { return prog.platform.Peek(0x40, 0x63) == 180; }

TextScreen& Screen(Program& prog) { return prog.platform.screen(); }

void PutAt(Program& prog, int row, int column, std::string_view text, int attr) {
  TextScreen& s = Screen(prog);
  const CursorState keep = s.cursor(s.activePage());
  s.SetCursor(s.activePage(), row, column);
  PrintAttr(prog.platform, text, attr, s.activePage());
  s.SetCursor(s.activePage(), keep.row, keep.column);
}

// Reads the left and right buttons: 1 left held, 2 right held.
int Buttons(Program& prog, int& x, int& y) {
  int b = 0;
  prog.platform.mouse().Status(x, y, b);
  return b;
}

}  // namespace

std::string ReadKey(Program& prog) { return prog.platform.ReadKey(); }

std::optional<EditResult> FieldExit(const std::string& key) {
  if (IsChar(key, kKeyEnter) || IsChar(key, kKeyTab) || IsScan(key, kScanDown)) return EditResult::kForward;
  if (IsScan(key, kScanUp) || IsScan(key, kScanShiftTab)) return EditResult::kBackward;
  if (IsChar(key, kKeyEsc)) return EditResult::kEscape;
  return std::nullopt;
}

std::string WaitKey(Program& prog) {
  for (;;) {
    std::string k = prog.platform.ReadKey();
    if (!k.empty()) return k;
    prog.platform.IdleWait();
  }
}

WaitingKey TakeEscOrPause(Program& prog) {
  Platform& p = prog.platform;
  const int waiting = p.KeyWaiting();
  if (waiting != kKeyEsc && waiting != kKeyF8) return WaitingKey::kNone;
  p.ReadKey();
  return waiting == kKeyEsc ? WaitingKey::kEscape : WaitingKey::kPause;
}

bool AskYesNo(Program& prog, int row, int yesColumn, int noColumn, OtherClicks otherClicks) {
  Platform& p = prog.platform;
  for (;;) {
    const std::string key = ReadKey(prog);
    if (!key.empty()) return IsChar(key, 'Y') || IsChar(key, 'y');
    int status = 0, presses = 0, x = 0, y = 0;
    MouseButtonPress(p, kRightButton, status, presses, x, y);
    if (presses > 0) return false;
    MouseButtonPress(p, kLeftButton, status, presses, x, y);
    if (presses > 0) {
      const int r = RowOfPixel(y), c = ColumnOfPixel(x);
      if (r == row && c == yesColumn) return true;
      if (otherClicks == OtherClicks::kAnswerNo || (r == row && c == noColumn)) return false;
    }
    p.IdleWait();
  }
}

YesNoEsc AskYesNoOrEsc(Program& prog, int row, int yesColumn, int noColumn) {
  Platform& p = prog.platform;
  for (;;) {
    const std::string key = ReadKey(prog);
    if (IsChar(key, 'Y') || IsChar(key, 'y')) return YesNoEsc::kYes;
    if (IsChar(key, 'N') || IsChar(key, 'n')) return YesNoEsc::kNo;
    if (IsChar(key, kKeyEsc)) return YesNoEsc::kEscape;
    if (key.empty()) {
      int status = 0, presses = 0, x = 0, y = 0;
      MouseButtonPress(p, kRightButton, status, presses, x, y);
      if (presses > 0) return YesNoEsc::kEscape;
      MouseButtonPress(p, kLeftButton, status, presses, x, y);
      if (presses > 0 && RowOfPixel(y) == row) {
        if (ColumnOfPixel(x) == yesColumn) return YesNoEsc::kYes;
        if (ColumnOfPixel(x) == noColumn) return YesNoEsc::kNo;
      }
      p.IdleWait();
    }
  }
}

void ShowLockKeys(Program& prog) {
  const int status = prog.platform.Peek(0x40, 0x17);
  const bool caps = status & 64, num = status & 32;
  if (caps != prog.state.capsShown) {
    PutAt(prog, kCapsLockAt.row, kCapsLockAt.column, caps ? " CAP " : "     ", caps ? 112 : 7);
    prog.state.capsShown = caps;
  }
  if (num != prog.state.numShown) {
    PutAt(prog, kNumLockAt.row, kNumLockAt.column, num ? " NUM " : "     ", num ? 112 : 7);
    prog.state.numShown = num;
  }
}

void NormalCursor(Program& prog) {
  if (Mono(prog)) Screen(prog).SetCursorShape(12, 13);
  else Screen(prog).SetCursorShape(6, 7);
}

void BlockCursor(Program& prog) {
  if (Mono(prog)) Screen(prog).SetCursorShape(0, 13);
  else Screen(prog).SetCursorShape(0, 7);
}

EditResult LineEditor(Program& prog, std::string& text, const LineField& field) {
  const int maxLength = field.maxLength, attr = field.attr;
  const bool digitsOnly = field.digitsOnly, upperCase = field.upperCase;
  if (static_cast<int>(text.size()) > maxLength) return EditResult::kTooLong;
  TextScreen& s = Screen(prog);
  const int page = s.activePage();
  const CursorState start = s.cursor(page);
  const std::string original = text;
  std::string begin = text;

restart:
  std::string work = begin;
  work.resize(static_cast<size_t>(maxLength), ' ');
  int L = static_cast<int>(begin.size());
  int p = 1;
  bool insert = false;
  EditResult result = EditResult::kForward;
  auto place = [&] { s.SetCursor(page, start.row, start.column + p - 1); };
  auto printFrom = [&](int from) {  // reprints work[from..max]
    s.SetCursor(page, start.row, start.column + from - 1);
    PrintAttr(prog.platform, std::string_view(work).substr(static_cast<size_t>(from - 1)), attr, page);
    place();
  };
  // Takes out the character at position `at`; the rest moves left.
  auto deleteAt = [&](int at) {
    work.erase(static_cast<size_t>(at - 1), 1);
    work += ' ';
    printFrom(at);
    --L;
  };
  printFrom(1);
  NormalCursor(prog);
  s.SetCursorVisible(true);
  place();

  for (;;) {
    ShowLockKeys(prog);
    if (insert && L < p) {
      insert = false;
      NormalCursor(prog);
    }
    if (p > maxLength) break;
    place();
    std::string key = ReadKey(prog);
    int mx = 0, my = 0;
    const int buttons = Buttons(prog, mx, my);
    if (buttons & kLeftButtonDown) {
      if (field.click) *field.click = ClickPosition{mx, my};
      if (field.keepOnClick) text = work.substr(0, static_cast<size_t>(L));
      NormalCursor(prog);
      s.SetCursorVisible(false);
      return EditResult::kClick;
    }
    if (buttons & kRightButtonDown) key = std::string(1, static_cast<char>(kKeyEsc));  // the right button is Esc
    if (key.empty()) {
      prog.platform.IdleWait();
      continue;
    }
    // A character with no CP437 form, and a line end in a paste (a field
    // holds one line), are refused.
    if (IsRefusedChar(key) || IsPastedLineEnd(key)) {
      prog.WarningTune();
      continue;
    }
    if (key.size() == 2 && key[0] == '\0') {
      const int scan = static_cast<unsigned char>(key[1]);
      if (const std::optional<EditResult> exit = FieldExit(key)) {
        result = *exit;
        goto finish;
      }
      switch (scan) {
        case kScanLeft:
          if (p == 1) {
            result = EditResult::kBackward;
            goto finish;
          }
          --p;
          break;
        case kScanRight: ++p; break;
        case kScanHome: p = 1; break;
        case kScanEnd: p = L + 1; break;
        case kScanCtrlLeft: {
          if (p == 1) break;
          int q = p - 1;
          while (q > 1 && work[static_cast<size_t>(q - 1)] == ' ') --q;
          while (q > 1 && work[static_cast<size_t>(q - 2)] != ' ') --q;
          p = q;
          break;
        }
        case kScanCtrlRight: {
          int q = p;
          while (q <= L && work[static_cast<size_t>(q - 1)] != ' ') ++q;
          while (q <= L && work[static_cast<size_t>(q - 1)] == ' ') ++q;
          if (q <= L) p = q;
          break;
        }
        case kScanIns:
          if (insert) {
            insert = false;
            NormalCursor(prog);
          } else if (p <= L && L < maxLength) {
            insert = true;
            BlockCursor(prog);
          }
          break;
        case kScanDel:
          if (p <= L) deleteAt(p);
          break;
        case kScanCtrlEnd:
          if (p <= L) {
            for (int i = p; i <= L; ++i) work[static_cast<size_t>(i - 1)] = ' ';
            printFrom(p);
            L = p - 1;
          }
          break;
        case kScanAltC:  // clear
          begin.clear();
          insert = false;
          goto restart;
        case kScanAltR:  // restore
          begin = original;
          insert = false;
          goto restart;
        default: break;
      }
      continue;
    }
    if (const std::optional<EditResult> exit = FieldExit(key)) {
      result = *exit;
      break;
    }
    if (IsChar(key, kKeyBackspace)) {
      if (p == 1) continue;
      --p;
      if (p <= L) deleteAt(p);
      continue;
    }
    unsigned char ch = static_cast<unsigned char>(TextChar(key));
    if (ch == 0) continue;  // other control characters and command codes
    if (upperCase) ch = AsciiUpper(ch);
    if (digitsOnly && (ch < '0' || ch > '9')) {
      prog.WarningTune();
      continue;
    }
    if (!insert) {
      work[static_cast<size_t>(p - 1)] = static_cast<char>(ch);
      printFrom(p);
      ++p;
      if (p - 1 > L) L = p - 1;
      if (L == maxLength && p > L) {
        result = EditResult::kForward;
        break;
      }
    } else {
      ++L;
      work.insert(static_cast<size_t>(p - 1), 1, static_cast<char>(ch));
      work.resize(static_cast<size_t>(maxLength));
      printFrom(p);
      ++p;
      if (L == maxLength) {
        result = EditResult::kForward;
        break;
      }
    }
  }
finish:
  NormalCursor(prog);
  text = work.substr(0, static_cast<size_t>(L));
  s.SetCursorVisible(false);
  return result;
}

EditResult NumberEditor(Program& prog, double& value, const NumberField& numberField) {
  int width = numberField.width;
  const int attr = numberField.attr;
  if (width == 0) width = 1;
  TextScreen& s = Screen(prog);
  const int page = s.activePage();
  const CursorState start = s.cursor(page);

restart:
  std::string t = BasicStr(value);
  if (!t.empty() && t[0] == ' ') t.erase(0, 1);
  if (t == "0") t.clear();
  if (static_cast<int>(t.size()) > width) return EditResult::kTooLong;
  std::string field = std::string(static_cast<size_t>(width) - t.size(), ' ') + t;
  EditResult result = EditResult::kForward;
  bool overwrite;
  int pos;
  if (value >= 1) {
    overwrite = true;
    pos = width - static_cast<int>(BasicStr(value).size()) + 2;
  } else {
    overwrite = false;
    pos = width;
  }
  auto show = [&] {
    s.SetCursor(page, start.row, start.column);
    PrintAttr(prog.platform, field, attr, page);
    s.SetCursor(page, start.row, start.column + std::min(pos, width) - 1);
  };
  show();
  NormalCursor(prog);
  s.SetCursorVisible(true);

  for (;;) {
    ShowLockKeys(prog);
    if (pos > width) break;
    s.SetCursor(page, start.row, start.column + pos - 1);
    std::string key = ReadKey(prog);
    int mx = 0, my = 0;
    if (Buttons(prog, mx, my) & kRightButtonDown) key = std::string(1, static_cast<char>(kKeyEsc));  // the right button is Esc
    if (key.empty()) {
      prog.platform.IdleWait();
      continue;
    }
    auto at = [&](int i) -> char& { return field[static_cast<size_t>(i - 1)]; };
    if (const std::optional<EditResult> exit = FieldExit(key)) {
      result = *exit;
      break;
    }
    if (key.size() == 2 && key[0] == '\0') {
      const int scan = static_cast<unsigned char>(key[1]);
      if (scan == kScanLeft) {
        overwrite = true;
        if (at(pos) != ' ' && pos > 1) --pos;
        continue;
      }
      if (scan == kScanRight) {
        overwrite = true;
        ++pos;
        continue;
      }
      if (scan == AltScanFor('C')) {
        value = 0;
        goto restart;
      }
      if (scan == kScanDel) {
        if (pos == 1 || at(pos - 1) == ' ') {
          at(pos) = ' ';
          show();
          ++pos;
        }
      }
      continue;
    }
    // A pasted digit types as a typed one.
    const unsigned char ch = static_cast<unsigned char>(key.size() == 1 ? key[0] : TextChar(key));
    if (ch == 0) continue;
    if (ch == kKeyBackspace) {
      overwrite = true;
      if (at(pos) != ' ' && pos > 1) --pos;
      continue;
    }
    if (ch == ' ') {
      overwrite = true;
      if (pos == 1 || at(pos - 1) == ' ') {
        at(pos) = ' ';
        show();
        ++pos;
      }
      continue;
    }
    bool digit = ch >= '0' && ch <= '9';
    if (ch == '-') {
      digit = pos == 1 || (field.find('-') == std::string::npos && at(pos - 1) == ' ');
      if (!digit) continue;
    }
    if (!digit) continue;
    if (overwrite) {
      at(pos) = static_cast<char>(ch);
      ++pos;
      show();
    } else {
      field.erase(0, 1);
      field += static_cast<char>(ch);
      if (field[0] != ' ') pos = width + 1;
      show();
      if (pos > width) {
        result = EditResult::kForward;
        break;
      }
    }
  }
  value = BasicVal(field);
  s.SetCursorVisible(false);
  return result;
}

}  // namespace zeb
