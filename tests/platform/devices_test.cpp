// The keyboard buffer, the mouse driver, the printer, other programs and the
// headless session's clock and script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/journal.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "support/session.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// A key with no table entry yields the extended form, a NUL byte and then the scan code (59 for
// F1). Once SetFunctionKey has given it a code, Take returns that code as a single byte.
TEST(Keyboard, FunctionKeysGoThroughTheTable) {
  Keyboard kb;
  ASSERT_TRUE(kb.Push(keys::F(1)));
  EXPECT_EQ(test::KeyBytes(kb.Take()), std::string({'\0', char(59)}));  // unprogrammed: extended code
  // F1 to F7 get 169 to 175, since 168 + 1 is 169 and 168 + 7 is 175. F10 gets 27, so programmed
  // codes need not be consecutive or above 127.
  for (int n = 1; n <= 7; ++n) kb.SetFunctionKey(n, 168 + n);
  kb.SetFunctionKey(8, 176);
  kb.SetFunctionKey(9, 177);
  kb.SetFunctionKey(10, 27);
  const int want[] = {169, 170, 171, 172, 173, 174, 175, 176, 177, 27};
  for (int n = 1; n <= 10; ++n) {
    ASSERT_TRUE(kb.Push(keys::F(n)));
    EXPECT_EQ(test::KeyBytes(kb.Take()), std::string(1, char(want[n - 1]))) << "F" << n;
  }
  // F3 was programmed to 171 above, yet Alt+F3 must still give NUL and 106, so the table lookup
  // must not treat a modified key as its plain one.
  ASSERT_TRUE(kb.Push(keys::AltF3));  // not a plain function key: keeps its code
  EXPECT_EQ(test::KeyBytes(kb.Take()), std::string({'\0', char(106)}));
}

// Look packs a key into one int: 0 for an empty buffer, the character for a plain key, and the
// negated scan code for an extended one, so Up (NUL, 72) is -72. Take gives the byte string
// instead, empty when there is no key.
TEST(Keyboard, LookLeavesTheKeyAndTakeReturnsKeyStrings) {
  Keyboard kb;
  EXPECT_EQ(kb.Look(), 0);
  EXPECT_EQ(test::KeyBytes(kb.Take()), "");
  ASSERT_TRUE(kb.Push(keys::Up));
  EXPECT_EQ(kb.Look(), -72);
  // The second Look must give the same answer, which shows that the first did not consume the key.
  EXPECT_EQ(kb.Look(), -72);
  EXPECT_EQ(test::KeyBytes(kb.Take()), std::string({'\0', char(72)}));
  ASSERT_TRUE(kb.Push(keys::Char('a')));
  EXPECT_EQ(kb.Look(), 'a');
  EXPECT_EQ(test::KeyBytes(kb.Take()), "a");
}

// Scan codes count along the physical rows, not the alphabet: Q is 16 and U, the seventh key, is
// 22. The digits run from 120 for 1 to 128 for 9, and 0 follows as 129 because its key stands
// after 9. Lower case works as well, and a character outside the table gives 0.
TEST(Keyboard, AltScanCodesFollowTheKeyboardRows) {
  struct Case {
    char ch;
    int scan;
  } cases[] = {{'Q', 16}, {'P', 25}, {'A', 30}, {'L', 38}, {'Z', 44}, {'M', 50}, {'u', 22},
               {'1', 120}, {'9', 128}, {'0', 129}, {'H', 35}, {'X', 45}};
  for (const Case& c : cases) EXPECT_EQ(AltScanFor(static_cast<uint8_t>(c.ch)), c.scan) << c.ch;
  EXPECT_EQ(AltScanFor('!'), 0);
}

// Before the first modifier event the status byte is 0 and Alt counts as not held. Afterwards the
// comparison is exact, so no bit beyond Alt and Caps Lock may be set.
TEST(Keyboard, StatusByteReportsLocksAndAltOnlyWhenKnown) {
  Keyboard kb;
  EXPECT_EQ(kb.statusByte(), 0);
  EXPECT_FALSE(kb.altHeld());
  kb.SetModifiers(ModifierEvent{true, true, false});
  EXPECT_EQ(kb.statusByte(), Keyboard::kStatusAlt | Keyboard::kStatusCapsLock);
}

