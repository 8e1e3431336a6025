/*
 * Runs the whole manual printer against a scripted headless session and checks what a user and a
 * printer would get from it: screen cells and colours, the virtual clock at each pause, the exact
 * printer bytes and the text handed back at the end. A test first puts the input files and
 * settings in place, then queues key presses and checks in the order the run will meet them, and
 * only then starts the run, which plays that queue. Assertions on the final state follow the run.
 * The generated input numbers its lines, so a lost, doubled or misplaced line shows up in the byte
 * comparison.
 */
#include "manual/manual_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

constexpr const char* kPrinterFile = "PRINTER.OUT";
const std::string kIntroPrompt = "Push any key to print manual, ESC to exit: ";
const std::string kErrorPrompt = "Push any key to continue or ESC to exit... ";
const std::string kComplete = "Manual printing is complete.";

// A text file of numbered lines ("PREFIX 0001" ...), each ended by CR LF.
std::string NumberedLines(const std::string& prefix, int first, int last) {
  // An empty range gives an empty string: first 1 and last 0 skip the loop, which is how the tests
  // make a file without lines.
  std::string out;
  // snprintf cuts what does not fit, and the CR LF would go first. A number of four digits takes 8
  // bytes with its blank, CR LF and the closing zero, so a prefix may have up to 24 characters.
  char buf[32];
  for (int n = first; n <= last; ++n) {
    std::snprintf(buf, sizeof buf, "%s %04d\r\n", prefix.c_str(), n);
    out += buf;
  }
  return out;
}

// The length of a CP437 literal, to read that many cells back.
int Len(const std::string& text) { return static_cast<int>(text.size()); }

// Counts CR LF pairs only. The form feed after the order form has no line end of its own, so it
// adds nothing to the count.
int CountLineEnds(const std::string& bytes) {
  int n = 0;
  for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++n;
  return n;
}

// Holds one session per test. GoogleTest builds a new fixture for every test, so files, clock, key
// queue and printer output do not carry over from one test to the next.
class ManualPrinterTest : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture without arguments, so its tests run with the default
  // environment. Tests that need other settings make their own HeadlessSession from an Environment
  // filled in beforehand.
  explicit ManualPrinterTest(const Environment& env = {}) : s(env) {}

  // Zero is allowed for either count and writes an empty file, which is not the same case as a
  // missing one.
  void WriteFiles(int orderLines, int manualLines) {
    s.dir().Write("ORDER.FRM", NumberedLines("ORDER", 1, orderLines));
    s.dir().Write("ZEB.DOC", NumberedLines("DOC", 1, manualLines));
  }
  // Runs the program; `lastWords` receives what it leaves on the terminal.
  bool Run() {
    // The queued checks run inside this call, while lastWords is set only when the printer
    // returns. Look at lastWords after Run, not from a check.
    return s.Run([this](Platform& p) { lastWords = RunManualPrinter(p); });
  }
  // Checks also call this in the middle of a run, so a printed line has to be in the file by the
  // time the next pause starts.
  std::string Printed() const { return s.dir().Read(kPrinterFile); }
  // Manual lines on the printer so far, when the order form has `orderLines`.
  int ManualLinesPrinted(int orderLines) const { return CountLineEnds(Printed()) - orderLines; }
  std::string Row(int row) const { return s.Row(row); }
  std::string Text(int row, int column, int length) const { return s.Text(row, column, length); }
  uint32_t Ticks() { return s.backend().Ticks(); }

  HeadlessSession s;
  std::string lastWords;
};

// Which text comes back depends on where ESC was pressed: this one at the introduction, kStopped
// once the order form has been started, also when ESC answers an error screen.
const std::string kNotPrinted = "The manual was not printed.";
const std::string kStopped = "Printing of the manual was stopped.";

// --- The introduction --------------------------------------------------------

