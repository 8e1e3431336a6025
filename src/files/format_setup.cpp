// The " SETUP CATALOG FORMAT " screen: FL mode 180.
//
// Screen layout (row r = 3..23 shows line r - 2):
//
//   row 1     ▒▒▒▒▒ SETUP CATALOG FORMAT ▒▒▒...  " FILENAME: stem " from column 35
//   rows 3-23 columns 1-14 the title, column 15 the index marker (◄ plain,
//             ☼ indexed), from column 16 a bar of the line's length with its
//             two-digit length over its start, then the value marker
//             (► no value, ≡ value)
//   row 24    the catalog's character set at 1, shown for a UTF-8 catalog
//             and once Ctrl+U was pressed: " ^U - CHARACTER SET: UTF-8 "
//             (" CHARACTER SET: UTF-8 " where the catalog has entries)
//   row 25    " F2 - [ column ] " at 1, " F3 - COPY " at 21, " F5 - SAVE " at 33,
//             the estimate " EST:#####, ENTRIES/MB " at 45, " F10 - EXIT " at 69
//
// The character set: Ctrl+U switches a catalog without entries between
// CP437 and UTF-8 (a catalog with entries keeps its set: Ctrl+U only shows
// it), and F5 stores it in record 39 of the format file. A CP437 catalog's
// screen shows nothing of it until Ctrl+U, and its record 39 is not written.
//
// What it writes: records 1 to 21 of the format file (title and line code)
// and the line widths and record length of the entry file's header (F5),
// the catalog name of the settings file (F3), and the filler records 41 to
// 55 of the format file on every way out.

#include <algorithm>
#include <array>
#include <string>

#include "files/files.h"
#include "files/fl_screen.h"
#include "lowlevel/lowlevel.h"
#include "platform/files.h"
#include "platform/input.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/screen_text.h"
#include "shell/settings_file.h"
#include "shell/startup.h"
#include "shell/windows.h"
#include "store/catalog_format.h"
#include "store/catalog_store.h"
#include "store/codec.h"

namespace zeb {

namespace {

constexpr int kFirstRow = 3;   // line 1
constexpr int kLastRow = 23;   // line 21
constexpr int kTitleColumn = 1;
constexpr int kBarColumn = 16;
constexpr int kMarkerColumn = 15;
constexpr int kTitleLength = 14;
constexpr int kIndexBytes = 45;    // what an indexed line adds to an entry's share of a megabyte
constexpr int kRecordOverhead = 17;  // status, next, previous, memo and the spare byte
constexpr int kMinHeaderRecordLength = 54;

// Where the format setup screen prints.
constexpr ScreenPoint kGettingSizesAt{1, 1};  // the note while the field sizes are read
constexpr ScreenPoint kTitleBarAt{1, 1};
constexpr ScreenPoint kFilenameAt{1, 35};
constexpr ScreenPoint kKeyRowAt{25, 1};  // the key bar
constexpr ScreenPoint kF2KeyAt{25, 1};
constexpr ScreenPoint kColumnLabelAt{25, 7};  // the column shown in the F2 box
constexpr ScreenPoint kF3KeyAt{25, 21};
constexpr ScreenPoint kF5KeyAt{25, 33};
constexpr ScreenPoint kSavingAt{25, 35};
constexpr ScreenPoint kEstimateAt{25, 45};
constexpr ScreenPoint kF10KeyAt{25, 69};
constexpr ScreenPoint kCharsetAt{24, 1};
constexpr int kCharsetLabelWidth = 28;
// Ctrl+U: the character set key.
constexpr int kCharsetKey = kKeyCtrlU;
constexpr ScreenPoint kWindowTextAt{10, 10};  // the two rows of a refusal or of the new name prompt, and the key prompt
constexpr ScreenPoint kWindowTextEndAt{11, 10};
constexpr ScreenPoint kWindowKeyAt{12, 10};
// The key labels that never change (F2's shows the column being set).
constexpr PlacedText kKeyLabels[] = {{kF3KeyAt, " F3 - COPY "}, {kF5KeyAt, " F5 - SAVE "}, {kF10KeyAt, " F10 - EXIT "}};
constexpr Rect kNameWindow = kNarrowWindow;  // the new name prompt and its refusals
// A left press on the key bar: the last column of each key's place (F2,
// F3, F5), and the first column of F10's.
constexpr int kKeyBarRow = kKeyRowAt.row;
constexpr int kF2PressLast = 19, kF3PressLast = 31, kF5PressLast = 43, kF10PressFirst = 68;

constexpr int kNewNameLength = 28;

constexpr uint8_t kLeftPointer = 17, kRightPointer = 16, kSun = 15, kValueMark = 240, kBar = 219, kShade = 177;

enum Column { kTitles = 0, kLengths, kIndexing, kValue };

constexpr const char* kColumnLabels[] = {"[ TITLES   ] ", "[ LENGTHS  ] ", "[ INDEXING ] ", "[  VALUE   ] "};

struct SetupLine {
  std::string title;
  int length = 0;
  bool indexed = false;
  bool value = false;
};

// The function keys while the screen runs: F2, F3 and F5 deliver their
// characters, F10 is Esc, and the others keep their extended codes. The
// keys in force before come back when the screen ends.
class SetupFunctionKeys {
 public:
  explicit SetupFunctionKeys(Keyboard& kb) : kb_(kb) {
    for (int n = 1; n <= 10; ++n) saved_[static_cast<size_t>(n - 1)] = kb.FunctionKey(n);
    for (int n = 1; n <= 10; ++n) kb.SetFunctionKey(n, -1);
    kb.SetFunctionKey(2, kKeyF2);
    kb.SetFunctionKey(3, kKeyF3);
    kb.SetFunctionKey(5, kKeyF5);
    kb.SetFunctionKey(10, kKeyEsc);
  }
  ~SetupFunctionKeys() {
    for (int n = 1; n <= 10; ++n) kb_.SetFunctionKey(n, saved_[static_cast<size_t>(n - 1)]);
  }
  SetupFunctionKeys(const SetupFunctionKeys&) = delete;
  SetupFunctionKeys& operator=(const SetupFunctionKeys&) = delete;

