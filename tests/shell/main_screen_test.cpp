#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "shell/editors.h"
#include "shell/program.h"
#include "shell/run.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Runs the whole shell with the test menus until the script runs out.
void RunShell(HeadlessSession& s, const std::string& commandLine = "", Modules modules = {}) {
  s.Run([&](Platform& p) {
    Program prog(p, std::move(modules));
    test::FillTestMenus(prog);
    ProgramStart(prog, commandLine);
  });
}

std::string SettingsName(HeadlessSession& s) {
  const std::string bytes = s.dir().Read("QUILSTON.SET");
  if (bytes.size() < 84) return "";
  std::string name = bytes.substr(42, 40);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

int SettingsNumber(HeadlessSession& s, int record, int k) {
  const std::string bytes = s.dir().Read("QUILSTON.SET");
  const size_t at = static_cast<size_t>((record - 1) * 42 + 2 * (k - 1));
  if (bytes.size() < at + 2) return 0;
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

TEST(MainScreen, FirstStartShowsTheCatalogWithoutAFormat) {
  HeadlessSession s;
  s.Check([&] {
    EXPECT_EQ(s.Row(1), " Make entries  Edit  Search  Utilities  Reports  eXit  Help  ENTRY:         1   ");
    EXPECT_EQ(s.Attr(1, 2), 0x70);  // colour 0 on the menu-bar background of scheme 0
    EXPECT_EQ(s.Text(2, 34, 11), "\xB5 CATALOG \xC6");
    EXPECT_EQ(s.Text(2, 33, 1), "\xCD");
    EXPECT_EQ(s.Text(2, 45, 1), "\xCD");
    EXPECT_EQ(s.Text(2, 61, 17), "   Main Screen   ");
    EXPECT_EQ(s.Text(12, 20, 44), " No format set up for this catalog name.    ");
    EXPECT_EQ(s.Text(13, 20, 45), " Push ALT-U and select SETUP NEW CAT. FORMAT ");
    EXPECT_EQ(s.Attr(12, 20), 0x07 * 0 + 0x70);  // reverse of 7 on 0
    EXPECT_EQ(s.Text(24, 1, 3), "\xCD\xCD\xCD");
    // Entry 1 of 0: "1 Back" left out, "2 Fwrd" shown (1 is not the count 0).
    EXPECT_EQ(s.Row(25), "        2 Fwrd  3 Copy          5 Save  6 Alph  7 Clr   8 Srch  ^P PRT  10 Esc  ");
  });
  RunShell(s);
  EXPECT_TRUE(s.dir().Exists("CATALOG.DAT"));
  EXPECT_TRUE(s.dir().Exists("CATALOG.SET"));
  EXPECT_EQ(SettingsNumber(s, 1, 1), 0);
}

TEST(MainScreen, DrawsTheFormOfTheCatalog) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {"", test::NameRecord("BOOKS", 2)});
  test::WriteCatalog(s.dir(), "BOOKS", {10, 0, 5, 20}, {"TITLE", "UNUSED", "PRICE", "AUTHOR"}, {3, 2, 4, 2});
  s.Check([&] {
    EXPECT_EQ(s.Text(2, 34, 9), "\xB5 BOOKS \xC6");
    EXPECT_EQ(s.Text(3, 1, 27), "TITLE         \x0F" + std::string(10, '\xB1') + "\x10" + " ");
    EXPECT_EQ(s.Row(4).substr(0, 5), "     ");  // width 0: not drawn
    EXPECT_EQ(s.Text(5, 15, 8), "\x11" + std::string(5, '\xB1') + "\xF0" + " ");
    EXPECT_EQ(s.Text(6, 36, 1), "\x10");
    EXPECT_EQ(s.Text(12, 20, 10), "          ");  // a format is set up
    EXPECT_EQ(s.platform().screen().cursor(-1).row, 3);
    EXPECT_EQ(s.platform().screen().cursor(-1).column, 16);
  });
  RunShell(s);
}

