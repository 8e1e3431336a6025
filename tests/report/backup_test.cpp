// Backup and recovery: BU.BAT as written, and what the batch file runs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>

#include "report/report.h"
#include "report/report_fixture.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Drives the catalog backup and recovery dialogue with scripted keys and clicks, then compares the
// screen text, the BU.BAT left in the catalog directory and the archiver commands noted by the
// session's runner. Two temporary directories stand for drives A and B and reach the program
// through environment variables. Presses, clicks and checks are queued in order and take effect
// when RunBackup runs the session, so a script must be complete before that call and checks on
// files come after it. The last test passes the commands on to a real archiver.
struct Floppies {
  test::TempDir a, b;
  // With withB false the variable for drive B stays unset, which is how a test gets a drive that
  // is not ready.
  Environment Env(bool withB = true) const {
    Environment env;
    env.Set("ZEB_DRIVE_A", a.path());
    if (withB) env.Set("ZEB_DRIVE_B", b.path());
    return env;
  }
};

// Has to run before RunBackup, which opens the catalog by this same name.
void WriteCatalog(HeadlessSession& s) {
  test::WriteSettings(s.dir(), {"", test::NameRecord("CATALOG", 2)});
  test::WriteCatalog(s.dir(), "CATALOG", {10}, {"NAME"}, {2});
}

// The menus, mouse, function keys, catalog and report format must be in place before
// BackupAndRecovery starts. The Program lives inside the lambda, so after the call a test can look
// at files and the runner but not at program state.
bool RunBackup(HeadlessSession& s) {
  return s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    test::DefineFunctionKeys(p);
    test::OpenCatalog(prog, "CATALOG");
    LoadReportFormat(prog);
    BackupAndRecovery(prog);
  });
}

// The last line gets its line end too: {"EXIT"} becomes "EXIT\r\n", so a batch file without a
// final CR LF fails the comparison.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

TEST(Backup, BatchLines) {
  EXPECT_EQ(BackupBatchLines('B', "CATALOG.SET", "CATALOG.MEM", "CATALOG.DAT"),
            (std::vector<std::string>{"DEL B:*.LZH", "LHA A B:GOBACKUP CATALOG.SET", "LHA A B:GOBACKUP CATALOG.MEM",
                                      "LHA A B:GOBACKUP CATALOG.DAT", "EXIT"}));
  // Index 2 is the MEM line, after DEL at 0 and SET at 1. The drive letter keeps its case and the
  // path is carried over whole.
  EXPECT_EQ(BackupBatchLines('a', "C:\\LISTS\\BOOKS.SET", "C:\\LISTS\\BOOKS.MEM", "C:\\LISTS\\BOOKS.DAT")[2],
            "LHA A a:GOBACKUP C:\\LISTS\\BOOKS.MEM");
  // The blank after GOBACKUP is part of the expected text.
  EXPECT_EQ(RecoveryBatchLines('B'), (std::vector<std::string>{"LHA E B:GOBACKUP ", "EXIT"}));
}