 private:
  Keyboard& kb_;
  std::array<int, 10> saved_{};
};

class FormatSetupScreen {
 public:
  explicit FormatSetupScreen(Program& prog) : prog_(prog), p_(prog.platform), keys_(prog.platform.keyboard()) {}

  void Run() {
    Open();
    KeyLoop();
    Leave();
  }

 private:
  // --- Colours and printing --------------------------------------------
  int Normal() const { return MakeAttr(text_, background_); }
  int Inverse() const { return MakeAttr(background_, text_); }
  int Accent() const { return MakeAttr(accent_, background_); }
  int LengthAttr() const { return MakeAttr(background_, 7); }
  void At(int row, int column, std::string_view s, int attr) { fl::PrintAt(prog_, row, column, s, attr); }
  void At(ScreenPoint at, std::string_view s, int attr) { At(at.row, at.column, s, attr); }
  void PutChar(int row, int column, uint8_t ch, int attr) {
    if (column < 1 || column > kScreenColumns) return;
    TextScreen& s = p_.screen();
    s.Put(s.activePage(), row, column, Cell{ch, static_cast<uint8_t>(attr)});
  }
  SetupLine& LineOf(int row) { return lines_[static_cast<size_t>(row - kFirstRow + 1)]; }
  static int RowOfLine(int line) { return kFirstRow + line - 1; }
  static int NextRow(int row) { return row + 1 > kLastRow ? kFirstRow : row + 1; }
  static int PreviousRow(int row) { return row - 1 < kFirstRow ? kLastRow : row - 1; }

