// One writer per catalog, between real processes: a forked child opens a
// catalog as ZEB does (the start-up set-up, which takes its lock) and waits;
// this process then starts ZEB on the same catalog, or copies, deletes,
// imports or recovers into it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/modules.h"
#include "files/files.h"
#include "files/transfer_fixture.h"
#include "platform/catalog_lock.h"
#include "report/report.h"
#include "shell/program.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"
#include "support/catalog_program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
namespace keys = test::keys;

// Every file of a directory but the lock files, by name.
using Files = std::map<std::string, std::string>;
Files Snapshot(HeadlessSession& s) {
  Files out;
  for (const std::string& name : s.platform().files().FindFiles("*.*"))
    if (!name.ends_with(".LCK")) out[name] = s.dir().Read(name);
  return out;
}

std::string ProgramName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// A second process holding a catalog of `dir`: with `asZeb`, the program's
// start-up set-up on it (the catalog must exist), else the lock alone (as
// the exchange tool takes a name it is about to make).
class Holder {
 public:
  Holder(const test::TempDir& dir, const std::string& stem, bool asZeb = true) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(stop_), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const auto holdUntilKilled = [&] {
        const char c = 'y';
        (void)!::write(ready[1], &c, 1);
        char r;
        (void)!::read(stop_[0], &r, 1);
        ::_exit(0);
      };
      if (!asZeb) {
        LockAttempt a = TryLockCatalog(dir.Host(stem + ".LCK"), LockMode::kExclusive);
        if (a.status == LockStatus::kTaken) holdUntilKilled();
        ::_exit(1);
      }
      HeadlessSession other(test::DriveC(dir));
      test::WriteSettings(other.dir(), {"", test::NameRecord("C:\\" + stem, 2)});
      test::RunOnCatalog(other, [&](Program& prog) {
        if (prog.catalogLock.held()) holdUntilKilled();
      });
      ::_exit(1);
    }
    ::close(ready[1]);
    char c = 0;
    holding_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~Holder() { Kill(); }
  bool holding() const { return holding_; }
  pid_t pid() const { return pid_; }
  std::string Described() const { return "process " + std::to_string(pid_) + " (" + ProgramName() + ")."; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
    ::close(stop_[0]);
    ::close(stop_[1]);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stop_[2] = {-1, -1};
  bool holding_ = false;
};

// BOOKS (3 entries sharing memo 1) and OTHER, the settings naming BOOKS with an access
// code that asks nothing, and the shipped help file for the menus.
void WriteCatalogs(HeadlessSession& s) {
  test::WriteCatalogFiles(s.dir(), "BOOKS", {12, 10}, {"NAME", "CITY"}, {2, 2},
                          {{"Adams", "Bonn"}, {"Baker", "Cork"}, {"Clark", "Derby"}}, /*memo=*/1);
  s.dir().Write("BOOKS.MEM", std::string(1440, ' '));
  test::WriteCatalogFiles(s.dir(), "OTHER", {12}, {"NAME"}, {2}, {{"Other"}});
  test::WriteSettings(s.dir(), {test::NumberRecord(0, 1), test::NameRecord("BOOKS", 2), test::NumberRecord(600)});
  std::ifstream help(std::string(ZEB_SOURCE_DIR) + "/data/QUILLSTN.HLP", std::ios::binary);
  std::stringstream bytes;
  bytes << help.rdbuf();
  s.dir().Write("QUILLSTN.HLP", bytes.str());
}

// The whole program, as main() runs it, until it ends (true) or the script
// runs out (false). `seen` is the program while it runs.
bool RunZeb(HeadlessSession& s, Program** seen = nullptr) {
  return s.Run([&](Platform& p) {
    Modules m;
    InstallModules(m);
    Program prog(p, std::move(m));
    if (seen) *seen = &prog;
    ProgramStart(prog, "");
  });
}

// The names of the files that differ between two snapshots.
std::string Diff(const Files& a, const Files& b) {
  std::string out;
  for (const auto& [name, bytes] : a) {
    auto it = b.find(name);
    if (it == b.end()) out += name + " gone; ";
    else if (it->second != bytes) out += name + " differs; ";
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) out += name + " new; ";
  return out;
}

int RowWith(HeadlessSession& s, const std::string& text) {
  for (int r = 1; r <= 25; ++r)
    if (s.Row(r).find(text) != std::string::npos) return r;
  return 0;
}

