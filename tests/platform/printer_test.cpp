// The printer's ways out: a program that fails, stops reading or is
// stopped; a file that cannot be written; and the PDF printer, from the
// pages it makes of a stream to the document read back with poppler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/pdf_printer.h"
#include "platform/printer.h"
#include "support/printing.h"
#include "support/session.h"

namespace zeb::test {
namespace {

using namespace std::string_literals;

Environment PrinterEnv(const std::string& setting) {
  Environment env;
  env.Set("PATH", "/usr/bin:/bin");
  env.Set("ZEB_PRINTER", setting);
  env.Set("ZEB_CHARSET", "cp437");
  return env;
}

// What a job through the printer raised: its number and shown words (0 and
// "" when it ended well).
struct JobEnd {
  int error = 0;
  std::string shown;
};

JobEnd PrintJob(Printer& printer, const std::string& bytes) {
  try {
    printer.Write(bytes);
    printer.EndJob();
  } catch (const RuntimeFailure& f) {
    return {f.error(), f.shown()};
  }
  return {};
}

// A printer program's failures reach the caller with its first line of
// error, never this process's terminal; one that succeeds gets every byte.
TEST(PrinterProgram, FailuresAreToldWithTheProgramsWordsAndNothingReachesTheTerminal) {
  struct Case {
    const char* name;
    const char* body;
    int error;
    std::string shown;
  };
  const std::string big(256 * 1024, 'x');  // more than a pipe holds
  const std::vector<Case> cases = {
      {"fails with a line of error", "cat >/dev/null\necho 'lp: Error - No default destination.' >&2\nexit 1",
       kErrDeviceFault, "lp: Error - No default destination."},
      {"the first line that holds more than blanks", "cat >/dev/null\nprintf '\\n  \\n  first\\tline  \\nsecond\\n' >&2\nexit 2",
       kErrDeviceFault, "first line"},
      {"its output when it says nothing on stderr", "cat >/dev/null\necho 'no queue'\nexit 1", kErrDeviceFault,
       "no queue"},
      {"fails without a word", "cat >/dev/null\nexit 3", kErrDeviceFault, "printer program %P failed (exit status 3)"},
      {"is stopped by a signal", "kill -9 $$", kErrDeviceFault, "printer program %P was stopped by signal 9 (Killed)"},
      {"stops reading and fails", "head -c 10 >/dev/null\necho 'out of paper' >&2\nexit 1", kErrDeviceFault,
       "out of paper"},
      {"stops reading and ends well", "head -c 10 >/dev/null\nexit 0", kErrDeviceFault,
       "printer program %P stopped reading before the printing ended"},
      {"succeeds and talks", "cat >/dev/null\necho 'request id is lp-1 (1 file(s))'\necho warning >&2\nexit 0", 0, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string program = WritePrinterProgram(dir, "printer.sh", c.body);
    HeadlessSession s(PrinterEnv("|" + program));
    StderrCatcher caught;
    const JobEnd end = PrintJob(s.platform().printer(), big);
    EXPECT_EQ(caught.Taken(), "") << c.name;
    std::string shown = c.shown;
    if (const size_t at = shown.find("%P"); at != std::string::npos) shown.replace(at, 2, program);
    EXPECT_EQ(end.error, c.error) << c.name;
    EXPECT_EQ(end.shown, shown) << c.name;
  }
}

TEST(PrinterProgram, ASucceedingProgramGetsTheBytesAsTheyAre) {
  TempDir dir;
  const std::string program = WritePrinterProgram(dir, "printer.sh", "cat > \"$1\"");
  std::string bytes = "ENTRY\r\n\x08\x08X\r\n\f";
  for (int c = 128; c < 256; ++c) bytes += static_cast<char>(c);
  for (const char* charset : {"cp437", "utf-8"}) {
    Environment env = PrinterEnv("|" + program + " " + dir.Host("got"));
    env.Set("ZEB_CHARSET", charset);
    HeadlessSession s(env);
    const JobEnd end = PrintJob(s.platform().printer(), bytes);
    EXPECT_EQ(end.error, 0) << end.shown;
    const std::string want = std::string(charset) == "cp437" ? bytes : charset::Cp437ToUtf8(bytes);
    EXPECT_EQ(dir.Read("got"), want) << charset;
  }
}

// The job ends once: after a failure the next job starts the program anew.
TEST(PrinterProgram, AFailedJobIsOverAndTheNextStartsAfresh) {
  TempDir dir;
  const std::string program = WritePrinterProgram(dir, "printer.sh", "cat >> \"$1\"\n[ -e \"$1.ok\" ] || { echo down >&2; exit 1; }");
  HeadlessSession s(PrinterEnv("|" + program + " " + dir.Host("got")));
  Printer& printer = s.platform().printer();
  EXPECT_EQ(PrintJob(printer, "one").shown, "down");
  EXPECT_EQ(printer.EndJobQuietly(), "");  // nothing left open
  dir.Write("got.ok", "");
  EXPECT_EQ(PrintJob(printer, "two").error, 0);
  EXPECT_EQ(dir.Read("got"), "onetwo");
}

TEST(PrinterFile, AFileThatCannotBeWrittenIsToldWithItsName) {
  TempDir dir;
  dir.MakeDir("locked");
  ::chmod(dir.Host("locked").c_str(), 0555);
  struct Case {
    std::string setting;
    int error;
    std::string shownStart;
    bool needsPermissions;  // root writes into a read-only directory
  };
  const std::vector<Case> cases = {
      {dir.Host("locked/lp.out"), kErrPermissionDenied, "printer file: open " + dir.Host("locked/lp.out"), true},
      {dir.Host("locked/out.pdf"), kErrPermissionDenied, "printer file " + dir.Host("locked/out.pdf"), true},
      {dir.Host("missing/lp.out"), kErrDeviceUnavailable, "printer file: path not found", false},
      {dir.Host("missing/out.pdf"), kErrDeviceUnavailable, "printer file " + dir.Host("missing/out.pdf"), false},
      {dir.Host("locked"), kErrDeviceUnavailable, "printer file: open " + dir.Host("locked"), false},
      {"/dev/full", kErrDiskFull, "printer file: write /dev/full", false},
  };
  for (const Case& c : cases) {
    if (c.needsPermissions && ::geteuid() == 0) continue;
    HeadlessSession s(PrinterEnv(c.setting));
    const JobEnd end = PrintJob(s.platform().printer(), "abc\r\n");
    EXPECT_EQ(end.error, c.error) << c.setting;
    EXPECT_EQ(end.shown.substr(0, c.shownStart.size()), c.shownStart) << c.setting << ": " << end.shown;
  }
  ::chmod(dir.Host("locked").c_str(), 0755);
}

TEST(FirstMessageLine, TakesTheFirstLineWithTextCleanedAndCut) {
  EXPECT_EQ(FirstMessageLine(""), "");
  EXPECT_EQ(FirstMessageLine("\n \r\n"), "");
  EXPECT_EQ(FirstMessageLine("lp: Error\r\nmore"), "lp: Error");
  EXPECT_EQ(FirstMessageLine("a\x1B[31mb\n"), "a [31mb");
  EXPECT_EQ(FirstMessageLine("abcdef", 3), "abc");
  EXPECT_EQ(FirstMessageLine("ab\xC3\xA9", 3), "ab");  // never half a character
}

// --- The pages of a stream ------------------------------------------------------

std::vector<PrintedPage> Pages(const std::string& stream, int paperLength) {
  std::vector<PrintedPage> pages;
  PrintedPageBuilder b(paperLength, [&](const PrintedPage& p) { pages.push_back(p); });
  b.Feed(stream);
  b.Finish();
  return pages;
}

// The rows' texts of each page, as far as they go.
std::vector<std::vector<std::string>> Texts(const std::vector<PrintedPage>& pages) {
  std::vector<std::vector<std::string>> out;
  for (const PrintedPage& p : pages) {
    out.emplace_back();
    for (size_t r = 0; r < p.rows.size(); ++r) out.back().push_back(p.RowText(r));
  }
  return out;
}

TEST(PrintedPages, LineEndsFormFeedsAndThePaperLength) {
  struct Case {
    const char* name;
    std::string stream;
    int paperLength;
    std::vector<std::vector<std::string>> pages;
  };
  const std::vector<Case> cases = {
      {"lines", "AB\r\nCD\r\n", 60, {{"AB", "CD"}}},
      {"a form feed ends the page", "A\r\n\fB\r\n", 60, {{"A"}, {"B"}}},
      {"the line end after a form feed leaves the first line empty", "A\f\r\nB", 60, {{"A"}, {"", "B"}}},
      {"the paper length ends a page", "1\r\n2\r\n3\r\n4\r\n5", 2, {{"1", "2"}, {"3", "4"}, {"5"}}},
      {"no empty page after the last form feed", "A\r\n\f\r\n\r\n", 60, {{"A"}}},
      {"an empty page between two form feeds stays", "A\f\fB", 60, {{"A"}, {}, {"B"}}},
      {"an empty stream gives one empty page", "", 60, {{}}},
      {"ESC C sets the page length", "\x1B" "C\x02" "1\r\n2\r\n3", 60, {{"1", "2"}, {"3"}}},
      {"a carriage return goes back to the margin", "A\r  C", 60, {{"A C"}}},
      {"a backspace never goes left of the margin", " \x08\x08\x08Z", 60, {{"Z"}}},
      {"a tab goes to the next stop", "A\tB", 60, {{"A       B"}}},
      {"other control codes print nothing", std::string("A\x01\x07\x00" "B", 5), 60, {{"AB"}}},
      {"escape sequences are passed over", "\x1B" "x\x01" "A\x1B@B\x1B" "E\x1B" "FC", 60, {{"ABC"}}},
      {"box drawing and the symbols print", "\xC9\xCD\xBB\x7F\x01", 60, {{"\xC9\xCD\xBB\x7F"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(Pages(c.stream, c.paperLength)), c.pages) << c.name;
}

// Emphasis the way a line printer makes it: a character struck twice is
// bold, struck with "_" underlined; print modes change the look and the
// width of the characters.
TEST(PrintedPages, OverstrikesAndPrintModes) {
  struct Case {
    const char* name;
    std::string stream;
    std::vector<PrintedMark> marks;  // of the first row
  };
  const uint8_t bold = PrintedMark::kBold, under = PrintedMark::kUnderline, italic = PrintedMark::kItalic;
  const std::vector<Case> cases = {
      {"struck twice: bold", "A\x08" "A", {{0, 12, 'A', bold}}},
      {"struck with _: underlined", "A\x08_", {{0, 12, 'A', under}}},
      {"_ then a letter: underlined", "_\x08" "A", {{0, 12, 'A', under}}},
      {"another letter is printed over it", "O\x08/", {{0, 12, 'O', 0}, {0, 12, '/', 0}}},
      {"ESC E bold, ESC - 1 underline, ESC 4 italic",
       "\x1B" "EA\x1B" "F\x1B-\x01" "B \x1B-"s + '\0' + "\x1B" "4C",
       {{0, 12, 'A', bold}, {12, 12, 'B', under}, {24, 12, ' ', under}, {36, 12, 'C', italic}}},
      {"condensed, then pica again", "\x0F" "AB\x12" "C", {{0, 7, 'A', 0}, {7, 7, 'B', 0}, {14, 12, 'C', 0}}},
      {"elite", "\x1BM" "AB", {{0, 10, 'A', 0}, {10, 10, 'B', 0}}},
      {"double width to the line end", "\x0E" "A\r\nB", {{0, 24, 'A', 0}}},
      {"ESC ! selects modes at once", "\x1B!\x88" "A", {{0, 12, 'A', static_cast<uint8_t>(bold | under)}}},
  };
  for (const Case& c : cases) {
    const std::vector<PrintedPage> pages = Pages(c.stream, 60);
    ASSERT_FALSE(pages.empty() || pages[0].rows.empty()) << c.name;
    const std::vector<PrintedMark>& got = pages[0].rows[0];
    ASSERT_EQ(got.size(), c.marks.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.marks[i].x) << c.name << " mark " << i;
      EXPECT_EQ(got[i].width, c.marks[i].width) << c.name << " mark " << i;
      EXPECT_EQ(got[i].code, c.marks[i].code) << c.name << " mark " << i;
      EXPECT_EQ(got[i].style, c.marks[i].style) << c.name << " mark " << i;
    }
  }
  // The line after double width starts at pica width again.
  const std::vector<PrintedPage> pages = Pages("\x0E" "A\r\nB", 60);
  EXPECT_EQ(pages[0].rows[1][0].width, 12);
}

// --- The PDF document -----------------------------------------------------------

// pdftotext's lines of one page, trailing blanks cut, empty lines left out.
std::vector<std::string> TextLines(const std::string& pageText) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= pageText.size()) {
    size_t end = pageText.find('\n', at);
    if (end == std::string::npos) end = pageText.size();
    std::string line = pageText.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> PageTexts(const std::string& text) {
  std::vector<std::string> pages;
  size_t at = 0;
  for (;;) {
    const size_t ff = text.find('\f', at);
    if (ff == std::string::npos) break;
    pages.push_back(text.substr(at, ff - at));
    at = ff + 1;
  }
  return pages;
}

TEST(PdfPrinter, PagesAndTextReadBack) {
  TempDir dir;
  HeadlessSession s(PrinterEnv(dir.Host("out.pdf")));
  Printer& printer = s.platform().printer();
  EXPECT_TRUE(printer.Ready());
  EXPECT_TRUE(printer.toPdf());
  printer.SetPaperLength(3);
  printer.Write("FIRST PAGE\r\nB\x08" "BOLD and U\x08_\r\nline 3\r\nline 4 on page 2\r\n\f");
  printer.Write("\xC9\xCD\xCD\xBB\r\n\xBA\xB0\xB1\xBA\r\n");
  EXPECT_FALSE(dir.Exists("out.pdf"));  // not there until the job ends
  printer.EndJob();
  ASSERT_EQ(PdfPages(dir.Host("out.pdf")), 3);
  const std::vector<std::string> pages = PageTexts(PdfText(dir.Host("out.pdf")));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(TextLines(pages[0]), (std::vector<std::string>{"FIRST PAGE", "BOLD and U", "line 3"}));
  EXPECT_EQ(TextLines(pages[1]), (std::vector<std::string>{"line 4 on page 2"}));
  EXPECT_EQ(TextLines(pages[2]), (std::vector<std::string>{"╔══╗", "║░▒║"}));

  // The next job replaces the document.
  printer.Write("AGAIN\r\n");
  printer.EndJob();
  EXPECT_EQ(PdfPages(dir.Host("out.pdf")), 1);
  EXPECT_EQ(TextLines(PageTexts(PdfText(dir.Host("out.pdf")))[0]), (std::vector<std::string>{"AGAIN"}));
}

// Every character the screen shows from 32 up comes out as itself, the
// columns lined up.
TEST(PdfPrinter, EveryCharacterOfTheCodePage) {
  TempDir dir;
  HeadlessSession s(PrinterEnv(dir.Host("CHARS.PDF")));
  Printer& printer = s.platform().printer();
  std::string stream;
  std::vector<std::string> want;
  for (int row = 2; row < 16; ++row) {
    std::string line, text;
    for (int c = row * 16; c < row * 16 + 16; ++c) {
      line += static_cast<char>(c);
      text += std::string(Cp437ToUtf8(static_cast<uint8_t>(c == 0xFF ? ' ' : c)));
      line += "|";
      text += "|";
    }
    stream += line + "\r\n";
    want.push_back(text);
  }
  printer.Write(stream);
  printer.EndJob();
  EXPECT_EQ(PdfPages(dir.Host("CHARS.PDF")), 1);
  std::vector<std::string> got = TextLines(PageTexts(PdfText(dir.Host("CHARS.PDF")))[0]);
  // pdftotext gives the blank of 32 and 255 as blanks; compare without them.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    std::string w = want[i];
    while (!w.empty() && w.front() == ' ') w.erase(0, 1);
    std::string g = got[i];
    while (!g.empty() && g.front() == ' ') g.erase(0, 1);
    EXPECT_EQ(g, w) << "row " << i + 2;
  }
}

// A UTF-8 catalog's text: its characters beside CP437 bytes of the
// program's own (a title with "é" (130), a frame), split between writes.
TEST(PdfPrinter, Utf8CatalogTextIsDrawnAsItsCharacters) {
  TempDir dir;
  HeadlessSession s(PrinterEnv(dir.Host("U.PDF")));
  Printer& printer = s.platform().printer();
  printer.SetTextUtf8(true);
  const std::string text = "Søren Kierkegaard — Stanisław Lem, Ngũgĩ, Çiğdem Yılmaz";
  const std::string greek = "Ελληνικά Кириллица 村上春樹 x";
  printer.Write("NAM\x82: " + text.substr(0, 2));  // "Sø" cut inside "ø"
  printer.Write(text.substr(2) + "\r\n\xC9\xCD\xCD " + greek + "\r\n");
  printer.EndJob();
  const std::vector<std::string> lines = TextLines(PageTexts(PdfText(dir.Host("U.PDF")))[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "NAMé: " + text);
  EXPECT_EQ(lines[1], "╔══ " + greek);
}

TEST(PrintedPages, Utf8StreamOneCharacterACell) {
  std::vector<PrintedPage> pages;
  PrintedPageBuilder b(60, [&](const PrintedPage& p) { pages.push_back(p); });
  b.SetUtf8(true);
  // "Ø" (no CP437 code) bold by overstrike, "é" (CP437 130) as a sequence
  // and as a CP437 byte, a box byte before ASCII, a sequence cut by a line
  // end (its bytes CP437 ones), and one split between two feeds.
  b.Feed("\xC3\x98\x08\xC3\x98" "da \xC3\xA9\x82 \xC9x \xC3\r\n\xE2\x80");
  b.Feed("\x94!\r\n");
  b.Finish();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].RowUtf8(0), "Øda éé ╔x ├");
  EXPECT_EQ(pages[0].RowText(0), "?da \x82\x82 \xC9x \xC3");
  ASSERT_FALSE(pages[0].rows[0].empty());
  EXPECT_EQ(pages[0].rows[0][0].unicode, U'Ø');
  EXPECT_TRUE(pages[0].rows[0][0].style & PrintedMark::kBold);
  EXPECT_EQ(pages[0].RowUtf8(1), "—!");
  // The same bytes of a CP437 stream are each a character.
  EXPECT_EQ(Texts(Pages("\xC3\x98\r\n", 60))[0][0], "\xC3\x98");
}

TEST(PrinterFile, Utf8CatalogTextGoesOutAsUtf8OrFolded) {
  const std::string mixed = "\x82: S\xC3\xB8ren \xE2\x80\x94 Dvo\xC5\x99\xC3\xA1k \xC9\r\n";
  struct Case {
    const char* charset;
    bool catalogUtf8;
    std::string want;
  } cases[] = {
      {"utf-8", true, "é: Søren — Dvořák ╔\r\n"},
      {"cp437", true, "\x82: Soren -- Dvor\xA0k \xC9\r\n"},
      {"utf-8", false, charset::Cp437ToUtf8(mixed)},  // a CP437 catalog's bytes as today
      {"cp437", false, mixed},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Environment env = PrinterEnv(dir.Host("P.OUT"));
    env.Set("ZEB_CHARSET", c.charset);
    HeadlessSession s(env);
    Printer& printer = s.platform().printer();
    printer.SetTextUtf8(c.catalogUtf8);
    // Written a byte at a time: no sequence is broken.
    for (char ch : mixed) printer.Write(std::string(1, ch));
    printer.EndJob();
    EXPECT_EQ(dir.Read("P.OUT"), c.want) << c.charset << " " << c.catalogUtf8;
  }
}

}  // namespace
}  // namespace zeb::test