  // --- Opening -----------------------------------------------------------
  void Open() {
    SettingsFile settings;
    settings.Open(prog_.files());
    const SettingsRecord colourRecord = settings.Read(kSettingsColourRecord);
    if (colourRecord.Number(kColourSettingNumber) > 1) {
      text_ = 15, background_ = 1, accent_ = 14;
    } else {
      text_ = 7, background_ = 0, accent_ = 7;
    }
    prog_.state.colours.text = text_;
    prog_.state.colours.background = background_;
    prog_.state.colours.accent = accent_;
    fl::ClearScreen(prog_, Normal());
    DrawKeyLabels();

    // The catalog the shell opens: the stored name when it passes the shell's
    // own check, else CATALOG.
    const SettingsRecord nameRecord = settings.Read(kSettingsCatalogRecord);
    settings.Close();
    bool badName = false;
    std::string name = CatalogNameFromSettings(nameRecord.Name(), nameRecord.Marker(), badName);
    if (badName) name = "CATALOG";
    stem_ = CatalogStemOf(name);

    LoadLines();
    for (int i = 1; i <= kLineCount; ++i) {
      At(RowOfLine(i), kTitleColumn, PadText(lines_[static_cast<size_t>(i)].title, kTitleLength), Normal());
      PutChar(RowOfLine(i), kMarkerColumn, kLeftPointer, Accent());
    }

    At(kGettingSizesAt, "Getting field sizes... ", Normal());
    const EntryHeader header = ReadHeader(stem_);
    hasEntries_ = header.count > 0;
    At(kGettingSizesAt, std::string(40, ' '), Normal());

    total_ = kRecordOverhead;
    for (int i = 1; i <= kLineCount; ++i) {
      SetupLine& line = lines_[static_cast<size_t>(i)];
      int length = header.integers[static_cast<size_t>(i)];
      if (length < 0 || length > kMaxLineWidth) length = 0;  // a damaged width counts as a missing line
      line.length = length;
      total_ += length;
      DrawBar(RowOfLine(i));
      if (line.indexed) total_ += kIndexBytes;
      DrawIndexMarker(RowOfLine(i));
    }

    charset_ = formatFile_.ReadCharset();
    charsetShown_ = charset_ == TextCharset::kUtf8;
    DrawCharset();

    column_ = hasEntries_ ? kIndexing : kTitles;
    DrawColumnLabel(true);
    row_ = kFirstRow;
    position_ = 1;
    DrawHeaderRow();
    ShowEstimate(OpeningEstimate());
  }

  // Records 1 to 21 of the format file, with the load rules of the setup:
  // a code above 3 is a value line (and loses 2); from the twelfth line
  // stored with code 3 on, lines come up not indexed.
  void LoadLines() {
    formatFile_.CloseFormatFile();
    formatFile_.OpenFormatFile(prog_.files(), stem_);
    int plainIndexed = 0;
    for (int i = 1; i <= kLineCount; ++i) {
      formatFile_.ReadFormatRecord(i);
      const FormatRecord& record = formatFile_.Record();
      const int stored = record.Code();
      SetupLine& line = lines_[static_cast<size_t>(i)];
      line = SetupLine{};
      int code = stored;
      if (code > kCodeIndexed) {
        line.value = true;
        code -= 2;
      }
      if (stored == kCodeIndexed) ++plainIndexed;
      line.indexed = code == kCodeIndexed && !(stored == kCodeIndexed && plainIndexed > kMaxIndexedLines);
      if (stored >= kCodePlain && stored <= kCodeIndexedValue) {
        line.title = TrimRight(record.Text());
      } else {
        line.title = "LINE " + std::to_string(i);
      }
    }
  }

  // The header of name.DAT (created empty when it does not exist).
  EntryHeader ReadHeader(const std::string& stem) {
    RecordFile entries;
    entries.Open(prog_.files(), stem + ".DAT", kHeaderOpenLength);
    std::array<uint8_t, kHeaderOpenLength> bytes{};
    entries.Read(1, bytes.data());
    return DecodeEntryHeader(bytes.data());
  }

  // --- Drawing -------------------------------------------------------------
  void DrawKeyLabels() {
    for (const PlacedText& label : kKeyLabels) At(label.at, label.text, Inverse());
  }

  void DrawColumnLabel(bool whole) {
    if (whole) {
      At(kF2KeyAt, hasEntries_ ? " F2 - [ INDEXING ] " : " F2 - [ TITLES   ]", Inverse());
    } else {
      At(kColumnLabelAt, kColumnLabels[column_], Inverse());
    }
  }

  // Row 24: the character set, where it is shown.
  void DrawCharset() {
    At(kCharsetAt, std::string(kCharsetLabelWidth, ' '), Normal());
    if (!charsetShown_) return;
    const std::string label = std::string(hasEntries_ ? " " : " ^U - ") + "CHARACTER SET: " +
                              std::string(CharsetName(charset_)) + " ";
    At(kCharsetAt, label, Inverse());
  }

  // Ctrl+U: shows the character set, and switches it where the catalog has
  // no entries yet.
  void CharsetKey() {
    if (charsetShown_ && !hasEntries_)
      charset_ = charset_ == TextCharset::kUtf8 ? TextCharset::kCp437 : TextCharset::kUtf8;
    charsetShown_ = true;
    DrawCharset();
  }

