// The macro editor: the 30 macros of the current catalog on two pages of 15
// rows, each edited in place with the line editor.
//
//   row 5       the window's top frame with " MACRO EDITOR " at column 35
//   rows 6-20   slot name at column 3, two blanks, the text at columns 10-77
//   row 24      " ESC - Exit Macro " at column 60, a click there saves and leaves
#include <string>

#include "lowlevel/lowlevel.h"
#include "macro/macros.h"
#include "platform/journal.h"
#include "shell/editors.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace zeb {

namespace {

constexpr int kSlotsPerPage = 15;
constexpr int kFirstRow = 6;
constexpr int kLastRow = kFirstRow + kSlotsPerPage - 1;  // 20
constexpr int kNameColumn = 3;
constexpr int kTextColumn = 10;
constexpr Rect kEditorWindow{5, 1, 21, 79};
constexpr ScreenPoint kTitleAt{kEditorWindow.top, 35};  // on the window's top frame
constexpr int kFrameAttr = 89;
constexpr int kRowAttr = 7;         // 7 on 0
constexpr int kSelectedAttr = 112;  // 0 on 7, also the line editor's field
constexpr ScreenPoint kNoteAt{24, 60};
constexpr int kNoteClickX = 471;  // a click right of column 59 on the note's row
constexpr const char* kNote = " ESC - Exit Macro ";
constexpr int kNoteClearWidth = 19;  // the note and the column after it
constexpr const char* kTitle = " MACRO EDITOR ";

void PutAt(Program& prog, ScreenPoint at, std::string_view text, int attr) {
  TextScreen& s = prog.platform.screen();
  s.SetCursor(s.activePage(), at.row, at.column);
  PrintAttr(prog.platform, text, attr, s.activePage());
}

int PageOf(int slot) { return (slot - 1) / kSlotsPerPage + 1; }
int RowOf(int slot) { return kFirstRow + (slot - 1) % kSlotsPerPage; }
int OtherPage(int page) { return page == 1 ? 2 : 1; }
int FirstSlotOf(int page) { return (page - 1) * kSlotsPerPage + 1; }
int LastSlotOf(int page) { return page * kSlotsPerPage; }

void ShowRow(Program& prog, const MacroTexts& texts, int slot, bool selected) {
  const int row = RowOf(slot);
  PutAt(prog, {row, kNameColumn}, MacroSlotName(slot) + "  ", kRowAttr);
  TextScreen& s = prog.platform.screen();
  s.SetCursor(s.activePage(), row, kTextColumn);
  PrintFieldText(prog, texts[static_cast<size_t>(slot)], kMacroTextWidth, selected ? kSelectedAttr : kRowAttr,
                 prog.CatalogCharset());
}

void ShowPage(Program& prog, const MacroTexts& texts, int page) {
  for (int slot = FirstSlotOf(page); slot <= LastSlotOf(page); ++slot) ShowRow(prog, texts, slot, false);
}

// Waits until the left button is up again, so that one click acts once.
void WaitForRelease(Program& prog) {
  for (;;) {
    int x = 0, y = 0, buttons = 0;
    prog.platform.mouse().Status(x, y, buttons);
    if (!(buttons & kLeftButtonDown)) return;
    prog.platform.IdleWait();
  }
}

// The window and the note belong to the editor while it runs; they go on
// every way out, a run-time failure included.
class EditorScreen {
 public:
  EditorScreen(Program& prog, int noteAttr) : prog_(prog), noteAttr_(noteAttr) {
    PutAt(prog_, kNoteAt, kNote, noteAttr_);
    prog_.windows.SaveRegion(prog_.platform, kEditorWindow, kFrameAttr, kRowAttr);
    PutAt(prog_, kTitleAt, kTitle, kRowAttr);
    MouseShow(prog_.platform);
  }
  ~EditorScreen() {
    MouseHide(prog_.platform);
    prog_.windows.RestoreRegion(prog_.platform);
    PutAt(prog_, kNoteAt, std::string(kNoteClearWidth, ' '), noteAttr_);
  }
  EditorScreen(const EditorScreen&) = delete;
  EditorScreen& operator=(const EditorScreen&) = delete;

 private:
  Program& prog_;
  int noteAttr_;
};

}  // namespace

void MacroEditor(Program& prog, int textColour, int backgroundColour) {
  EditorScreen screen(prog, Program::Attr(backgroundColour, textColour));

  if (!prog.settings.isOpen()) prog.settings.Open(prog.files());
  const SettingsRecord r2 = prog.settings.Read(kSettingsCatalogRecord);
  bool badName = false;
  std::string name = CatalogNameFromSettings(r2.Name(), r2.Marker(), badName);
  if (badName) name = "CATALOG";
  const std::string fileName = name + ".MCR";
  MacroTexts texts = ReadMacroFile(prog.files(), fileName, MacroUse::kEditing);

  int slot = 1;
  int page = 1;
  ShowPage(prog, texts, page);
  for (;;) {
    if (PageOf(slot) != page) {
      page = PageOf(slot);
      ShowPage(prog, texts, page);
    }
    ShowRow(prog, texts, slot, true);
    TextScreen& s = prog.platform.screen();
    s.SetCursor(s.activePage(), RowOf(slot), kTextColumn);
    ClickPosition click;
    const EditResult result = LineEditor(prog, texts[static_cast<size_t>(slot)],
                                         {.maxLength = kMacroTextWidth,
                                          .attr = kSelectedAttr,
                                          .click = &click,
                                          .keepOnClick = true,  // a click keeps the typing
                                          .charset = prog.CatalogCharset()});
    ShowRow(prog, texts, slot, false);
    if (result == EditResult::kEscape) break;
    if (result == EditResult::kForward || result == EditResult::kTooLong) {
      slot = slot == kMacroSlots ? 1 : slot + 1;
      continue;
    }
    if (result == EditResult::kBackward) {
      slot = slot == 1 ? kMacroSlots : slot - 1;
      continue;
    }
    if (result != EditResult::kClick) continue;
    WaitForRelease(prog);
    const int row = RowOfPixel(click.y);
    if (row == kNoteAt.row && click.x > kNoteClickX) break;
    if (row < kFirstRow) {
      slot = LastSlotOf(OtherPage(page));  // as Up from the first row
    } else if (row > kLastRow) {
      slot = FirstSlotOf(OtherPage(page));  // as Down from the last row
    } else {
      slot = FirstSlotOf(page) + (row - kFirstRow);
      MouseMoveTo(prog.platform, click.x, click.y);
    }
  }
  // The twenty records are one change of the catalog: an interruption
  // leaves the macros as they were.
  RunJournaled(prog.files(), CatalogStemOf(name), [&] { WriteMacroFile(prog.files(), fileName, texts); });
}

}  // namespace zeb
