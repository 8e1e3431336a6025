/*
 * Drives the program's searches and listings through a headless session and compares the entries
 * shown, the screen text and the work file with expected values. A test writes a small catalog,
 * queues keys with Press and Type and assertions with Check, and then RunShell plays that script
 * in order. Until RunShell runs, prog is null and no queued lambda has executed, so code that
 * needs the program sits inside a Check. The lambdas hold references to the test's locals, which
 * must therefore outlive RunShell. Lists gathered during the script are compared after it returns.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <variant>

#include "dbase/dbase_kit.h"
#include "entry/entry.h"
#include "entry/entry_fixture.h"
#include "index/index.h"
#include "platform/keyparser.h"
#include "search/search.h"
#include "shell/program.h"
#include "shell/run.h"
#include "store/codec.h"

namespace zeb {
namespace {

using test::CatalogFixture;
using test::EntryFixture;
using test::HeadlessSession;
namespace keys = test::keys;

// Both sets are needed: the search modules supply the menu's runs, and the alphabetical listing
// walks an index. A test that replaces hooks calls this first and then overwrites single members.
void Install(Modules& m) {
  InstallIndexModules(m);
  InstallSearchModules(m);
}

// Takes the address of the caller's pointer because the shell sets it when it starts; the queued
// lambdas read the same variable later.
void RunShell(HeadlessSession& s, Program** prog) { test::RunEntryShell(s, prog, Install); }

// The first fixture value is the entry's status: 2 makes a saved entry and 9 a deleted one. Fields
// after the lines keep their defaults, so tests that need sort links build EntryFixture directly.
EntryFixture Saved(std::vector<std::string> lines) { return EntryFixture{2, std::move(lines)}; }
EntryFixture Deleted(std::vector<std::string> lines) { return EntryFixture{9, std::move(lines)}; }

// Opens the Search menu and chooses the first entry after item 1 that
// begins with `letter` (wrapping), as a user would.
void ChooseSearch(HeadlessSession& s, char letter) {
  // These keys are queued, not sent at once. The letter selects the item and Enter runs it, so
  // whatever the caller types next goes to that item's first prompt or to the run itself.
  s.Press(keys::Alt('S')).Type(std::string(1, letter)).Press(keys::Enter);
}

// Binary mode keeps control bytes and line ends unchanged, which matters when offsets into a
// record are compared. A file that can't be opened gives an empty string, so callers check the
// size before they take parts of the result.
std::string FileBytes(const HeadlessSession& s, const std::string& name) {
  std::ifstream in(s.dir().path() + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Tests by opening for reading, so a file that exists but can't be read also counts as absent.
bool FileExists(const HeadlessSession& s, const std::string& name) {
  std::ifstream in(s.dir().path() + "/" + name, std::ios::binary);
  return in.good();
}

// Presses F2 until `done` holds, recording the entry on the form after
// each pause.
void CollectHits(HeadlessSession& s, Program** prog, std::vector<int>& hits, int presses) {
  // The number of presses is fixed by the caller. This first check records the entry the search
  // has already stopped on, so with expected hits 2 and 4 and two presses, the first press reaches
  // 4 and the second brings the end message. prog is captured by value because the parameter is
  // gone when the script plays; s and hits refer to the caller's objects.
  s.Check([&, prog] { hits.push_back(static_cast<int>((*prog)->store.CurrentEntry())); });
  for (int i = 0; i < presses; ++i) {
    s.Press(keys::F(2)).Check([&, prog] {
      // When an end message is on row 24 the form still holds some entry, but it is not a hit, so
      // it is left out. The first check above has no such filter, so a search expected to find
      // nothing must not use this helper.
      if (s.Row(24).find("END OF SEARCH") == std::string::npos &&
          s.Row(24).find("NO ENTRIES FOUND") == std::string::npos)
        hits.push_back(static_cast<int>((*prog)->store.CurrentEntry()));
    });
  }
}

// --- Global search -----------------------------------------------------------------

TEST(GlobalSearch, FindsEachEntryOnceExactCaseAndPassesOverDeleted) {
  // The expected hits are entry numbers counted from 1 in the order of cat.entries. They are also
  // the number of F2 presses, the last of which must run into the end of the search.
  struct Case {
    std::string text;
    std::vector<int> hits;
  } cases[] = {
      {"pear", {2, 4}},             // 4 holds it twice: shown once; 3 is deleted; 5 has PEAR
      {"PEAR", {5}},                // exact case, whatever the Case setting
      {"", {1, 2, 4, 5}},           // the empty text is in every line
      {"le    ", {1}},              // blanks of the stored line count
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    // Three lines of width 10. On such a line "apple" is followed by five blanks, so the criterion
    // "le" with four blanks after it is found in entry 1.
    CatalogFixture cat{{10, 10, 10}};
    cat.entries = {Saved({"apple"}), Saved({"x", "pear"}), Deleted({"pear"}), Saved({"pear", "", "pear"}),
                   Saved({"PEAR"})};
    test::WriteBooks(s.dir(), cat);
    // The record is 14 blanks and a two-byte number with the low byte first. The explicit length 2
    // is needed because a string built from the bare literal would stop at its zero byte. The
    // setting ignores case, yet the expected hits show that global search keeps to exact case.
    test::WriteFormatRecord(s.dir(), 28, std::string(14, ' ') + std::string("\x01\x00", 2));  // case-insensitive
    Program* prog = nullptr;
    std::vector<int> hits;
    ChooseSearch(s, 'G');
    // Checks that the menu letter led to the right prompt before the text is typed into it.
    s.Check([&] { EXPECT_NE(s.Row(7).find("[ Global Search ]"), std::string::npos); });
    s.Type(c.text).Press(keys::Enter);
    CollectHits(s, &prog, hits, static_cast<int>(c.hits.size()));
    s.Check([&] { EXPECT_EQ(s.Text(24, 2, 15), " END OF SEARCH ") << "text '" << c.text << "'"; });
    s.Press(keys::Enter).Check([&] { EXPECT_EQ(prog->state.Activity, Activity::kMainScreen); });
    // Everything above was only queued; the script runs here, so hits is complete only after this
    // call.
    RunShell(s, &prog);
    EXPECT_EQ(hits, c.hits) << "text '" << c.text << "'";
  }
}

// --- Search by example --------------------------------------------------------------

TEST(SearchByExample, EveryCriterionMustMatchAndTheCaseSettingApplies) {
  // With setting 0 the letters must match as typed, so "mit" misses SMITH in entry 4; with setting
  // 1 it is found. Entry 3 has Smith but Paris, so it drops out once the second line asks for
  // "ond". Entry 5 would match but is deleted.
  struct Case {
    int caseSetting;
    std::string line1, line2;
    std::vector<int> hits;
  } cases[] = {
      {0, "mit", "ond", {1, 2}},
      {1, "mit", "ond", {1, 2, 4}},
      {1, "MIT", "", {1, 2, 3, 4}},
      {0, "", "Paris", {3}},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{10, 10}};
    cat.entries = {Saved({"Smith", "London"}), Saved({"smith", "london"}), Saved({"Smith", "Paris"}),
                   Saved({"SMITH", "LONDON"}), Deleted({"Smith", "London"})};
    test::WriteBooks(s.dir(), cat);
    // Same layout as in the global search test: 14 blanks, then the case setting as the low byte
    // and a zero high byte.
    test::WriteFormatRecord(s.dir(), 28, std::string(14, ' ') + std::string(1, static_cast<char>(c.caseSetting)) +
                                             std::string(1, '\0'));
    Program* prog = nullptr;
    std::vector<int> hits;
    // Enter moves from the first line to the second and F8 starts the search. An empty criterion
    // types nothing, so its line stays untouched and sets no condition.
    s.Type(c.line1).Press(keys::Enter).Type(c.line2).Press(keys::F(8));
    CollectHits(s, &prog, hits, static_cast<int>(c.hits.size()));
    s.Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH ") << c.line1 << "/" << c.line2; });
    s.Press(keys::Enter);
    RunShell(s, &prog);
    EXPECT_EQ(hits, c.hits) << "case " << c.caseSetting << " criteria '" << c.line1 << "' '" << c.line2 << "'";
  }
}

// Case folding has to work on whole letters of two bytes, not on single bytes, in Latin, Greek and
// Cyrillic text. Entry 3, Soren with a plain o, is in no hit list: folding case does not make ø
// equal to o. With setting 0, Søren finds entry 1 but not søren in entry 4, because the first
// letter differs.
TEST(SearchByExample, AUtf8CatalogsCriteriaTypedOnTheFormMatchEveryLetterInCapitals) {
  struct Case {
    int caseSetting;
    std::string criterion;  // typed as the terminal sends it
    std::vector<int> hits;
  } cases[] = {
      {1, "S\xC3\x98REN", {1, 2, 4}},       // SØREN finds søren, SØREN, Søren
      {0, "S\xC3\xB8ren", {1}},             // Søren as typed
      {1, "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD", {5, 6}},  // ελλην
      {1, "\xD0\x94\xD0\x9E\xD0\xA1", {7}},                     // ДОС
  };
  for (const Case& c : cases) {
    // Adds the criterion to the message of a failure in this pass, including failures in checks
    // that run inside RunShell.
    SCOPED_TRACE(c.criterion);
    HeadlessSession s;
    CatalogFixture cat{{30}};
    cat.entries = {Saved({"S\xC3\xB8ren Kierkegaard"}), Saved({"S\xC3\x98REN"}), Saved({"Soren"}),
                   Saved({"s\xC3\xB8ren"}), Saved({"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"}),
                   Saved({"\xCE\x95\xCE\x9B\xCE\x9B\xCE\x97\xCE\x9D"}),
                   Saved({"\xD0\x94\xD0\xBE\xD1\x81\xD1\x82\xD0\xBE\xD0\xB5\xD0\xB2\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"})};
    test::WriteBooks(s.dir(), cat);
    // Both format records must be written before the shell runs: record 28 carries the case
    // setting and record 39 marks the catalog as UTF-8.
    test::WriteFormatRecord(s.dir(), 28, std::string(14, ' ') + std::string(1, static_cast<char>(c.caseSetting)) +
                                             std::string(1, '\0'));
    // Five letters and nine blanks fill the same 14-byte text part that record 28 leaves blank,
    // followed by its two-byte value.
    test::WriteFormatRecord(s.dir(), 39, std::string("UTF-8") + std::string(9, ' ') + std::string("\x08\x00", 2));
    // The keys as the keyboard delivers them to a field that holds Unicode.
    KeyParser parser;
    // Must be set before Feed, since it decides how the two-byte letters come out as key events.
    parser.SetKeepUnicode(true);
    std::vector<InputEvent> events;
    parser.Feed(c.criterion, 0, events);
    // The parser can yield other kinds of event; those that are keys are passed on, in the order
    // they were typed.
    for (const InputEvent& e : events)
      if (const auto* k = std::get_if<KeyEvent>(&e)) s.Press(*k);
    Program* prog = nullptr;
    std::vector<int> hits;
    s.Press(keys::F(8));
    CollectHits(s, &prog, hits, static_cast<int>(c.hits.size()));
    s.Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
    s.Press(keys::Enter);
    RunShell(s, &prog);
    EXPECT_EQ(hits, c.hits) << "case " << c.caseSetting;
  }
}

// Three typed blanks leave nothing to look for, so F8 shows a message instead of starting a run
// that would match every entry. Enter then leads back to the main screen.
TEST(SearchByExample, BlankCriteriaAreNoCriteria) {
  HeadlessSession s;
  CatalogFixture cat{{10, 10}};
  cat.entries = {Saved({"a", "b"})};
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  s.Type("   ").Press(keys::F(8)).Check([&] {
    EXPECT_EQ(s.Text(24, 1, 33), " SEARCH CRITERIA NOT SPECIFIED.  ");
  });
  s.Press(keys::Enter).Check([&] { EXPECT_EQ(prog->state.Activity, Activity::kMainScreen); });
  RunShell(s, &prog);
}

// The search goes forward to entry 2 first. F1 then turns it back, where only entry 1 is left and
// holds "no", so the run ends there instead of wrapping round to the other hit at entry 4.
TEST(SearchByExample, BackwardAfterTheFirstHitEndsAtEntryOne) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  cat.entries = {Saved({"no"}), Saved({"yes"}), Saved({"no"}), Saved({"yes"})};
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  s.Type("yes").Press(keys::F(8)).Check([&] {
    EXPECT_EQ(prog->store.CurrentEntry(), 2);
    EXPECT_EQ(s.Text(25, 55, 12), " F8 - PAUSE ");
    EXPECT_EQ(s.Text(25, 69, 11), " F9 - STOP ");
  });
  s.Press(keys::F(1)).Check([&] { EXPECT_EQ(s.Text(24, 1, 15), " END OF SEARCH "); });
  s.Press(keys::Enter);
  RunShell(s, &prog);
}

TEST(SearchByExample, SortedOrderFollowsTheChainAndEndsWithNoEntriesFound) {
  HeadlessSession s;
  // The two numbers after the lines are the next and the previous entry. Entry 1 has 2 and 3,
  // entry 2 ends the chain by naming itself as next, and entry 3 starts it by naming itself as
  // previous.
  CatalogFixture cat{{10}};
  // Chain 3 -> 1 -> 2; the last entry links to itself.
  cat.entries = {EntryFixture{2, {"hit"}, 2, 3}, EntryFixture{2, {"hit"}, 2, 1}, EntryFixture{2, {"hit"}, 1, 3}};
  test::WriteBooks(s.dir(), cat);
  // This record puts the catalog in sorted order, so the search follows the links. File order
  // would give 1, 2, 3 instead of 3, 1, 2.
  test::WriteFormatRecord(s.dir(), 26, test::SortRecord(1, 2, 3));
  Program* prog = nullptr;
  std::vector<int> hits;
  s.Type("hit").Press(keys::F(8));
  // The first hit is already shown, so two presses reach entries 1 and 2 and the third meets the
  // link of entry 2 to itself. That must end the run rather than show entry 2 again.
  CollectHits(s, &prog, hits, 3);
  s.Check([&] { EXPECT_EQ(s.Text(24, 1, 34), " NO ENTRIES FOUND, push any key..."); });
  s.Press(keys::Enter);
  RunShell(s, &prog);
  EXPECT_EQ(hits, (std::vector<int>{3, 1, 2}));
}

// Sets form cells directly and looks at the criteria built from them, so the catalog needs no
// entries. The work is done inside a Check because the cells belong to the running program.
TEST(SearchByExample, CriteriaAreTheCellsTyped) {
  HeadlessSession s;
  CatalogFixture cat{{10, 10, 10}};
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  s.Check([&] {
    struct Case {
      std::vector<std::pair<int, char>> cells;  // position, character on line 1
      std::string criterion;
    } cases[] = {
        {{{3, ' '}, {4, ' '}, {5, 'a'}, {6, 'b'}}, "  ab"},  // blanks typed count, untouched cells do not
        {{{1, ' '}, {2, ' '}}, ""},                         // only blanks: no criterion
        {{{10, 'z'}}, "z"},
    };
    for (const Case& c : cases) {
      // The cells are state of the program shared by all cases, so they are cleared first;
      // otherwise characters of the previous case would join the next criterion.
      FormCells& cells = prog->State<FormCells>();
      cells.Clear();
      for (auto [pos, ch] : c.cells) cells.Set(1, pos, static_cast<unsigned char>(ch));
      // Criteria are indexed by line number, starting at 1. In the first case positions 3 to 6
      // give two blanks and "ab", while the untouched positions 1 and 2 add nothing.
      EXPECT_EQ(BuildCriteria(*prog)[1], c.criterion);
      EXPECT_EQ(HasAnyCriterion(BuildCriteria(*prog)), !c.criterion.empty());
    }
    // Leaves the form empty, so the last case's "z" is not still there when the shell goes on.
    prog->State<FormCells>().Clear();
  });
  RunShell(s, &prog);
}

// The limit is half the width, raised to 25 if smaller, then cut to the key length. Width 60 gives
// 30; width 40 gives 20, raised to 25; width 10 gives 25, cut to a key of 10. A criterion shorter
// than the limit, such as "abc", is used whole.
TEST(SeekPrefix, HalfTheWidthAtLeast25AndNoLongerThanTheKey) {
  struct Case {
    std::string criterion;
    int width, keyLength;
    std::string prefix;
  } cases[] = {
      {"abc", 10, 10, "abc"},
      {std::string(40, 'x'), 60, 30, std::string(30, 'x')},
      {std::string(30, 'y'), 40, 25, std::string(25, 'y')},
      {std::string(12, 'q'), 10, 10, std::string(10, 'q')},
  };
  for (const Case& c : cases) EXPECT_EQ(SeekPrefix(c.criterion, c.width, c.keyLength), c.prefix) << c.width;
}

// --- Find deleted -------------------------------------------------------------------

TEST(FindDeleted, StepsThroughDeletedEntries) {
  // The second catalog has no deleted entry, so the message must come at once, without a first
  // stop.
  struct Case {
    std::vector<EntryFixture> entries;
    std::vector<int> hits;
  } cases[] = {
      {{Saved({"a"}), Deleted({"b"}), Saved({"c"}), Deleted({"d"})}, {2, 4}},
      {{Saved({"a"}), Saved({"b"})}, {}},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{10}};
    cat.entries = c.entries;
    test::WriteBooks(s.dir(), cat);
    Program* prog = nullptr;
    std::vector<int> hits;
    ChooseSearch(s, 'F');
    // CollectHits records the entry on the form before its first key press, which would be a false
    // hit when nothing was found.
    if (!c.hits.empty()) {
      s.Check([&] { EXPECT_EQ(s.Text(2, 6, 9), " DELETED "); });
      CollectHits(s, &prog, hits, static_cast<int>(c.hits.size()));
    }
    s.Check([&] { EXPECT_EQ(s.Text(24, 1, 34), " NO ENTRIES FOUND, push any key..."); });
    s.Press(keys::Enter);
    RunShell(s, &prog);
    EXPECT_EQ(hits, c.hits);
  }
}

// --- Entry-range listing ---------------------------------------------------------------

TEST(EntryRangeListing, ShowsEachEntryOfTheRangeOnTheMonitor) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  cat.entries = {Saved({"one"}), Saved({"two"}), Deleted({"three"}), Saved({"four"}), Saved({"five"})};
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  std::vector<int> shown;
  ChooseSearch(s, 'L');
  // The first number answers the prompt for the start of the range and the second the prompt for
  // its end; both ends are included.
  s.Type("2").Press(keys::Enter).Type("4").Press(keys::Enter);
  // Entries 2, 3 and 4 are recorded before each F2, so the third press goes past the end of the
  // range and brings the closing message.
  for (int i = 0; i < 3; ++i) {
    s.Check([&] { shown.push_back(static_cast<int>(prog->store.CurrentEntry())); });
    // The loop counter is tested while the script is being built. Inside the lambda it would be
    // read after the loop has ended.
    if (i == 1) s.Check([&] { EXPECT_EQ(s.Text(2, 6, 9), " DELETED "); });  // deleted entries are shown
    s.Press(keys::F(2));
  }
  s.Check([&] { EXPECT_EQ(s.Text(24, 2, 35), " END OF LISTING.   Push any key... "); });
  s.Press(keys::Enter);
  RunShell(s, &prog);
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 4}));
}

// The catalog has five entries, so 0 and 6 are refused as a first number and 9 as a last one. A
// last number below the first, 3 after 4, gets its own message.
TEST(EntryRangeListing, NumbersOutsideTheRangeAskAgain) {
  struct Case {
    std::string first, last, message;
  } cases[] = {
      {"0", "", "THERE ARE ONLY  5  ENTRIES.  "},
      {"6", "", "THERE ARE ONLY  5  ENTRIES.  "},
      {"4", "3", "ENTRY NUMBER IS TOO LOW.  "},
      {"2", "9", "THERE ARE ONLY  5  ENTRIES.  "},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{10}};
    cat.entries = {Saved({"1"}), Saved({"2"}), Saved({"3"}), Saved({"4"}), Saved({"5"})};
    test::WriteBooks(s.dir(), cat);
    Program* prog = nullptr;
    ChooseSearch(s, 'L');
    s.Type(c.first).Press(keys::Enter);
    // An empty last number means the first was already refused. Typing more then would go to the
    // message instead of the second prompt.
    if (!c.last.empty()) s.Type(c.last).Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(s.Text(14, 10, static_cast<int>(c.message.size())), c.message) << c.first; });
    // After the message the prompt for the first number is there again, also when it was the last
    // number that was refused. Esc then leaves the prompt.
    s.Press(keys::Enter).Check([&] { EXPECT_NE(s.Row(9).find("Entry # to start with: "), std::string::npos); });
    s.Press(keys::Esc);
    RunShell(s, &prog);
  }
}

// The pull-down box of an open menu: its frame's top on row 2 and what its
// first row shows, between the box's corners.
std::string MenuBox(const HeadlessSession& s) {
  // The screen text holds one byte per cell, so an index into this string is the column less one.
  // The result joins the box's column and its first row, which is enough to tell one menu from
  // another by place and content.
  const std::string row2 = s.Text(2, 1, 80);
  const size_t corner = row2.find('\xD5');  // "╒"
  const size_t end = row2.find('\xB8', corner == std::string::npos ? 0 : corner);  // "╕"
  if (corner == std::string::npos || end == std::string::npos) return "no menu";
  // With corners at indexes 9 and 20 the column is 10 and the width 12, both frame sides included.
  const int column = static_cast<int>(corner) + 1;
  return std::to_string(column) + ":" + s.Text(3, column, static_cast<int>(end - corner) + 1);
}

TEST(EntryRangeListing, AnAltMenuKeyOnTheMonitorOpensItsMenuAndTheFormEditsTheEntryShown) {
  // Each letter is played in two sessions: one records how the menu looks from the main screen,
  // the other opens it during a listing and must show the same box.
  const char letters[] = {'M', 'E', 'S', 'U', 'R', 'X', 'H'};
  for (const char letter : letters) {
    // The menu as the key opens it from the main screen.
    std::string expected;
    {
      // The inner block ends the first session before the second starts. The expected text is
      // declared outside it because the queued check fills it when RunShell plays.
      HeadlessSession s;
      CatalogFixture cat{{10}};
      cat.entries = {Saved({"one"}), Saved({"two"}), Saved({"three"})};
      test::WriteBooks(s.dir(), cat);
      Program* prog = nullptr;
      s.Press(keys::Alt(letter)).Check([&] { expected = MenuBox(s); });
      s.Press(keys::Esc);
      RunShell(s, &prog);
    }
    HeadlessSession s;
    CatalogFixture cat{{10}};
    cat.entries = {Saved({"one"}), Saved({"two"}), Saved({"three"})};
    test::WriteBooks(s.dir(), cat);
    Program* prog = nullptr;
    ChooseSearch(s, 'L');
    s.Type("2").Press(keys::Enter).Type("3").Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(prog->store.CurrentEntry(), 2); });
    s.Press(keys::Alt(letter)).Check([&] {
      // Without this check, two sessions in which no menu opened would compare equal and pass.
      EXPECT_NE(expected, "no menu") << letter;
      EXPECT_EQ(MenuBox(s), expected) << "Alt+" << letter;
    });
    s.Press(keys::Esc).Check([&] {
      // The listing is over; the form edits the entry shown, and says so.
      EXPECT_EQ(prog->runs().active(), nullptr) << letter;
      EXPECT_EQ(prog->state.Activity, Activity::kEdit) << letter;
      EXPECT_EQ(s.Text(2, 61, 17), "    Edit         ") << letter;
      EXPECT_EQ(prog->store.CurrentEntry(), 2) << letter;
      EXPECT_EQ(s.Text(3, 16, 3), "two") << letter;
      EXPECT_EQ(s.Text(25, 1, 6), "1 Back") << letter;  // the key bar is back
    });
    RunShell(s, &prog);
  }
}

// The listing runs under the Main Screen label, and a key that reaches the form must change it to
// Edit in the same step. F9 ends the listing first, so the cases cover a key given during the wait
// as well as one given after the stop.
TEST(EntryRangeListing, AKeyHandedToTheFormShowsTheEditLabel) {
  struct Case {
    std::vector<KeyEvent> keys;
    const char* name;
  } cases[] = {
      {{keys::Right}, "Right"},
      {{keys::F(9), keys::Right}, "F9 then Right"},
      {{keys::F(9), keys::Alt('S')}, "F9 then Alt+S"},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{10}};
    cat.entries = {Saved({"one"}), Saved({"two"})};
    test::WriteBooks(s.dir(), cat);
    Program* prog = nullptr;
    ChooseSearch(s, 'L');
    s.Type("1").Press(keys::Enter).Type("2").Press(keys::Enter);
    s.Check([&] { EXPECT_EQ(s.Text(2, 61, 17), "   Main Screen   ") << c.name; });
    for (const KeyEvent& k : c.keys) s.Press(k);
    s.Check([&] {
      EXPECT_EQ(prog->state.Activity, Activity::kEdit) << c.name;
      EXPECT_EQ(s.Text(2, 61, 17), "    Edit         ") << c.name;
      EXPECT_EQ(prog->store.CurrentEntry(), 1) << c.name;
    });
    // Alt+S leaves the Search menu open, so it is closed before the script ends; the other cases
    // leave no menu.
    if (c.keys.back() == keys::Alt('S')) s.Press(keys::Esc);
    RunShell(s, &prog);
  }
}

// During the Monitor listing's wait the shell's other keys do what they do
// on the main screen: PgDn the memo, Ctrl+PgDn the picture, Ctrl+C, Ctrl+J
// and Ctrl+P their commands, an Alt key bound to a macro the macro; the
// listing is over and the form edits the entry shown. Ctrl+B is F1 there as
// everywhere (back one entry: the listing goes on).
TEST(EntryRangeListing, TheShellKeysOnTheMonitorDoWhatTheyDoOnTheMainScreen) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    std::string command;  // the module hook the key reached, "" for none
    bool listingGoesOn;
  } cases[] = {
      {"PgDn", {keys::PgDn}, "memo", false},
      {"Ctrl+PgDn", {keys::CtrlPgDn}, "picture", false},
      {"Ctrl+C", {keys::Ctrl('c')}, "calculator", false},
      {"Ctrl+J", {keys::Ctrl('j')}, "totals", false},
      {"Ctrl+P", {keys::Ctrl('p')}, "print", false},
      {"Alt+1 (a macro)", {keys::Alt('1')}, "macro 120", false},
      {"F9 then PgDn", {keys::F(9), keys::PgDn}, "memo", false},
      {"Ctrl+B", {keys::Ctrl('b')}, "", true},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{10}};
    cat.entries = {Saved({"one"}), Saved({"two"}), Saved({"three"})};
    test::WriteBooks(s.dir(), cat);
    Program* prog = nullptr;
    std::vector<std::string> reached;
    ChooseSearch(s, 'L');
    s.Type("2").Press(keys::Enter).Type("3").Press(keys::Enter);
    for (const KeyEvent& k : c.keys) s.Press(k);
    s.Check([&] {
      // Comparing the whole list shows that the expected hook was called once and that none of the
      // other replaced hooks was reached.
      EXPECT_EQ(reached, c.command.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.command})
          << c.name;
      if (c.listingGoesOn) {
        EXPECT_NE(prog->runs().active(), nullptr) << c.name;
        // The listing began at entry 2, so one step back shows entry 1 although the range asked
        // for was 2 to 3.
        EXPECT_EQ(prog->store.CurrentEntry(), 1) << c.name;  // F1: back one entry
        EXPECT_EQ(s.Text(2, 61, 17), "   Main Screen   ") << c.name;
      } else {
        EXPECT_EQ(prog->runs().active(), nullptr) << c.name;
        EXPECT_EQ(prog->state.Activity, Activity::kEdit) << c.name;
        EXPECT_EQ(s.Text(2, 61, 17), "    Edit         ") << c.name;
        EXPECT_EQ(prog->store.CurrentEntry(), 2) << c.name;
      }
    });
    // In this case the listing is still waiting and needs Esc to stop; in the others it is already
    // over.
    if (c.listingGoesOn) s.Press(keys::Esc);
    // The replacements come after Install, which would otherwise overwrite them. They write to the
    // list in this scope, so the shell has to finish before the loop pass ends.
    test::RunEntryShell(s, &prog, [&](Modules& m) {
      Install(m);
      m.memo = [&](Program&) { reached.push_back("memo"); };
      m.picture = [&](Program&) { reached.push_back("picture"); };
      m.calculator = [&](Program&, int, int, int, int) { reached.push_back("calculator"); };
      m.totals = [&](Program&) { reached.push_back("totals"); };
      m.printEntry = [&](Program&) { reached.push_back("print"); };
      // The key's scan number goes into the recorded text, so the case checks which macro key
      // arrived, 120 for Alt+1, and not merely that one did.
      m.macroKey = [&](Program&, int scan) {
        reached.push_back("macro " + std::to_string(scan));
        return true;
      };
    });
  }
}

// --- Quick View -------------------------------------------------------------------------

TEST(QuickView, ListingCollectsRowsAndEscDeletesTheWorkFile) {
  // Follows one list through its life: rows collected in a work file, shown on a second screen
  // page, an entry opened from it, the list shown again, and Esc removing the file.
  HeadlessSession s;
  CatalogFixture cat{{10, 0, 30}};
  cat.entries = {Saved({"Alpha", "", "abcdefghijklmnopqrstuvwxyz0123"}), Deleted({"Beta"}),
                 Saved({"Gamma", "", "short"})};
  test::WriteBooks(s.dir(), cat);
  // Quick View width 20 (record 40).
  test::WriteFormatRecord(s.dir(), 40, std::string(14, ' ') + std::string("\x14\x00", 2));
  Program* prog = nullptr;
  // Set inside a Check because the program does not exist until the script plays, and placed
  // before the menu keys so that the listing already finds its destination.
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  ChooseSearch(s, 'L');
  s.Type("1").Press(keys::Enter).Type("3").Press(keys::Enter);
  s.Check([&] {
    const std::string bytes = FileBytes(s, "QuikView.TMP");
    // A record is 46 bytes: 1 + 10 for the first line, 1 + 30 for the third, and 4 for the entry
    // number. The line of width 0 takes no room. ASSERT leaves the lambda on a wrong size, so the
    // reads at fixed offsets below stay inside the data.
    ASSERT_EQ(bytes.size(), 2u * 46);  // the deleted entry is not collected
    // The literal is split after \xB3 because the A that follows is a hex digit and would be read
    // as part of the escape. The third line is cut to the Quick View width of 20 and filled with
    // ten blanks up to its own width of 30.
    const std::string row1 = "\xB3" "Alpha     " "\xB3" "abcdefghijklmnopqrst" + std::string(10, ' ');
    EXPECT_EQ(bytes.substr(0, 42), row1);
    // The entry number follows the 42 bytes of text as a four-byte real. The second record starts
    // at 46 and must hold 3, since entry 2 is deleted.
    EXPECT_EQ(DecodeReal4(reinterpret_cast<const uint8_t*>(bytes.data()) + 42), 1);
    EXPECT_EQ(DecodeReal4(reinterpret_cast<const uint8_t*>(bytes.data()) + 46 + 42), 3);
    EXPECT_EQ(s.platform().screen().visualPage(), 1);
    EXPECT_EQ(s.Text(1, 35, 9), " MATCHES ");
    EXPECT_EQ(s.Text(25, 57, 21), "PUSH ENTER TO SELECT ");
    EXPECT_EQ(s.Text(25, 35, 19), "  2 ENTRIES LISTED ");
    EXPECT_EQ(s.platform().screen().AttrAt(-1, 3, 1), prog->ReverseAttr());  // the last row is selected
  });
  // The selection moves from row 3 up to row 2, and Enter shows that entry on the form, which is
  // page 0; the list stays on page 1 for F2 to bring back.
  s.Press(keys::Up).Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.platform().screen().visualPage(), 0);
    EXPECT_EQ(prog->state.Activity, Activity::kQuickView);
    EXPECT_EQ(prog->store.CurrentEntry(), 1);
  });
  s.Press(keys::F(2)).Check([&] {
    EXPECT_EQ(s.platform().screen().visualPage(), 1);
    EXPECT_EQ(s.platform().screen().AttrAt(-1, 2, 1), prog->ReverseAttr());  // the remembered selection
  });
  // Right jumps a whole line at a time: past the frame and ten characters of the first line to the
  // start of the third. There is no further line, so the next Right returns to the beginning.
  s.Press(keys::Right).Check([&] { EXPECT_EQ(s.Text(2, 1, 5), "\xB3" "abcd"); });
  s.Press(keys::Right).Check([&] { EXPECT_EQ(s.Text(2, 1, 6), "\xB3" "Alpha"); });  // wraps to position 1
  s.Press(keys::Esc).Check([&] {
    EXPECT_FALSE(FileExists(s, "QuikView.TMP"));
    EXPECT_EQ(s.platform().screen().visualPage(), 0);
  });
  RunShell(s, &prog);
}

// Matches fill rows 2 to 22, which is 21 rows. With 30 of them the top row must show number 30 -
// 21 + 1 = 10 once the last is on row 22.
TEST(QuickView, ThirtyMatchesScrollAndTheLastIsSelectedOnRow22) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  for (int i = 1; i <= 30; ++i) cat.entries.push_back(Saved({"n" + std::to_string(i)}));
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  ChooseSearch(s, 'G');
  s.Type("n").Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(22, 1, 4), "\xB3n30");
    EXPECT_EQ(s.Text(2, 1, 4), "\xB3n10");
    EXPECT_EQ(s.platform().screen().AttrAt(-1, 22, 1), prog->ReverseAttr());
    EXPECT_EQ(s.Text(1, 61, 18), " ENTRY:        30 ");
  });
  s.Press(keys::PgUp).Check([&] { EXPECT_EQ(s.Text(2, 1, 3), "\xB3n1"); });
  // Number 10 is the highest start that still fills the rows down to 22, so PgDn stops there.
  s.Press(keys::PgDn).Check([&] { EXPECT_EQ(s.Text(2, 1, 4), "\xB3n10"); });
  s.Press(keys::Esc);
  RunShell(s, &prog);
}

// Five matches fit on one page, so there is nothing to scroll to and the first stays on row 2.
TEST(QuickView, PageDownInAShortListKeepsTheTop) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  for (int i = 1; i <= 5; ++i) cat.entries.push_back(Saved({"e" + std::to_string(i)}));
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  ChooseSearch(s, 'G');
  s.Type("e").Press(keys::Enter).Press(keys::PgDn).Check([&] { EXPECT_EQ(s.Text(2, 1, 3), "\xB3" "e1"); });
  s.Press(keys::Esc);
  RunShell(s, &prog);
}

// --- Esc stops a run ------------------------------------------------------------------------

TEST(Runs, EscBetweenEntriesAbandonsARunThatGoesOnByItself) {
  HeadlessSession s;
  CatalogFixture cat{{10}};
  for (int i = 1; i <= 50; ++i) cat.entries.push_back(Saved({"x"}));
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  // With this destination the run collects hits without waiting for a key after each, so Esc can
  // only be noticed between entries.
  s.Check([&] { prog->state.Destination = Destination::kQuickView; });
  ChooseSearch(s, 'G');
  // Esc typed ahead of the run is read between its first entries.
  s.Type("x").Press(keys::Enter).Press(keys::Esc).Check([&] {
    EXPECT_EQ(prog->state.Activity, Activity::kMainScreen);
    // Stopping early has to undo what the run set up: the form's page is shown again, the work
    // file is gone and the list's prompt is off the bottom row.
    EXPECT_EQ(s.platform().screen().visualPage(), 0);
    EXPECT_FALSE(FileExists(s, "QuikView.TMP"));
    EXPECT_EQ(s.Row(25).find("PUSH ENTER"), std::string::npos);
  });
  RunShell(s, &prog);
}

// --- Alphabetical listing ----------------------------------------------------------------------

// Line 1's index, built through the kit: keys of 10 characters.
void WriteIndex(HeadlessSession& s, const std::vector<std::pair<std::string, int>>& keys) {
  // Works at once and is not part of the queued script, so the index is complete before the shell
  // starts. The kit asks for the current date through a callback; a fixed blank one keeps the
  // result independent of the day.
  DbaseKit kit(s.platform().files(), [] { return DbfDate{}; });
  int h = 0;
  ASSERT_EQ(kit.IndexOpen(h, "BOOKSX01", 3, 0, "LINE 1", 10, 0, 2), 0);
  // Keys are filled with blanks to the declared length of 10. A failed ASSERT leaves this helper
  // only, and the calling test goes on.
  for (const auto& [k, n] : keys) ASSERT_EQ(kit.IndexAddKey(h, PadText(k, 10), n), 0);
  ASSERT_EQ(kit.IndexClose(h), 0);
}

TEST(AlphabeticalListing, ListsSavedEntriesInIndexOrder) {
  HeadlessSession s;
  CatalogFixture cat{{10, 10}, {3, 2}};
  cat.entries = {Saved({"pear"}), Saved({"apple"}), Saved({"fig"}), Deleted({"banana"})};
  test::WriteBooks(s.dir(), cat);
  // The keys are added out of order, so the expected order can only come from the index: apple 2,
  // banana 4, fig 3, pear 1, zzz 9. The F2 pressed on apple passes over the deleted banana.
  WriteIndex(s, {{"pear", 1}, {"apple", 2}, {"fig", 3}, {"banana", 4}, {"zzz", 9}});
  Program* prog = nullptr;
  std::vector<int> shown;
  ChooseSearch(s, 'A');
  s.Check([&] { shown.push_back(static_cast<int>(prog->store.CurrentEntry())); });
  for (int i = 0; i < 2; ++i)
    s.Press(keys::F(2)).Check([&] { shown.push_back(static_cast<int>(prog->store.CurrentEntry())); });
  // Entry 9 does not exist (a record never filled): passed over; then the end.
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(10, 17, 14), "End of index. "); });
  s.Press(keys::Enter).Check([&] { EXPECT_EQ(prog->state.Activity, Activity::kMainScreen); });
  RunShell(s, &prog);
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 1}));  // apple, fig, pear; banana is deleted
}

// In the index "a" comes first, which is entry 2, so the listing opens there. F1 finds no earlier
// key and gives the same message as running off the other end.
TEST(AlphabeticalListing, BackFromTheFirstEntryIsTheEndOfTheIndex) {
  HeadlessSession s;
  CatalogFixture cat{{10}, {3}};
  cat.entries = {Saved({"b"}), Saved({"a"})};
  test::WriteBooks(s.dir(), cat);
  WriteIndex(s, {{"b", 1}, {"a", 2}});
  Program* prog = nullptr;
  ChooseSearch(s, 'A');
  s.Check([&] { EXPECT_EQ(prog->store.CurrentEntry(), 2); });
  s.Press(keys::F(1)).Check([&] { EXPECT_EQ(s.Text(10, 17, 14), "End of index. "); });
  s.Press(keys::Enter);
  RunShell(s, &prog);
}

TEST(AlphabeticalListing, ALineWithoutAnIndexListsNothing) {
  HeadlessSession s;
  CatalogFixture cat{{10, 10}, {3, 2}};
  cat.entries = {Saved({"a", "b"})};
  test::WriteBooks(s.dir(), cat);
  Program* prog = nullptr;
  s.Press(keys::Down);
  ChooseSearch(s, 'A');
  s.Check([&] { EXPECT_EQ(s.Text(10, 10, 37), "The indexes do not include this line."); });
  s.Press(keys::Enter);
  RunShell(s, &prog);
}

TEST(AlphabeticalListing, StartsAtTheStartingPoint) {
  HeadlessSession s;
  CatalogFixture cat{{10}, {3}};
  cat.entries = {Saved({"cherry"}), Saved({"apple"}), Saved({"banana"}), Saved({"date"})};
  test::WriteBooks(s.dir(), cat);
  WriteIndex(s, {{"cherry", 1}, {"apple", 2}, {"banana", 3}, {"date", 4}});
  Program* prog = nullptr;
  std::vector<int> shown;
  // Search 9 (Start), the word, then the Search menu opens again: Alpha listing.
  s.Press(keys::Alt('S')).Type("SS").Press(keys::Enter).Type("c").Press(keys::Enter);
  // The menu is already open here, so the letter and Enter are enough. From "c" the listing starts
  // at cherry, entry 1, goes on to date, entry 4, and never shows apple or banana.
  s.Type("A").Press(keys::Enter);
  s.Check([&] { shown.push_back(static_cast<int>(prog->store.CurrentEntry())); });
  s.Press(keys::F(2)).Check([&] { shown.push_back(static_cast<int>(prog->store.CurrentEntry())); });
  s.Press(keys::F(2)).Check([&] { EXPECT_EQ(s.Text(10, 17, 14), "End of index. "); });
  s.Press(keys::Enter);
  RunShell(s, &prog);
  EXPECT_EQ(shown, (std::vector<int>{1, 4}));
}

// Each way into a listing leaves something else on row 25, the main screen's key bar or the paused
// search's labels, and all of it has to be gone once the listing shows its own label.
TEST(ListingLabels, TheBottomRowHoldsTheListingsOwnLabelAlone) {
  struct Case {
    const char* name;
    bool alphabetical;
    bool fromSearch;  // F4 / F3 while a search by example is paused; else the menu
  } cases[] = {
      {"alphabetical, menu", true, false},
      {"alphabetical, F4", true, true},
      {"entry range, F3", false, true},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    CatalogFixture cat{{10}, {3}};
    cat.entries = {Saved({"b"}), Saved({"a"})};
    test::WriteBooks(s.dir(), cat);
    WriteIndex(s, {{"b", 1}, {"a", 2}});
    Program* prog = nullptr;
    if (c.fromSearch) {
      s.Type("b").Press(keys::F(8)).Check([&] { EXPECT_EQ(s.Text(25, 55, 12), " F8 - PAUSE ") << c.name; });
      // F4 and F3 work while the search is paused on a hit, so the search must have stopped on "b"
      // first, as the check before this shows.
      s.Press(keys::F(c.alphabetical ? 4 : 3));
    } else {
      ChooseSearch(s, 'A');
    }
    // The entry range listing asks for both numbers even when started from a search; the
    // alphabetical one goes straight to its first entry.
    if (!c.alphabetical) s.Type("1").Press(keys::Enter).Type("2").Press(keys::Enter);
    s.Check([&] {
      const std::string label = c.alphabetical ? " F8 -PAUSE  " : " ESC TO EXIT ";
      // Both labels end in column 77: 66 with 12 characters and 65 with 13. Every cell to the
      // left, 65 or 64 of them, must be blank.
      const int column = c.alphabetical ? 66 : 65;
      EXPECT_EQ(s.Text(25, column, static_cast<int>(label.size())), label) << c.name;
      EXPECT_EQ(s.Text(25, 1, column - 1), std::string(static_cast<size_t>(column - 1), ' ')) << c.name;
    });
    s.Press(keys::Esc);
    if (c.alphabetical) s.Press(keys::Esc);  // the eXit menu, closed again
    RunShell(s, &prog);
  }
}

}  // namespace
}  // namespace zeb