  void DrawHeaderRow() {
    At(kTitleBarAt, std::string(5, static_cast<char>(kShade)) + " SETUP CATALOG FORMAT " + std::string(52, static_cast<char>(kShade)),
       Normal());
    At(kFilenameAt, " FILENAME: " + stem_ + " ", Normal());
  }

  // The bar from column 16, the value marker after it and the length over
  // its start.
  void DrawBar(int row) {
    const SetupLine& line = LineOf(row);
    for (int k = 0; k < line.length; ++k) PutChar(row, kBarColumn + k, kBar, Normal());
    PutChar(row, kBarColumn + line.length, line.value ? kValueMark : kRightPointer, Accent());
    if (line.length != 0) At(row, kBarColumn, TwoDigits(line.length), LengthAttr());
  }

  void DrawIndexMarker(int row) {
    PutChar(row, kMarkerColumn, LineOf(row).indexed ? kSun : kLeftPointer, Accent());
  }

  // The row in normal colours: title, bar, value marker and length.
  void RedrawRow(int row) {
    At(row, kTitleColumn, PadText(LineOf(row).title, kTitleLength), Normal());
    At(row, kBarColumn, std::string(65, ' '), Normal());
    DrawBar(row);
  }

  static std::string TwoDigits(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s.substr(s.size() - 2);
  }

  double OpeningEstimate() const { return total_ < 18 ? 0 : 1'000'000.0 / total_; }
  double ChangedEstimate() const { return total_ < 18 ? 0 : 1'000'000.0 / (total_ + kRecordOverhead); }
  void ShowEstimate(double estimate) { At(kEstimateAt, FormatNumber(" EST:#####, ENTRIES/MB ", estimate), Inverse()); }

  // --- The key loop ----------------------------------------------------------
  void KeyLoop() {
    TextScreen& s = p_.screen();
    for (;;) {
      const int cursorColumn = column_ == kLengths ? kBarColumn : kTitleColumn;
      prog_.state.CursorRow = row_;
      prog_.state.CursorColumn = cursorColumn;
      At(row_, kTitleColumn, std::string(kTitleLength, ' '), Normal());
      At(row_, kTitleColumn, LineOf(row_).title, Inverse());
      s.SetCursor(s.activePage(), row_, cursorColumn);
      s.SetCursorShape(4, 7);  // a half-height block
      s.SetCursorVisible(true);

      Key key;
      int pressRow = 0, pressColumn = 0;
      bool rightPress = false;
      WaitForInput(key, pressRow, pressColumn, rightPress);
      if (rightPress || IsChar(key, kKeyEsc)) return;
      if (pressRow > 0) {
        if (OnPress(pressRow, pressColumn)) return;
        continue;
      }
      if (OnKey(key)) return;
    }
  }

  // Waits for a key or a button press (the pointer is shown).
  void WaitForInput(Key& key, int& pressRow, int& pressColumn, bool& rightPress) {
    MouseShow(p_);
    for (;;) {
      key = ReadKey(prog_);
      if (!key.empty()) return;
      int status = 0, presses = 0, x = 0, y = 0;
      MouseButtonPress(p_, kRightButton, status, presses, x, y);
      if (presses > 0) {
        rightPress = true;
        return;
      }
      MouseButtonPress(p_, kLeftButton, status, presses, x, y);
      if (presses > 0) {
        WaitTicks(p_, 4);
        ClearMousePresses(prog_.platform);
        pressRow = RowOfPixel(y);
        pressColumn = ColumnOfPixel(x);
        return;
      }
      p_.IdleWait();
    }
  }

  // Returns true when the screen is left.
  bool OnKey(const Key& key) {
    if (IsChar(key, kKeyF5)) {
      Save();
      return true;
    }
    if (IsChar(key, kKeyF2)) {
      NextColumn();
      return false;
    }
    if (IsChar(key, kKeyF3)) {
      NewCatalogName();
      return false;
    }
    if (IsRefusedChar(key)) {
      prog_.Beep();  // a character with no CP437 form
      return false;
    }
    if (IsChar(key, kCharsetKey)) {
      CharsetKey();
      return false;
    }
    if (key.IsExtended()) {
      MoveToRow(IsScan(key, kScanUp) ? PreviousRow(row_) : NextRow(row_));
      return false;
    }
    // A text character types as its character; a line end in a paste is
    // Enter.
    const unsigned char ch = static_cast<unsigned char>(key.cp437());
    switch (column_) {
      case kTitles: TitleKey(ch); break;
      case kLengths: LengthKey(ch); break;
      case kIndexing:
        if (ch == kKeyEnter) ToggleIndexed(row_);
        break;
      case kValue:
        if (ch == kKeyEnter) ToggleValue(row_);
        break;
      default: break;
    }
    return false;
  }

