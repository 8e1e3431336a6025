// The SORT module: the sort menu, the sort passes that relink the entries,
// clearing the sort and erasing an index.
#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "index/index.h"
#include "platform/journal.h"
#include "index/index_internal.h"
#include "index/sort_engine.h"
#include "platform/ascii.h"
#include "shell/basic_text.h"
#include "shell/editors.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/run.h"
#include "shell/screen_text.h"
#include "shell/startup.h"
#include "shell/windows.h"
#include "store/codec.h"

namespace zeb {

namespace {

// The module's own function keys: F1 to F9 deliver 171 to 179, F10 Esc.
constexpr int kSortF1 = 171;
constexpr int kSortF3 = kSortF1 + 2, kSortF6 = kSortF1 + 5, kSortF8 = kSortF1 + 7, kSortF9 = kSortF1 + 8;
constexpr int kMaxLevels = 10;
// The narrowest line the sort offers and whose index can be erased.
constexpr int kNarrowestSortLine = 2;
constexpr const char* kNotSet = "   NOT SET    ";
// Progress: the estimate of a run's steps is levels x entries x this.
constexpr double kStepsPerLevelAndEntry = 2.04;

// Where the sort screens print.
constexpr ScreenPoint kScreenHome{1, 1};  // the cursor after the screen is cleared
constexpr ScreenPoint kTitleBarAt{1, 1};  // the shade bar of the sort menu and of Erase index
constexpr int kTitleBarWidth = 79;
constexpr ScreenPoint kSortMenuTitleAt{1, 10};
constexpr ScreenPoint kEraseTitleAt{1, 9};
constexpr ScreenPoint kMenuCursorAt{3, 10};  // where the cursor waits in the menu
// Lines 1 to 21 stand one a row from row 3 down, their letter in column 2;
// a click anywhere on one of those rows picks its line.
constexpr int kFirstLineRow = 3;
constexpr int kLineLetterColumn = 2;
constexpr ScreenPoint LineLetterAt(int line) { return {kFirstLineRow + line - 1, kLineLetterColumn}; }
constexpr int LineOfRow(int row) { return row - kFirstLineRow + 1; }
constexpr bool IsLineRow(int row) { return row >= kFirstLineRow && row < kFirstLineRow + kLineCount; }
// A click on a line's row is taken once the button had time to come up.
constexpr int kClickSettleTicks = 5;
constexpr int kOrderHelpColumn = 40;
constexpr TextRow kOrderHelp[] = {{20, "Push letters in the order you"}, {21, "want to sort information."}};
constexpr Rect kOrderHelpArea{20, 40, 21, 78};  // cleared when the sort starts
// The three rows beside the diagram of the sort in effect.
constexpr int kExistingSortColumn = 55;
constexpr TextRow kExistingSortNote[] = {
    {3, "DIAGRAM OF EXISTING SORT."}, {4, "Push F3 to clear before"}, {5, "resorting."}};
// Cleared by F3. The note's first row ends at column 79 ("DIAGRAM OF
// EXISTING SORT." from column 55): the area reaches column 79 so that its
// full stop goes with it.
constexpr Rect kExistingSortArea{3, 53, 5, 79};
// A sort diagram: level k one row below and 3 columns right of level k - 1,
// level 1 at row 3, column 30. Adding the first level clears the diagram of
// the sort in effect; F3 clears 17 columns of the steps of 11 levels.
constexpr ScreenPoint kDiagramAt{3, 30};
constexpr int kDiagramColumnStep = 3;
constexpr ScreenPoint DiagramLevelAt(int level) {
  return {kDiagramAt.row + level - 1, kDiagramAt.column + kDiagramColumnStep * (level - 1)};
}
// Cleared when the first level is added: it covers the note beside the
// diagram too, to column 79, where the note's first row ends.
constexpr Rect kDiagramArea{3, 30, 13, 79};
constexpr int kDiagramStepsCleared = kMaxLevels + 1;
constexpr int kDiagramStepWidth = 17;
// The function keys on the bottom row: where each is shown, and the last
// column of the row that a click takes as that key.
constexpr int kKeyBarRow = 25;
struct KeyBarItem {
  int column;
  const char* label;
  int lastClickColumn;
  int key;
};
constexpr KeyBarItem kKeyBar[] = {
    {1, " F3 - CLEAR SCREEN ", 19, kSortF3}, {22, " F6 - START ", 33, kSortF6},      {36, " F8 - CLEAR SORT ", 52, kSortF8},
    {54, " F9 - ERASE ", 65, kSortF9},      {68, " F10 - EXIT ", kScreenColumns, kKeyEsc},
};
constexpr ScreenPoint kLevelLimitAt{22, 40};
constexpr ScreenPoint kClearSortTitleAt{25, 2};
constexpr ScreenPoint kBlankLinesQuestionAt{16, 30};  // the two rows of the blank lines question
constexpr ScreenPoint kBlankLinesAnswerAt{17, 30};
constexpr ScreenPoint kBlankLinesCursorAt{17, 52};  // on the "Yes", scan lines 4 to 7
constexpr int kAnswerCursorTop = 4, kAnswerCursorBottom = 7;
constexpr Rect kBlankLinesArea{16, 30, 17, 69};    // cleared when a key answers
// A left click on these answers yes: the "Y" of "(Y/N)" and the "Yes".
constexpr Rect kBlankLinesY{17, 46, 17, 46};
constexpr Rect kBlankLinesYes{17, 52, 17, 54};
constexpr ScreenPoint kSortedLineAt{3, 20};  // the sort run screen
constexpr ScreenPoint kSortingCatalogAt{5, 20};
constexpr ScreenPoint kBlanksLeftOutAt{6, 20};
constexpr ScreenPoint kEntryCountAt{7, 20};
constexpr Rect kLeftEdge{3, 1, 23, 1};  // cleared at the start of every pass
constexpr ScreenPoint kCreatingIndexAt{9, 20};
constexpr ScreenPoint kIndexingLineAt{15, 20};
constexpr ScreenPoint kIndexedCountAt{15, 54};
constexpr ScreenPoint kBlankMarkAt{15, 64};
constexpr ScreenPoint kLinkLabelAt{17, 20};
constexpr ScreenPoint kSettingUpAt{17, 20};
constexpr ScreenPoint kLinkedCountAt{17, 39};
constexpr ScreenPoint kShareDoneAt{20, 33};
constexpr ScreenPoint kPercentCompleteAt{20, 36};
constexpr ScreenPoint kPauseQuestionAt{24, 1};  // the cancel question of a paused run, and its answer
constexpr ScreenPoint kIndexingCancelAnswerAt{24, 57};
constexpr ScreenPoint kSortingCancelAnswerAt{24, 55};
constexpr ScreenPoint kErrorTextAt{16, 1};  // an index error and its key prompt
constexpr ScreenPoint kErrorKeyAt{18, 1};
constexpr ScreenPoint kEntryNumberErrorAt{1, 1};
// A catalog without entries: below the error line, and the cursor after
// the last row.
constexpr int kNoEntriesColumn = 1;
constexpr TextRow kNoEntriesText[] = {
    {5, "THERE ARE NO ENTRIES IN THIS FILE."},
    {6, "PLEASE START OVER WITH A DIFFERENT FILE."},
    {7, ""},
    {8, "If you think there should be entries in this file, go to the Main Menu,"},
    {9, "and select #1.  If there are entries in the file you"},
    {10, "will see the entry numbers count up.  When this is complete push F10 to"},
    {11, "return to the Main Menu."},
    {12, ""},
    {13, "Push any key to start over... "},
};
constexpr ScreenPoint kIndexingErrorAt{25, 1};
constexpr Rect kKeyRow{25, 1, 25, 79};  // the bottom row of Erase index
constexpr ScreenPoint kEscKeyAt{25, 65};
constexpr ScreenPoint kPickIndexAt{20, 40};  // "PUSH A LETTER TO SELECT"
constexpr ScreenPoint kPickIndexEndAt{21, 40};
constexpr Rect kPickIndexAnswer{21, 40, 21, 78};  // cleared after a letter that cannot be erased
constexpr ScreenPoint kEraseProblemAt{19, 40};
constexpr Rect kEraseArea{19, 40, 22, 78};  // cleared when Erase index begins

constexpr bool Covers(const Rect& r, ScreenPoint at) {
  return at.row >= r.top && at.row <= r.bottom && at.column >= r.left && at.column <= r.right;
}

// A line code without the value flag, which does not matter to the sort: a
// value line counts as plain, an indexed value line as indexed.
constexpr int WithoutValueFlag(int code) { return code > kCodeIndexed ? code - (kCodeValue - kCodePlain) : code; }

// The key a click on the bottom row stands for.
int KeyBarKeyAt(int column) {
  for (const KeyBarItem& item : kKeyBar)
    if (column <= item.lastClickColumn) return item.key;
  return kKeyEsc;
}

// The sort menu, a run the shell's key loop drives: it waits on prompts of
// its own (exclusive), and one dispatch takes every key and click in the
// stage the menu stands in (the menu itself, the blank lines question of
// F6, the letter of the index F9 erases). The sort itself runs inside the
// step the answer to the question leads to, with its own look at the
// keyboard between entries. When the module is left the run ends with the
// set-up from stage D.
//
// The buttons are read as the menu always read them, by their press
// counters (the right button first); the loop's look only says that one
// was pressed. A press seen together with a key waits until the keys typed
// before it are taken.
class SortMenu : public Run, private SortObserver {
 public:
  SortMenu(Program& prog, int textColour, int backgroundColour)
      : prog_(prog), p_(prog.platform), kit_(SharedKit(prog)) {
    attr_ = Program::Attr(textColour, backgroundColour);
    reverse_ = Program::Attr(backgroundColour, textColour);
  }
  ~SortMenu() override { CloseOwnIndexes(); }

