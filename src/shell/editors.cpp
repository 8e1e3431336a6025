#include "shell/editors.h"

#include <algorithm>

#include "lowlevel/lowlevel.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/screen.h"
#include "shell/basic_text.h"
#include "shell/program.h"
#include "store/codec.h"

namespace zeb {

namespace {

// The line editor's own Alt keys: Alt+C clears the field, Alt+R restores the
// text it started with.
constexpr int kScanAltC = 46, kScanAltR = 19;
// The lock keys' flags on the key bar.
constexpr ScreenPoint kCapsLockAt{25, 69};
constexpr ScreenPoint kNumLockAt{25, 75};

// Chooses between the two sets of cursor lines in NormalCursor and BlockCursor.
bool Mono(Program& prog) { return prog.platform.Peek(0x40, 0x63) == 180; }

TextScreen& Screen(Program& prog) { return prog.platform.screen(); }

// Prints on the active page and puts the cursor back where it was, so the lock-key flags can
// change while a field is being edited without disturbing its cursor.
void PutAt(Program& prog, int row, int column, std::string_view text, int attr) {
  TextScreen& s = Screen(prog);
  const CursorState keep = s.cursor(s.activePage());
  s.SetCursor(s.activePage(), row, column);
  PrintAttr(prog.platform, text, attr, s.activePage());
  s.SetCursor(s.activePage(), keep.row, keep.column);
}

// Whether a character takes no cell of its own on the screen (a combining
// mark, a zero-width joiner or variation selector), so that it belongs to the
// character before it, as the screen's UTF-8 printing counts it.
bool JoinsTheCharacterBefore(char32_t character) {
  std::string bytes;
  AppendUtf8(character, bytes);
  return Utf8Cells(bytes) == 0;
}

// The Unicode character a key types in a UTF-8 field, or 0: the code point
// it carries (the refused character's is one CP437 lacks), else the
// character of its CP437 code. A pasted line end types nothing.
char32_t TypedCharacter(const Key& key) {
  if (key.IsPastedLineEnd()) return 0;
  if (key.IsRefusedChar()) return key.unicode();
  const int code = key.TextChar();
  if (code == 0) return 0;
  if (key.unicode() != 0) return key.unicode();
  char32_t character = 0;
  return DecodeUtf8(Cp437ToUtf8(static_cast<uint8_t>(code)), character) > 0 ? character : 0;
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
  // The key is looked at before it is taken, so one that is neither Esc nor F8 stays waiting for
  // whoever reads next.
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
  // The editors call this on every round of their loops, so a flag is printed only when it differs
  // from what the state says is on the screen.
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

// LineEditor shows this shape while insert mode is on.
void BlockCursor(Program& prog) {
  if (Mono(prog)) Screen(prog).SetCursorShape(0, 13);
  else Screen(prog).SetCursorShape(0, 7);
}

LineEditorState::LineEditorState(Program& prog, std::string& text, const LineField& field)
    : prog_(prog), text_(text), field_(field), original_(text), utf8_(field.charset == TextCharset::kUtf8) {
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

void LineEditorState::PlaceCursor() { Screen(prog_).SetCursor(page_, row_, ColumnOf(p_)); }

void LineEditorState::PrintFrom(int from) {
  TextScreen& s = Screen(prog_);
  const int column = ColumnOf(from);
  s.SetCursor(page_, row_, column);
  if (!utf8_) {
    PrintAttr(prog_.platform, std::string_view(work_).substr(static_cast<size_t>(from - 1)), field_.attr, page_);
  } else {
    // The characters from `from` to the end of the text, then blanks to the
    // end of the field's cells.
    const int before = column - column_;
    int written = 0;
    if (from <= length_) {
      written = PrintUtf8(prog_.platform, std::string_view(work_).substr(static_cast<size_t>(from - 1),
                                                                        static_cast<size_t>(length_ - from + 1)),
                          field_.attr, page_, field_.maxLength - before);
    }
    if (const int blanks = field_.maxLength - before - written; blanks > 0) {
      s.SetCursor(page_, row_, column + written);
      PrintAttr(prog_.platform, std::string(static_cast<size_t>(blanks), ' '), field_.attr, page_);
    }
  }
  PlaceCursor();
}

void LineEditorState::DeleteAt(int at) {
  const int bytes = CharBytesAt(at);
  work_.erase(static_cast<size_t>(at - 1), static_cast<size_t>(bytes));
  work_.append(static_cast<size_t>(bytes), ' ');
  length_ -= bytes;
  PrintFrom(at);
}

int LineEditorState::CharBytesAt(int at) const {
  if (!utf8_ || at > length_) return 1;
  const std::string_view rest = std::string_view(work_).substr(static_cast<size_t>(at - 1),
                                                               static_cast<size_t>(length_ - at + 1));
  char32_t character = 0;
  size_t bytes = DecodeUtf8(rest, character);
  if (bytes == 0) return static_cast<int>(rest.size());  // a sequence cut off at the end of the text
  while (bytes < rest.size()) {
    const size_t next = DecodeUtf8(rest.substr(bytes), character);
    if (next == 0 || !JoinsTheCharacterBefore(character)) break;
    bytes += next;
  }
  return static_cast<int>(bytes);
}

int LineEditorState::CharBytesBefore(int at) const {
  if (!utf8_ || at - 1 > length_) return 1;
  int start = 1;
  for (;;) {
    const int bytes = CharBytesAt(start);
    if (start + bytes >= at) return at - start;
    start += bytes;
  }
}

int LineEditorState::ColumnOf(int at) const {
  if (!utf8_) return column_ + at - 1;
  if (at - 1 <= length_) return column_ + Utf8Cells(std::string_view(work_).substr(0, static_cast<size_t>(at - 1)));
  return column_ + Utf8Cells(std::string_view(work_).substr(0, static_cast<size_t>(length_))) + (at - 1 - length_);
}

EditStep LineEditorState::Key(const zeb::Key& key) {
  if (finished_) return result_;
  // A character with no CP437 form (in a CP437 field, or with no code point
  // to type), and a line end in a paste (a field holds one line), are
  // refused.
  if ((IsRefusedChar(key) && (!utf8_ || key.unicode() == 0)) || IsPastedLineEnd(key)) {
    prog_.WarningTune();
    return Settle();
  }
  if (const std::optional<EditResult> exit = FieldExit(key)) return Finish(*exit);
  if (key.IsExtended()) {
    switch (key.scan()) {
      case kScanLeft:
        if (p_ == 1) return Finish(EditResult::kBackward);
        p_ -= CharBytesBefore(p_);
        break;
      case kScanRight: p_ += CharBytesAt(p_); break;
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
          length_ = p_ - 1;
          PrintFrom(p_);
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
      p_ -= CharBytesBefore(p_);
      if (p_ <= length_) DeleteAt(p_);
    }
    return Settle();
  }
  if (utf8_) {
    const char32_t character = TypedCharacter(key);
    if (character == 0) return Settle();  // other control characters and command codes
    return Character(character);
  }
  const unsigned char ch = static_cast<unsigned char>(TextChar(key));
  if (ch == 0) return Settle();  // other control characters and command codes
  return TypeText(ch);
}

EditStep LineEditorState::Character(char32_t character) {
  if (finished_) return result_;
  if (!utf8_) {
    const int code = UnicodeToCp437(character);
    if (code < 32) {  // CP437 lacks it (or it stands for a control code)
      prog_.WarningTune();
      return Settle();
    }
    return TypeText(static_cast<unsigned char>(code));
  }
  if (field_.upperCase && character >= 'a' && character <= 'z') character -= 'a' - 'A';
  if ((field_.digitsOnly && (character < '0' || character > '9')) || !TypeUtf8(character)) {
    prog_.WarningTune();
    return Settle();
  }
  return AfterTyping();
}

EditStep LineEditorState::TypeText(unsigned char ch) {
  if (field_.upperCase) ch = AsciiUpper(ch);
  if (field_.digitsOnly && (ch < '0' || ch > '9')) {
    prog_.WarningTune();
    return Settle();
  }
  Type(ch);
  return AfterTyping();
}

EditStep LineEditorState::AfterTyping() {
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

bool LineEditorState::TypeUtf8(char32_t character) {
  // Control characters, surrogates and what lies beyond Unicode are no text.
  if (character < 0x20 || (character >= 0x7F && character < 0xA0) || (character >= 0xD800 && character < 0xE000) ||
      character > 0x10FFFF) {
    return false;
  }
  std::string bytes;
  AppendUtf8(character, bytes);
  std::string text = Text();
  int from = p_;  // the reprint starts with the character typed
  if (JoinsTheCharacterBefore(character)) {
    // A combining mark goes with the character before the cursor, composed
    // with its last letter where Unicode has the two as one character.
    if (p_ == 1 || p_ - 1 > length_) return false;
    from = p_ - CharBytesBefore(p_);
    size_t last = static_cast<size_t>(from - 1), lastBytes = 0;
    char32_t lastCharacter = 0;
    for (size_t at = last; at < static_cast<size_t>(p_ - 1);) {
      const size_t n = std::max<size_t>(DecodeUtf8(std::string_view(text).substr(at, p_ - 1 - at), lastCharacter), 1);
      last = at;
      lastBytes = n;
      at += n;
    }
    const char32_t composed = ComposeCharacters(lastCharacter, character);
    if (composed != 0 && CharacterWidth(composed) == 1) {
      std::string composedBytes;
      AppendUtf8(composed, composedBytes);
      text.replace(last, lastBytes, composedBytes);
    } else {
      text.insert(static_cast<size_t>(p_ - 1), bytes);
    }
    if (static_cast<int>(text.size()) > field_.maxLength) return false;
    p_ += static_cast<int>(text.size()) - length_;
  } else if (insert_) {
    if (length_ + static_cast<int>(bytes.size()) > field_.maxLength) return false;
    text.insert(static_cast<size_t>(p_ - 1), bytes);
    p_ += static_cast<int>(bytes.size());
  } else {
    // Overwriting: the character under the cursor, or the blanks up to the
    // cursor beyond the text, give way to the one typed.
    if (p_ <= length_) {
      text.replace(static_cast<size_t>(p_ - 1), static_cast<size_t>(CharBytesAt(p_)), bytes);
    } else {
      text.append(static_cast<size_t>(p_ - 1 - length_), ' ');
      text += bytes;
    }
    if (static_cast<int>(text.size()) > field_.maxLength) return false;
    p_ += static_cast<int>(bytes.size());
  }
  length_ = static_cast<int>(text.size());
  work_ = std::move(text);
  work_.resize(static_cast<size_t>(field_.maxLength), ' ');
  PrintFrom(from);
  return true;
}

void PrintFieldText(Program& prog, std::string_view text, int width, int attr, TextCharset charset) {
  TextScreen& s = Screen(prog);
  const int page = s.activePage();
  if (charset != TextCharset::kUtf8) {
    PrintAttr(prog.platform, PadText(text, static_cast<size_t>(width)), attr, page);
    return;
  }
  const CursorState at = s.cursor(page);
  const int written = PrintUtf8(prog.platform, text, attr, page, width);
  if (written < width) {
    s.SetCursor(page, at.row, at.column + written);
    PrintAttr(prog.platform, std::string(static_cast<size_t>(width - written), ' '), attr, page);
    s.SetCursor(page, at.row, at.column);
  }
}

// While a UTF-8 field is edited, the keyboard delivers a character CP437
// lacks as itself instead of folding it; what it did before comes back after.
class KeepUnicodeWhileEditing {
 public:
  KeepUnicodeWhileEditing(Backend& backend, bool utf8) : backend_(backend), before_(backend.keepUnicode()) {
    if (utf8) backend_.SetKeepUnicode(true);
  }
  ~KeepUnicodeWhileEditing() { backend_.SetKeepUnicode(before_); }
  KeepUnicodeWhileEditing(const KeepUnicodeWhileEditing&) = delete;
  KeepUnicodeWhileEditing& operator=(const KeepUnicodeWhileEditing&) = delete;

 private:
  Backend& backend_;
  const bool before_;
};

// Reads the keys and the mouse and feeds the editor until it finishes.
EditResult LineEditor(Program& prog, std::string& text, const LineField& field) {
  const KeepUnicodeWhileEditing keepUnicode(prog.platform.backend(), field.charset == TextCharset::kUtf8);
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