  void MoveToRow(int row) {
    RedrawRow(row_);
    digits_.clear();
    row_ = row;
    position_ = 1;
  }

  void TitleKey(unsigned char ch) {
    SetupLine& line = LineOf(row_);
    if (ch == kKeyEnter) {
      At(row_, kTitleColumn, PadText(line.title, kTitleLength), Normal());
      row_ = NextRow(row_);
      position_ = 1;
      return;
    }
    if (ch == kKeyBackspace) {
      if (!line.title.empty()) line.title.pop_back();
      // Typing goes on at the end of what is left.
      position_ = line.title.empty() ? 1 : static_cast<int>(line.title.size()) + 1;
      return;
    }
    if (ch < 32) return;  // other control characters
    if (position_ == 1) line.title = std::string(1, static_cast<char>(ch));
    else line.title += static_cast<char>(ch);
    ++position_;
    if (position_ >= kTitleLength + 1) {
      At(row_, kTitleColumn, PadText(line.title, kTitleLength), Normal());
      row_ = NextRow(row_);
      position_ = 1;
    }
  }

  void LengthKey(unsigned char ch) {
    SetupLine& line = LineOf(row_);
    if (ch == kKeyEnter) {
      digits_.clear();
      if (line.length < 2) {
        total_ -= line.length;
        line.length = 0;
        ShowEstimate(ChangedEstimate());
      }
      RedrawRow(row_);
      DrawIndexMarker(row_);
      row_ = NextRow(row_);
      position_ = 1;
      return;
    }
    if (ch >= 32) {
      digits_ += static_cast<char>(ch);
      if (digits_.size() > 2) digits_.erase(0, digits_.size() - 2);
      total_ -= line.length;
      line.length = std::clamp(static_cast<int>(BasicVal(digits_)), 0, kMaxLineWidth);
      At(row_, kBarColumn, TwoDigits(line.length), LengthAttr());
      total_ += line.length;
      ShowEstimate(ChangedEstimate());
    }
    DrawIndexMarker(row_);
  }

  void ToggleIndexed(int row) {
    SetupLine& line = LineOf(row);
    if (line.length < 2) return;
    line.indexed = !line.indexed;
    total_ += line.indexed ? kIndexBytes : -kIndexBytes;
    DrawIndexMarker(row);
    ShowEstimate(ChangedEstimate());
  }

  void ToggleValue(int row) {
    SetupLine& line = LineOf(row);
    if (line.length < 2) return;
    line.value = !line.value;
    PutChar(row, kBarColumn + line.length, line.value ? kValueMark : kRightPointer, Accent());
  }

  // F2: titles, lengths, indexing, value, titles ...; a catalog with entries
  // keeps its line lengths, so the lengths column is passed over.
  void NextColumn() {
    column_ = (column_ + 1) % 4;
    if (column_ == kLengths && hasEntries_) column_ = kIndexing;
    position_ = 1;
    digits_.clear();
    DrawColumnLabel(false);
  }

  // A left press: returns true when the screen is left.
  bool OnPress(int row, int column) {
    if (row == kKeyBarRow) {
      if (column <= kF2PressLast) NextColumn();
      else if (column <= kF3PressLast) NewCatalogName();
      else if (column <= kF5PressLast) {
        Save();
        return true;
      } else if (column >= kF10PressFirst) {
        return true;
      }
      return false;
    }
    if (row == kCharsetAt.row && charsetShown_ && column >= kCharsetAt.column && column < kCharsetLabelWidth) {
      CharsetKey();
      return false;
    }
    if (row < kFirstRow || row > kLastRow) return false;
    if (column_ == kIndexing) ToggleIndexed(row);
    else if (column_ == kValue) ToggleValue(row);
    else MoveToRow(row);
    return false;
  }

  // --- F3: the format under a new catalog name ------------------------------
  void Refuse(const std::string& first, const std::string& second) {
    ScopedWindow window(p_, prog_.windows, kNameWindow);
    At(kWindowTextAt, first, 116);
    At(kWindowTextEndAt, second, 116);
    At(kWindowKeyAt, "Push any key... ", 116);
    fl::WaitOneKey(prog_);
    window.Close();
  }