TEST(Backup, ToDriveBWritesTheBatchFileAndRunsTheArchiver) {
  Floppies f;
  f.b.Write("GOBACKUP.LZH", "old");
  f.b.Write("OTHER.LZH", "old");
  f.b.Write("KEEP.TXT", "keep");
  HeadlessSession s(f.Env());
  WriteCatalog(s);
  s.Check([&] {
    EXPECT_EQ(s.Text(7, 10, 58), "This function provides a simple catalog backup system that");
    EXPECT_EQ(s.Text(13, 10, 39), "meg of catalog files.  Push any key... ");
  });
  s.Press(keys::Char(' ')).Check([&] {
    EXPECT_EQ(s.Text(7, 20, 35), "CATALOG BACKUP AND RECOVERY UTILITY");
    EXPECT_EQ(s.Text(10, 10, 52), "Push the letter that specifies what you want to do: ");
    EXPECT_EQ(s.Text(12, 13, 45), "E - Exit       B - Backup        R - Recover ");
  });
  s.Press(keys::Esc);  // any other key: the menu again
  s.Press(keys::Char('b')).Press(keys::Esc).Check([&] {  // Esc is ignored at the drive prompt
    // The prompt has 43 characters and the menu prompt it replaces has 52, so the ten blanks show
    // that the tail of the longer text was wiped.
    EXPECT_EQ(s.Text(10, 10, 53), "Push the letter for the drive to backup to." + std::string(10, ' '));
    EXPECT_EQ(s.Text(12, 13, 48), "A - floppy drive A        B - floppy drive B    ");
  });
  s.Press(keys::Char('x'));  // ignored too
  s.Press(keys::Char('B'));
  EXPECT_TRUE(RunBackup(s));
  EXPECT_EQ(s.dir().Read("BU.BAT"), Crlf({"DEL B:*.LZH", "LHA A B:GOBACKUP CATALOG.SET",
                                          "LHA A B:GOBACKUP CATALOG.MEM", "LHA A B:GOBACKUP CATALOG.DAT", "EXIT"}));
  EXPECT_FALSE(f.b.Exists("GOBACKUP.LZH"));
  EXPECT_FALSE(f.b.Exists("OTHER.LZH"));  // every archive, not only GOBACKUP
  EXPECT_TRUE(f.b.Exists("KEEP.TXT"));
  // The archive is GOBACKUP.LZH, as LHA names it; each file is added by its
  // name from its own directory.
  const std::string archive = f.b.path() + "/GOBACKUP.LZH";
  // DEL has no entry here although the old archives are gone: the deletion does not go through the
  // runner.
  const std::vector<std::vector<std::string>> runs = {
      {"LHA", "a", archive, "CATALOG.SET"},
      {"LHA", "a", archive, "CATALOG.MEM"},
      {"LHA", "a", archive, "CATALOG.DAT"},
  };
  EXPECT_EQ(s.runner().runs, runs);
  // One working directory is noted for each of the three runs, and the bare file names depend on
  // it being the catalog's.
  EXPECT_EQ(s.runner().cwds, std::vector<std::string>(3, s.dir().path()));
  // The archiver is tested once for the whole backup, not once for each file.
  EXPECT_EQ(s.runner().archiverChecks, 1);
}

TEST(Backup, LowerCaseDriveStaysLowerCase) {
  Floppies f;
  HeadlessSession s(f.Env());
  WriteCatalog(s);
  // The letter typed goes into BU.BAT unchanged, yet 'a' must still find the directory mapped for
  // drive A.
  s.Press(keys::Char(' ')).Press(keys::Char('B')).Press(keys::Char('a'));
  EXPECT_TRUE(RunBackup(s));
  EXPECT_EQ(s.dir().Read("BU.BAT"), Crlf({"DEL a:*.LZH", "LHA A a:GOBACKUP CATALOG.SET",
                                          "LHA A a:GOBACKUP CATALOG.MEM", "LHA A a:GOBACKUP CATALOG.DAT", "EXIT"}));
  // Stops the test here if nothing ran, because the next line indexes the first run.
  ASSERT_EQ(s.runner().runs.size(), 3u);
  EXPECT_EQ(s.runner().runs[0][2], f.a.path() + "/GOBACKUP.LZH");
}

// The x values are (column - 1) * 8: column 50 gives 49 * 8 = 392 and column 40 gives 312.
TEST(Recovery, FromDriveBByMouse) {
  Floppies f;
  HeadlessSession s(f.Env());
  WriteCatalog(s);
  s.Check([] {}).Click(5, 5);          // the introduction: any click
  s.Check([] {}).Click(12, 50);        // x = 392: Recover
  s.Check([] {}).Click(12, 60);        // x = 472: ignored
  // The click at column 60 changed nothing, so the drive prompt is still up. Its 46 characters are
  // followed by blanks over the old menu prompt.
  s.Check([&] {
    EXPECT_EQ(s.Text(10, 10, 56), "Push the letter for the drive to recover from." + std::string(10, ' '));
  });
  s.Check([] {}).Click(12, 40);  // x = 312: drive B
  EXPECT_TRUE(RunBackup(s));
  EXPECT_EQ(s.dir().Read("BU.BAT"), Crlf({"LHA E B:GOBACKUP ", "EXIT"}));
  // Extracting over the files that are there: a recovery replaces them.
  const std::vector<std::vector<std::string>> runs = {{"LHA", "ef", f.b.path() + "/GOBACKUP.LZH"}};
  EXPECT_EQ(s.runner().runs, runs);
}