  RunStep Step(Program& prog) override;
  std::optional<RunStep> Input(Program& prog, const RunInput& in) override;
  bool Exclusive() const override { return true; }

 private:
  enum class Stage {
    kMenu,         // the levels are chosen; the function keys
    kBlankLines,   // F6: whether blank lines go into the indexes
    kEraseLetter,  // F9: the letter of the index to erase
    kLeaveKey,     // the sort stopped with a message: any key leaves the module
  };
  // What an input leaves the module to do.
  enum class Outcome {
    kNothing,   // nothing was taken: the menu waits as it stands
    kContinue,  // the stage shows itself again and waits
    kEnd,       // the module is left
  };

  void Start();
  // Leaving the module: a clear screen and the entry file open for the shell.
  void Leave();
  void DrawMenu();
  // What the stage shows before it waits for the next input.
  void ShowStage();
  // The step an outcome leads to.
  RunStep After(Outcome outcome);
  // The stage takes the buttons (the menu and the blank lines question; the
  // letter of Erase index is typed, and a key leaves after a message).
  bool TakesClicks() const { return stage_ == Stage::kMenu || stage_ == Stage::kBlankLines; }
  // A press of the right button, else of the left one, by the counters.
  Outcome TakePress();
  // Reads a button's press counter; the loop's look goes on from the
  // buttons' state it saw.
  int Presses(int button, int& x, int& y);
  Outcome OnKey(const Key& key);
  Outcome Click(int button, ScreenPoint at);
  Outcome MenuKey(int code);
  void AddLevel(int line);
  void ClearLevelsShown();
  // F8; the module ends after it.
  void ClearSort();
  // F6: the question about blank lines; its answer starts the sort, and
  // the module ends after it.
  void AskBlankLines();
  Outcome SortWith(BlankKeys blanks);
  void SortLevels();
  void ShowNoEntries();
  void ProgressStep();
  void DrawProgress();
  // An index error: the message; a key then leaves the module.
  void ShowError(const std::string& text, int status);
  // F9: the check of the indexes (a failure ends the program), then the
  // letter; the module ends after an index is erased.
  void BeginErase();
  Outcome EraseLetter(int code);
  void CloseOwnIndexes();
  void BuildNames();
  bool LineReadsKey(int line) const {
    return line >= 1 && line <= kLineCount && width_[line] >= kNarrowestSortLine;
  }