  void NewCatalogName() {
    ScopedWindow window(p_, prog_.windows, kNameWindow);
    At(kWindowTextAt, "Enter the name for the", 116);
    At(kWindowTextEndAt, "new catalog: ", 116);
    std::string name;
    // A click ends the name as Enter does.
    const EditResult result = LineEditor(prog_, name, {.maxLength = kNewNameLength, .attr = 116, .keepOnClick = true});
    if (result == EditResult::kClick) fl::EndClick(prog_);
    window.Close();
    if (result == EditResult::kEscape) return;

    const bool lettersOnly = std::none_of(name.begin(), name.end(), [](char c) { return (c >= '1' && c <= '9') || c == '.'; });
    if (!lettersOnly) {
      Refuse(name + " has been entered as the catalog name.", "Only letters may be included in a catalog name.");
      return;
    }
    if (ValidFileName(name + ".SET") == 0) {
      Refuse(name + " has been entered as the catalog name.", "This is not a valid catalog name.");
      return;
    }
    if (ReadHeader(name).count > 0) {
      Refuse(name + " has been entered as the filename.", "This is an existing catalog name that has entries.");
      return;
    }

    // The settings file names the new catalog (its marker stays as it was).
    SettingsFile settings;
    settings.Open(prog_.files());
    SettingsRecord record = settings.Read(kSettingsCatalogRecord);
    record.SetName(name);
    settings.Write(kSettingsCatalogRecord, record);
    settings.Close();

    stem_ = name;
    formatFile_.CloseFormatFile();
    formatFile_.OpenFormatFile(prog_.files(), stem_);
    hasEntries_ = false;
    column_ = kTitles;
    DrawCharset();
    At(kKeyRowAt, std::string(kScreenColumns, ' '), Normal());
    DrawKeyLabels();
    DrawColumnLabel(true);
    DrawHeaderRow();
    ShowEstimate(ChangedEstimate());
  }

  // --- F5 and leaving -----------------------------------------------------------
  void Save() {
    At(kSavingAt, "  SAVING  ", Inverse());
    for (int i = 1; i <= kLineCount; ++i) {
      const SetupLine& line = lines_[static_cast<size_t>(i)];
      // A line of length 0 does not exist: it is neither indexed nor totalled,
      // whatever was set for it before its length went.
      const bool exists = line.length != 0;
      formatFile_.WriteLine(i, line.title,
                            kCodePlain + (exists && line.indexed ? 1 : 0) + (exists && line.value ? 2 : 0));
    }

    RecordFile entries;
    entries.Open(prog_.files(), stem_ + ".DAT", kHeaderOpenLength);
    std::array<uint8_t, kHeaderOpenLength> bytes{};
    entries.Read(1, bytes.data());
    // A catalog that holds entries keeps its layout: new widths would make
    // every stored entry read wrongly.
    if (DecodeEntryHeader(bytes.data()).count > 0) return;
    formatFile_.WriteCharset(charset_);
    std::array<int, kLineCount + 1> widths{};
    int sum = 0;
    for (int i = 1; i <= kLineCount; ++i) {
      widths[static_cast<size_t>(i)] = lines_[static_cast<size_t>(i)].length;
      sum += lines_[static_cast<size_t>(i)].length;
    }
    EncodeHeaderLayout(widths, std::max(kRecordOverhead + sum, kMinHeaderRecordLength), bytes.data());
    entries.Write(1, bytes.data());
  }

  // Every way out writes the filler records 41 to 55.
  void Leave() {
    formatFile_.WriteFiller();
    formatFile_.CloseFormatFile();
  }

  Program& prog_;
  Platform& p_;
  SetupFunctionKeys keys_;
  int text_ = 7, background_ = 0, accent_ = 7;
  std::string stem_;
  std::array<SetupLine, kLineCount + 1> lines_;
  bool hasEntries_ = false;
  int column_ = kTitles;
  int row_ = kFirstRow;
  int position_ = 1;
  std::string digits_;
  int total_ = kRecordOverhead;
  TextCharset charset_ = TextCharset::kCp437;
  bool charsetShown_ = false;  // row 24 shows the character set
  CatalogFormat formatFile_;
};

}  // namespace

void SetupCatalogFormat(Program& prog) {
  FormatSetupScreen screen(prog);
  screen.Run();
}

}  // namespace zeb