TEST(CatalogInUse, TheSecondZebNamesTheHolderAndOffersReadOnly) {
  HeadlessSession s;
  WriteCatalogs(s);
  Holder holder(s.dir(), "BOOKS");
  ASSERT_TRUE(holder.holding());
  const Files before = Snapshot(s);
  s.Press(keys::Enter).Check([&] {  // the title screen
    EXPECT_EQ(s.Text(9, 10, 30), "The catalog BOOKS is in use by");
    EXPECT_EQ(s.Text(10, 10, static_cast<int>(holder.Described().size())), holder.Described());
    EXPECT_EQ(s.Text(12, 10, 56), "R - Read only     C - Choose another catalog     E - End");
    EXPECT_EQ(s.Text(7, 3, 1), "\xC9");  // the standard window
  });
  s.Press(keys::Char('e'));
  EXPECT_TRUE(RunZeb(s));  // E ends the program
  EXPECT_EQ(Diff(before, Snapshot(s)), "");
}

TEST(CatalogInUse, EscTheRightButtonAndAClickOnEEndTheProgram) {
  const std::function<void(HeadlessSession&)> answers[] = {
      [](HeadlessSession& s) { s.Press(keys::Esc); },
      [](HeadlessSession& s) { s.Click(5, 5, 2); },
      [](HeadlessSession& s) { s.Click(12, 61); },
  };
  for (const auto& answer : answers) {
    HeadlessSession s;
    WriteCatalogs(s);
    Holder holder(s.dir(), "BOOKS");
    ASSERT_TRUE(holder.holding());
    s.Press(keys::Enter).Press(keys::Char('x')).Check([&] {  // other keys are passed over
      EXPECT_EQ(s.Text(9, 10, 30), "The catalog BOOKS is in use by");
    });
    answer(s);
    EXPECT_TRUE(RunZeb(s));
  }
}

TEST(CatalogInUse, ReadOnlySavesAndChangesNothing) {
  for (const bool byClick : {false, true}) {
    HeadlessSession s;
    WriteCatalogs(s);
    Holder holder(s.dir(), "BOOKS");
    ASSERT_TRUE(holder.holding());
    const Files before = Snapshot(s);
    Program* prog = nullptr;
    s.Press(keys::Enter);
    if (byClick) s.Check([] {}).Click(12, 12);
    else s.Press(keys::Char('r'));
    s.Check([&] {
      EXPECT_TRUE(prog->state.catalogReadOnly);
      EXPECT_EQ(prog->state.Restricted, 1);
      EXPECT_FALSE(prog->catalogLock.held());
      EXPECT_NE(RowWith(s, "BOOKS"), 0);
    });
    // The menus offer "-" where something would be saved or changed.
    s.Press(keys::Alt('U')).Check([&] {
      const MenuTexts& t = prog->state.menuTexts;
      for (int item : {1, 2, 4, 5, 6, 7, 9, 10, 14}) EXPECT_EQ(t[size_t(item)][3], "-") << "Utilities " << item;
      EXPECT_NE(t[15][3], "-");  // choosing another catalog stays
    });
    s.Press(keys::Esc).Press(keys::Alt('R')).Check([&] {
      const MenuTexts& t = prog->state.menuTexts;
      for (int item : {2, 3, 4, 5, 8, 9}) EXPECT_EQ(t[size_t(item)][4], "-") << "Reports " << item;
    });
    s.Press(keys::Esc);
    // A new entry typed and saved; the entry before it deleted and saved;
    // its memo written.
    s.Press(keys::F(7)).Type("Zed").Press(keys::F(5)).Check([&] { EXPECT_EQ(prog->store.EntryCount(), 3); });
    s.Press(keys::F(1)).Press(keys::F(4)).Press(keys::F(5)).Check([&] {
      EXPECT_EQ(prog->store.CurrentEntry(), 3);
      EXPECT_EQ(prog->state.Activity, Activity::kEdit);
    });
    s.Press(keys::PgDn).Type("A memo line").Press(keys::Esc);
    s.Press(keys::Alt('X')).Press(keys::Enter);
    EXPECT_TRUE(RunZeb(s, &prog)) << s.Screen();
    EXPECT_EQ(Diff(before, Snapshot(s)), "");
  }
}