// Each pair is checked in both directions, so the forward glyph table and the reverse map cannot
// drift apart unnoticed. The low codes 4 to 25 are glyphs here, not control characters.
TEST(Cp437, GlyphsAndReverseMap) {
  struct Case {
    uint8_t code;
    const char* utf8;
  } cases[] = {{4, "♦"}, {15, "☼"}, {16, "►"}, {17, "◄"}, {24, "↑"}, {25, "↓"}, {127, "⌂"},
               {130, "é"}, {176, "░"}, {201, "╔"}, {205, "═"}, {219, "█"}, {225, "ß"}, {255, "\u00A0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUtf8(c.code), c.utf8) << int(c.code);
    char32_t cp = 0;
    DecodeUtf8(c.utf8, cp);
    EXPECT_EQ(UnicodeToCp437(cp), c.code) << c.utf8;
  }
  // -1 means that the character has no code. The string form then leaves it out: in "café €1" the
  // é becomes 0x82 and the euro sign vanishes, whereas charset::Utf8ToCp437 would spell it EUR.
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(Utf8ToCp437String("café €1"), std::string("caf\x82 1"));
}

// A cut sequence is a valid beginning that more bytes could complete, such as E2 82. A malformed
// one can never become valid, whatever follows. The strict decoder sets the length to 0 for both,
// so callers have to look at the kind to tell them apart.
TEST(Cp437, Utf8SequencesWholeCutAndMalformed) {
  struct Case {
    const char* bytes;
    Utf8Sequence kind;
    char32_t cp;
    size_t length;
  } cases[] = {
      {"A", Utf8Sequence::kWhole, U'A', 1},
      {"\xC3\xA9x", Utf8Sequence::kWhole, U'\u00E9', 2},
      {"\xE2\x82\xAC", Utf8Sequence::kWhole, U'\u20AC', 3},
      {"\xF0\x9F\x98\x80", Utf8Sequence::kWhole, U'\U0001F600', 4},
      {"\xE2\x82", Utf8Sequence::kCut, 0, 0},
      {"\xF0", Utf8Sequence::kCut, 0, 0},
      {"\x80", Utf8Sequence::kMalformed, 0, 0},
      {"\xC0\x80", Utf8Sequence::kMalformed, 0, 0},          // overlong NUL
      {"\xE0\x80\x80", Utf8Sequence::kMalformed, 0, 0},      // overlong
      {"\xED\xA0\x80", Utf8Sequence::kMalformed, 0, 0},      // surrogate
      {"\xF4\x90\x80\x80", Utf8Sequence::kMalformed, 0, 0},  // past U+10FFFF
      {"\xC3x", Utf8Sequence::kMalformed, 0, 0},
  };
  for (const Case& c : cases) {
    char32_t cp = 0;
    // The odd starting value shows that the decoder really writes a length, even the 0 of a failed
    // decode.
    size_t length = 99;
    EXPECT_EQ(DecodeUtf8Sequence(c.bytes, cp, length), c.kind) << c.bytes;
    EXPECT_EQ(length, c.length) << c.bytes;
    if (c.kind == Utf8Sequence::kWhole) {
      EXPECT_EQ(cp, c.cp) << c.bytes;
    }
    // The forgiving form: a cut sequence waits, a malformed byte is one U+FFFD.
    cp = 0;
    // The count tells a reading loop how far to advance. 0 means keep the bytes until more arrive,
    // and 1 steps past a bad byte so that the loop cannot hang on it.
    const size_t n = DecodeUtf8(c.bytes, cp);
    switch (c.kind) {
      case Utf8Sequence::kWhole: EXPECT_EQ(n, c.length); break;
      case Utf8Sequence::kCut: EXPECT_EQ(n, 0u); break;
      case Utf8Sequence::kMalformed: EXPECT_EQ(n, 1u); EXPECT_EQ(cp, U'\uFFFD'); break;
    }
  }
}

// Events carry a row and a column counted from 1, while the driver answers in pixels of 8 by 8
// cells. Row 25, column 80 therefore gives x = (80 - 1) * 8 = 632 and y = (25 - 1) * 8 = 192.
// Button down, up and down again makes two presses.
TEST(Mouse, PressCountersAndPixelsOfCells) {
  Mouse m;
  EXPECT_TRUE(m.Reset());
  m.OnEvent(MouseEvent{3, 10, 1});
  m.OnEvent(MouseEvent{3, 10, 0});
  m.OnEvent(MouseEvent{25, 80, 1});
  int status, count, x, y;
  m.ButtonPress(0, status, count, x, y);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(x, 632);
  EXPECT_EQ(y, 192);
  // The last event left the button down, so the status still has its bit set.
  EXPECT_EQ(status, 1);
  m.ButtonPress(0, status, count, x, y);
  EXPECT_EQ(count, 0);  // cleared by the read
  // New limits pull the pointer in at once, without another event: x goes from 632 to 160 and y
  // from 192 to 32.
  m.LimitX(80, 160);
  m.LimitY(16, 32);
  m.Status(x, y, status);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 32);
}

