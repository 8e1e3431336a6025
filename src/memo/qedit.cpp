#include "memo/qedit.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "lowlevel/lowlevel.h"
#include "memo/memo_text.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "shell/editors.h"
#include "shell/program.h"

namespace zeb {

namespace {

// The editor's fixed geometry and settings, whatever the caller passes.
constexpr int kWidth = 74;
constexpr int kHeight = 20;
constexpr int kMargin = 65;
constexpr int kFrameStyle = 1;
constexpr int kTextAttr = 7;
constexpr int kTabStep = 5;

constexpr int kRulerAttr = 112;
constexpr int kMarkAttr = 112;   // a marked block
constexpr int kFlashAttr = 112;  // a line about to be deleted
constexpr int kHelpAttr = 79;
constexpr int kShadowAttr = 8;
constexpr const char* kExitLabel = "[  ESC - EXIT  ]";
constexpr int kExitLabelOffset = 30;  // the label's column on the bottom frame, from the frame's left

// The help box: the help text's first 8 lines and its last, 57 columns wide,
// at a fixed place whatever the frame's, with a shadow one row down and two
// columns right.
constexpr int kHelpBoxRows = 9;
constexpr Rect kHelpBox{2, 22, 2 + kHelpBoxRows - 1, 22 + kHelpWidth - 1};
constexpr Rect kHelpShadowRight{kHelpBox.top + 1, kHelpBox.right + 1, kHelpBox.bottom + 1, kHelpBox.right + 2};
constexpr Rect kHelpShadowBelow{kHelpBox.bottom + 1, kHelpBox.left + 2, kHelpBox.bottom + 1, kHelpBox.right + 2};
constexpr Rect kHelpArea{kHelpBox.top, kHelpBox.left, kHelpShadowBelow.bottom, kHelpShadowRight.right};

// The cursor's last scan line on colour adapters and on the others.
constexpr int kColourCursorBottom = 7, kMonoCursorBottom = 12;

// A memo line is stored in 71 characters. No key may make the text of a
// line (its trailing blanks aside) longer than that: such a key is undone
// with a beep, so nothing the user typed is cut off when the memo is saved.
constexpr int kStoredWidth = 71;
// The cursor column stays below this, so a line never grows without bound
// by typing blanks past its end.
constexpr int kMaxColumn = 250;

// The two-byte code of the back-tab operation (Shift+Tab invokes it too).
constexpr int kScanBackTab = 5;

int Len(const std::string& s) { return static_cast<int>(s.size()); }

// The length of a line without its trailing blanks.
int ContentLength(const std::string& s) {
  const size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? 0 : static_cast<int>(n) + 1;
}

bool HoldsHardReturn(const std::string& s) { return s.find(kHardReturn) != std::string::npos; }

// A marked block: the lines `top` to `bottom` and the columns `left` to
// `right`, all inclusive; empty when right < left.
struct Block {
  int top = 1, left = 1, bottom = 1, right = 0;
  bool empty() const { return right < left; }
};

class MemoEditor {
 public:
  MemoEditor(Program& prog, std::vector<std::string>& lines)
      : prog_(prog),
        p_(prog.platform),
        s_(prog.platform.screen()),
        page_(prog.platform.screen().activePage()),
        lines_(lines),
        last_(static_cast<int>(lines.size()) - 1),
        ruler_(MakeRuler(kMargin)) {}

  void Run(bool restoreScreen);

 private:
  // --- Text ---------------------------------------------------------------
  std::string& Line(int n) { return lines_[static_cast<size_t>(n)]; }
  bool Full() { return !Line(last_).empty(); }
  int LastNonEmpty();
  void NoteInUse();
  int Longest();
  void RemoveLine(int n);
  void InsertLine(int n, std::string text);
  void Wrap(int from);
  void Reflow(int from);

  // --- Keys -----------------------------------------------------------------
  bool Handle(const Key& key);
  bool Dispatch(const Key& key);
  bool DispatchChar(int ch);
  void DispatchScan(int scan);
  void TypeChar(char ch);
  void Backspace();
  void Enter();
  void Tab();
  void BackTab();
  void DeleteChar();
  void DeleteLine();
  void InsertEmptyLine();
  void WordLeft();
  void WordRight();
  void Help();
  void Refuse() { prog_.Beep(); }

