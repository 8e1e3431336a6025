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

Key ReadKey(Program& prog) { return prog.platform.ReadKey(); }

std::optional<EditResult> FieldExit(const Key& key) {
  if (IsChar(key, kKeyEnter) || IsChar(key, kKeyTab) || IsScan(key, kScanDown)) return EditResult::kForward;
  if (IsScan(key, kScanUp) || IsScan(key, kScanShiftTab)) return EditResult::kBackward;
  if (IsChar(key, kKeyEsc)) return EditResult::kEscape;
  return std::nullopt;
}

Key WaitKey(Program& prog) {
  for (;;) {
    const Key k = prog.platform.ReadKey();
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
    const Key key = ReadKey(prog);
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
    const Key key = ReadKey(prog);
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

LineEditorState::LineEditorState(Program& prog, std::string& text, const LineField& field)
    : prog_(prog), text_(text), field_(field), original_(text) {
  TextScreen& s = Screen(prog_);
  page_ = s.activePage();
  const CursorState start = s.cursor(page_);
  row_ = start.row;
  column_ = start.column;
}

EditStep LineEditorState::Begin() {
  if (static_cast<int>(text_.size()) > field_.maxLength) {
    finished_ = true;
    result_ = EditResult::kTooLong;
    return result_;
  }
  Restart(text_);
  return Settle();
}

void LineEditorState::Restart(const std::string& from) {
  work_ = from;
  work_.resize(static_cast<size_t>(field_.maxLength), ' ');
  length_ = static_cast<int>(from.size());
  p_ = 1;
  insert_ = false;
  PrintFrom(1);
  NormalCursor(prog_);
  Screen(prog_).SetCursorVisible(true);
  PlaceCursor();
}

EditStep LineEditorState::Settle() {
  ShowLockKeys(prog_);
  // Insert mode needs a character under the cursor.
  if (insert_ && length_ < p_) {
    insert_ = false;
    NormalCursor(prog_);
  }
  if (p_ > field_.maxLength) return Finish(EditResult::kForward);
  PlaceCursor();
  return std::nullopt;
}

void LineEditorState::Idle() {
  ShowLockKeys(prog_);
  PlaceCursor();
}

EditResult LineEditorState::Finish(EditResult result) {
  NormalCursor(prog_);
  text_ = Text();
  Screen(prog_).SetCursorVisible(false);
  finished_ = true;
  result_ = result;
  return result;
}

EditResult LineEditorState::Click(ClickPosition at) {
  if (finished_) return result_;
  if (field_.click) *field_.click = at;
  if (field_.keepOnClick) text_ = Text();
  NormalCursor(prog_);
  Screen(prog_).SetCursorVisible(false);
  finished_ = true;
  result_ = EditResult::kClick;
  return result_;
}

std::string LineEditorState::Text() const { return work_.substr(0, static_cast<size_t>(length_)); }

void LineEditorState::PlaceCursor() { Screen(prog_).SetCursor(page_, row_, column_ + p_ - 1); }

void LineEditorState::PrintFrom(int from) {
  Screen(prog_).SetCursor(page_, row_, column_ + from - 1);
  PrintAttr(prog_.platform, std::string_view(work_).substr(static_cast<size_t>(from - 1)), field_.attr, page_);
  PlaceCursor();
}

void LineEditorState::DeleteAt(int at) {
  work_.erase(static_cast<size_t>(at - 1), 1);
  work_ += ' ';
  PrintFrom(at);
  --length_;
}

EditStep LineEditorState::Key(const zeb::Key& key) {
  if (finished_) return result_;
  // A character with no CP437 form, and a line end in a paste (a field
  // holds one line), are refused.
  if (IsRefusedChar(key) || IsPastedLineEnd(key)) {
    prog_.WarningTune();
    return Settle();
  }
  if (const std::optional<EditResult> exit = FieldExit(key)) return Finish(*exit);
  if (key.IsExtended()) {
    switch (key.scan()) {
      case kScanLeft:
        if (p_ == 1) return Finish(EditResult::kBackward);
        --p_;
        break;
      case kScanRight: ++p_; break;
      case kScanHome: p_ = 1; break;
      case kScanEnd: p_ = length_ + 1; break;
      case kScanCtrlLeft: {
        if (p_ == 1) break;
        int q = p_ - 1;
        while (q > 1 && work_[static_cast<size_t>(q - 1)] == ' ') --q;
        while (q > 1 && work_[static_cast<size_t>(q - 2)] != ' ') --q;
        p_ = q;
        break;
      }
      case kScanCtrlRight: {
        int q = p_;
        while (q <= length_ && work_[static_cast<size_t>(q - 1)] != ' ') ++q;
        while (q <= length_ && work_[static_cast<size_t>(q - 1)] == ' ') ++q;
        if (q <= length_) p_ = q;
        break;
      }
      case kScanIns:
        if (insert_) {
          insert_ = false;
          NormalCursor(prog_);
        } else if (p_ <= length_ && length_ < field_.maxLength) {
          insert_ = true;
          BlockCursor(prog_);
        }
        break;
      case kScanDel:
        if (p_ <= length_) DeleteAt(p_);
        break;
      case kScanCtrlEnd:
        if (p_ <= length_) {
          for (int i = p_; i <= length_; ++i) work_[static_cast<size_t>(i - 1)] = ' ';
          PrintFrom(p_);
          length_ = p_ - 1;
        }
        break;
      case kScanAltC: Restart(std::string()); break;  // clear
      case kScanAltR: Restart(original_); break;      // restore
      default: break;
    }
    return Settle();
  }
  if (IsChar(key, kKeyBackspace)) {
    if (p_ > 1) {
      --p_;
      if (p_ <= length_) DeleteAt(p_);
    }
    return Settle();
  }
  unsigned char ch = static_cast<unsigned char>(TextChar(key));
  if (ch == 0) return Settle();  // other control characters and command codes
  if (field_.upperCase) ch = AsciiUpper(ch);
  if (field_.digitsOnly && (ch < '0' || ch > '9')) {
    prog_.WarningTune();
    return Settle();
  }
  Type(ch);
  // The field is full with the cursor beyond the text: the editor finishes.
  if (length_ == field_.maxLength && (insert_ || p_ > length_)) return Finish(EditResult::kForward);
  return Settle();
}

void LineEditorState::Type(unsigned char ch) {
  if (!insert_) {
    work_[static_cast<size_t>(p_ - 1)] = static_cast<char>(ch);
    PrintFrom(p_);
    ++p_;
    if (p_ - 1 > length_) length_ = p_ - 1;
  } else {
    ++length_;
    work_.insert(static_cast<size_t>(p_ - 1), 1, static_cast<char>(ch));
    work_.resize(static_cast<size_t>(field_.maxLength));
    PrintFrom(p_);
    ++p_;
  }
}

// Reads the keys and the mouse and feeds the editor until it finishes.
EditResult LineEditor(Program& prog, std::string& text, const LineField& field) {
  LineEditorState editor(prog, text, field);
  EditStep step = editor.Begin();
  while (!step) {
    Key key = ReadKey(prog);
    int mx = 0, my = 0;
    const int buttons = Buttons(prog, mx, my);
    if (buttons & kLeftButtonDown) return editor.Click(ClickPosition{mx, my});
    if (buttons & kRightButtonDown) key = Key::Char(kKeyEsc);  // the right button is Esc
    if (key.empty()) {
      prog.platform.IdleWait();
      editor.Idle();
      continue;
    }
    step = editor.Key(key);
  }
  return *step;
}

NumberEditorState::NumberEditorState(Program& prog, double& value, const NumberField& field)
    : prog_(prog), value_(value), width_(field.width == 0 ? 1 : field.width), attr_(field.attr) {
  TextScreen& s = Screen(prog_);
  page_ = s.activePage();
  const CursorState start = s.cursor(page_);
  row_ = start.row;
  column_ = start.column;
}

EditStep NumberEditorState::Begin() { return Restart(); }

EditStep NumberEditorState::Restart() {
  std::string t = BasicStr(value_);
  if (!t.empty() && t[0] == ' ') t.erase(0, 1);
  if (t == "0") t.clear();
  if (static_cast<int>(t.size()) > width_) {
    finished_ = true;
    result_ = EditResult::kTooLong;
    return result_;
  }
  field_ = std::string(static_cast<size_t>(width_) - t.size(), ' ') + t;
  if (value_ >= 1) {
    // Typing overwrites from the first digit (the value's text counts a sign place).
    overwrite_ = true;
    pos_ = width_ - static_cast<int>(BasicStr(value_).size()) + 2;
  } else {
    // Digits enter from the right.
    overwrite_ = false;
    pos_ = width_;
  }
  Show();
  NormalCursor(prog_);
  Screen(prog_).SetCursorVisible(true);
  return Settle();
}

EditStep NumberEditorState::Settle() {
  ShowLockKeys(prog_);
  if (pos_ > width_) return Finish(EditResult::kForward);
  Screen(prog_).SetCursor(page_, row_, column_ + pos_ - 1);
  return std::nullopt;
}

void NumberEditorState::Idle() {
  ShowLockKeys(prog_);
  Screen(prog_).SetCursor(page_, row_, column_ + pos_ - 1);
}

EditResult NumberEditorState::Finish(EditResult result) {
  value_ = BasicVal(field_);
  Screen(prog_).SetCursorVisible(false);
  finished_ = true;
  result_ = result;
  return result;
}

void NumberEditorState::Show() {
  TextScreen& s = Screen(prog_);
  s.SetCursor(page_, row_, column_);
  PrintAttr(prog_.platform, field_, attr_, page_);
  s.SetCursor(page_, row_, column_ + std::min(pos_, width_) - 1);
}

void NumberEditorState::BlankUnderCursor() {
  if (pos_ == 1 || At(pos_ - 1) == ' ') {
    At(pos_) = ' ';
    Show();
    ++pos_;
  }
}

EditStep NumberEditorState::Key(const zeb::Key& key) {
  if (finished_) return result_;
  if (const std::optional<EditResult> exit = FieldExit(key)) return Finish(*exit);
  if (key.IsExtended()) {
    const int scan = key.scan();
    if (scan == kScanLeft) {
      overwrite_ = true;
      if (At(pos_) != ' ' && pos_ > 1) --pos_;
    } else if (scan == kScanRight) {
      overwrite_ = true;
      ++pos_;
    } else if (scan == AltScanFor('C')) {
      value_ = 0;
      return Restart();
    } else if (scan == kScanDel) {
      BlankUnderCursor();
    }
    return Settle();
  }
  // A pasted digit types as a typed one.
  const unsigned char ch = static_cast<unsigned char>(key.IsCommandChar() ? key.code() : TextChar(key));
  if (ch == kKeyBackspace) {
    overwrite_ = true;
    if (At(pos_) != ' ' && pos_ > 1) --pos_;
    return Settle();
  }
  if (ch == ' ') {
    overwrite_ = true;
    BlankUnderCursor();
    return Settle();
  }
  // "-" types as a digit at the first position, or after a blank when the
  // field holds none yet.
  const bool digit = (ch >= '0' && ch <= '9') ||
                     (ch == '-' && (pos_ == 1 || (field_.find('-') == std::string::npos && At(pos_ - 1) == ' ')));
  if (!digit) return Settle();  // anything else is ignored
  if (overwrite_) {
    At(pos_) = static_cast<char>(ch);
    ++pos_;
    Show();
    return Settle();
  }
  field_.erase(0, 1);
  field_ += static_cast<char>(ch);
  // The field is full as soon as its first position is no longer blank.
  if (field_[0] != ' ') pos_ = width_ + 1;
  Show();
  if (pos_ > width_) return Finish(EditResult::kForward);
  return Settle();
}

// Reads the keys and the mouse and feeds the editor until it finishes.
EditResult NumberEditor(Program& prog, double& value, const NumberField& field) {
  NumberEditorState editor(prog, value, field);
  EditStep step = editor.Begin();
  while (!step) {
    Key key = ReadKey(prog);
    int mx = 0, my = 0;
    if (Buttons(prog, mx, my) & kRightButtonDown) key = Key::Char(kKeyEsc);  // the right button is Esc
    if (key.empty()) {
      prog.platform.IdleWait();
      editor.Idle();
      continue;
    }
    step = editor.Key(key);
  }
  return *step;
}

}  // namespace zeb