TEST(Mouse, SwitchedOffAnswersNothing) {
  Mouse m(false);
  EXPECT_FALSE(m.Reset());
  m.OnEvent(MouseEvent{3, 10, 1});
  // The values start at 5 so that the zeros must come from Status, which still fills in its
  // results when the mouse is switched off.
  int x = 5, y = 5, b = 5;
  m.Status(x, y, b);
  EXPECT_EQ(x + y + b, 0);
  m.Show();
  EXPECT_FALSE(m.visible());
}

// The program loop has no exit of its own. Run ends it when the script is used up and returns
// false, and stuck() tells that ending apart from a loop that never idled.
TEST(Session, ScriptKeysArriveAndCheckpointsRunWhileIdle) {
  HeadlessSession s;
  std::string seen;
  int checks = 0;
  // The checkpoint sits between the typed text and Up, so it must see both letters already handled
  // and Up not yet delivered.
  s.Type("ab").Check([&] { ++checks; EXPECT_EQ(seen, "ab"); }).Press(keys::Up);
  bool returned = s.Run([&](Platform& p) {
    for (;;) {
      const std::string k = test::KeyBytes(p.ReadKey());
      if (k.empty()) {
        p.IdleWait();
        continue;
      }
      // A one-byte key is added as it is. An extended key has its scan code in the second byte, so
      // Up appears as "<72>".
      seen += k.size() == 1 ? k : "<" + std::to_string(int(k[1])) + ">";
    }
  });
  EXPECT_FALSE(returned);
  EXPECT_FALSE(s.stuck());
  EXPECT_EQ(seen, "ab<72>");
  EXPECT_EQ(checks, 1);
}

// The wait moves the session's own clock by exactly the ticks asked for. Zero and negative counts
// return without moving it, so callers need not check a computed delay first. The unsigned
// difference stays right even if the counter wraps.
TEST(Session, WaitTicksCostsNoRealTimeAndAdvancesTheClock) {
  HeadlessSession s;
  s.Run([&](Platform& p) {
    const uint32_t t0 = p.Ticks();
    p.WaitTicks(568);
    EXPECT_EQ(p.Ticks() - t0, 568u);
    p.WaitTicks(0);
    p.WaitTicks(-3);
    EXPECT_EQ(p.Ticks() - t0, 568u);
  });
}

TEST(Session, ScriptedWaitsPassIdleTicks) {
  HeadlessSession s;
  // Esc is held back until the 18 idle ticks have passed, so the program must call IdleWait to get
  // it. If the loop never ended, `at` would stay 0 and the check below would fail.
  s.Wait(18).Press(keys::Esc);
  uint32_t at = 0;
  s.Run([&](Platform& p) {
    while (p.ReadKey().empty()) p.IdleWait();
    at = p.Ticks();
  });
  EXPECT_GE(at, 18u);
}

TEST(Session, EndlessLookingWithoutIdlingIsReportedAsStuck) {
  HeadlessSession s;
  // A low limit makes the session give up soon on this loop, which reads keys without ever calling
  // IdleWait.
  s.backend().stuckLimit = 1000;
  EXPECT_FALSE(s.Run([&](Platform& p) {
    for (;;) p.ReadKey();
  }));
  EXPECT_TRUE(s.stuck());
}

