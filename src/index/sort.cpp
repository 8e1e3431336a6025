// The SORT module: the sort menu, the sort passes that relink the entries,
// clearing the sort and erasing an index.
#include <algorithm>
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
#include "shell/startup.h"
#include "store/codec.h"

namespace zeb {

namespace {

// The module's own function keys: F1 to F9 deliver 171 to 179.
constexpr int kSortF3 = 173, kSortF6 = 176, kSortF8 = 178, kSortF9 = 179;
constexpr int kEsc = 27, kEnter = 13;
constexpr int kMaxLevels = 10;
constexpr const char* kNotSet = "   NOT SET    ";

// Where the sort screens print.
constexpr ScreenPoint kTitleBarAt{1, 1};  // the shade bar of the sort menu and of Erase index
constexpr ScreenPoint kSortMenuTitleAt{1, 10};
constexpr ScreenPoint kEraseTitleAt{1, 9};
constexpr ScreenPoint kOrderHelpAt{20, 40};  // "Push letters in the order you"
constexpr ScreenPoint kOrderHelpEndAt{21, 40};
constexpr ScreenPoint kExistingSortAt{3, 55};  // the three rows beside the diagram of the sort in effect
constexpr ScreenPoint kExistingSortHelpAt{4, 55};
constexpr ScreenPoint kExistingSortHelpEndAt{5, 55};
constexpr ScreenPoint kDiagramAt{3, 30};  // the first level of a sort diagram; each next one a row down, 3 columns right
constexpr ScreenPoint kF3KeyAt{25, 1};  // the function keys on the bottom row
constexpr ScreenPoint kF6KeyAt{25, 22};
constexpr ScreenPoint kF8KeyAt{25, 36};
constexpr ScreenPoint kF9KeyAt{25, 54};
constexpr ScreenPoint kF10KeyAt{25, 68};
constexpr ScreenPoint kLevelLimitAt{22, 40};
constexpr ScreenPoint kClearSortTitleAt{25, 2};
constexpr ScreenPoint kBlankLinesQuestionAt{16, 30};  // the two rows of the blank lines question
constexpr ScreenPoint kBlankLinesAnswerAt{17, 30};
constexpr ScreenPoint kSortedLineAt{3, 20};  // the sort run screen
constexpr ScreenPoint kSortingCatalogAt{5, 20};
constexpr ScreenPoint kBlanksLeftOutAt{6, 20};
constexpr ScreenPoint kEntryCountAt{7, 20};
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
constexpr ScreenPoint kIndexingErrorAt{25, 1};
constexpr ScreenPoint kKeyRowAt{25, 1};  // the bottom row of Erase index
constexpr ScreenPoint kEscKeyAt{25, 65};
constexpr ScreenPoint kPickIndexAt{20, 40};  // "PUSH A LETTER TO SELECT"
constexpr ScreenPoint kPickIndexEndAt{21, 40};
constexpr ScreenPoint kEraseProblemAt{19, 40};

class SortMenu : public SortObserver {
 public:
  SortMenu(Program& prog, int textColour, int backgroundColour)
      : prog_(prog), p_(prog.platform), kit_(SharedKit(prog)) {
    attr_ = Program::Attr(textColour, backgroundColour);
    reverse_ = Program::Attr(backgroundColour, textColour);
  }
  ~SortMenu() override { CloseOwnIndexes(); }

  void Run();

 private:
  void Start();
  void DrawMenu();
  // The menu's keys until one leaves the module.
  void KeyLoop();
  void AddLevel(int line);
  void ClearLevelsShown();
  // F8; the module ends after it.
  void ClearSort();
  // F6: the question about blank lines, then the sort; the module ends
  // after it.
  void StartSorting();
  void SortLevels();
  void ShowNoEntries();
  void ProgressStep();
  void DrawProgress();
  // An index error: the message and a key; the run ends.
  void ShowError(const std::string& text, int status);
  // F9; the module ends after it.
  void EraseIndex();
  void CloseOwnIndexes();
  void BuildNames();
  bool LineReadsKey(int line) const { return line >= 1 && line <= kLineCount && width_[line] >= 2; }