TEST_F(ManualPrinterTest, IntroductionWaitsForAKeyAndEscEndsBeforeAnythingIsPrinted) {
  WriteFiles(3, 3600);
  // Queued ahead of the ESC, so it sees the introduction while the program is still waiting for a
  // key.
  s.Check([&] {
    for (int r : {1, 2, 3, 5, 6, 10, 13, 14, 17, 18}) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
    EXPECT_NE(Row(4).find("ZEBULON"), std::string::npos);
    // The three rows are joined because the phrase may stand on any of them.
    EXPECT_NE((Row(7) + Row(8) + Row(9)).find("user's manual of ZEBULON"), std::string::npos);
    EXPECT_EQ(Text(11, 1, Len("As the manual is being printed basic information about the")), "As the manual is being printed basic information about the");
    EXPECT_EQ(Text(12, 1, Len("software will be displayed on the screen.")), "software will be displayed on the screen.");
    EXPECT_EQ(Text(15, 1, Len("Push ESC to stop printing the manual.")), "Push ESC to stop printing the manual.");
    EXPECT_EQ(Text(16, 1, Len("If you are using a print buffer the screens may go by very quickly.")), "If you are using a print buffer the screens may go by very quickly.");
    EXPECT_EQ(Text(19, 1, 43), kIntroPrompt);
    EXPECT_EQ(s.Attr(19, 1), 7);
    const CursorState c = s.platform().screen().cursor(-1);
    EXPECT_EQ(c.row, 19);
    // The prompt fills columns 1 to 43, so the cursor waits in column 44.
    EXPECT_EQ(c.column, 44);
    EXPECT_TRUE(s.platform().screen().cursorVisible());
  });
  s.Press(keys::Esc);
  EXPECT_TRUE(Run());
  EXPECT_FALSE(s.dir().Exists(kPrinterFile));
  EXPECT_EQ(lastWords, kNotPrinted);
}

// --- What goes to the printer ---------------------------------------------------

TEST_F(ManualPrinterTest, SendsOrderFormFormFeedAndManualByteForByte) {
  // Order form: a short line, an empty line, a line of exactly 80, one of 85
  // and one of 160 characters (cut into printer lines of 80).
  const std::string a80(80, 'A'), b80(80, 'B'), c80(80, 'C');
  // The cut must not leave an empty line behind: 80 characters stay one line, 85 become 80 and 5,
  // and 160 become exactly two lines of 80.
  s.dir().Write("ORDER.FRM", "ZEB Software\r\n\r\n" + a80 + "\r\n" + b80 + "BBBBB\r\n" + c80 + c80 + "\r\n");
  // Manual: a page break is a line holding a form feed, sent unchanged; a
  // comma and quotes are part of the line; the last line has no line end.
  std::string manual = "Page one, \"quoted\"\r\n\f\r\nPage two\r\n" + NumberedLines("DOC", 4, 3600);
  // The three lines at the top, DOC 4 to 3600 and this one make 3601 lines. That is past the 3520
  // fixed ones, so the missing line end is met where the end of the file is a normal finish.
  manual += "LAST LINE";
  s.dir().Write("ZEB.DOC", manual);
  s.Press(keys::Enter);
  EXPECT_TRUE(Run());

  std::string expected = "ZEB Software\r\n\r\n" + a80 + "\r\n" + b80 + "\r\nBBBBB\r\n" + c80 + "\r\n" + c80 + "\r\n";
  expected += "\f";
  // The manual comes back as it was written, except that its last line gains the CR LF it lacked.
  expected += "Page one, \"quoted\"\r\n\f\r\nPage two\r\n" + NumberedLines("DOC", 4, 3600) + "LAST LINE\r\n";
  EXPECT_EQ(Printed(), expected);
  EXPECT_EQ(Text(25, 1, 28), kComplete);
  // The terminal keeps the last message, with where the output went.
  EXPECT_EQ(lastWords, kComplete + "\nThe printer output went to " + s.dir().Host(kPrinterFile) + ".");
}

// Lines written to ORDER.FRM, and how many of them are expected on the printer.
struct OrderFormCase {
  int lines;
  int printed;
};

class OrderFormLengthTest : public ManualPrinterTest, public ::testing::WithParamInterface<OrderFormCase> {};

TEST_P(OrderFormLengthTest, PrintsAtMost80LinesThenTheFormFeed) {
  const OrderFormCase c = GetParam();
  // 3520 is the shortest manual that finishes without an error screen, so only the length of the
  // order form varies here.
  WriteFiles(c.lines, 3520);
  s.Press(keys::Enter);
  EXPECT_TRUE(Run());
  const std::string expected = NumberedLines("ORDER", 1, c.printed) + "\f" + NumberedLines("DOC", 1, 3520);
  EXPECT_EQ(Printed(), expected) << c.lines << " lines";
  EXPECT_EQ(Text(25, 1, 28), kComplete);
}