  // The passes as the engine runs them.
  bool PassBegins(int pass, int line) override;
  void EntryTaken(int entry, bool blankStart) override;
  bool Poll(int pass) override;
  void IndexFailed(PassFailure failure, int status) override;
  void KeysIn(int pass) override;
  bool PassEnds(int pass, int lastEntry) override;

  // A text in the module's colours, or in `attr`.
  void At(ScreenPoint at, const std::string& text) { PrintAt(p_, at, text, attr_); }
  void At(ScreenPoint at, const std::string& text, int attr) { PrintAt(p_, at, text, attr); }
  // Blanks over the rectangle, row by row from the top.
  void Blank(const Rect& r) {
    for (int row = r.top; row <= r.bottom; ++row)
      At({row, r.left}, std::string(static_cast<size_t>(r.right - r.left + 1), ' '));
  }
  void ClearScreen() {
    DrawProgressNow();
    TextScreen& s = p_.screen();
    ClearRect(p_, kWholeScreen, attr_, s.activePage());
    s.SetCursor(s.activePage(), kScreenHome.row, kScreenHome.column);
  }
  Key ReadMenuKey() { return ReadKey(prog_); }
  void DrawProgressNow() {
    if (progress_) progress_->Now();
  }
  static int Code(const Key& key) { return key.IsCommandChar() ? key.code() : -1; }