TEST(StartUp, CommandLineAndStoredNames) {
  struct Case {
    const char* name;
    std::string record2;
    std::string commandLine;
    std::string label;       // the catalog label on row 2
    std::string storedName;  // record 2 afterwards
    bool badName;
  } cases[] = {
      {"command line with marker 2", test::NameRecord("CATALOG", 2), "BOOKS", "\xB5 BOOKS \xC6", "BOOKS", false},
      {"command line without marker", test::NameRecord("", 0), "BOOKS", "\xB5 CATALOG \xC6", "BOOKS", false},
      {"a name with a blank", test::NameRecord("MY BOOKS", 2), "", "\xB5 CATALOG \xC6", "MY BOOKS", true},
      {"a name with an extension fails the macro-name check", test::NameRecord("BOOKS.XYZ", 2), "",
       "\xB5 CATALOG \xC6", "BOOKS.XYZ", true},
      {"a bad file name", test::NameRecord("BO*KS", 2), "", "\xB5 CATALOG \xC6", "BO*KS", true},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    test::WriteSettings(s.dir(), {"", c.record2});
    RunShell(s, c.commandLine);
    EXPECT_NE(s.Text(2, 1, 80).find(c.label), std::string::npos) << c.name << ": " << s.Row(2);
    EXPECT_EQ(SettingsName(s), c.storedName) << c.name;
  }
}

TEST(StartUp, BadNameWindowShowsTheNameAndWaits) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {"", test::NameRecord("MY BOOKS", 2)});
  uint32_t shownAt = 0;
  s.Check([&] {
    shownAt = s.platform().Ticks();
    EXPECT_EQ(s.Text(9, 14, 33), " Catalog name is set to: MY BOOKS");
    const std::string error = " Error in catalog name - setting to default of CATALOG ";
    EXPECT_EQ(s.Text(11, 14, static_cast<int>(error.size())), error);
  });
  RunShell(s);
  EXPECT_GT(s.platform().Ticks() - shownAt, 99u);
  EXPECT_NE(s.Text(2, 1, 80).find("\xB5 CATALOG \xC6"), std::string::npos);
  EXPECT_EQ(SettingsName(s), "MY BOOKS");  // record 2 is not rewritten
}

// A count of 5 over a file that holds 3 entries and the start of a 4th:
// the set-up says so before the main screen takes keys.
TEST(StartUp, EntryFileShorterThanItsCountIsReported) {
  HeadlessSession s;
  test::WriteCatalog(s.dir(), "CATALOG", {10}, {"NAME"}, {2});
  std::string dat = s.dir().Read("CATALOG.DAT");
  dat.replace(0, 4, std::string("\x00\x00\x20\x83", 4));  // Real4 5
  std::string entry(54, '\0');
  entry.replace(0, 4, std::string("\x00\x00\x00\x82", 4));  // status 2
  entry.replace(4, 10, "ENTRY     ");
  dat += entry + entry + entry + entry.substr(0, 20);
  s.dir().Write("CATALOG.DAT", dat);
  s.Check([&] {
    EXPECT_EQ(s.Text(9, 10, 26), "The entry file CATALOG.DAT");
    EXPECT_EQ(s.Text(10, 10, 43), "holds 3 of the 5 entries its header counts.");
    EXPECT_EQ(s.Text(11, 10, 23), "It ends inside entry 4.");
    EXPECT_EQ(s.Text(12, 10, 16), "Push any key... ");
  });
  s.Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(9, 10, 26).find("entry file"), std::string::npos);
    EXPECT_NE(s.Text(2, 1, 80).find("\xB5 CATALOG \xC6"), std::string::npos);
  });
  RunShell(s);
  EXPECT_TRUE(s.backend().scriptDone());
  EXPECT_EQ(s.dir().Read("CATALOG.DAT"), dat);  // nothing is written over it
}

TEST(StartUp, BadNameWindowTexts) {
  HeadlessSession s;
  Program prog(s.platform());
  test::FillTestMenus(prog);
  bool bad = false;
  EXPECT_EQ(CatalogNameFromSettings("MY BOOKS" + std::string(32, ' '), 2, bad), "MY BOOKS");
  EXPECT_TRUE(bad);
  EXPECT_EQ(CatalogNameFromSettings(std::string(40, ' '), 2, bad), "");
  EXPECT_TRUE(bad);
  EXPECT_EQ(CatalogNameFromSettings("BOOKS", 0, bad), "CATALOG");
  EXPECT_FALSE(bad);
  EXPECT_EQ(CatalogStemOf("C:\\LISTS\\BOOKS.XYZ"), "C:\\LISTS\\BOOKS");
}