// The values lie on both sides of the limit of 80. An empty form still has its form feed printed,
// and lines after the 80th are dropped without an error.
INSTANTIATE_TEST_SUITE_P(Lengths, OrderFormLengthTest,
                         ::testing::Values(OrderFormCase{0, 0}, OrderFormCase{1, 1}, OrderFormCase{79, 79},
                                           OrderFormCase{80, 80}, OrderFormCase{81, 80},
                                           OrderFormCase{100, 80}));

// Lines written to ZEB.DOC, and how many of them are expected on the printer.
struct ManualCase {
  int lines;
  int printed;
};

class ManualLengthTest : public ManualPrinterTest, public ::testing::WithParamInterface<ManualCase> {};

TEST_P(ManualLengthTest, PrintsTheFixedStretchesThenUpTo3000LinesToTheEnd) {
  const ManualCase c = GetParam();
  WriteFiles(2, c.lines);
  s.Press(keys::Enter);
  EXPECT_TRUE(Run());
  const std::string expected = NumberedLines("ORDER", 1, 2) + "\f" + NumberedLines("DOC", 1, c.printed);
  EXPECT_EQ(Printed(), expected) << c.lines << " lines";
  // No form feed follows the manual.
  EXPECT_EQ(Printed().back(), '\n');
  EXPECT_EQ(Text(25, 1, 28), kComplete);
}

// 3520 leaves the last stretch empty, 3521 gives it one line, 6520 fills it, and 6521 is the first
// length to lose a line.
INSTANTIATE_TEST_SUITE_P(Lengths, ManualLengthTest,
                         ::testing::Values(ManualCase{3520, 3520}, ManualCase{3521, 3521}, ManualCase{5000, 5000},
                                           ManualCase{6520, 6520}, ManualCase{6521, 6520},
                                           ManualCase{7000, 6520}));

// --- The screens in order, with their pauses -----------------------------------

// One checkpoint per pause: the virtual clock when the pause starts and the
// manual lines already sent. A key between two checkpoints is taken (and
// thrown away) by the next line printed, so each checkpoint runs at the next
// pause that follows a printed line.
struct PausePoint {
  uint32_t ticks;
  int manualLines;
};