// The holder's journal belongs to a change it may be making: the second
// program neither plays it back nor sets it aside, read only or not.
TEST(CatalogInUse, TheHoldersJournalIsLeftAlone) {
  for (const char answer : {'r', 'e'}) {
    HeadlessSession s;
    WriteCatalogs(s);
    Holder holder(s.dir(), "BOOKS");
    ASSERT_TRUE(holder.holding());
    s.dir().Write("BOOKS.JNL", std::string("ZEBJNL\x1a\x01") + std::string(40, '\x55'));  // a change under way
    const Files before = Snapshot(s);
    s.Press(keys::Enter).Press(keys::Char(answer));
    if (answer == 'r') s.Press(keys::Alt('X')).Press(keys::Enter);
    EXPECT_TRUE(RunZeb(s)) << s.Screen();
    EXPECT_EQ(Diff(before, Snapshot(s)), "") << answer;
    EXPECT_FALSE(s.dir().Exists("BOOKS.JNL.BAD"));
  }
}

TEST(CatalogInUse, ChoosingAnotherCatalogOpensItWithItsLock) {
  HeadlessSession s;
  WriteCatalogs(s);
  Holder holder(s.dir(), "BOOKS");
  ASSERT_TRUE(holder.holding());
  Program* prog = nullptr;
  s.Press(keys::Enter).Press(keys::Char('c')).Check([&] {
    EXPECT_EQ(s.Text(3, 5, 49), "Use the cursor keys or mouse to select a catalog.");
  });
  s.Press(keys::Char('O')).Press(keys::Enter).Check([&] {
    EXPECT_EQ(prog->state.CatalogStem, "C:OTHER");
    EXPECT_FALSE(prog->state.catalogReadOnly);
    EXPECT_EQ(prog->state.Restricted, 0);
    EXPECT_TRUE(CatalogLockHeld(s.dir().Host("OTHER.LCK"), LockMode::kExclusive, nullptr));
  });
  s.Press(keys::Alt('X')).Press(keys::Enter);
  EXPECT_TRUE(RunZeb(s, &prog));
  EXPECT_FALSE(s.dir().Exists("OTHER.LCK")) << "the lock file goes with the program";
}

TEST(CatalogInUse, TheLockIsHeldAcrossSetUpsAndLetGoForAnotherCatalog) {
  HeadlessSession s;
  WriteCatalogs(s);
  const std::string books = s.dir().Host("BOOKS.LCK"), other = s.dir().Host("OTHER.LCK");
  Program* prog = nullptr;
  s.Press(keys::Enter).Check([&] {
    EXPECT_TRUE(prog->catalogLock.held());
    EXPECT_EQ(prog->catalogLock.path(), books);
  });
  // The catalog selection closes the shell's files and the set-up opens
  // them again: the lock stays all the while.
  s.Press(keys::Alt('U')).Press(keys::End).Press(keys::Enter).Check([&] {
    EXPECT_EQ(s.Text(3, 5, 49), "Use the cursor keys or mouse to select a catalog.");
    EXPECT_TRUE(CatalogLockHeld(books, LockMode::kExclusive, nullptr));
  });
  s.Press(keys::Esc).Wait(1).Press(keys::Esc).Check([&] {
    EXPECT_TRUE(CatalogLockHeld(books, LockMode::kExclusive, nullptr));
  });
  s.Press(keys::Alt('U')).Press(keys::End).Press(keys::Enter).Press(keys::Char('O')).Press(keys::Enter).Check([&] {
    EXPECT_FALSE(CatalogLockHeld(books, LockMode::kExclusive, nullptr));
    EXPECT_FALSE(s.dir().Exists("BOOKS.LCK"));
    EXPECT_TRUE(CatalogLockHeld(other, LockMode::kExclusive, nullptr));
  });
  s.Press(keys::Alt('X')).Press(keys::Enter);
  EXPECT_TRUE(RunZeb(s, &prog));
}

TEST(CatalogInUse, AKilledHolderLeavesTheCatalogFree) {
  HeadlessSession s;
  WriteCatalogs(s);
  Holder holder(s.dir(), "BOOKS");
  ASSERT_TRUE(holder.holding());
  holder.Kill();
  Program* prog = nullptr;
  s.Press(keys::Enter).Check([&] {
    EXPECT_EQ(RowWith(s, "is in use by"), 0);
    EXPECT_TRUE(prog->catalogLock.held());
    EXPECT_FALSE(prog->state.catalogReadOnly);
  });
  s.Press(keys::Alt('X')).Press(keys::Enter);
  EXPECT_TRUE(RunZeb(s, &prog));
}