// A picture the backend could not show in full is presented again at the
// next flush, though the screen has not changed since; then no more.
TEST(Platform, APictureNotShownInFullIsPresentedAgain) {
  struct FailingOnce : HeadlessBackend {
    int calls = 0;
    bool Present(const TextScreen& screen, const Mouse& mouse) override {
      (void)HeadlessBackend::Present(screen, mouse);  // counts the present; this backend answers itself
      // The first call answers false, "not shown in full", and later calls answer true.
      return ++calls > 1;
    }
  };
  auto backend = std::make_unique<FailingOnce>();
  // Ownership moves into the Platform below, so this plain pointer is kept to read the counter. It
  // is valid only while `p` lives.
  FailingOnce* b = backend.get();
  test::TempDir dir;
  Platform p(std::move(backend), std::make_unique<RecordingProcessRunner>(), Environment{}, dir.path());
  p.screen().Put(0, 1, 1, Cell{'A', 7});
  p.Flush();
  EXPECT_EQ(b->calls, 1);
  p.Flush();
  EXPECT_EQ(b->calls, 2);
  // The second present succeeded and no cell has changed since, so this flush must not call the
  // backend again.
  p.Flush();
  EXPECT_EQ(b->calls, 2);
}

TEST(Printer, AppendsToTheDefaultFileOrTheNamedOne) {
  HeadlessSession s;
  Platform& p = s.platform();
  EXPECT_TRUE(p.printer().Ready());
  p.printer().Write("line 1\r\n");
  p.printer().Write("\f");
  // The job is ended before the file is read back, as the test does not rely on single writes
  // reaching the disk earlier.
  p.printer().EndJob();
  EXPECT_EQ(s.dir().Read("PRINTER.OUT"), "line 1\r\n\f");

  test::TempDir other;
  Environment env;
  // The setting goes into the environment before the session is built from it.
  env.Set("ZEB_PRINTER", other.Host("lp.out"));
  HeadlessSession named(env);
  named.platform().printer().Write("abc");
  named.platform().printer().EndJob();
  EXPECT_EQ(other.Read("lp.out"), "abc");
}

TEST(Printer, AFileInAMissingDirectoryIsADeviceNotAvailable) {
  test::TempDir dir;
  Environment env;
  env.Set("ZEB_PRINTER", dir.Host("missing/lp.out"));
  HeadlessSession s(env);
  EXPECT_FALSE(s.platform().printer().Ready());
  try {
    s.platform().printer().Write("x");
    // ADD_FAILURE lets the test go on, so the check that no directory was created still runs.
    ADD_FAILURE() << "the write went nowhere without a failure";
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.error(), kErrDeviceUnavailable);
  }
  EXPECT_FALSE(dir.Exists("missing"));
}

// A leading "|" turns the setting into a command line that is split into words and started
// directly, with the printed bytes as its standard input.
TEST(Printer, PipesIntoAProgramWithoutAShell) {
  test::TempDir out;
  Environment env;
  env.Set("PATH", "/usr/bin:/bin");
  // The words are arguments, never shell syntax: ">" reaches dd as-is and is
  // refused, so nothing is written through a redirection.
  env.Set("ZEB_PRINTER", "|dd status=none of=" + out.Host("piped.out"));
  HeadlessSession s(env);
  s.platform().printer().Write("to the pipe");
  // The output file is read straight afterwards, so EndJob has to close the pipe and wait for the
  // program to finish.
  s.platform().printer().EndJob();
  EXPECT_EQ(out.Read("piped.out"), "to the pipe");

  env.Set("ZEB_PRINTER", "|no-such-printer-program-zeb");
  HeadlessSession missing(env);
  EXPECT_FALSE(missing.platform().printer().Ready());
  EXPECT_THROW(missing.platform().printer().Write("x"), RuntimeFailure);
}