TEST(StartUp, PathNamesKeepTheirDirectory) {
  HeadlessSession s;
  s.dir().MakeDir("LISTS");
  test::WriteSettings(s.dir(), {"", test::NameRecord("C:\\LISTS\\BOOKS", 2)});
  RunShell(s);
  EXPECT_TRUE(s.dir().Exists("LISTS/BOOKS.DAT"));
  EXPECT_TRUE(s.dir().Exists("LISTS/BOOKS.SET"));
  EXPECT_NE(s.Text(2, 1, 80).find("\xB5 C:\\LISTS\\BOOKS \xC6"), std::string::npos);
}

TEST(StartUp, ColourSchemeAndBeepFromTheSettingsFile) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {test::NumberRecord(9, 4)});  // scheme 3
  RunShell(s);
  // Scheme 3: white on green text, black accent; the menu bar 0 on 11,
  // which as a background is 3.
  EXPECT_EQ(s.Attr(1, 2), 0x30);
  EXPECT_EQ(s.Attr(1, 61), 0x2F);
  EXPECT_EQ(SettingsNumber(s, 1, 1), 0);  // the first number is written as 0
  EXPECT_EQ(SettingsNumber(s, 1, 2), 4);
}

TEST(Menus, ExitEndsTheProgram) {
  HeadlessSession s;
  s.Press(keys::Alt('X')).Press(keys::Enter);
  bool returned = false;
  s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    ProgramStart(prog, "");
    returned = true;
  });
  EXPECT_TRUE(returned);
}

TEST(Menus, EscAndF10OpenTheExitMenu) {
  for (KeyEvent k : {keys::Esc, keys::F(10)}) {
    HeadlessSession s;
    s.Press(k).Check([&] { EXPECT_EQ(s.Text(3, 49, 6), "\xB3 Exit"); });
    RunShell(s);
  }
}

TEST(Menus, ItemsWithoutAnActionReopenTheirMenu) {
  HeadlessSession s;
  int opened = 0;
  Modules m;
  m.menuActions[MenuItemOf(3, 1)] = [&](Program&) { ++opened; };
  // Utilities item 4 has no module here: the menu opens again on item 4.
  s.Press(keys::Alt('U')).Press(keys::Down).Press(keys::Down).Press(keys::Enter);
  s.Check([&] {
    EXPECT_EQ(s.Text(3, 29, 1), "\xB3");  // the Utilities box is still open
    EXPECT_EQ(s.Attr(6, 30), 79);         // item 4 selected again
  });
  s.Press(keys::Home).Press(keys::Enter);
  RunShell(s, "", m);
  EXPECT_EQ(opened, 1);
}

TEST(Menus, RestrictedModeTextsCannotBeChosen) {
  HeadlessSession s;
  test::WriteSettings(s.dir(), {"", "", test::NumberRecord(300)});
  int ran = 0;
  Modules m;
  for (int i = 1; i <= 12; ++i) m.menuActions[MenuItemOf(3, i)] = [&](Program&) { ++ran; };
  m.menuActions[MenuItemOf(3, 15)] = [&](Program&) { ++ran; };
  m.titleScreen = [](Program&, int& code) {
    if (code != 1007) code = (code > 250 && code <= 500) ? 1 : 0;  // a wrong answer
  };
  s.Press(keys::Alt('U')).Check([&] {
    for (int row = 3; row <= 13; ++row) EXPECT_EQ(s.Text(row, 29, 3), "\xC3\xC4\xC4") << row;
    EXPECT_EQ(s.Text(14, 31, 7), "Colours");
    EXPECT_EQ(s.Text(16, 29, 3), "\xC3\xC4\xC4");
  });
  // Home chooses item 1 anyway: nothing happens. Then "Select cat" works.
  s.Press(keys::Home).Press(keys::Enter).Press(keys::End).Press(keys::Enter);
  RunShell(s, "", m);
  EXPECT_EQ(ran, 1);
}

TEST(Menus, AccessCodeSetsRestrictedModeStrictlyBetweenTheBounds) {
  struct Case {
    const char* typed;
    int stored;
    bool restricted;
  } cases[] = {{"250", 250, false}, {"251", 251, true}, {"499", 499, true}, {"500", 500, false},
               {"7x9", 7, false},   {"abc", 0, false}};
  for (const Case& c : cases) {
    HeadlessSession s;
    bool restricted = false;
    s.Press(keys::Alt('U')).Type("A").Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(s.Text(12, 10, 26), "Enter three digit number: "); });
    s.Type(c.typed).Check([&] { EXPECT_EQ(s.Text(12, 36, 3), c.typed); }).Type("!");
    // Restricted mode shows at once: Make entries item 1 reads "-".
    s.Press(keys::Alt('M')).Check([&] { restricted = s.Text(3, 1, 3) == "\xC3\xC4\xC4"; });
    RunShell(s);
    EXPECT_EQ(SettingsNumber(s, 3, 1), c.stored) << c.typed;
    EXPECT_EQ(restricted, c.restricted) << c.typed;
  }
}