  // --- Blocks -------------------------------------------------------------
  Block MarkedBlock() const;
  void Capture(const Block& b);
  void DeleteBlock(const Block& b);
  void Paste();

  // --- Screen ---------------------------------------------------------------
  void KeepCursorVisible();
  void Draw();
  void SetCursorShape();
  // The text area inside the frame, and the screen row and column of a
  // line and a column of the text as the window now shows them.
  Rect TextArea() const { return Rect{row0_ + 1, col0_ + 1, row0_ + kHeight, col0_ + kWidth}; }
  int RowOf(int line) const { return TextArea().top + line - top_; }
  int ColumnOf(int column) const { return TextArea().left + column - left_; }

  Program& prog_;
  Platform& p_;
  TextScreen& s_;
  int page_;
  std::vector<std::string>& lines_;
  int last_;  // the last usable line
  std::string ruler_;

  int inUse_ = 0;  // lines in use; never below the last non-empty line
  int cy_ = 1, cx_ = 1;  // cursor line and column
  int top_ = 1, left_ = 1;  // first line and first column shown
  bool insert_ = false;
  int row0_ = 1, col0_ = 1;  // the frame's top-left corner, where the caller put the cursor
  int cursorBottom_ = kColourCursorBottom;

  bool marking_ = false;
  int anchorLine_ = 1, anchorColumn_ = 1;
  std::vector<std::string> pasteBuffer_;
};

// --- Text -------------------------------------------------------------------

int MemoEditor::LastNonEmpty() {
  for (int n = last_; n >= 1; --n)
    if (!Line(n).empty()) return n;
  return 0;
}

void MemoEditor::NoteInUse() { inUse_ = std::clamp(std::max(inUse_, LastNonEmpty()), 0, last_); }

int MemoEditor::Longest() {
  int longest = 0;
  for (int n = 1; n <= last_; ++n) longest = std::max(longest, ContentLength(Line(n)));
  return longest;
}

// Removes line n; the lines below move up and the last line becomes empty.
void MemoEditor::RemoveLine(int n) {
  DeleteElement(lines_, n, last_ - n);
  Line(last_).clear();
}

// Inserts a line at n; the lines below move down. Callers make sure the
// last line is empty, so nothing is pushed out of the array.
void MemoEditor::InsertLine(int n, std::string text) { InsertElement(lines_, n, text, last_ - n); }

// Moves the words past the margin down, line by line, from line `from`;
// the cursor goes with the word it stands in.
void MemoEditor::Wrap(int from) {
  WrapLines(lines_, from, last_, kMargin, [&](int line, int start, bool inserted) {
    if (inserted) inUse_ = std::min(inUse_ + 1, last_);
    if (cy_ == line && cx_ >= start + 1) {
      cy_ = line + 1;
      cx_ -= start;
    }
  });
}

// Pulls text up into line `from` and the lines after it, up to the end of
// the paragraph.
void MemoEditor::Reflow(int from) {
  int L = from;
  while (L >= 1 && L < inUse_ && L < last_ && !Line(L).empty() && !HoldsHardReturn(Line(L))) {
    std::string& line = Line(L);
    std::string& next = Line(L + 1);
    if (next.empty() || next == std::string(1, kHardReturn)) return;
    // Where neither side has a blank, one goes between the two words.
    const bool separate = line.back() != ' ' && next.front() != ' ';
    const int room = kMargin - Len(line) + 1 - (separate ? 1 : 0);
    int n = 0;  // characters to move
    bool whole = false;
    if (Len(next) <= room) {
      n = Len(next);
      whole = true;
    } else if (room < 1) {
      n = 0;
    } else if (next[static_cast<size_t>(room - 1)] == ' ') {
      n = room;
      while (n < Len(next) && next[static_cast<size_t>(n)] == ' ') ++n;
    } else {
      for (int i = room - 2; i >= 0; --i)
        if (next[static_cast<size_t>(i)] == ' ') {
          n = i + 1;
          break;
        }
    }
    if (n > 0) {
      if (separate) line.push_back(' ');
      line.append(next, 0, static_cast<size_t>(n));
      next.erase(0, static_cast<size_t>(n));
    }
    if (next.empty()) {
      const bool wasLast = L + 1 >= inUse_;
      RemoveLine(L + 1);
      inUse_ = std::max(inUse_ - 1, 0);
      if (wasLast) return;
      continue;  // pull more into line L
    }
    if (!whole) ++L;
  }
}

// --- Keys -------------------------------------------------------------------

// Runs one key. A key that would make a line longer than a memo line can
// hold is undone. Returns false on Esc.
bool MemoEditor::Handle(const Key& key) {
  const std::vector<std::string> before = lines_;
  const int cy = cy_, cx = cx_, top = top_, left = left_, inUse = inUse_;
  const int longestBefore = Longest();
  const bool go = Dispatch(key);
  NoteInUse();
  const int longest = Longest();
  if (longest > kStoredWidth && longest > longestBefore) {
    lines_ = before;
    cy_ = cy, cx_ = cx, top_ = top, left_ = left, inUse_ = inUse;
    Refuse();
  }
  return go;
}

bool MemoEditor::Dispatch(const Key& key) {
  if (key.empty()) return true;
  if (IsRefusedChar(key)) {
    Refuse();
    return true;
  }
  // A text character (typed from 127 up, or pasted) is only ever typed; a
  // line end in a paste goes to the next line as Enter does.
  const bool text = TextChar(key) != 0 && key.IsText();
  const bool lineEnd = IsPastedLineEnd(key);
  const bool extended = key.IsExtended();
  const int code = extended ? key.scan() : key.cp437();

  if (extended && code >= kScanShiftHome && code <= kScanShiftPgDn) {
    // Shift + a cursor key marks a block from where the marking began.
    if (!marking_) {
      marking_ = true;
      anchorLine_ = cy_;
      anchorColumn_ = cx_;
    }
    DispatchScan(code - kScanShiftFlag);
    return true;
  }
  if (marking_) {
    // Any other key ends the marking. Esc drops the block; every other key
    // captures it and then does its own work, except Del, which deletes
    // the block instead.
    marking_ = false;
    if (!extended && !text && !lineEnd && code == kKeyEsc) return true;
    const Block b = MarkedBlock();
    if (!b.empty()) {
      Capture(b);
      if (extended && (code == kScanDel || code == kScanShiftDel)) {
        DeleteBlock(b);
        return true;
      }
    }
  }
  if (extended) {
    DispatchScan(code);
    return true;
  }
  if (lineEnd) {
    // Enter on the last line does nothing; a pasted line end that finds no
    // line left says so.
    if (cy_ >= last_) Refuse();
    else Enter();
    return true;
  }
  if (text) {
    // 255 marks a paragraph's end; a typed no-break space is a blank.
    TypeChar(code == static_cast<unsigned char>(kHardReturn) ? ' ' : static_cast<char>(code));
    return true;
  }
  return DispatchChar(code);
}

bool MemoEditor::DispatchChar(int ch) {
  if (ch == kKeyF1) {
    Help();
  } else if (ch >= 127) {
    // Other command codes of the function-key table: no command here.
  } else if (ch >= 32) {
    TypeChar(static_cast<char>(ch));
  } else {
    switch (ch) {
      case kKeyBackspace: Backspace(); break;
      case kKeyEnter: Enter(); break;
      case kKeyTab: Tab(); break;
      case kKeyCtrlY: DeleteLine(); break;
      case kKeyCtrlN: InsertEmptyLine(); break;
      case kKeyEsc: return false;
      default: break;  // other control characters are ignored
    }
  }
  return true;
}

void MemoEditor::DispatchScan(int scan) {
  if (scan == AltScanFor('I')) return InsertEmptyLine();
  if (scan == AltScanFor('L')) return DeleteLine();
  switch (scan) {
    case kScanF1: Help(); break;
    case kScanUp: cy_ = std::max(cy_ - 1, 1); break;
    case kScanDown: cy_ = std::min(cy_ + 1, last_); break;
    case kScanLeft:
      if (cx_ > 1) {
        --cx_;
      } else if (cy_ > 1) {
        --cy_;
        cx_ = kMargin;
      }
      break;
    case kScanRight:
      if (cx_ + 1 <= kMargin) {
        ++cx_;
      } else if (cy_ < last_) {
        ++cy_;
        cx_ = 1;
      }
      break;
    case kScanCtrlLeft: WordLeft(); break;
    case kScanCtrlRight: WordRight(); break;
    case kScanHome: {
      const std::string& line = Line(cy_);
      const size_t first = line.find_first_not_of(' ');
      cx_ = first == std::string::npos ? Len(line) + 1 : static_cast<int>(first) + 1;
      break;
    }
    case kScanEnd: cx_ = Len(Line(cy_)) + 1; break;
    case kScanCtrlHome: cy_ = top_; break;
    case kScanCtrlEnd: cy_ = std::min(top_ + kHeight - 1, last_); break;
    case kScanPgUp:
      top_ = std::max(top_ - kHeight, 1);
      cy_ = std::max(cy_ - kHeight, 1);
      break;
    case kScanPgDn:
      top_ = std::min(top_ + kHeight, std::max(last_ - kHeight + 1, 1));
      cy_ = std::min(cy_ + kHeight, last_);
      break;
    case kScanCtrlPgUp:
      cy_ = 1, cx_ = 1, top_ = 1;
      break;
    case kScanCtrlPgDn:
      if (top_ <= last_ - kHeight && inUse_ > 0) cy_ = inUse_;
      break;
    case kScanIns:
      insert_ = !insert_;
      SetCursorShape();
      break;
    case kScanDel:
    case kScanShiftDel: DeleteChar(); break;
    case kScanShiftIns: Paste(); break;
    case kScanBackTab:
    case kScanShiftTab: BackTab(); break;
    default: break;
  }
}

void MemoEditor::TypeChar(char ch) {
  if (cx_ >= kMaxColumn) return Refuse();
  std::string& line = Line(cy_);
  const int oldLength = Len(line);
  if (oldLength < cx_) line.resize(static_cast<size_t>(cx_), ' ');
  inUse_ = std::max(inUse_, cy_);
  if (insert_ && cx_ <= oldLength) {
    line.insert(static_cast<size_t>(cx_ - 1), 1, ch);
    Wrap(cy_);
  } else {
    line[static_cast<size_t>(cx_ - 1)] = ch;
    if (cx_ > kMargin) Wrap(cy_);
  }
  ++cx_;
}

void MemoEditor::Backspace() {
  if (cx_ > 1) {
    --cx_;
    std::string& line = Line(cy_);
    if (cx_ <= Len(line)) {
      if (insert_) {
        line.erase(static_cast<size_t>(cx_ - 1), 1);
        Reflow(cy_);
      } else {
        line[static_cast<size_t>(cx_ - 1)] = ' ';
      }
    }
    return;
  }
  if (cy_ <= 1) return;
  // Join the line to the previous one. A paragraph end there goes: the two
  // lines become one paragraph. Any other last character is text and stays.
  const int prev = cy_ - 1;
  std::string& above = Line(prev);
  if (!above.empty() && above.back() == kHardReturn) above.pop_back();
  const int column = Len(above) + 1;
  const std::string current = Line(cy_);
  above += current;
  if (cy_ <= inUse_ || !current.empty()) {
    RemoveLine(cy_);
    inUse_ = std::max(inUse_ - 1, 0);
  }
  cy_ = prev;
  cx_ = column;
  NoteInUse();
  Wrap(cy_);
}

void MemoEditor::Enter() {
  if (cy_ >= last_) return;
  if (insert_) {
    // Splitting needs a new line; with every line in use Enter is refused
    // rather than push the last line out of the array.
    if (Full()) return Refuse();
    std::string& line = Line(cy_);
    std::string tail = cx_ <= Len(line) ? line.substr(static_cast<size_t>(cx_ - 1)) : std::string();
    line.resize(static_cast<size_t>(std::min(cx_ - 1, Len(line))));
    line.push_back(kHardReturn);
    InsertLine(cy_ + 1, std::move(tail));
    inUse_ = std::min(inUse_ + 1, last_);
  }
  ++cy_;
  cx_ = 1;
  NoteInUse();
  Reflow(cy_);
}

void MemoEditor::Tab() {
  if (cx_ + kTabStep > kMargin) return;
  std::string& line = Line(cy_);
  if (insert_ && Len(line) >= cx_) {
    line.insert(static_cast<size_t>(cx_ - 1), static_cast<size_t>(kTabStep), ' ');
    Wrap(cy_);
  }
  cx_ += kTabStep;
}

void MemoEditor::BackTab() {
  const int n = std::min(kTabStep, cx_ - 1);
  if (n <= 0) return;
  cx_ -= n;
  if (!insert_) return;
  std::string& line = Line(cy_);
  if (cx_ <= Len(line)) line.erase(static_cast<size_t>(cx_ - 1), static_cast<size_t>(n));
  Reflow(cy_);
}

void MemoEditor::DeleteChar() {
  std::string& line = Line(cy_);
  if (cx_ < Len(line)) {
    line.erase(static_cast<size_t>(cx_ - 1), 1);
    Reflow(cy_);
    return;
  }
  // On or after the last character: cut the line before the cursor and
  // join the next line to it.
  if (Len(line) > cx_ - 1) line.resize(static_cast<size_t>(cx_ - 1));
  if (cy_ < last_ && (cy_ < inUse_ || !Line(cy_ + 1).empty())) {
    const std::string next = Line(cy_ + 1);
    // The joined text continues the paragraph: a paragraph end before the
    // cursor becomes the blank it looks like, so it never lands inside a line.
    if (!next.empty() && !line.empty() && line.back() == kHardReturn) line.back() = ' ';
    if (!next.empty()) line.resize(static_cast<size_t>(cx_ - 1), ' ');
    line += next;
    const bool inside = cy_ + 1 <= inUse_;
    RemoveLine(cy_ + 1);
    if (inside) inUse_ = std::max(inUse_ - 1, 0);
  }
  NoteInUse();
  Wrap(cy_);
}

void MemoEditor::DeleteLine() {
  if (cy_ > inUse_) return;
  const Rect area = TextArea();
  PaintRectPage(p_, Rect{RowOf(cy_), area.left, RowOf(cy_), area.right}, kFlashAttr, page_);
  WaitTicks(p_, 1);
  RemoveLine(cy_);
  inUse_ = std::max(inUse_ - 1, 0);
}

void MemoEditor::InsertEmptyLine() {
  if (cy_ > inUse_) return;
  // With every line in use the insertion is refused rather than push the
  // last line out of the array.
  if (Full()) return Refuse();
  inUse_ = std::min(inUse_ + 1, last_);
  InsertLine(cy_, std::string());
}

void MemoEditor::WordLeft() {
  int l = cy_, p = cx_;  // look before column p of line l
  for (;;) {
    const std::string& line = Line(l);
    int q = std::min(p - 1, Len(line));  // the column before p
    while (q >= 1 && line[static_cast<size_t>(q - 1)] == ' ') --q;
    if (q >= 1) {
      while (q > 1 && line[static_cast<size_t>(q - 2)] != ' ') --q;
      cy_ = l;
      cx_ = q;
      return;
    }
    if (l == 1) {
      cy_ = 1;
      cx_ = 1;
      return;
    }
    --l;
    p = Len(Line(l)) + 1;
  }
}

void MemoEditor::WordRight() {
  int l = cy_, p = cx_;
  auto blank = [&](int column) { return Line(l)[static_cast<size_t>(column - 1)] == ' '; };
  while (p <= Len(Line(l)) && !blank(p)) ++p;
  for (;;) {
    while (p <= Len(Line(l)) && blank(p)) ++p;
    if (p <= Len(Line(l)) || l >= inUse_) break;
    ++l;
    p = 1;
    if (Line(l).empty() || !blank(1)) break;
  }
  cy_ = l;
  cx_ = p;
}

void MemoEditor::Help() {
  CellBuffer saved;
  SaveRect(p_, kHelpArea, saved, page_);
  std::array<std::string, kHelpLines> text;
  HelpText(text);
  std::array<std::string, kHelpBoxRows> shown;
  for (int i = 0; i < kHelpBoxRows - 1; ++i) shown[static_cast<size_t>(i)] = text[static_cast<size_t>(i)];
  shown[kHelpBoxRows - 1] = text[kHelpLines - 1];
  const CursorState keep = s_.cursor(page_);
  s_.SetCursor(page_, kHelpBox.top, kHelpBox.left);
  WriteLines(p_, shown.data(), kHelpBoxRows, 1, kHelpWidth, kHelpAttr, page_);
  PaintRectPage(p_, kHelpShadowRight, kShadowAttr, page_);
  PaintRectPage(p_, kHelpShadowBelow, kShadowAttr, page_);
  s_.SetCursor(page_, keep.row, keep.column);
  // Wait for a key without taking it: Esc only closes the box, any other
  // key is then handled as editor input.
  while (KeyWaiting(p_) == 0) p_.IdleWait();
  RestoreRect(p_, kHelpArea, saved, page_);
  if (KeyWaiting(p_) == kKeyEsc) ReadKey(prog_);
}

// --- Blocks -----------------------------------------------------------------

// The block between where the marking began and the cursor: the cells the
// cursor passed over across, on every line it passed over down.
Block MemoEditor::MarkedBlock() const {
  Block b;
  b.top = std::min(anchorLine_, cy_);
  b.bottom = std::max(anchorLine_, cy_);
  b.left = std::min(anchorColumn_, cx_);
  b.right = std::max(anchorColumn_, cx_) - 1;
  return b;
}

void MemoEditor::Capture(const Block& b) {
  pasteBuffer_.clear();
  for (int l = b.top; l <= b.bottom; ++l) {
    const std::string& line = Line(l);
    std::string row;
    for (int c = b.left; c <= b.right; ++c) {
      const char ch = c <= Len(line) ? line[static_cast<size_t>(c - 1)] : ' ';
      // A paragraph end inside a block would land in the middle of a line.
      row.push_back(ch == kHardReturn ? ' ' : ch);
    }
    pasteBuffer_.push_back(row);
  }
}

void MemoEditor::DeleteBlock(const Block& b) {
  for (int l = b.top; l <= b.bottom; ++l) {
    std::string& line = Line(l);
    if (Len(line) >= b.left)
      line.erase(static_cast<size_t>(b.left - 1), static_cast<size_t>(b.right - b.left + 1));
  }
  for (int l = b.bottom; l >= b.top; --l) Reflow(l);
  cy_ = b.top;
  cx_ = b.left;
}

// Inserts the captured block at the cursor, one row of it on each line
// from the cursor line down, and wraps the lines.
void MemoEditor::Paste() {
  if (pasteBuffer_.empty()) return;
  const int first = cy_;
  const int rows = static_cast<int>(pasteBuffer_.size());
  if (first + rows - 1 > last_) return Refuse();
  for (int k = 0; k < rows; ++k) {
    std::string& line = Line(first + k);
    if (Len(line) < cx_ - 1) line.resize(static_cast<size_t>(cx_ - 1), ' ');
    line.insert(static_cast<size_t>(cx_ - 1), pasteBuffer_[static_cast<size_t>(k)]);
  }
  NoteInUse();
  for (int k = rows - 1; k >= 0; --k) Wrap(first + k);
}

// --- Screen -----------------------------------------------------------------

void MemoEditor::KeepCursorVisible() {
  cy_ = std::clamp(cy_, 1, last_);
  cx_ = std::clamp(cx_, 1, kMaxColumn);
  if (cy_ < top_) top_ = cy_;
  if (cy_ > top_ + kHeight - 1) top_ = cy_ - kHeight + 1;
  top_ = std::clamp(top_, 1, std::max(last_ - kHeight + 1, 1));
  if (cx_ < left_) left_ = cx_;
  if (cx_ > left_ + kWidth - 1) left_ = cx_ - kWidth + 1;
  left_ = std::max(left_, 1);
}

void MemoEditor::Draw() {
  const Rect area = TextArea();
  // The ruler over the text area, on the frame's top row.
  s_.SetCursor(page_, row0_, area.left);
  PrintAttr(p_, std::string_view(ruler_).substr(static_cast<size_t>(left_ % 100), kWidth), kRulerAttr, page_);

  const int rows = std::min(kHeight, last_ - top_ + 1);
  s_.SetCursor(page_, area.top, area.left);
  if (rows > 0) WriteLines(p_, &Line(top_), rows, left_, kWidth, kTextAttr, page_);
  if (rows < kHeight)
    ClearRect(p_, Rect{area.top + std::max(rows, 0), area.left, area.bottom, area.right}, kTextAttr, page_);

  if (marking_) {
    const Block b = MarkedBlock();
    const int l1 = std::max(b.top, top_), l2 = std::min(b.bottom, top_ + kHeight - 1);
    const int c1 = std::max(b.left, left_), c2 = std::min(b.right, left_ + kWidth - 1);
    if (l1 <= l2 && c1 <= c2)
      PaintRectPage(p_, Rect{RowOf(l1), ColumnOf(c1), RowOf(l2), ColumnOf(c2)}, kMarkAttr, page_);
  }
  s_.SetCursor(page_, RowOf(cy_), ColumnOf(cx_));
  s_.SetCursorVisible(true);
}

// A full block in insert mode, a thin line at the bottom in overwrite mode.
void MemoEditor::SetCursorShape() { s_.SetCursorShape(insert_ ? 0 : cursorBottom_ - 1, cursorBottom_); }

void MemoEditor::Run(bool restoreScreen) {
  const CursorState corner = s_.cursor(page_);
  row0_ = corner.row;
  col0_ = corner.column;
  const int shapeStart = s_.cursorStart(), shapeEnd = s_.cursorEnd();
  const bool cursorWasVisible = s_.cursorVisible();
  const int type = GetDisplayType(p_);
  cursorBottom_ = IsColourDisplay(type) ? kColourCursorBottom : kMonoCursorBottom;

  // Save the screen under the frame (the part of it on the screen) and
  // draw the frame.
  const Rect frame{row0_, col0_, row0_ + kHeight + 1, col0_ + kWidth + 1};
  const Rect under{std::max(frame.top, 1), std::max(frame.left, 1), std::min(frame.bottom, kScreenRows),
                   std::min(frame.right, kScreenColumns)};
  CellBuffer saved;
  const bool onScreen = under.top <= under.bottom && under.left <= under.right;
  if (onScreen) SaveRect(p_, under, saved, page_);
  DrawFrame(p_, frame, kFrameStyle, kTextAttr, page_);

  // Trailing blanks are the padding of the stored lines, not text.
  for (int n = 1; n <= last_; ++n) {
    std::string& line = Line(n);
    line.resize(static_cast<size_t>(ContentLength(line)));
  }
  NoteInUse();
  for (int n = 1; n <= inUse_ && n <= last_; ++n) {
    if (Line(n).empty()) continue;
    Wrap(n);
    Reflow(n);
  }
  cy_ = 1, cx_ = 1, top_ = 1, left_ = 1;

  s_.SetCursor(page_, frame.bottom, frame.left + kExitLabelOffset);
  PrintAttr(p_, kExitLabel, kTextAttr, page_);
  ClearRect(p_, TextArea(), kTextAttr, page_);
  SetCursorShape();

  for (;;) {
    KeepCursorVisible();
    Draw();
    if (!Handle(WaitKey(prog_))) break;
  }

  if (restoreScreen && onScreen) RestoreRect(p_, under, saved, page_);
  s_.SetCursorShape(shapeStart, shapeEnd);
  s_.SetCursorVisible(cursorWasVisible);
}

}  // namespace

void QEdit(Program& prog, std::vector<std::string>& lines, int& width, int& height, int& margin, int& frame,
           int& colour, int& action) {
  width = kWidth;
  height = kHeight;
  margin = kMargin;
  frame = kFrameStyle;
  colour = kTextAttr;
  // The caller's action code decides what Esc does with the screen.
  const bool restoreScreen = action == 0;
  action = 1;
  if (lines.size() < 2) return;  // no line to edit
  MemoEditor editor(prog, lines);
  action = 3;
  editor.Run(restoreScreen);
}

void InstallMemoModules(Modules& modules) { modules.memoEditor = QEdit; }

}  // namespace zeb