  // The passes as the engine runs them.
  bool PassBegins(int pass, int line) override;
  void EntryTaken(int entry, bool blankStart) override;
  bool Poll(int pass) override;
  void IndexFailed(bool opening, int status) override;
  void KeysIn(int pass) override;
  bool PassEnds(int pass, int lastEntry) override;

  void At(int row, int column, const std::string& text, int attr = -2) {
    PrintAt(p_, row, column, text, attr == -2 ? attr_ : attr);
  }
  void At(ScreenPoint at, const std::string& text, int attr = -2) { At(at.row, at.column, text, attr); }
  void ClearScreen() {
    progress_.Now();
    TextScreen& s = p_.screen();
    ClearRect(p_, Rect{1, 1, kScreenRows, kScreenColumns}, attr_, s.activePage());
    s.SetCursor(s.activePage(), 1, 1);
  }
  std::string Key() { return ReadKey(prog_); }
  static int Code(const std::string& key) { return key.size() == 1 ? static_cast<unsigned char>(key[0]) : -1; }

  Program& prog_;
  Platform& p_;
  DbaseKit& kit_;
  int attr_ = 7, reverse_ = 112;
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
  bool blanksIncluded_ = true;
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
  LateDraw progress_{p_, [this] { DrawProgress(); }};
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

void SortMenu::Run() {
  Start();
  KeyLoop();
  progress_.Now();
  CloseOwnIndexes();
  // Leaving the module: a clear screen and the entry file open for the shell.
  ClearScreen();
  ReopenEntryFile(prog_, stem_);
}

void SortMenu::Start() {
  Keyboard& kb = p_.keyboard();
  for (int n = 1; n <= 9; ++n) kb.SetFunctionKey(n, 170 + n);
  kb.SetFunctionKey(10, kEsc);
  // The shell's indexes hold the files this module rebuilds and erases.
  CloseIndexes(prog_);
  stem_ = CatalogStemFromSettings(prog_);
  CatalogFormat& f = prog_.format;
  f.CloseFormatFile();
  f.OpenFormatFile(prog_.files(), stem_);
  ReopenEntryFile(prog_, stem_);
  for (int i = 1; i <= kLineCount; ++i) {
    f.ReadFormatRecord(i);
    int code = f.Record().Code();
    if (code > 3) code -= 2;
    code_[i] = code;
    title_[i] = code == 2 || code == 3 ? f.Record().Text() : std::string(kNotSet);
    width_[i] = prog_.store.LineWidth(i);
  }
  count_ = std::max(0.0, RoundWhole(prog_.store.EntryCount()));
  DrawMenu();
}

void SortMenu::DrawMenu() {
  ClearScreen();
  At(kTitleBarAt, std::string(79, '\xDB'));
  At(kSortMenuTitleAt, " SORT MENU - FILENAME IN USE: " + stem_ + " ");
  At(kOrderHelpAt, "Push letters in the order you");
  At(kOrderHelpEndAt, "want to sort information.");
  CatalogFormat& f = prog_.format;
  std::vector<std::string> existing;
  for (int r = kRecordFirstSortLevel; r <= kRecordLastSortLevel; ++r) {
    f.ReadFormatRecord(r);
    if (f.Record().Code() != kCodeSortLevelInUse) break;
    existing.push_back(f.Record().Text());
  }
  if (!existing.empty()) {
    At(kExistingSortAt, "DIAGRAM OF EXISTING SORT.");
    At(kExistingSortHelpAt, "Push F3 to clear before");
    At(kExistingSortHelpEndAt, "resorting.");
    int row = kDiagramAt.row, column = kDiagramAt.column;
    for (auto it = existing.rbegin(); it != existing.rend(); ++it, ++row, column += 3)
      At(row, column, std::string("\xC0\xC4") + *it);
  }
  At(kF3KeyAt, " F3 - CLEAR SCREEN ", reverse_);
  At(kF6KeyAt, " F6 - START ", reverse_);
  At(kF8KeyAt, " F8 - CLEAR SORT ", reverse_);
  At(kF9KeyAt, " F9 - ERASE ", reverse_);
  At(kF10KeyAt, " F10 - EXIT ", reverse_);
  for (int i = 1; i <= kLineCount; ++i)
    if (width_[i] >= 2) At(i + 2, 2, std::string(1, static_cast<char>(64 + i)) + "  " + title_[i]);
}

void SortMenu::KeyLoop() {
  for (;;) {
    p_.screen().SetCursor(-1, 3, 10);
    const std::string key = Key();
    if (key.empty()) {
      int status = 0, presses = 0, x = 0, y = 0;
      MouseButtonPress(p_, 2, status, presses, x, y);
      if (presses > 0) return;
      MouseButtonPress(p_, 1, status, presses, x, y);
      if (presses == 0) {
        p_.IdleWait();
        continue;
      }
      const int row = y / 8 + 1, column = x / 8 + 1;
      if (row >= 3 && row <= 23) {
        WaitTicks(p_, 5);
        MouseButtonPress(p_, 1, status, presses, x, y);
        if (LineReadsKey(row - 2)) AddLevel(row - 2);
      } else if (row == 25) {
        if (column <= 19) {
          ClearLevelsShown();
        } else if (column <= 33) {
          StartSorting();
          return;
        } else if (column <= 52) {
          ClearSort();
          return;
        } else if (column <= 65) {
          EraseIndex();
          return;
        } else {
          return;
        }
      }
      continue;
    }
    const int c = Code(key);
    if (c < 0) continue;
    if ((c >= 'A' && c <= 'U') || (c >= 'a' && c <= 'u')) {
      const int line = AsciiUpper(static_cast<char>(c)) - 64;
      if (LineReadsKey(line)) AddLevel(line);
    } else if (c == kSortF3) {
      ClearLevelsShown();
    } else if (c == kSortF6) {
      StartSorting();
      return;
    } else if (c == kSortF8) {
      ClearSort();
      return;
    } else if (c == kSortF9) {
      EraseIndex();
      return;
    } else if (c == kEsc) {
      return;
    }
  }
}

void SortMenu::AddLevel(int line) {
  if (levelCount_ == 0)
    for (int row = 3; row <= 13; ++row) At(row, 30, std::string(49, ' '));
  if (++levelCount_ > kMaxLevels) {
    At(kLevelLimitAt, " SORTING IS LIMITED TO 10 LEVELS ", reverse_);
    levelCount_ = kMaxLevels;
  }
  levels_[static_cast<size_t>(levelCount_)] = line;
  for (int k = 1; k <= levelCount_; ++k)
    At(k + 2, 3 * k + 27, std::string("\xC0\xC4 ") + title_[static_cast<size_t>(levels_[static_cast<size_t>(k)])]);
}

void SortMenu::ClearLevelsShown() {
  for (int row = 3; row <= 5; ++row) At(row, 53, std::string(26, ' '));
  for (int k = 1; k <= 11; ++k) At(k + 2, 3 * k + 27, std::string(17, ' '));
  levelCount_ = 0;
}

void SortMenu::ClearSort() {
  At(kClearSortTitleAt, " CLEAR SORT ", reverse_);
  CatalogFormat& f = prog_.format;
  f.WriteSortFlag(0);
  f.ClearSortLevels();
}

void SortMenu::StartSorting() {
  estimate_ = levelCount_ * count_ * 2.04;
  ReopenEntryFile(prog_, stem_);
  for (int row = 20; row <= 21; ++row) At(row, 40, std::string(39, ' '));
  At(kBlankLinesQuestionAt, "Do you want to include blank lines     ");
  At(kBlankLinesAnswerAt, "in the indexes (Y/N)? Yes              ");
  TextScreen& s = p_.screen();
  s.SetCursorShape(4, 7);
  s.SetCursorVisible(true);
  s.SetCursor(-1, 17, 52);
  for (;;) {
    const std::string key = Key();
    if (!key.empty()) {
      const int c = Code(key);
      blanksIncluded_ = c == 'Y' || c == 'y' || c == kEnter;
      for (int row = 16; row <= 17; ++row) At(row, 30, std::string(40, ' '));
      break;
    }
    int status = 0, presses = 0, x = 0, y = 0;
    MouseButtonPress(p_, 2, status, presses, x, y);
    if (presses > 0) return;
    MouseButtonPress(p_, 1, status, presses, x, y);
    if (presses > 0) {
      const int row = y / 8 + 1, column = x / 8 + 1;
      blanksIncluded_ = row == 17 && (column == 46 || (column >= 52 && column <= 54));
      break;
    }
    p_.IdleWait();
  }
  // The whole sort is one change: the levels, the index of each line sorted
  // on, every link and record 26. A run that stops part-way keeps what was
  // done (a cancelled sort is switched off by the run itself).
  RunJournaled(prog_.files(), stem_, [&] {
    prog_.format.ClearSortLevels();
    if (levelCount_ > 0) SortLevels();
  });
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
  const int count = static_cast<int>(std::min(count_, 2147483647.0));
  SortEngine engine(prog_.files(), kit_, prog_.store, stem_);
  const SortOutcome outcome = engine.Run(levels, blanksIncluded_, count, *this);
  progress_.Now();
  if (outcome == SortOutcome::kNoEntries) ShowNoEntries();
  if (outcome != SortOutcome::kSorted) return;
  prog_.format.WriteSortRecord(1, engine.last(), engine.first());
  engine.WriteLinks();
}

bool SortMenu::PassBegins(int pass, int line) {
  ClearScreen();
  At(kSortingCatalogAt, "SORTING CATALOG NAMED: " + stem_ + ".DAT");
  if (!blanksIncluded_) At(kBlanksLeftOutAt, "Blank lines will not be included.");
  At(kEntryCountAt, FormatNumber("THERE ARE ##########, ENTRIES.", count_));
  At(kPercentCompleteAt, "% COMPLETE");
  for (int row = 3; row <= 23; ++row) At(row, 1, " ");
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
  const int c = Code(Key());
  if (c == kSortF9) {
    progress_.Now();
    At(kPauseQuestionAt, "INDEXING PAUSED.  Do you wish to cancel indexing (Y/N)? ");
    const int answer = Code(WaitKey(prog_));
    if (answer == 'Y' || answer == 'y') {
      At(kIndexingCancelAnswerAt, "YES ");
      return false;
    }
  } else if (c == kEsc) {
    return false;
  }
  return !(pass > 0 && Code(Key()) == kSortF9);
}

void SortMenu::IndexFailed(bool opening, int status) {
  progress_.Now();
  ShowError(opening ? "5210 Error detected in opening index." : "5207 Error detected in adding to index.", status);
}

void SortMenu::KeysIn(int /*pass*/) {
  progress_.Now();
  At(kSettingUpAt, "SETTING UP SORT...");
}

bool SortMenu::PassEnds(int /*pass*/, int lastEntry) {
  // The linking of the pass: one step per entry and one for the end.
  linkLabel_ = "SORTING CATALOG...    ";
  linked_.Set(lastEntry);
  steps_ += count_;
  ProgressStep();
  const int c = Code(Key());
  if (c == kSortF9 || c == kEsc) {
    progress_.Now();
    At(kPauseQuestionAt, "SORTING PAUSED.  Do you want to cancel sorting (Y/N)? ");
    const int answer = Code(WaitKey(prog_));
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
  progress_.Mark();
}

void SortMenu::ShowError(const std::string& text, int status) {
  At(kErrorTextAt, text + FormatStatus(status));
  At(kErrorKeyAt, "Push any key for menu... ");
  p_.screen().SetCursor(-1, 18, 26);
  WaitKey(prog_);
}

// A catalog without entries: the entry-number error of the relinking.
void SortMenu::ShowNoEntries() {
  ClearScreen();
  At(kEntryNumberErrorAt, "8056 - ERROR IN THE ENTRY NUMBER.  ENTRY NUMBER CAN NOT BE LESS THAN ONE.");
  const char* lines[] = {"THERE ARE NO ENTRIES IN THIS FILE.",
                         "PLEASE START OVER WITH A DIFFERENT FILE.",
                         "",
                         "If you think there should be entries in this file, go to the Main Menu,",
                         "and select #1.  If there are entries in the file you",
                         "will see the entry numbers count up.  When this is complete push F10 to",
                         "return to the Main Menu.",
                         "",
                         "Push any key to start over... "};
  int row = 5;
  for (const char* l : lines) At(row++, 1, l);
  p_.screen().SetCursor(-1, row - 1, 31);
  WaitKey(prog_);
}

void SortMenu::CloseOwnIndexes() {
  for (int& h : handle_)
    if (h != 0) (void)kit_.IndexClose(h);
}

void SortMenu::BuildNames() {
  for (int i = 1; i <= kLineCount; ++i) names_[i] = IndexFileName(stem_, i);
}

void SortMenu::EraseIndex() {
  At(kTitleBarAt, std::string(79, '\xB1'));
  At(kEraseTitleAt, " ERASE INDEX  - FILENAME IN USE: " + stem_);
  for (int row = 19; row <= 22; ++row) At(row, 40, std::string(39, ' '));
  CloseOwnIndexes();
  BuildNames();
  for (int i = 1; i <= kLineCount; ++i) {
    if (code_[i] != 3 || width_[i] <= 0) continue;
    if (!prog_.files().Exists(names_[i] + ".NDX")) continue;
    const int status = kit_.OpenIndex(handle_[i], names_[i]);
    if (status != kKitOk) {
      At(kIndexingErrorAt, "   Indexing error.   ");
      prog_.state.endMessage = "Indexing error (index status" + FormatStatus(status) + "in " + names_[i] + ".NDX)";
      CloseOwnIndexes();
      EndTheProgram(prog_);
    }
  }
  // The check is done: the indexes are not needed open.
  CloseOwnIndexes();
  for (;;) {
    At(kKeyRowAt, std::string(79, ' '));
    At(kEscKeyAt, " ESC - EXIT ", reverse_);
    At(kPickIndexAt, "PUSH A LETTER TO SELECT");
    At(kPickIndexEndAt, "INDEX TO BE ERASED: ");
    p_.screen().SetCursor(-1, 21, 60);
    const std::string key = WaitKey(prog_);
    int c = Code(key);
    if (c == kEsc || c == kEnter) return;
    if (c > 85) c -= 32;
    const int line = c - 64;
    const char* problem = nullptr;
    if (line < 1 || line > kLineCount || width_[static_cast<size_t>(line)] < 2)
      problem = "Not a valid letter. ";
    else if (!prog_.files().Exists(names_[static_cast<size_t>(line)] + ".NDX"))
      problem = "There is no index for this field. ";
    if (problem) {
      At(kPickIndexEndAt, std::string(39, ' '));
      At(kEraseProblemAt, problem);
      continue;
    }
    EraseIndexFile(prog_, stem_, names_[static_cast<size_t>(line)]);
    return;
  }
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

void SortModule(Program& prog, int textColour, int backgroundColour, int& result) {
  SortMenu menu(prog, textColour, backgroundColour);
  menu.Run();
  result = 0;
}

}  // namespace zeb