TEST(HelpPages, ShowFourteenLinesAndWaitForAKey) {
  HeadlessSession s;
  std::string help;
  for (int i = 1; i <= 140; ++i) help += "help line " + std::to_string(i) + "\r\n";
  s.dir().Write("QUILLSTN.HLP", help);
  s.Press(keys::Alt('H')).Type("A").Press(keys::Enter);
  s.Check([&] {
    EXPECT_EQ(s.Text(4, 8, 11), "help line 1");
    EXPECT_EQ(s.Text(17, 8, 12), "help line 14");
    EXPECT_EQ(s.Text(18, 8, 12), "            ");
    EXPECT_EQ(s.Text(21, 8, 17), " Push any key... ");
    EXPECT_EQ(s.Text(2, 5, 1), "\xC9");  // the help window's frame
  });
  s.Type(" ").Wait(1).Check([&] { EXPECT_NE(s.Text(4, 8, 11), "help line 1"); });
  RunShell(s);
}

TEST(HelpPages, ShortFileShowsOnlyWhatExists) {
  HeadlessSession s;
  std::string help;
  for (int i = 1; i <= 20; ++i) help += "short " + std::to_string(i) + "\r\n";
  s.dir().Write("QUILLSTN.HLP", help);
  s.Press(keys::Alt('H')).Press(keys::Down).Press(keys::Enter);  // item 2: first line 29
  s.Check([&] {
    for (int row = 4; row <= 17; ++row) EXPECT_EQ(s.Text(row, 8, 10), std::string(10, ' ')) << row;
    EXPECT_EQ(s.Text(21, 8, 17), " Push any key... ");
  });
  RunShell(s);
}

TEST(DosShell, RunsTheShellAndComesBackUnchanged) {
  HeadlessSession s;
  std::string before;
  s.Check([&] { before = s.Screen(); });
  s.Press(keys::Alt('X')).Type("D").Press(keys::Enter);
  s.Check([&] {
    EXPECT_EQ(s.runner().runs.size(), 1u);
    EXPECT_EQ(s.platform().screen().visualPage(), 0);
    EXPECT_EQ(s.Screen(), before);
  });
  RunShell(s);
}