// --- Changes to a whole catalog another process holds --------------------

void ExpectRefusal(HeadlessSession& s, const std::string& stem, const Holder& holder) {
  s.Check([&, stem] {
    EXPECT_EQ(s.Text(9, 10, 25 + static_cast<int>(stem.size())), "The catalog " + stem + " is in use by") << s.Screen();
    EXPECT_EQ(s.Text(10, 10, static_cast<int>(holder.Described().size())), holder.Described());
    EXPECT_EQ(s.Text(11, 10, 47), "It cannot be changed while that program has it.");
    EXPECT_EQ(s.Text(12, 10, 17), " Push any key... ");
  });
  s.Press(keys::Enter);
}

TEST(CatalogInUse, CopyDeleteAndImportRefuseATargetAnotherProcessHolds) {
  struct Case {
    const char* name;
    int mode;
    const char* stem;   // the target
    const char* shown;  // its name as the message gives it
    bool asZeb;        // held by ZEB, or by a lock alone (a name being made)
    std::function<void(HeadlessSession&)> choose;
  } cases[] = {
      {"copy BOOKS to OTHER", kModeCopySource, "OTHER", "OTHER", true,
       [](HeadlessSession& s) {
         s.Press(keys::Esc).Wait(1).Type("BOOKS").Press(keys::Enter);
         s.Press(keys::Esc).Wait(1).Type("OTHER").Press(keys::Enter);
       }},
      {"delete OTHER", kModeDeleteCatalog, "OTHER", "OTHER", true,
       [](HeadlessSession& s) { s.Press(keys::Esc).Wait(1).Type("OTHER").Press(keys::Enter); }},
      {"import CUST.DBF as CUST", kModeDbaseImport, "CUST", "C:CUST", false,
       [](HeadlessSession& s) { s.Press(keys::Enter); }},
  };
  for (const Case& c : cases) {
    HeadlessSession s;
    WriteCatalogs(s);
    s.dir().Write("CUST.DBF", test::BuildDbf({{"NAME", 'C', 12, 0}}, {{"Cust1"}, {"Cust2"}}));
    Holder holder(s.dir(), c.stem, c.asZeb);
    ASSERT_TRUE(holder.holding()) << c.name;
    const Files before = Snapshot(s);
    c.choose(s);
    ExpectRefusal(s, c.shown, holder);
    test::RunFl(s, c.mode);
    EXPECT_EQ(Diff(before, Snapshot(s)), "") << c.name;
  }
}

TEST(CatalogInUse, CopyDeleteAndImportGoAheadOnceTheHolderIsGone) {
  HeadlessSession s;
  WriteCatalogs(s);
  {
    Holder holder(s.dir(), "OTHER");
    ASSERT_TRUE(holder.holding());
  }
  s.Press(keys::Esc).Wait(1).Type("OTHER").Press(keys::Enter).Press(keys::Char('y'));
  test::RunFl(s, kModeDeleteCatalog);
  EXPECT_FALSE(s.dir().Exists("OTHER.DAT"));
  EXPECT_FALSE(s.dir().Exists("OTHER.LCK"));
}

// An LZH archive of level 2 holding `names` (stored, empty).
std::string Level2Archive(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    std::string h(26, '\0');
    h.replace(2, 5, "-lh0-");
    h[20] = 2;
    const std::string crcExt = std::string("\0\0\0", 3);  // type 0, CRC 0
    std::string nameExt = std::string(1, '\1') + name;
    // First extension's size at 24: the common header (3 + 2 bytes).
    h[24] = 5;
    std::string ext;
    ext += crcExt;                                            // type 0 and its 2 bytes
    ext += static_cast<char>(nameExt.size() + 2);             // the next one's size
    ext += '\0';
    ext += nameExt;
    ext += std::string("\0\0", 2);                            // no more
    h += ext;
    const size_t total = h.size();
    h[0] = static_cast<char>(total & 0xFF);
    h[1] = static_cast<char>(total >> 8);
    out += h;
  }
  out += '\0';
  return out;
}