// BU.BAT must not appear until a drive has been chosen, so each way out before that point leaves
// the directory without it.
TEST(Backup, LeavingWritesNothing) {
  struct Case {
    const char* name;
    // Queues input on the session and runs nothing itself, so it is called before RunBackup.
    std::function<void(HeadlessSession&)> script;
  } cases[] = {
      {"E", [](HeadlessSession& s) { s.Press(keys::Char(' ')).Press(keys::Char('e')); }},
      {"click on E - Exit", [](HeadlessSession& s) { s.Press(keys::Char(' ')).Check([] {}).Click(12, 15); }},
      {"right button at the menu", [](HeadlessSession& s) { s.Press(keys::Char(' ')).Check([] {}).Click(3, 3, 2); }},
      {"right button at the drive prompt",
       [](HeadlessSession& s) { s.Press(keys::Char(' ')).Press(keys::Char('b')).Check([] {}).Click(3, 3, 2); }},
  };
  // Files and queued input must not carry over between cases, hence new drives and a new session
  // each time round.
  for (const Case& c : cases) {
    Floppies f;
    HeadlessSession s(f.Env());
    WriteCatalog(s);
    c.script(s);
    EXPECT_TRUE(RunBackup(s)) << c.name;
    EXPECT_FALSE(s.dir().Exists("BU.BAT")) << c.name;
    EXPECT_TRUE(s.runner().runs.empty()) << c.name;
  }
}

TEST(Backup, FailuresAreShownAndTheProgramGoesOn) {
  struct Case {
    const char* name;
    bool mapB;
    // Result the runner reports for a command: -1 when it could not be started, above 0 the
    // archiver's own error number.
    int status;
    std::string message;  // empty: no message
  } cases[] = {
      {"archiver not found", true, -1, "The archiver program LHA could not be started."},
      {"archiver error", true, 2, "The archiver program LHA ended with error 2."},
      {"drive not ready", false, 0, "Drive B: is not ready."},
      {"success", true, 0, ""},
  };
  for (const Case& c : cases) {
    Floppies f;
    HeadlessSession s(f.Env(c.mapB));
    WriteCatalog(s);
    s.runner().status = c.status;
    s.Press(keys::Char(' ')).Press(keys::Char('b')).Press(keys::Char('B'));
    // The success case queues no key here, so the program has to finish without waiting for one.
    if (!c.message.empty()) {
      s.Check([&] {
        EXPECT_EQ(s.Text(9, 10, static_cast<int>(c.message.size())), c.message) << c.name;
        EXPECT_EQ(s.Text(10, 10, 40), "The backup may be missing or incomplete.") << c.name;
        EXPECT_EQ(s.Text(12, 10, 17), " Push any key... ") << c.name;
      });
      s.Press(keys::Enter);
    }
    EXPECT_TRUE(RunBackup(s)) << c.name;
    // BU.BAT is there even after a failure, because it is written before the commands are run.
    EXPECT_TRUE(s.dir().Exists("BU.BAT")) << c.name;
  }
}