TEST(MainScreen, CatalogLabelColumns) {
  struct Case {
    int length, column;
  } cases[] = {{7, 34}, {5, 34}, {1, 36}, {2, 36}, {3, 36}, {14, 30}, {0, 37}, {9, 32}};
  for (const Case& c : cases) EXPECT_EQ(CatalogLabelColumn(c.length), c.column) << c.length;
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// A key command that goes on leaves the screen as it drew it (the key bar
// is not drawn again, the shell does not restart), and the same loop goes
// on taking keys.
TEST(MainLoop, ACommandGoesBackToTheOneKeyLoopWithTheScreenAsItIs) {
  HeadlessSession s;
  Modules m;
  int resumed = 0, calculated = 0, setUps = 0;
  m.routeKey = [&](Program& prog, const Key& key) -> std::optional<CommandOutcome> {
    if (test::KeyBytes(key) != "x") return std::nullopt;
    ++resumed;
    PrintAt(prog.platform, 25, 1, std::string(80, '*'), 7);
    return CommandOutcome::GoOn();
  };
  m.calculator = [&](Program&, int, int, int, int) { ++calculated; };
  m.clearForm = [&](Program&) { ++setUps; };  // once per set-up
  s.Type("x");
  s.Check([&] { EXPECT_EQ(s.Row(25), std::string(80, '*')); });
  s.Press(keys::Ctrl('c')).Check([&] { EXPECT_EQ(calculated, 1); });
  s.Type("x");
  s.Check([&] { EXPECT_EQ(s.Row(25), std::string(80, '*')); });
  RunShell(s, "", m);
  EXPECT_EQ(resumed, 2);
  EXPECT_EQ(calculated, 1);
  EXPECT_EQ(setUps, 1);  // the start only: no restart ran the set-up again
}

// The outcome a menu item returns is what the key loop does next: go on
// with the key bar drawn again, or the set-up again from the stage asked
// for (stage C resets the search and the destination label, stage E only
// the set-up proper).
TEST(MainLoop, TheOutcomeOfAMenuItemIsWhatTheLoopDoesNext) {
  struct Case {
    CommandOutcome outcome;
    int setUps, searchResets, labels;
    const char* name;
  } cases[] = {
      {CommandOutcome::GoOn(), 1, 1, 1, "go on"},
      {CommandOutcome::Restart(kStageC), 2, 2, 2, "stage C"},
      {CommandOutcome::Restart(kStageD), 2, 1, 2, "stage D"},
      {CommandOutcome::Restart(kStageE), 2, 1, 1, "stage E"},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    Modules m;
    int setUps = 0, searchResets = 0, labels = 0, ran = 0;
    m.menuActions[MenuItemOf(3, 1)] = [&](Program& prog) {
      ++ran;
      PrintAt(prog.platform, 25, 1, std::string(80, '*'), 7);
      return c.outcome;
    };
    m.clearForm = [&](Program&) { ++setUps; };
    m.resetSearch = [&](Program&) { ++searchResets; };
    m.setDestinationLabel = [&](Program&) { ++labels; };
    s.Press(keys::Alt('U')).Press(keys::Home).Press(keys::Enter);
    s.Check([&] {
      // Going on draws the key bar again; a restart draws the whole screen.
      EXPECT_NE(s.Row(25), std::string(80, '*')) << c.name;
    });
    RunShell(s, "", m);
    EXPECT_EQ(ran, 1) << c.name;
    EXPECT_EQ(setUps, c.setUps) << c.name;
    EXPECT_EQ(searchResets, c.searchResets) << c.name;
    EXPECT_EQ(labels, c.labels) << c.name;
  }
}


// A run that does what the test tells it and writes down what the loop
// asks of it: "step", "key K", "click R,C".
class ScriptRun final : public Run {
 public:
  ScriptRun(std::vector<std::string>& log, std::vector<RunStep> steps, std::map<std::string, RunStep> keys,
            bool exclusive)
      : log_(log), steps_(std::move(steps)), keys_(std::move(keys)), exclusive_(exclusive) {}
  RunStep Step(Program& prog) override {
    log_.push_back("step");
    PrintAt(prog.platform, 25, 1, std::string(80, '*'), 7);
    if (next_ >= steps_.size()) return RunStep::End();
    return steps_[next_++];
  }
  std::optional<RunStep> Input(Program&, const RunInput& input) override {
    if (input.pressed != 0) {
      log_.push_back("click " + std::to_string(input.y / 8 + 1) + "," + std::to_string(input.x / 8 + 1));
      return RunStep::Wait();
    }
    const auto it = keys_.find(test::KeyBytes(input.key));
    if (it == keys_.end()) return std::nullopt;
    log_.push_back("key " + test::KeyBytes(input.key));
    return it->second;
  }
  bool Exclusive() const override { return exclusive_; }

 private:
  std::vector<std::string>& log_;
  std::vector<RunStep> steps_;
  std::map<std::string, RunStep> keys_;
  size_t next_ = 0;
  bool exclusive_;
};

// Modules whose Utilities 1 starts a ScriptRun and whose key router asks
// the active run, then writes "form K" for a key the run leaves.
Modules RunModules(std::vector<std::string>& log, std::vector<RunStep> steps, std::map<std::string, RunStep> keys,
                   bool exclusive) {
  Modules m;
  m.menuActions[MenuItemOf(3, 1)] = [&log, steps, keys, exclusive](Program& prog) {
    return prog.runs().Start(prog, std::make_unique<ScriptRun>(log, steps, keys, exclusive));
  };
  m.routeKey = [&log](Program& prog, const Key& key) -> std::optional<CommandOutcome> {
    if (std::optional<CommandOutcome> run = prog.runs().Offer(prog, RunInput{.key = key})) return run;
    log.push_back("form " + test::KeyBytes(key));
    return CommandOutcome::GoOn();
  };
  return m;
}

// The loop takes a run's steps while it says continue, gives it the keys
// while it waits, and drops it when it ends or a set-up from stage C or
// earlier comes; a later stage keeps it.
TEST(MainLoop, DrivesTheActiveRunStepByStep) {
  using L = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<RunStep> steps;
    RunStep onX;
    L log;
  } cases[] = {
      {"continue then wait, x resumes, the end drops the run",
       {RunStep::Continue(), RunStep::Wait(), RunStep::End()},
       RunStep::Continue(),
       {"step", "step", "key x", "step", "form x"}},
      {"x ends the run",
       {RunStep::Wait()},
       RunStep::End(),
       {"step", "key x", "form x"}},
      {"x waits: the run keeps the keys",
       {RunStep::Wait()},
       RunStep::Wait(),
       {"step", "key x", "key x"}},
      {"a set-up from stage D keeps the run",
       {RunStep::Wait()},
       RunStep::Restart(kStageD),
       {"step", "key x", "key x"}},
      {"a set-up from stage C drops it",
       {RunStep::Wait()},
       RunStep::Restart(kStageC),
       {"step", "key x", "form x"}},
      {"the end with a set-up drops it too",
       {RunStep::Wait()},
       RunStep::End(CommandOutcome::Restart(kStageE)),
       {"step", "key x", "form x"}},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    L log;
    s.Press(keys::Alt('U')).Press(keys::Home).Press(keys::Enter);
    s.Type("x").Type("x");
    RunShell(s, "", RunModules(log, c.steps, {{"x", c.onX}}, false));
    EXPECT_EQ(log, c.log) << c.name;
  }
}