// DEL is carried out by the interpreter itself, wildcards included, so it does not show up among
// the recorded runs. The LHA line becomes one run for each matching file, and EXIT stops the batch
// before the DEL that would remove KEEP.TXT.
TEST(Programs, BatchFileDeletesRunsProgramsAndStopsAtExit) {
  test::TempDir floppy;
  Environment env;
  env.Set("ZEB_DRIVE_A", floppy.path());
  HeadlessSession s(env);
  s.dir().MakeDir("LISTS");
  s.dir().Write("LISTS/BOOKS.DAT", "1");
  s.dir().Write("LISTS/BOOKS.SET", "2");
  s.dir().Write("OLD1.TMP", "");
  s.dir().Write("OLD2.TMP", "");
  s.dir().Write("KEEP.TXT", "");
  s.dir().Write("BU.BAT",
                "@ECHO OFF\r\nREM backup\r\nDEL *.TMP\r\nLHA a A:\\BOOKS C:\\LISTS\\BOOKS.*\r\nEXIT\r\nDEL KEEP.TXT\r\n");
  EXPECT_EQ(s.platform().RunBatchFile("BU.BAT"), 0);
  EXPECT_FALSE(s.dir().Exists("OLD1.TMP"));
  EXPECT_FALSE(s.dir().Exists("OLD2.TMP"));
  EXPECT_TRUE(s.dir().Exists("KEEP.TXT"));
  // The archive gets LHA's extension; each file is added by its name from
  // its own directory, so the archive holds bare names.
  const std::vector<std::vector<std::string>> runs = {
      {"LHA", "a", floppy.Host("BOOKS.LZH"), "BOOKS.DAT"},
      {"LHA", "a", floppy.Host("BOOKS.LZH"), "BOOKS.SET"},
  };
  EXPECT_EQ(s.runner().runs, runs);
  // Both runs start in LISTS, which is why bare file names are enough for them. The archive is
  // given as a full host path and so is found from there too.
  EXPECT_EQ(s.runner().cwds, std::vector<std::string>(2, s.dir().Host("LISTS")));
  // The terminal is handed over once for the whole batch, not once for each of the two runs.
  EXPECT_EQ(s.backend().suspends, 1);
  EXPECT_EQ(s.backend().resumes, 1);
}

// Names in a program's line are DOS names: a file of another case is found,
// with a drive or without; other words stay as they are.
TEST(Programs, BatchFileWordsNamingFilesBecomeTheirHostNames) {
  test::TempDir floppy;
  Environment env;
  env.Set("ZEB_DRIVE_A", floppy.path());
  HeadlessSession s(env);
  s.dir().Write("books.set", "");
  floppy.Write("gobackup.lzh", "");
  // COPY gets full host paths, and VERIFY names no file and passes unchanged. For LHA, A:GOBACKUP
  // first gains .LZH and then matches the lower-case file on the drive, and the added file is
  // given by its bare name.
  s.dir().Write("BU.BAT", "COPY BOOKS.SET A:GOBACKUP.LZH VERIFY\r\nLHA E A:GOBACKUP \r\nLHA A A:GOBACKUP BOOKS.SET\r\n");
  EXPECT_EQ(s.platform().RunBatchFile("BU.BAT"), 0);
  const std::vector<std::vector<std::string>> runs = {
      {"COPY", s.dir().Host("books.set"), floppy.Host("gobackup.lzh"), "VERIFY"},
      {"LHA", "ef", floppy.Host("gobackup.lzh")},
      {"LHA", "a", floppy.Host("gobackup.lzh"), "books.set"},
  };
  EXPECT_EQ(s.runner().runs, runs);
}

TEST(Programs, ShellAndProgramsHandTheTerminalOver) {
  HeadlessSession s;
  EXPECT_EQ(s.platform().RunShell(), 0);
  EXPECT_EQ(s.platform().RunProgram({"ZEBOVL", "PICTURE.PCX"}), 0);
  // ASSERT stops the test here on a wrong count, since the next lines index both entries.
  ASSERT_EQ(s.runner().runs.size(), 2u);
  EXPECT_EQ(s.runner().runs[0], std::vector<std::string>{"<shell>"});
  EXPECT_EQ(s.runner().runs[1], (std::vector<std::string>{"ZEBOVL", "PICTURE.PCX"}));
  EXPECT_EQ(s.backend().suspends, 2);
  EXPECT_EQ(s.backend().resumes, 2);
}