TEST(CatalogInUse, TheArchiveNamesItsMembersAtEveryHeaderLevel) {
  EXPECT_EQ(ArchiveMemberNames("/nonexistent/GOBACKUP.LZH"), std::vector<std::string>{});
  test::TempDir d;
  d.Write("L2.LZH", Level2Archive({"BOOKS.SET", "BOOKS.DAT"}));
  EXPECT_EQ(ArchiveMemberNames(d.Host("L2.LZH")), (std::vector<std::string>{"BOOKS.SET", "BOOKS.DAT"}));
  // Level 0 and 1 as the host archiver writes them (two stored members).
  const std::string level0 =
      std::string("\x1f\xa4-lh0-\x03\0\0\0\x03\0\0\0\xf4P#^ \0\x09" "BOOKS.SET/\x8b" "hi\n", 36) +
      std::string("\x1f\x7e-lh0-\x02\0\0\0\x02\0\0\0\xf4P#^ \0\x09" "BOOKS.DAT\x07\xa2" "x\n", 35) + std::string(1, '\0');
  d.Write("L0.LZH", level0);
  EXPECT_EQ(ArchiveMemberNames(d.Host("L0.LZH")), (std::vector<std::string>{"BOOKS.SET", "BOOKS.DAT"}));
  const std::string level1 =
      std::string("\x22\xaf-lh0-\x08\0\0\0\x03\0\0\0\xf4P#^ \x01\x09" "BOOKS.SET/\x8b\0\x05\0\0\x32\x13\0\0" "hi\n", 44) +
      std::string(1, '\0');
  d.Write("L1.LZH", level1);
  EXPECT_EQ(ArchiveMemberNames(d.Host("L1.LZH")), (std::vector<std::string>{"BOOKS.SET"}));
  d.Write("JUNK.LZH", "not an archive at all, just text");
  EXPECT_EQ(ArchiveMemberNames(d.Host("JUNK.LZH")).size(), 0u);
}

TEST(CatalogInUse, RecoveryRefusesToReplaceACatalogAnotherProcessHolds) {
  test::TempDir floppy;
  floppy.Write("GOBACKUP.LZH", Level2Archive({"OTHER.SET", "OTHER.MEM", "OTHER.DAT"}));
  Environment env;
  env.Set("ZEB_DRIVE_B", floppy.path());
  HeadlessSession s(env);
  WriteCatalogs(s);
  Holder holder(s.dir(), "OTHER");
  ASSERT_TRUE(holder.holding());
  s.Press(keys::Char(' ')).Press(keys::Char('r')).Press(keys::Char('B'));
  ExpectRefusal(s, "OTHER", holder);
  s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    (void)StartUpSetUp(prog, kStageA);
    BackupAndRecovery(prog);
  });
  EXPECT_TRUE(s.runner().runs.empty()) << "the archiver ran";
  EXPECT_FALSE(s.dir().Exists("BU.BAT"));

  // With the holder gone the recovery runs, and while the archiver writes
  // the catalog's files no reader (zebdb export, check) may read them.
  holder.Kill();
  struct ReaderProbe : ProcessRunner {
    std::string lockPath;
    std::vector<bool> readersKeptOut;
    int CheckArchiver() override { return 0; }
    int RunShell(const std::string&, const std::string&) override { return Probe(); }
    int RunProgram(const std::vector<std::string>&, const std::string&) override { return Probe(); }
    int Probe() {
      readersKeptOut.push_back(CatalogLockHeld(lockPath, LockMode::kShared, nullptr));
      return 0;
    }
  } probe;
  probe.lockPath = s.dir().Host("OTHER.LCK");
  s.runner().passTo = &probe;
  s.Press(keys::Char(' ')).Press(keys::Char('r')).Press(keys::Char('B'));
  s.Run([&](Platform& p) {
    Program prog(p);
    test::FillTestMenus(prog);
    (void)StartUpSetUp(prog, kStageA);
    BackupAndRecovery(prog);
  });
  EXPECT_EQ(s.runner().runs.size(), 1u);
  EXPECT_EQ(probe.readersKeptOut, std::vector<bool>{true});
  s.runner().passTo = nullptr;
  EXPECT_FALSE(CatalogLockHeld(probe.lockPath, LockMode::kShared, nullptr)) << "still kept out after the recovery";
}

}  // namespace
}  // namespace zeb