// A run waiting on a prompt of its own gets every key and click: Esc does
// not open the eXit menu, the menu's key bar waits until the prompt is
// over, and afterwards the shell has its keys again.
TEST(MainLoop, AnExclusiveRunTakesEscAndClicksInsteadOfTheShell) {
  HeadlessSession s;
  std::vector<std::string> log;
  s.Press(keys::Alt('U')).Press(keys::Home).Press(keys::Enter);
  s.Press(keys::Esc).Check([&] {
    EXPECT_EQ(s.Row(25), std::string(80, '*'));  // no key bar, no menu
    EXPECT_EQ(s.Text(2, 1, 10), std::string(10, '\xCD'));
  });
  s.Click(5, 7).Click(9, 3, 2);
  s.Type("q").Check([&] { EXPECT_EQ(s.Text(25, 1, 6), "      "); });  // the key bar (entry 1: no "1 Back")
  s.Type("z");
  RunShell(s, "", RunModules(log, {RunStep::Wait()}, {{"\x1b", RunStep::Wait()}, {"q", RunStep::End()}}, true));
  EXPECT_EQ(log, (std::vector<std::string>{"step", "key \x1b", "click 5,7", "click 9,3", "key q", "form z"}));
}


// A run that starts another from its own step and then says `after`: the
// new run is the active one, and what the replaced run said afterwards
// does not end, step or drop it (only a restart is passed on).
class HandOverRun final : public Run {
 public:
  HandOverRun(std::vector<std::string>& log, RunStep after) : log_(log), after_(after) {}
  RunStep Step(Program& prog) override {
    log_.push_back("hand over");
    (void)prog.runs().Start(prog, std::make_unique<ScriptRun>(log_, std::vector<RunStep>{RunStep::Wait()},
                                                              std::map<std::string, RunStep>{{"x", RunStep::End()}},
                                                              false));
    return after_;
  }

 private:
  std::vector<std::string>& log_;
  RunStep after_;
};

TEST(MainLoop, ARunStartedFromAnotherRunsStepReplacesIt) {
  struct Case {
    const char* name;
    RunStep after;
  } cases[] = {
      {"then the end", RunStep::End()},
      {"then continue", RunStep::Continue()},
      {"then wait", RunStep::Wait()},
      {"then a set-up from stage E", RunStep::Restart(kStageE)},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    std::vector<std::string> log;
    Modules m = RunModules(log, {}, {}, false);
    m.menuActions = MenuActions{};  // the item gets this test's command instead of the script run
    m.menuActions[MenuItemOf(3, 1)] = [&log, after = c.after](Program& prog) {
      return prog.runs().Start(prog, std::make_unique<HandOverRun>(log, after));
    };
    s.Press(keys::Alt('U')).Press(keys::Home).Press(keys::Enter);
    s.Type("x").Type("x");
    RunShell(s, "", std::move(m));
    EXPECT_EQ(log, (std::vector<std::string>{"hand over", "step", "key x", "form x"})) << c.name;
  }
}