// RunProgram returns the program's own exit status, and -1 when it could not be started at all.
TEST(Programs, HostRunnerStartsProgramsDirectly) {
  Environment env;
  env.Set("PATH", "/usr/bin:/bin");
  HostProcessRunner runner(env);
  EXPECT_EQ(runner.RunProgram({"true"}, "/"), 0);
  EXPECT_EQ(runner.RunProgram({"false"}, "/"), 1);
  EXPECT_EQ(runner.RunProgram({"no-such-program-zeb"}, "/"), -1);
  // Shell syntax in an argument is just text.
  EXPECT_EQ(runner.RunProgram({"test", "a;b", "=", "a;b"}, "/"), 0);
}

// A program that writes its directory's name into `out` when it runs.
void WriteProgram(const test::TempDir& dir, const std::string& name, const std::string& out) {
  // The directory is written into the script as text, so the log tells which copy ran whatever the
  // working directory is. Appending would also reveal a second run as an extra line.
  dir.Write(name, "#!/bin/sh\necho " + dir.path() + " >> " + out + "\n");
  ASSERT_EQ(::chmod(dir.Host(name).c_str(), 0755), 0);
}

TEST(Programs, HostRunnerLooksBesideTheRunningProgramBeforeThePath) {
  test::TempDir beside, onPath, out;
  const std::string log = out.Host("ran");
  Environment env;
  // The PATH needs no system directory, because the script names /bin/sh in full and echo is built
  // into the shell.
  env.Set("PATH", onPath.path());
  struct Case {
    const char* name;
    bool besideHasIt, pathHasIt;
    std::string ran;  // the directory whose program ran, empty: none
  };
  const Case cases[] = {
      {"beside and on the PATH", true, true, beside.path()},
      {"on the PATH only", false, true, onPath.path()},
      {"beside only", true, false, beside.path()},
      {"nowhere", false, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ::unlink(beside.Host("zebovl").c_str());
    ::unlink(onPath.Host("zebovl").c_str());
    ::unlink(log.c_str());
    if (k.besideHasIt) WriteProgram(beside, "zebovl", log);
    if (k.pathHasIt) WriteProgram(onPath, "zebovl", log);
    HostProcessRunner runner(env, beside.path());
    // The DOS name finds the host's lower-case program.
    EXPECT_EQ(runner.RunProgram({"ZEBOVL", "COVER"}, "/"), k.ran.empty() ? -1 : 0);
    // A log that does not exist counts as empty, which is the expected result when neither
    // directory has the program.
    EXPECT_EQ(out.Exists("ran") ? out.Read("ran") : std::string(), k.ran.empty() ? "" : k.ran + "\n");
  }
  // Without a directory of its own the runner looks on the PATH alone.
  ::unlink(log.c_str());
  // The last case removed both copies, so the program now exists only beside, where a runner built
  // without that directory must not find it.
  WriteProgram(beside, "zebovl", log);
  HostProcessRunner pathOnly(env);
  EXPECT_EQ(pathOnly.RunProgram({"ZEBOVL", "COVER"}, "/"), -1);
}

TEST(Programs, TheRunningProgramsDirectoryHoldsItsExecutable) {
  const std::string dir = RunningProgramDirectory();
  ASSERT_FALSE(dir.empty());
  // The name is that of this test's executable, so renaming the build target means changing it
  // here as well.
  EXPECT_EQ(::access((dir + "/platform_tests").c_str(), X_OK), 0) << dir;
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {
TEST(Programs, BatchFileNamingAnUnmappedDriveFails) {
  HeadlessSession s;
  s.dir().Write("BU.BAT", "LHA a B:\\BOOKS\r\n");
  try {
    (void)s.platform().RunBatchFile("BU.BAT");  // raises: nothing runs
    FAIL() << "ran with an unmapped drive";
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.error(), kErrDiskNotReady);
  }
  EXPECT_TRUE(s.runner().runs.empty());
  // Whether the terminal was handed over before the failure is left open, but every suspend must
  // have its resume even when an error is raised.
  EXPECT_EQ(s.backend().suspends, s.backend().resumes);
}

// --- Shipped data files ------------------------------------------------------------

TEST(DataFiles, CurrentDirectoryThenEachDataDirectoryInTurn) {
  // The file is added to the places in reverse order of precedence, so each new copy must win over
  // the one found before it.
  test::TempDir first, second;
  Environment env;
  env.Set("ZEB_DATA_DIR", first.path());
  HeadlessSession s(env);
  EXPECT_EQ(s.platform().dataDirectories(), std::vector<std::string>{first.path()});
  s.platform().SetDataDirectories({first.path(), second.path()});
  EXPECT_EQ(s.platform().FindDataFile("ZEB.DOC"), "");
  second.Write("zeb.doc", "second");
  EXPECT_EQ(s.platform().FindDataFile("ZEB.DOC"), second.Host("zeb.doc"));  // names match without case
  first.Write("ZEB.DOC", "first");
  EXPECT_EQ(s.platform().FindDataFile("ZEB.DOC"), first.Host("ZEB.DOC"));
  s.dir().Write("ZEB.DOC", "here");
  EXPECT_EQ(s.platform().FindDataFile("ZEB.DOC"), s.dir().Host("ZEB.DOC"));
}

// The source tree's data directory is listed only when the program runs from inside the given
// build directory. That test must compare whole path components: for a program in /x/build, the
// directory /x/buil is a prefix of the text but not a parent.
TEST(DataFiles, TheSettingThenThePrefixOfTheProgramThenItsSourceTreeWhenBuilt) {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // readlink does not terminate the buffer, so the string is built from the returned length.
  const std::string program(exe, static_cast<size_t>(n));
  const std::string dir = program.substr(0, program.rfind('/'));
  // Dropping two components gives the install prefix: /x/build/platform_tests lies in /x/build,
  // its prefix is /x, and the shared data is then looked for in /x/share/zeb.
  const std::string prefix = dir.substr(0, dir.rfind('/'));
  Environment env;
  env.Set("ZEB_DATA_DIR", "/data/zeb");
  EXPECT_EQ(ShippedDataDirectories(env, "/src/data", dir),
            (std::vector<std::string>{"/data/zeb", prefix + "/share/zeb", "/src/data"}));
  // An installed program (outside its build tree) and no setting.
  EXPECT_EQ(ShippedDataDirectories(Environment{}, "/src/data", "/elsewhere/build"),
            std::vector<std::string>{prefix + "/share/zeb"});
  // A build tree whose name merely begins like the program's directory.
  EXPECT_EQ(ShippedDataDirectories(Environment{}, "/src/data", dir.substr(0, dir.size() - 1)).size(), 1u);
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// No key is waited for inside a journaled change, except on a question that
// decides whether the change goes on (a JournalPause): the assert of the
// debug and sanitizer builds stops a program that waits there.
TEST(Platform, NoKeyIsWaitedForInsideAJournaledChange) {
  test::HeadlessSession s;
  Platform& p = s.platform();
  const FileSystem& fs = p.files();
  EXPECT_TRUE(fs.journal().KeyWaitAllowed());
  // An idle wait for each wait below (the death test's in its own process).
  s.Wait(1).Wait(1);
  {
    JournalTransaction tx(fs, "BOOKS");
    EXPECT_FALSE(fs.journal().KeyWaitAllowed());
    {
      // The pause lasts as long as this object. Leaving the block forbids key waits again while
      // the transaction is still open.
      const JournalPause pause(fs);
      EXPECT_TRUE(fs.journal().KeyWaitAllowed());
      p.IdleWait();
    }
    EXPECT_FALSE(fs.journal().KeyWaitAllowed());
#ifndef NDEBUG
    // The wait dies in a child process, so the journal and script of this process are untouched
    // and the commit below can go on. With NDEBUG the assert is compiled out and nothing would
    // die.
    EXPECT_DEATH(p.IdleWait(), "a key wait inside a journaled change");
#endif
    tx.Commit();
  }
  EXPECT_TRUE(fs.journal().KeyWaitAllowed());
}

}  // namespace
}  // namespace zeb