// An archiver that cannot be started or cannot make an archive: the
// message, and nothing runs, so the old archives on the disk stay.
TEST(Backup, AnArchiverThatCannotMakeArchivesRunsNothing) {
  struct Case {
    // Result of the check made before any command, with the same meaning as a run's status: -1 for
    // not started, 2 for an error.
    int check;
    std::string message;
  } cases[] = {
      {-1, "The archiver program LHA could not be started."},
      {2, "The archiver program LHA ended with error 2."},
  };
  for (const Case& c : cases) {
    Floppies f;
    f.a.Write("GOBACKUP.LZH", "old");
    HeadlessSession s(f.Env());
    WriteCatalog(s);
    s.runner().archiverCheck = c.check;
    s.Press(keys::Char(' ')).Press(keys::Char('b')).Press(keys::Char('A'));
    s.Check([&] { EXPECT_EQ(s.Text(9, 10, static_cast<int>(c.message.size())), c.message); });
    s.Press(keys::Enter);
    EXPECT_TRUE(RunBackup(s));
    EXPECT_TRUE(s.runner().runs.empty());
    // Unlike a command that fails later, a failed check comes before the batch file is written.
    EXPECT_FALSE(s.dir().Exists("BU.BAT"));
    EXPECT_EQ(f.a.Read("GOBACKUP.LZH"), "old");
  }
}

// The real archiver: a catalog in lower-case host files is backed up to the
// directory standing for drive A, damaged, recovered, and is byte for byte
// what it was. Skipped only when no archiver can be started.
TEST(Backup, RoundTripThroughTheHostArchiver) {
  Floppies f;
  Environment env = f.Env();
  const Environment process = Environment::FromProcess();
  // The environment built for the drives has no PATH of its own, and the host runner needs one to
  // find the archiver.
  env.Set("PATH", process.GetOr("PATH", "/usr/bin:/bin"));
  if (const auto archiver = process.Get("ZEB_ARCHIVER")) env.Set("ZEB_ARCHIVER", *archiver);
  HostProcessRunner host(env);
  // A negative result skips the test. A positive one means the archiver started but failed, and
  // that counts as a test failure on the next line.
  if (host.CheckArchiver() < 0) GTEST_SKIP() << "no LZH archiver can be started";
  ASSERT_EQ(host.CheckArchiver(), 0) << "the archiver cannot create archives";

  f.a.Write("OLD.LZH", "an old archive");
  HeadlessSession s(env);
  // The runner keeps a pointer, so host has to outlive the session's runs; it is declared before s
  // and therefore destroyed after it.
  s.runner().passTo = &host;
  WriteCatalog(s);
  s.dir().Write("CATALOG.MEM", std::string(128, 'm'));
  // The host names are in lower case; BU.BAT names the files as DOS does.
  std::map<std::string, std::string> before;
  for (const char* ext : {"DAT", "SET", "MEM"}) {
    const std::string upper = std::string("CATALOG.") + ext;
    std::string lower = upper;
    // std::tolower is undefined for negative values other than EOF, so the character goes through
    // unsigned char first.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Read under the upper-case name before the rename, but stored under the lower-case one that
    // the later steps use.
    before[lower] = s.dir().Read(upper);
    ASSERT_EQ(std::rename(s.dir().Host(upper).c_str(), s.dir().Host(lower).c_str()), 0);
  }
  s.Press(keys::Char(' ')).Press(keys::Char('b')).Press(keys::Char('a'));
  ASSERT_TRUE(RunBackup(s));
  EXPECT_FALSE(f.a.Exists("OLD.LZH"));
  ASSERT_TRUE(f.a.Exists("GOBACKUP.LZH"));

  // Damage: bytes of the entry file and of the format file overwritten.
  for (const char* name : {"catalog.dat", "catalog.set"}) {
    // A copy, so the original in the map stays intact for the final comparison. A file of 100
    // bytes would have bytes 50 to 99 overwritten and keep its length.
    std::string bytes = before[name];
    for (size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = 'X';
    s.dir().Write(name, bytes);
  }
  // The first script is used up by now. This one runs in a second Program, which opens the damaged
  // catalog before recovering it.
  s.Press(keys::Char(' ')).Press(keys::Char('r')).Press(keys::Char('a'));
  ASSERT_TRUE(RunBackup(s));
  for (const auto& [name, bytes] : before) EXPECT_EQ(s.dir().Read(name), bytes) << name;
}

}  // namespace
}  // namespace zeb