// A run or a command that a press ends, while the button is still held.
class EndsOnPressRun final : public Run {
 public:
  explicit EndsOnPressRun(std::vector<std::string>& log) : log_(log) {}
  RunStep Step(Program&) override { return RunStep::Wait(); }
  std::optional<RunStep> Input(Program&, const RunInput& input) override {
    if (input.pressed == 0) return RunStep::Wait();
    log_.push_back("ended by a press");
    return RunStep::End();
  }
  bool Exclusive() const override { return true; }

 private:
  std::vector<std::string>& log_;
};

// The press that ends a screen is that screen's: when the shell comes
// back while the button is still down (a click lasts longer than the
// command it ends), the shell does not take it as a click of its own on
// what is under the pointer (here the key bar's F6); the next press is.
TEST(MainLoop, APressAScreenTookIsNoClickOfTheShellWhileItIsHeld) {
  struct Case {
    const char* name;
    std::function<CommandOutcome(Program&, std::vector<std::string>&)> command;
  } cases[] = {
      {"an exclusive run",
       [](Program& prog, std::vector<std::string>& log) {
         return prog.runs().Start(prog, std::make_unique<EndsOnPressRun>(log));
       }},
      {"a command waiting for the button",
       [](Program& prog, std::vector<std::string>& log) {
         for (;;) {
           int x = 0, y = 0, buttons = 0;
           prog.platform.mouse().Status(x, y, buttons);
           if (buttons & 1) break;
           prog.platform.IdleWait();
         }
         log.push_back("ended by a press");
         return CommandOutcome::GoOn();
       }},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    std::vector<std::string> log;
    Modules m = RunModules(log, {}, {}, false);
    m.menuActions = MenuActions{};  // the item gets this test's command instead of the script run
    m.menuActions[MenuItemOf(3, 1)] = [&log, &c](Program& prog) { return c.command(prog, log); };
    s.Press(keys::Alt('U')).Press(keys::Home).Press(keys::Enter);
    s.Mouse(25, 40, 1).Wait(2).Mouse(25, 40, 0).Wait(2);
    s.Type("z").Click(25, 40).Type("y");
    RunShell(s, "", std::move(m));
    EXPECT_EQ(log, (std::vector<std::string>{"ended by a press", "form z", std::string("form ") + char(kKeyF6),
                                             "form y"}))
        << c.name;
  }
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// From 10,000,000 on the entry number is too large for its picture: it is
// shown whole after a "%" and reaches past its field; a shorter number (or
// text) shown there afterwards leaves none of its digits behind, and the
// cells it gives back get the menu bar's colours again.
TEST(MainScreen, AnEntryNumberThatOverflowedLeavesNoDigitsBehind) {
  HeadlessSession s;
  Modules m;
  std::vector<std::string> rows;
  std::vector<bool> sameColours;
  m.menuActions[MenuItemOf(3, 1)] = [&](Program& prog) {
    const uint8_t bar = s.Attr(1, 80);
    auto look = [&] {
      rows.push_back(s.Row(1).substr(60));
      sameColours.push_back(s.Attr(1, 79) == bar && s.Attr(1, 80) == bar);
    };
    ShowEntryNumber(prog, 9999999);
    look();
    ShowEntryNumber(prog, 10000001);
    look();
    ShowEntryNumber(prog, 9999998);
    look();
    ShowEntryNumber(prog, 123456789);
    look();
    ShowNumberOnMenuBar(prog, 61, "LISTING:########,", 12);
    look();
    ShowNumberOnMenuBar(prog, 69, "########, ", 10000000);
    look();
    ShowTextOnMenuBar(prog, 61, "NO ENTRY         ");
    look();
    return CommandOutcome::GoOn();
  };
  s.Press(keys::Alt('U')).Press(keys::Home).Press(keys::Enter);
  RunShell(s, "", m);
  const std::vector<std::string> want = {
      " ENTRY: 9,999,999   ",  //
      " ENTRY: %10,000,001 ",  //
      " ENTRY: 9,999,998   ",  //
      " ENTRY: %123,456,789",  //
      "LISTING:       12   ",  //
      "LISTING:%10,000,000 ",  //
      "NO ENTRY            ",
  };
  EXPECT_EQ(rows, want);
  EXPECT_EQ(sameColours, (std::vector<bool>{true, false, true, false, true, false, true}));
}

}  // namespace
}  // namespace zeb