  Program& prog_;
  Platform& p_;
  DbaseKit& kit_;
  int attr_ = 7, reverse_ = 112;
  Stage stage_ = Stage::kMenu;
  bool started_ = false, ended_ = false;
  bool pressPending_ = false;  // a press came with a key
  std::string stem_;
  std::array<int, kLineCount + 1> width_{};
  std::array<int, kLineCount + 1> code_{};
  std::array<std::string, kLineCount + 1> title_;
  std::array<std::string, kLineCount + 1> names_;
  std::array<int, kLineCount + 1> handle_{};  // the module's own index handles
  std::array<int, kMaxLevels + 1> levels_{};
  int levelCount_ = 0;
  double count_ = 0;
  double steps_ = 0, estimate_ = 0;
  BlankKeys blanks_ = BlankKeys::kIncluded;
  int pass_ = 0;  // the pass the engine runs
  // The counters of a run, drawn when the screen is shown: each with the
  // value to show and whether it changed since it was drawn.
  struct Counter {
    double value = 0;
    bool changed = false;
    void Set(double v) {
      value = v;
      changed = true;
    }
  };
  Counter indexed_;                  // row 15: the entry being indexed
  bool blankMark_ = false;           // row 15: "B" after the number (a later pass)
  const char* linkLabel_ = nullptr;  // row 17: what the linking does, when changed
  Counter linked_;                   // row 17: the entry being linked
  Counter share_;                    // row 20: the share done
  std::optional<LateDraw> progress_;  // while the sort runs
};

void SortMenu::DrawProgress() {
  if (indexed_.changed) At(kIndexedCountAt, FormatNumber("#########,", indexed_.value));
  if (blankMark_) At(kBlankMarkAt, "    B");
  if (linkLabel_) At(kLinkLabelAt, linkLabel_);
  if (linked_.changed) At(kLinkedCountAt, FormatNumber("########,", linked_.value));
  if (share_.changed) At(kShareDoneAt, FormatNumber("###", share_.value * 100));
  indexed_.changed = linked_.changed = share_.changed = false;
  blankMark_ = false;
  linkLabel_ = nullptr;
}

RunStep SortMenu::Step(Program& /*prog*/) {
  if (!started_) {
    started_ = true;
    Start();
  }
  if (ended_) {
    Leave();
    return RunStep::End(CommandOutcome::Restart(kStageD));
  }
  ShowStage();
  if (pressPending_ && !TakesClicks()) pressPending_ = false;
  if (pressPending_ && KeyWaiting(p_) == 0) {
    pressPending_ = false;
    const Outcome outcome = TakePress();
    if (outcome != Outcome::kNothing) return After(outcome);
  }
  return RunStep::Wait();
}

std::optional<RunStep> SortMenu::Input(Program& /*prog*/, const RunInput& in) {
  if (!in.key.empty()) {
    if (in.Pressed(kLeftButton) || in.Pressed(kRightButton)) pressPending_ = true;
    return After(OnKey(in.key));
  }
  if (!TakesClicks()) return RunStep::Wait();
  return After(TakePress());
}

RunStep SortMenu::After(Outcome outcome) {
  switch (outcome) {
    case Outcome::kNothing:
      return RunStep::Wait();
    case Outcome::kEnd:
      ended_ = true;
      return RunStep::Continue();
    case Outcome::kContinue:
      break;
  }
  return RunStep::Continue();
}

int SortMenu::Presses(int button, int& x, int& y) {
  int status = 0, presses = 0;
  MouseButtonPress(p_, button, status, presses, x, y);
  prog_.runs().presses.Note(status);
  return presses;
}

SortMenu::Outcome SortMenu::TakePress() {
  int x = 0, y = 0;
  if (Presses(kRightButton, x, y) > 0) return Click(kRightButton, {});
  if (Presses(kLeftButton, x, y) > 0) return Click(kLeftButton, CellOfPixel(x, y));
  return Outcome::kNothing;
}

void SortMenu::Leave() {
  CloseOwnIndexes();
  ClearScreen();
  ReopenEntryFile(prog_, stem_);
}

void SortMenu::Start() {
  Keyboard& kb = p_.keyboard();
  for (int n = 1; n <= 9; ++n) kb.SetFunctionKey(n, kSortF1 + n - 1);
  kb.SetFunctionKey(10, kKeyEsc);
  // The shell's indexes hold the files this module rebuilds and erases.
  CloseIndexes(prog_);
  stem_ = CatalogStemFromSettings(prog_);
  CatalogFormat& f = prog_.format;
  f.CloseFormatFile();
  f.OpenFormatFile(prog_.files(), stem_);
  ReopenEntryFile(prog_, stem_);
  for (int i = 1; i <= kLineCount; ++i) {
    f.ReadFormatRecord(i);
    const int code = WithoutValueFlag(f.Record().Code());
    code_[i] = code;
    title_[i] = code == kCodePlain || code == kCodeIndexed ? f.Record().Text() : std::string(kNotSet);
    width_[i] = prog_.store.LineWidth(i);
  }
  count_ = static_cast<double>(std::max<EntryNumber>(0, prog_.store.EntryCount()));
  DrawMenu();
  // The shell reads the buttons' state, so the presses made on its screens
  // are still counted: they are not the menu's. (Only the counters go; the
  // input not yet taken is left to the menu's first look; the mouse
  // numbers its buttons from 0.)
  int status = 0, presses = 0, x = 0, y = 0;
  p_.mouse().ButtonPress(kLeftButton - 1, status, presses, x, y);
  p_.mouse().ButtonPress(kRightButton - 1, status, presses, x, y);
}

void SortMenu::DrawMenu() {
  ClearScreen();
  At(kTitleBarAt, std::string(kTitleBarWidth, '\xDB'));
  At(kSortMenuTitleAt, " SORT MENU - FILENAME IN USE: " + stem_ + " ");
  PrintRows(p_, kOrderHelpColumn, kOrderHelp, attr_);
  CatalogFormat& f = prog_.format;
  std::vector<std::string> existing;
  for (int r = kRecordFirstSortLevel; r <= kRecordLastSortLevel; ++r) {
    f.ReadFormatRecord(r);
    if (f.Record().Code() != kCodeSortLevelInUse) break;
    existing.push_back(f.Record().Text());
  }
  if (!existing.empty()) {
    PrintRows(p_, kExistingSortColumn, kExistingSortNote, attr_);
    // The highest record in use first.
    int level = 1;
    for (auto it = existing.rbegin(); it != existing.rend(); ++it, ++level)
      At(DiagramLevelAt(level), std::string("\xC0\xC4") + *it);
  }
  for (const KeyBarItem& item : kKeyBar) At({kKeyBarRow, item.column}, item.label, reverse_);
  for (int i = 1; i <= kLineCount; ++i)
    if (LineReadsKey(i)) At(LineLetterAt(i), std::string(1, static_cast<char>('A' - 1 + i)) + "  " + title_[i]);
}

void SortMenu::ShowStage() {
  switch (stage_) {
    case Stage::kMenu:
      CursorAt(p_, kMenuCursorAt);
      break;
    case Stage::kBlankLines:
    case Stage::kLeaveKey:
      break;  // the question or the message stands, the cursor after it
    case Stage::kEraseLetter: {
      Blank(kKeyRow);
      At(kEscKeyAt, " ESC - EXIT ", reverse_);
      At(kPickIndexAt, "PUSH A LETTER TO SELECT");
      const std::string prompt = "INDEX TO BE ERASED: ";
      At(kPickIndexEndAt, prompt);
      CursorAfter(p_, kPickIndexEndAt, prompt);
      break;
    }
  }
}

SortMenu::Outcome SortMenu::OnKey(const Key& key) {
  const int c = Code(key);
  switch (stage_) {
    case Stage::kMenu:
      return MenuKey(c);
    case Stage::kBlankLines:
      // A key takes the question off the screen (a click leaves it).
      Blank(kBlankLinesArea);
      return SortWith(c == 'Y' || c == 'y' || c == kKeyEnter ? BlankKeys::kIncluded : BlankKeys::kSetAside);
    case Stage::kEraseLetter:
      return EraseLetter(c);
    case Stage::kLeaveKey:
      return Outcome::kEnd;
  }
  return Outcome::kContinue;
}

SortMenu::Outcome SortMenu::Click(int button, ScreenPoint at) {
  // The right button leaves the module, from the menu and the question.
  if (button == kRightButton) return Outcome::kEnd;
  switch (stage_) {
    case Stage::kMenu:
      if (IsLineRow(at.row)) {
        // The button is let go of before the line is taken.
        WaitTicks(p_, kClickSettleTicks);
        int x = 0, y = 0;
        (void)Presses(kLeftButton, x, y);
        if (LineReadsKey(LineOfRow(at.row))) AddLevel(LineOfRow(at.row));
      } else if (at.row == kKeyBarRow) {
        return MenuKey(KeyBarKeyAt(at.column));
      }
      return Outcome::kContinue;
    case Stage::kBlankLines:
      return SortWith(Covers(kBlankLinesY, at) || Covers(kBlankLinesYes, at) ? BlankKeys::kIncluded
                                                                             : BlankKeys::kSetAside);
    case Stage::kEraseLetter:
    case Stage::kLeaveKey:
      break;  // typed only
  }
  return Outcome::kNothing;
}

SortMenu::Outcome SortMenu::MenuKey(int c) {
  if ((c >= 'A' && c <= 'U') || (c >= 'a' && c <= 'u')) {
    const int line = AsciiUpper(static_cast<char>(c)) - 'A' + 1;
    if (LineReadsKey(line)) AddLevel(line);
    return Outcome::kContinue;
  }
  switch (c) {
    case kSortF3:
      ClearLevelsShown();
      return Outcome::kContinue;
    case kSortF6:
      AskBlankLines();
      return Outcome::kContinue;
    case kSortF8:
      ClearSort();
      return Outcome::kEnd;
    case kSortF9:
      BeginErase();
      return Outcome::kContinue;
    case kKeyEsc:
      return Outcome::kEnd;
    default:
      return Outcome::kContinue;
  }
}

void SortMenu::AddLevel(int line) {
  if (levelCount_ == 0) Blank(kDiagramArea);
  if (++levelCount_ > kMaxLevels) {
    At(kLevelLimitAt, " SORTING IS LIMITED TO 10 LEVELS ", reverse_);
    levelCount_ = kMaxLevels;
  }
  levels_[static_cast<size_t>(levelCount_)] = line;
  for (int k = 1; k <= levelCount_; ++k)
    At(DiagramLevelAt(k), std::string("\xC0\xC4 ") + title_[static_cast<size_t>(levels_[static_cast<size_t>(k)])]);
}

void SortMenu::ClearLevelsShown() {
  Blank(kExistingSortArea);
  for (int k = 1; k <= kDiagramStepsCleared; ++k) At(DiagramLevelAt(k), std::string(kDiagramStepWidth, ' '));
  levelCount_ = 0;
}

void SortMenu::ClearSort() {
  At(kClearSortTitleAt, " CLEAR SORT ", reverse_);
  CatalogFormat& f = prog_.format;
  f.WriteSortFlag(0);
  f.ClearSortLevels();
}

void SortMenu::AskBlankLines() {
  estimate_ = levelCount_ * count_ * kStepsPerLevelAndEntry;
  ReopenEntryFile(prog_, stem_);
  Blank(kOrderHelpArea);
  At(kBlankLinesQuestionAt, "Do you want to include blank lines     ");
  At(kBlankLinesAnswerAt, "in the indexes (Y/N)? Yes              ");
  TextScreen& s = p_.screen();
  s.SetCursorShape(kAnswerCursorTop, kAnswerCursorBottom);
  s.SetCursorVisible(true);
  CursorAt(p_, kBlankLinesCursorAt);
  stage_ = Stage::kBlankLines;
}

SortMenu::Outcome SortMenu::SortWith(BlankKeys blanks) {
  blanks_ = blanks;
  // The counters of the run are drawn when the screen is shown, and once
  // more when it is over.
  progress_.emplace(p_, [this] { DrawProgress(); });
  struct ProgressEnd {
    std::optional<LateDraw>& progress;
    ~ProgressEnd() { progress.reset(); }
  } progressEnd{progress_};
  // The whole sort is one change: the levels, the index of each line sorted
  // on, every link and record 26. A run that stops part-way keeps what was
  // done (a cancelled sort is switched off by the run itself).
  RunJournaled(prog_.files(), stem_, [&] {
    prog_.format.ClearSortLevels();
    if (levelCount_ > 0) SortLevels();
  });
  // A message waits for its key through the key loop; what the run did is
  // kept either way.
  return stage_ == Stage::kLeaveKey ? Outcome::kContinue : Outcome::kEnd;
}

// The passes, from the last level chosen to the first, run by the engine
// over the entries read once; then record 26 and every link.
void SortMenu::SortLevels() {
  BuildNames();
  std::vector<SortLevel> levels;
  for (int k = 1; k <= levelCount_; ++k) {
    const size_t line = static_cast<size_t>(levels_[static_cast<size_t>(k)]);
    levels.push_back(SortLevel{static_cast<int>(line), KeyLengthFor(width_[line]), names_[line], title_[line]});
  }
  const int count = static_cast<int>(std::min(count_, static_cast<double>(std::numeric_limits<int>::max())));
  SortEngine engine(prog_.files(), kit_, prog_.store, stem_);
  const SortOutcome outcome = engine.Run(levels, blanks_, count, *this);
  DrawProgressNow();
  if (outcome == SortOutcome::kNoEntries) ShowNoEntries();
  if (outcome != SortOutcome::kSorted) return;
  prog_.format.WriteSortRecord(1, engine.last(), engine.first());
  // The sort runs inside its journaled change: the entry file is replaced.
  engine.WriteLinks(EntryFileWrite::kReplace);
}

bool SortMenu::PassBegins(int pass, int line) {
  ClearScreen();
  At(kSortingCatalogAt, "SORTING CATALOG NAMED: " + stem_ + ".DAT");
  if (blanks_ == BlankKeys::kSetAside) At(kBlanksLeftOutAt, "Blank lines will not be included.");
  At(kEntryCountAt, FormatNumber("THERE ARE ##########, ENTRIES.", count_));
  At(kPercentCompleteAt, "% COMPLETE");
  Blank(kLeftEdge);
  const std::string& title = title_[static_cast<size_t>(line)];
  At(kSortedLineAt, "THE LINE TO BE SORTED IS: " + title);
  prog_.format.WriteSortLevel(pass + 1, title);
  At(kCreatingIndexAt, "CREATING INDEX FOR SORTING.");
  p_.screen().SetCursorVisible(false);
  At(kIndexingLineAt, "INDEXING " + title + " - ENTRY #:" + std::string(20, ' '));
  pass_ = pass;
  return true;
}

void SortMenu::EntryTaken(int entry, bool blankStart) {
  indexed_.Set(entry);
  // The first pass takes the mark off again before the next entry.
  if (blankStart && pass_ > 0) blankMark_ = true;
  ProgressStep();
}

bool SortMenu::Poll(int pass) {
  const int c = Code(ReadMenuKey());
  if (c == kSortF9) {
    DrawProgressNow();
    At(kPauseQuestionAt, "INDEXING PAUSED.  Do you wish to cancel indexing (Y/N)? ");
    int answer = 0;
    {
      const JournalPause pause(prog_.files());  // the answer decides whether the sort goes on
      answer = Code(WaitKey(prog_));
    }
    if (answer == 'Y' || answer == 'y') {
      At(kIndexingCancelAnswerAt, "YES ");
      return false;
    }
  } else if (c == kKeyEsc) {
    return false;
  }
  return !(pass > 0 && Code(ReadMenuKey()) == kSortF9);
}

void SortMenu::IndexFailed(PassFailure failure, int status) {
  DrawProgressNow();
  ShowError(failure == PassFailure::kOpeningIndex ? "5210 Error detected in opening index."
                                                 : "5207 Error detected in adding to index.",
            status);
}

void SortMenu::KeysIn(int /*pass*/) {
  DrawProgressNow();
  At(kSettingUpAt, "SETTING UP SORT...");
}

bool SortMenu::PassEnds(int /*pass*/, int lastEntry) {
  // The linking of the pass: one step per entry and one for the end.
  linkLabel_ = "SORTING CATALOG...    ";
  linked_.Set(lastEntry);
  steps_ += count_;
  ProgressStep();
  const int c = Code(ReadMenuKey());
  if (c == kSortF9 || c == kKeyEsc) {
    DrawProgressNow();
    At(kPauseQuestionAt, "SORTING PAUSED.  Do you want to cancel sorting (Y/N)? ");
    int answer = 0;
    {
      const JournalPause pause(prog_.files());  // the answer decides whether the sort goes on
      answer = Code(WaitKey(prog_));
    }
    if (answer == 'Y' || answer == 'y') {
      At(kSortingCancelAnswerAt, "YES ");
      prog_.format.WriteSortRecord(0, 0, 0);
      return false;
    }
  }
  return true;
}

void SortMenu::ProgressStep() {
  steps_ += 1;
  share_.Set(estimate_ > 0 ? steps_ / estimate_ : 0);
  if (progress_) progress_->Mark();
}

void SortMenu::ShowError(const std::string& text, int status) {
  At(kErrorTextAt, text + FormatStatus(status));
  const std::string prompt = "Push any key for menu... ";
  At(kErrorKeyAt, prompt);
  CursorAfter(p_, kErrorKeyAt, prompt);
  stage_ = Stage::kLeaveKey;
}

// A catalog without entries: the entry-number error of the relinking.
void SortMenu::ShowNoEntries() {
  ClearScreen();
  At(kEntryNumberErrorAt, "8056 - ERROR IN THE ENTRY NUMBER.  ENTRY NUMBER CAN NOT BE LESS THAN ONE.");
  PrintRows(p_, kNoEntriesColumn, kNoEntriesText, attr_);
  const TextRow& last = kNoEntriesText[std::size(kNoEntriesText) - 1];
  CursorAfter(p_, {last.row, kNoEntriesColumn}, last.text);
  stage_ = Stage::kLeaveKey;
}

void SortMenu::CloseOwnIndexes() {
  for (int& h : handle_)
    if (h != 0) (void)kit_.IndexClose(h);  // opened to read: written through, nothing waits
}

void SortMenu::BuildNames() {
  for (int i = 1; i <= kLineCount; ++i) names_[i] = IndexFileName(stem_, i);
}

void SortMenu::BeginErase() {
  At(kTitleBarAt, std::string(kTitleBarWidth, '\xB1'));
  At(kEraseTitleAt, " ERASE INDEX  - FILENAME IN USE: " + stem_);
  Blank(kEraseArea);
  CloseOwnIndexes();
  BuildNames();
  for (int i = 1; i <= kLineCount; ++i) {
    if (code_[i] != kCodeIndexed || width_[i] <= 0) continue;
    if (!prog_.files().Exists(names_[i] + ".NDX")) continue;
    const int status = kit_.OpenIndex(handle_[i], names_[i]);
    if (status != kKitOk) {
      // An index that cannot be opened here ends the program.
      At(kIndexingErrorAt, "   Indexing error.   ");
      prog_.state.endMessage = "Indexing error (index status" + FormatStatus(status) + "in " + names_[i] + ".NDX)";
      CloseOwnIndexes();
      EndTheProgram(prog_);
    }
  }
  // The check is done: the indexes are not needed open.
  CloseOwnIndexes();
  stage_ = Stage::kEraseLetter;
}

SortMenu::Outcome SortMenu::EraseLetter(int c) {
  if (c == kKeyEsc || c == kKeyEnter) return Outcome::kEnd;
  if (c > 'U') c -= 'a' - 'A';  // a to u count as A to U
  const int line = c - 'A' + 1;
  const char* problem = nullptr;
  if (!LineReadsKey(line))
    problem = "Not a valid letter. ";
  else if (!prog_.files().Exists(names_[static_cast<size_t>(line)] + ".NDX"))
    problem = "There is no index for this field. ";
  if (problem) {
    Blank(kPickIndexAnswer);
    At(kEraseProblemAt, problem);
    return Outcome::kContinue;
  }
  EraseIndexFile(prog_, stem_, names_[static_cast<size_t>(line)]);
  return Outcome::kEnd;
}

}  // namespace

std::string CatalogStemFromSettings(Program& prog) {
  if (!prog.settings.isOpen()) prog.settings.Open(prog.files());
  const SettingsRecord r2 = prog.settings.Read(kSettingsCatalogRecord);
  bool bad = false;
  std::string name = CatalogNameFromSettings(r2.Name(), r2.Marker(), bad);
  if (bad) name = "CATALOG";
  return CatalogStemOf(name);
}

void ReopenEntryFile(Program& prog, const std::string& stem) {
  prog.store.CloseEntryFile();
  prog.store.OpenEntryFile(prog.files(), stem);
}

CommandOutcome SortModule(Program& prog, int textColour, int backgroundColour) {
  return prog.runs().Start(prog, std::make_unique<SortMenu>(prog, textColour, backgroundColour));
}

}  // namespace zeb