TEST_F(ManualPrinterTest, ShowsTheScreensInOrderAndPausesAtTheFixedLineCounts) {
  WriteFiles(2, 5000);
  // Slot i belongs to points[i] below. Slots left unset are empty functions, which the loop skips,
  // so those pauses have only their clock and line count checked.
  std::vector<std::function<void()>> screens(24);
  screens[0] = [&] {  // after the order form and its form feed
    EXPECT_EQ(Text(10, 1, Len("Printing order form.")), "Printing order form.");
    EXPECT_EQ(Printed(), NumberedLines("ORDER", 1, 2) + "\f");
  };
  screens[1] = [&] {  // screen A, before line 80 is sent
    EXPECT_EQ(Text(1, 1, 80), std::string(80, '\xDB'));
    EXPECT_EQ(Text(24, 1, 80), std::string(80, '\xDB'));
    // An attribute holds the background in its high four bits and the foreground in the low four:
    // 0x1E is yellow on blue, 0x4E yellow on red and 0x1F bright white on blue.
    EXPECT_EQ(s.Attr(1, 1), 0x1E);
    EXPECT_EQ(s.Attr(24, 80), 0x1E);
    EXPECT_EQ(Text(2, 12, Len(" ZEBULON (ZEB) - Printing The User's Manual ")), " ZEBULON (ZEB) - Printing The User's Manual ");
    EXPECT_EQ(s.Attr(2, 12), 0x4E);
    // The cell just left of the title keeps the frame's colour, which fixes the title's left edge
    // at column 12.
    EXPECT_EQ(s.Attr(2, 11), 0x1E);
    EXPECT_NE(Text(5, 1, 80), std::string(80, '\xDB'));
    EXPECT_EQ(s.Attr(5, 4), 0x1F);
    EXPECT_NE(Row(16).find("ESC"), std::string::npos);
    EXPECT_EQ(Text(25, 60, Len("Printing... ")), "Printing... ");
    const CursorState c = s.platform().screen().cursor(-1);
    EXPECT_EQ(c.row, 25);
    // "Printing... " has 12 characters and starts in column 60, so the cursor ends up in column
    // 72.
    EXPECT_EQ(c.column, 72);
  };
  screens[3] = [&] {  // screen B, its heading only
    EXPECT_EQ(Text(1, 1, Len("Working on printing the manual.... ")), "Working on printing the manual.... ");
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(s.Attr(1, 1), 0x1F);
    EXPECT_EQ(s.Attr(25, 80), 0x1F);
  };
  screens[4] = [&] {  // screen B complete
    for (int r : {3, 4, 5, 7, 8, 9, 10, 12, 13, 14, 16, 17, 18, 19, 20, 21})
      EXPECT_NE(Row(r), std::string(80, ' ')) << r;
    for (int r : {2, 6, 11, 15, 22, 23, 24}) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(s.Attr(3, 1), 0x1F);
  };
  // The box spans rows 4 to 15 and columns 7 to 73: two corners and 65 edge characters between
  // them. The title appears only after the pauses of 16, 36 and 4 ticks, so row 2 is still blank
  // here.
  screens[7] = [&] {  // screen C: the box and its shadow, no title yet
    EXPECT_EQ(Text(4, 7, Len("\xC9")), "\xC9");
    EXPECT_EQ(Text(4, 8, 65), std::string(65, '\xCD'));
    EXPECT_EQ(Text(4, 73, Len("\xBB")), "\xBB");
    EXPECT_EQ(Text(10, 7, Len("\xBA")), "\xBA");
    EXPECT_EQ(Text(10, 73, Len("\xBA")), "\xBA");
    EXPECT_EQ(Text(15, 7, Len("\xC8")), "\xC8");
    EXPECT_EQ(Text(15, 73, Len("\xBC")), "\xBC");
    EXPECT_EQ(s.Attr(4, 7), 31);
    EXPECT_EQ(s.Attr(15, 40), 31);
    EXPECT_EQ(s.Attr(5, 8), 1);
    EXPECT_EQ(s.Attr(14, 72), 1);
    // The shadow is shifted down and to the right: row 16 from column 9 and column 74 from row 5.
    // The cells at row 16, column 8 and row 4, column 74 lie just outside it and keep the screen's
    // colour.
    EXPECT_EQ(s.Attr(16, 9), 0);
    EXPECT_EQ(s.Attr(16, 74), 0);
    EXPECT_EQ(s.Attr(5, 74), 0);
    EXPECT_EQ(s.Attr(16, 8), 0x1F);
    EXPECT_EQ(s.Attr(4, 74), 0x1F);
    EXPECT_EQ(Row(2), std::string(80, ' '));
  };
  screens[8] = [&] {  // screen C complete
    EXPECT_EQ(Text(2, 9, Len(" ZEBULON - Still Printing The User's Manual ")), " ZEBULON - Still Printing The User's Manual ");
    EXPECT_EQ(s.Attr(2, 9), 0x4E);
    EXPECT_EQ(Text(5, 9, Len("To st")), "To st");
    EXPECT_EQ(s.Attr(5, 9), 0x1F);
    // The text starts one column inside the box, so column 8 still has the box's own inner colour.
    EXPECT_EQ(s.Attr(5, 8), 1);
    // The last two lines are written over the bottom edge and the shadow row.
    EXPECT_NE(Text(15, 9, 4), std::string(4, '\xCD'));
    // Only the edge under the text is overwritten; the corner stays.
    EXPECT_EQ(Text(15, 7, Len("\xC8")), "\xC8");
    EXPECT_NE(Text(16, 9, 4), "    ");
    EXPECT_EQ(s.Attr(16, 9), 0x1F);
    EXPECT_EQ(Text(19, 10, Len("Please note that the information on these screens is very")), "Please note that the information on these screens is very");
    EXPECT_EQ(Text(20, 10, Len("brief in nature.  It is only meant to be introductory.")), "brief in nature.  It is only meant to be introductory.");
    EXPECT_EQ(Text(21, 10, Len("Please read the user's manual, at least through the Quick")), "Please read the user's manual, at least through the Quick");
    EXPECT_EQ(Text(22, 10, Len("Start section, to learn how to use the software.")), "Start section, to learn how to use the software.");
    EXPECT_EQ(Text(25, 60, Len("           ")), "           ");
  };
  // Screen D has been cleared but its title and texts are not there yet. They follow after 10 and
  // 48 ticks, which is why the next point is at 1052 + 58 = 1110.
  screens[11] = [&] {  // screen D, before its texts
    EXPECT_EQ(Row(2), std::string(80, ' '));
    EXPECT_EQ(Row(4), std::string(80, ' '));
  };
  screens[12] = [&] {  // screen D complete
    EXPECT_EQ(Text(2, 9, Len(" Quillstone Software - Still Working on the User's Manual ")), " Quillstone Software - Still Working on the User's Manual ");
    EXPECT_EQ(s.Attr(2, 9), 0x4E);
    EXPECT_EQ(Text(4, 9, Len("A handy feature is the F7 key.  Pushing F7 will clear")), "A handy feature is the F7 key.  Pushing F7 will clear");
    EXPECT_EQ(Text(5, 9, Len("everything from the screen and return you to the Main")), "everything from the screen and return you to the Main");
    EXPECT_EQ(Text(6, 9, Len("screen.")), "screen.");
    for (int r : {8, 9, 10, 11, 13, 14, 15, 16, 17}) EXPECT_NE(Row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(Row(12), std::string(80, ' '));
    EXPECT_EQ(s.Attr(8, 1), 0x1F);
  };
  const std::vector<PausePoint> points = {
      {0, 0},        // form feed pause, 180
      {180, 79},     // screen A: before line 80, 120
      {300, 199},    // before line 200, 90
      {390, 320},    // screen B: 36
      {426, 520},    // stretch 2, after line 200: 90
      {516, 720},    // after 400: 90
      {606, 920},    // after 600: 120
      {726, 1120},   // screen C: 16 (then 36 and 4, with no line between)
      {782, 1320},   // stretch 3, after line 200: 90
      {872, 1520},   // 400
      {962, 1720},   // 600
      {1052, 1920},  // screen D: 10 (then 48)
      {1110, 2120},  // stretch 4: 200, 400, 600
      {1200, 2320},
      {1290, 2520},
      {1380, 2920},  // stretch 5: 200, 400, 600
      {1470, 3120},
      {1560, 3320},
      {1650, 3720},  // stretch 6: 200, 400, 600, 800, 1100
      {1740, 3920},
      {1830, 4120},
      {1920, 4320},
      {2010, 4620},
  };
  s.Press(keys::Enter);
  for (size_t i = 0; i < points.size(); ++i) {
    // The index is captured by value because the check runs later, inside Run, when the loop
    // variable is gone. The vectors outlive Run and can be captured by reference.
    s.Check([&, i] {
      SCOPED_TRACE("pause " + std::to_string(i));
      EXPECT_EQ(Ticks(), points[i].ticks);
      EXPECT_EQ(ManualLinesPrinted(2), points[i].manualLines);
      if (screens[i]) screens[i]();
    });
    s.Press(keys::Char('x'));
  }
  EXPECT_TRUE(Run());
  EXPECT_EQ(Ticks(), 2100u);
  // The keys pressed meanwhile changed nothing.
  EXPECT_EQ(Printed(), NumberedLines("ORDER", 1, 2) + "\f" + NumberedLines("DOC", 1, 5000));
  // Two line ends at the cursor on the last row move screen D up two rows.
  EXPECT_EQ(Text(2, 9, Len("A handy feature is the F7 key.  Pushing F7 will clear")), "A handy feature is the F7 key.  Pushing F7 will clear");
  EXPECT_EQ(Text(25, 1, 28), kComplete);
  // Together with the 28 characters of the message this covers all 80 columns, so no "Printing...
  // " may be left on the row.
  EXPECT_EQ(Text(25, 29, 52), std::string(52, ' '));
}

TEST_F(ManualPrinterTest, MonochromeAdapterDrawsEveryScreenIn7On0AndTheBoxIn112) {
  // Has to be set before Run, since every screen from the first one on is checked in the
  // monochrome colours.
  s.backend().displayType = 1;
  WriteFiles(1, 3520);
  s.Press(keys::Enter);
  // The position in this list is the pause number of the test above: 1 is screen A, 3 the heading
  // of screen B, 7 the box of screen C and 8 that screen with its texts. The empty entries only
  // use up the pauses between them.
  std::vector<std::function<void()>> checks = {
      [] {},
      [&] {
        EXPECT_EQ(Text(1, 1, Len("\xDB")), "\xDB");
        EXPECT_EQ(s.Attr(1, 1), 7);
        EXPECT_EQ(s.Attr(2, 12), 7);
        EXPECT_EQ(s.Attr(5, 4), 7);
      },
      [] {},
      [&] { EXPECT_EQ(s.Attr(1, 1), 7); },
      [] {}, [] {}, [] {},
      [&] {
        // 112 is 0x70, black on light grey, for the frame. The inside turns from 1 into 7, and the
        // shadow stays 0 as in colour.
        EXPECT_EQ(s.Attr(4, 7), 112);
        EXPECT_EQ(s.Attr(10, 40), 7);
        EXPECT_EQ(s.Attr(16, 9), 0);
      },
      [&] {
        EXPECT_EQ(s.Attr(2, 9), 7);
        EXPECT_EQ(s.Attr(19, 10), 7);
      },
  };
  // Once this queue is used up the remaining pauses run out on the virtual clock, so the run
  // finishes without further keys.
  for (auto& check : checks) s.Check(check).Press(keys::Char('x'));
  EXPECT_TRUE(Run());
  EXPECT_EQ(s.Attr(2, 9), 7);
  EXPECT_EQ(Text(25, 1, 28), kComplete);
}

TEST_F(ManualPrinterTest, ScreenAStaysAtLeast210TicksWhenThePrinterTakesEveryLineAtOnce) {
  // The screens' minimum times: A 120 + 90, B 36 + 300, C 16 + 36 + 4 + 270.
  WriteFiles(0, 3520);
  // The checks below count pauses: screen A is the second, B the fourth, C the eighth and D the
  // twelfth. Adding or removing a pause in the program shifts every later one, and the empty
  // checks must then be changed to match.
  uint32_t shownA = 0, shownB = 0, shownC = 0, shownD = 0;
  s.Press(keys::Enter);
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([&] { shownA = Ticks(); }).Press(keys::Char('x'));
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([&] { shownB = Ticks(); }).Press(keys::Char('x'));
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([&] { shownC = Ticks(); }).Press(keys::Char('x'));
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([&] { shownD = Ticks(); });
  EXPECT_TRUE(Run());
  EXPECT_EQ(shownB - shownA, 210u);
  // From tick 390 to 726: 36 for the heading of screen B, then the line pauses of 90, 90 and 120.
  EXPECT_EQ(shownC - shownB, 336u);
  EXPECT_EQ(shownD - shownC, 326u);
}

// --- Stopping -----------------------------------------------------------------------

TEST_F(ManualPrinterTest, EscDuringPrintingStopsAfterTheCurrentLineWithoutFormFeedOrMessage) {
  WriteFiles(2, 3600);
  s.Press(keys::Enter);
  s.Check([] {}).Press(keys::Char('x'));  // the form feed pause; the key goes with line 1
  s.Check([] {});                          // screen A, before line 80
  s.Press(keys::Esc);                      // taken before line 81
  EXPECT_TRUE(Run());
  EXPECT_EQ(Printed(), NumberedLines("ORDER", 1, 2) + "\f" + NumberedLines("DOC", 1, 80));
  EXPECT_EQ(Row(25).find("Manual printing"), std::string::npos);
  EXPECT_EQ(lastWords, kStopped);
}

TEST_F(ManualPrinterTest, EscWhileTheOrderFormPrintsEndsAtOnce) {
  WriteFiles(5, 3600);
  // ESC is already waiting when the order form starts, so it is taken before the first line is
  // sent and the printer gets nothing.
  s.Press(keys::Enter).Press(keys::Esc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Printed(), "");
  EXPECT_EQ(lastWords, kStopped);
}

// --- Failures -------------------------------------------------------------------------

void ExpectErrorScreen(HeadlessSession& s, int error) {
  // The number stands alone on the row after one blank, and the rest must be cleared: for 68 that
  // is 1 + 2 characters and 77 blanks.
  EXPECT_EQ(s.Row(1), (" " + std::to_string(error)) + std::string(80 - 1 - std::to_string(error).size(), ' '));
  EXPECT_EQ(s.Row(2), std::string(80, ' '));
  EXPECT_EQ(s.Text(3, 1, Len("Error in printing the manual.  The print buffer may be full or the")), "Error in printing the manual.  The print buffer may be full or the");
  EXPECT_EQ(s.Text(4, 1, Len("printer may be out of paper.")), "printer may be out of paper.");
  EXPECT_EQ(s.Text(6, 1, Len("Try waiting a minute or so and this message should clear from the")), "Try waiting a minute or so and this message should clear from the");
  EXPECT_EQ(s.Text(7, 1, Len("screen.  If it does not, then try pushing ENTER.")), "screen.  If it does not, then try pushing ENTER.");
  EXPECT_EQ(s.Text(9, 1, Len("If that does not work, then the cause of the error is another")), "If that does not work, then the cause of the error is another");
  EXPECT_EQ(s.Text(10, 1, Len("problem (be sure your printer is turned on and is ON LINE).")), "problem (be sure your printer is turned on and is ON LINE).");
  EXPECT_EQ(s.Text(12, 1, Len("The manual can also be printed by typing COPY ZEB.DOC LPT1:")), "The manual can also be printed by typing COPY ZEB.DOC LPT1:");
  EXPECT_EQ(s.Text(13, 1, Len("at the DOS prompt.")), "at the DOS prompt.");
  for (int r : {5, 8, 11, 14, 16}) EXPECT_EQ(s.Row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(s.Text(15, 1, Len("Push any key to continue or ESC to exit... ")), "Push any key to continue or ESC to exit... ");
  const CursorState c = s.platform().screen().cursor(-1);
  EXPECT_EQ(c.row, 15);
  // The prompt on row 15 is 43 characters long, which leaves the cursor in column 44.
  EXPECT_EQ(c.column, 44);
}

// A printer file whose directory is missing is a device that is not
// available (68).
TEST(PrinterNotReady, ShowsTheErrorScreenAndEscEnds) {
  test::TempDir printerDir;
  Environment env;
  // The directory OFFLINE is deliberately not created. The setting must be in env before the
  // session is built from it.
  env.Set("ZEB_PRINTER", printerDir.Host("OFFLINE/LPT1.OUT"));
  HeadlessSession s(env);
  s.dir().Write("ORDER.FRM", NumberedLines("ORDER", 1, 3));
  s.dir().Write("ZEB.DOC", NumberedLines("DOC", 1, 3600));
  s.Press(keys::Enter);
  s.Check([&] {
    ExpectErrorScreen(s, 68);
    EXPECT_EQ(s.Attr(3, 1), 7);
  });
  s.Press(keys::Esc);
  EXPECT_TRUE(s.Run([](Platform& p) { RunManualPrinter(p); }));
  // A failed attempt to print must not create the missing directory, or the printer would seem
  // ready at the next try.
  EXPECT_FALSE(printerDir.Exists("OFFLINE"));
}

TEST(PrinterNotReady, AnyOtherKeySendsTheFailedLineAgainAndPrintingGoesOn) {
  test::TempDir printerDir;
  Environment env;
  env.Set("ZEB_PRINTER", printerDir.Host("OFFLINE/LPT1.OUT"));
  HeadlessSession s(env);
  s.dir().Write("ORDER.FRM", NumberedLines("ORDER", 1, 3));
  s.dir().Write("ZEB.DOC", NumberedLines("DOC", 1, 3520));
  s.Press(keys::Enter);
  // Still not ready: the error screen comes back.
  s.Check([&] { ExpectErrorScreen(s, 68); }).Press(keys::Char(' '));
  // The first retry fails too, so the same screen is expected again. The directory is made while
  // this screen waits, and the Enter that follows is the first retry that can succeed.
  s.Check([&] {
    ExpectErrorScreen(s, 68);
    printerDir.MakeDir("OFFLINE");  // the printer is switched on
  });
  s.Press(keys::Enter);
  // The error text stays until the next screen, with "Printing... " on row 25.
  s.Check([&] {
    EXPECT_EQ(s.Text(3, 1, Len("Error in printing the manual.")), "Error in printing the manual.");
    EXPECT_EQ(s.Text(10, 1, Len("problem (be sure")), "problem (be sure");
    EXPECT_EQ(s.Text(25, 60, 11), std::string(11, ' '));
  });
  EXPECT_TRUE(s.Run([](Platform& p) { RunManualPrinter(p); }));
  // The line that failed twice appears once and in its place, so a retry neither skips a line nor
  // prints one twice.
  EXPECT_EQ(printerDir.Read("OFFLINE/LPT1.OUT"), NumberedLines("ORDER", 1, 3) + "\f" + NumberedLines("DOC", 1, 3520));
  EXPECT_EQ(s.Text(25, 1, 28), kComplete);
}

TEST_F(ManualPrinterTest, MissingOrderFormShowsError53AndNothingIsPrinted) {
  s.dir().Write("ZEB.DOC", NumberedLines("DOC", 1, 3600));
  s.Press(keys::Enter);
  // 53 is the number shown for an input file that is not there. It comes up before anything is
  // printed, since the order form is the first file needed.
  s.Check([&] { ExpectErrorScreen(s, 53); });
  s.Press(keys::Esc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Printed(), "");
}

TEST_F(ManualPrinterTest, MissingManualShowsError53AfterTheOrderFormAndGoesOnOnceItIsThere) {
  s.dir().Write("ORDER.FRM", NumberedLines("ORDER", 1, 2));
  s.Press(keys::Enter);
  // A wait parts the two checks here instead of a key, as no line is printed before the error
  // screen that could take the key.
  s.Check([] {}).Wait(1);  // the form feed pause
  s.Check([&] {
    ExpectErrorScreen(s, 53);
    EXPECT_EQ(Printed(), NumberedLines("ORDER", 1, 2) + "\f");
    // The file is created while the error screen waits, so the key after it makes the program try
    // again and find the manual.
    s.dir().Write("ZEB.DOC", NumberedLines("DOC", 1, 3520));
  });
  s.Press(keys::Char('c'));
  EXPECT_TRUE(Run());
  // The retry goes on with the manual alone; the order form and its form feed are not sent a
  // second time.
  EXPECT_EQ(Printed(), NumberedLines("ORDER", 1, 2) + "\f" + NumberedLines("DOC", 1, 3520));
  EXPECT_EQ(Text(25, 1, 28), kComplete);
}

TEST_F(ManualPrinterTest, ManualEndingInsideTheFixedStretchesShowsError62ThenFinishes) {
  WriteFiles(1, 50);
  s.Press(keys::Enter);
  s.Check([] {}).Press(keys::Char('x'));  // the form feed pause; the key goes with line 1
  s.Check([&] {
    ExpectErrorScreen(s, 62);
    EXPECT_EQ(ManualLinesPrinted(1), 50);
  });
  // Trying again cannot bring more lines. Any key but ESC therefore ends the run as complete
  // instead of showing the error again.
  s.Press(keys::Enter);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Printed(), NumberedLines("ORDER", 1, 1) + "\f" + NumberedLines("DOC", 1, 50));
  EXPECT_EQ(Text(25, 1, 28), kComplete);
  // Only the start is compared, up to the line break, because the rest names a path that differs
  // from run to run.
  EXPECT_EQ(lastWords.substr(0, kComplete.size() + 1), kComplete + "\n");
}

TEST_F(ManualPrinterTest, EscAtTheErrorScreenForAShortManualEndsWithoutTheMessage) {
  WriteFiles(1, 50);
  s.Press(keys::Enter);
  s.Check([] {}).Press(keys::Char('x'));
  s.Check([&] { ExpectErrorScreen(s, 62); });
  s.Press(keys::Esc);
  EXPECT_TRUE(Run());
  EXPECT_EQ(Printed(), NumberedLines("ORDER", 1, 1) + "\f" + NumberedLines("DOC", 1, 50));
  EXPECT_EQ(Row(25).find("Manual printing"), std::string::npos);
  // The printer has the same bytes as in the test above; only the key pressed at the error screen
  // decides between "stopped" and "complete".
  EXPECT_EQ(lastWords, kStopped);
}

// --- Where the files are found ---------------------------------------------------------

TEST(ManualFiles, AreTakenFromTheDataDirectoryWhenTheCurrentDirectoryHasNone) {
  // Both files are in the data directory, but only ORDER.FRM is also in the current one. The
  // expected output mixes the two places, so each file must be looked up on its own.
  test::TempDir data;
  data.Write("order.frm", NumberedLines("SHIPPED ORDER", 1, 2));
  data.Write("ZEB.DOC", NumberedLines("SHIPPED DOC", 1, 3520));
  Environment env;
  env.Set("ZEB_DATA_DIR", data.path());
  HeadlessSession s(env);
  // A copy in the current directory comes first.
  s.dir().Write("ORDER.FRM", NumberedLines("LOCAL ORDER", 1, 1));
  s.Press(keys::Enter);
  EXPECT_TRUE(s.Run([](Platform& p) { RunManualPrinter(p); }));
  EXPECT_EQ(s.dir().Read(kPrinterFile),
            NumberedLines("LOCAL ORDER", 1, 1) + "\f" + NumberedLines("SHIPPED DOC", 1, 3520));
}

}  // namespace
}  // namespace zeb
