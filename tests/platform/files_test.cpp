#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace zeb {
namespace {

using test::DriveC;
using test::TempDir;

// Each part of the name is matched without regard to case against what exists, and a part that
// does not exist keeps its spelling. LISTS/NEW.SET therefore takes the folder's real name, Lists,
// but leaves NEW.SET as typed. Both slashes separate, and dot parts are resolved on the way.
TEST(DosNames, ResolveCaseInsensitivelyAgainstWhatExists) {
  TempDir d;
  d.MakeDir("Lists");
  d.Write("Lists/books.dat", "x");
  // The current directory and drive C are the same place here, so relative and absolute names must
  // lead to the same files.
  FileSystem fs(d.path(), DriveC(d));
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"BOOKS.DAT", d.Host("BOOKS.DAT")},           // missing: as spelled
      {"LISTS\\BOOKS.DAT", d.Host("Lists/books.dat")},
      {"C:\\LISTS\\BOOKS.DAT", d.Host("Lists/books.dat")},
      {"c:\\lists\\Books.Dat", d.Host("Lists/books.dat")},
      {"C:LISTS\\BOOKS.DAT", d.Host("Lists/books.dat")},  // relative to C:'s current directory
      {"LISTS/NEW.SET", d.Host("Lists/NEW.SET")},
      {".\\LISTS\\..\\LISTS\\BOOKS.DAT", d.Host("Lists/books.dat")},
  };
  for (const Case& c : cases) EXPECT_EQ(fs.HostPath(c.dos), c.host) << c.dos;
}

// Host names are UTF-8; a CP437 name finds its file written either way and
// in either case.
TEST(DosNames, HostNamesAreUtf8AndMatchEitherWay) {
  TempDir d;
  FileSystem fs(d.path(), DriveC(d));
  // \x9A is CP437 for Ü, \x90 for É, \x81 for ü, \xE4 and \xE5 for Σ and σ.
  EXPECT_EQ(fs.HostPath("\x9ANCD\x90.DAT"), d.Host("\xC3\x9CNCD\xC3\x89.DAT"));  // new: UTF-8
  HostFile f;
  // Creating through the CP437 name must put the UTF-8 name on disk, the same one HostPath gave
  // before the file existed.
  f.Open(fs, "\x9ANCD\x90.DAT", HostFile::Mode::kCreateTruncate);
  f.Close();
  EXPECT_TRUE(d.Exists("\xC3\x9CNCD\xC3\x89.DAT"));

  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, b and e would join it.
  d.Write("\xC3\xBC" "ber.dat", "utf8 lower");  // über.dat
  d.Write("\x9AOLD.SET", "cp437 bytes");      // ÜOLD.SET as an older program wrote it
  d.Write("\xCF\x83um.mem", "sigma");        // σum.mem
  // These lookups cross both differences at once: the typed name is CP437, while the file's name
  // may be UTF-8 or raw CP437 bytes and in the other case. A match returns the name as it is on
  // disk, so later calls open the existing file instead of creating a second one beside it.
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"\x9A" "BER.DAT", d.Host("\xC3\xBC" "ber.dat")},  // ÜBER finds über: ü and Ü are one letter
      {"\x81" "ber.Dat", d.Host("\xC3\xBC" "ber.dat")},
      {"\x9AOLD.SET", d.Host("\x9AOLD.SET")},
      {"\x81old.set", d.Host("\x9AOLD.SET")},
      {"\xE4UM.MEM", d.Host("\xCF\x83um.mem")},
      {"\x82" "T\x82.DAT", d.Host("\xC3\xA9T\xC3\xA9.DAT")},  // new, lower case kept
  };
  for (const Case& c : cases) EXPECT_EQ(fs.HostPath(c.dos), c.host) << c.dos;

  // The directory lists the CP437 names, in upper case.
  const std::vector<std::string> dat = fs.FindFiles("*.DAT");
  // The name with two accented letters from the table is absent, because HostPath only works out a
  // path and creates nothing.
  EXPECT_EQ(dat, (std::vector<std::string>{"\x9A" "BER.DAT", "\x9ANCD\x90.DAT"}));
  EXPECT_EQ(fs.FindFiles("*.SET"), std::vector<std::string>{"\x9AOLD.SET"});
  // The pattern has the small sigma and the listed name the capital, so patterns follow the same
  // case rule as plain names.
  EXPECT_EQ(fs.FindFiles("\xE5*.MEM"), std::vector<std::string>{"\xE4UM.MEM"});
  EXPECT_EQ(fs.FileSize("\x81" "BER.DAT"), 10);
}

// A name without a leading backslash starts in WORK, one with it at the root of the drive.
// CurrentDirectory goes the other way, from host path to DOS path, and only the root ends in a
// backslash.
TEST(DosNames, RelativeNamesFollowTheCurrentDirectory) {
  TempDir d;
  d.MakeDir("WORK");
  d.Write("WORK/A.TXT", "1");
  FileSystem fs(d.Host("WORK"), DriveC(d));
  EXPECT_EQ(fs.HostPath("a.txt"), d.Host("WORK/A.TXT"));
  EXPECT_EQ(fs.HostPath("\\WORK\\A.TXT"), d.Host("WORK/A.TXT"));
  EXPECT_EQ(fs.CurrentDirectory('C'), "C:\\WORK");
  FileSystem top(d.path(), DriveC(d));
  EXPECT_EQ(top.CurrentDirectory('C'), "C:\\");
}

// The current directory need not lie on any mapped drive. Relative names stay in it, while
// C:\HELP.TXT goes to drive C even though no such file is there.
TEST(DosNames, RelativeNamesStayInACurrentDirectoryOutsideDriveC) {
  TempDir d, elsewhere;
  elsewhere.Write("HELP.TXT", "x");
  FileSystem fs(elsewhere.path(), DriveC(d));
  EXPECT_EQ(fs.HostPath("help.txt"), elsewhere.Host("HELP.TXT"));
  EXPECT_TRUE(fs.Exists("HELP.TXT"));
  EXPECT_EQ(fs.HostPath("C:\\HELP.TXT"), d.Host("HELP.TXT"));  // absolute names keep to the drive
}

// Drive letters match in either case, and a:BOOKS.LZH without a backslash lands in the mapped
// directory too. Resolving a name on an unmapped drive raises, whereas DriveReady just answers
// false, so it can be asked first.
TEST(DosNames, DrivesMapThroughSettingsAndOthersAreNotReady) {
  TempDir d, floppy;
  Environment env = DriveC(d);
  env.Set("ZEB_DRIVE_A", floppy.path());
  FileSystem fs(d.path(), env);
  EXPECT_EQ(fs.HostPath("A:\\BOOKS.LZH"), floppy.Host("BOOKS.LZH"));
  EXPECT_EQ(fs.HostPath("a:BOOKS.LZH"), floppy.Host("BOOKS.LZH"));
  try {
    fs.HostPath("B:\\X.DAT");
    FAIL() << "unmapped drive resolved";
  } catch (const RuntimeFailure& f) {
    EXPECT_EQ(f.error(), kErrDiskNotReady);
  }
  EXPECT_TRUE(fs.DriveReady('a'));
  EXPECT_FALSE(fs.DriveReady('B'));
}

// Name and extension are matched apart. A pattern without a dot wants an empty extension, so B*
// misses BOOKS.DAT while * takes NOEXT, and *.* also takes README. A question mark may stand for
// no character at the end of a part, which lets BOOK?.DAT match BOOK.DAT. Names that do not fit
// eight and three characters, or that hold a space, match nothing, not even a fitting pattern.
TEST(DosNames, WildcardsMatchEightThreeNamesWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.DAT", "books.dat", true},   {"*.DAT", "BOOKS.SET", false}, {"*.*", "README", true},
      {"BOOKS.*", "Books.Mcr", true}, {"BOOK?.DAT", "BOOKS.DAT", true}, {"BOOK?.DAT", "BOOK.DAT", true},
      {"B*", "BOOKS.DAT", false},     {"B*.*", "BOOKS.DAT", true},   {"*.DAT", "longfilename.dat", false},
      {"*.DAT", "my books.dat", false}, {"*", "NOEXT", true},        {"*.D*", "X.DBF", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The listing gives names in upper case and leaves out directories and names that are not valid in
// DOS, such as the one with 13 characters before the dot. A missing directory gives an empty list,
// not a failure.
TEST(DosNames, FindFilesListsValidNamesOfPlainFilesOnly) {
  TempDir d;
  d.Write("books.dat", "12345");
  d.Write("CATALOG.DAT", "");
  d.Write("too-long-name.dat", "");
  d.MakeDir("DIR.DAT");
  FileSystem fs(d.path(), DriveC(d));
  EXPECT_EQ(fs.FindFiles("*.DAT"), (std::vector<std::string>{"BOOKS.DAT", "CATALOG.DAT"}));
  EXPECT_EQ(fs.FindFiles("C:*.dat").size(), 2u);
  EXPECT_EQ(fs.FindFiles("C:\\*.DAT").size(), 2u);
  EXPECT_TRUE(fs.FindFiles("NOSUCH\\*.DAT").empty());
  EXPECT_EQ(fs.FileSize("BOOKS.DAT"), 5);
  // FileSize takes a pattern as well, and only BOOKS.DAT fits this one. The -1 below for no match
  // stays distinct from the 0 of an empty file.
  EXPECT_EQ(fs.FileSize("B*.DAT"), 5);
  EXPECT_EQ(fs.FileSize("NONE.DAT"), -1);
  EXPECT_NO_THROW(fs.DeleteFile("Books.Dat"));
  EXPECT_FALSE(fs.Exists("BOOKS.DAT"));
  // A missing file is nothing to do for DeleteFileIfPresent and a failure
  // with its DOS number for DeleteFile, as for the other operations.
  EXPECT_NO_THROW(fs.DeleteFileIfPresent("BOOKS.DAT"));
  EXPECT_NO_THROW(fs.DeleteFileIfPresent(""));
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"BOOKS.DAT", kErrFileNotFound}, {"", kErrBadFileName}, {"DIR.DAT", kErrPathFileAccess}};
  for (const Case& c : cases) {
    try {
      fs.DeleteFile(c.name);
      ADD_FAILURE() << c.name << " deleted";
    } catch (const RuntimeFailure& e) {
      EXPECT_EQ(e.error(), c.error) << c.name;
    }
  }
  // DeleteFileIfPresent forgives only absence. A directory of that name still raises, and is still
  // there afterwards.
  try {
    fs.DeleteFileIfPresent("DIR.DAT");
    ADD_FAILURE() << "a directory deleted";
  } catch (const RuntimeFailure& e) {
    EXPECT_EQ(e.error(), kErrPathFileAccess);
  }
  EXPECT_TRUE(std::filesystem::is_directory(d.Host("DIR.DAT")));
}

// Records are counted from 1 and have a fixed size, here 10 bytes. Writing record 3 of an empty
// file puts it at offset (3 - 1) * 10 = 20, so the file grows to 30 bytes and records 1 and 2 read
// as zeros.
TEST(RecordFile, ReadsPastTheEndAsZerosAndWritesPastTheEndExtend) {
  TempDir d;
  FileSystem fs(d.path(), DriveC(d));
  RecordFile f;
  f.Open(fs, "R.DAT", 10);  // created
  EXPECT_TRUE(d.Exists("R.DAT"));
  EXPECT_EQ(f.RecordCount(), 0);
  char buf[10];
  // Filling the buffer with x first proves that a read past the end clears all ten bytes and does
  // not leave old contents behind.
  std::fill(std::begin(buf), std::end(buf), 'x');
  f.Read(5, buf);
  EXPECT_EQ(std::string(buf, 10), std::string(10, '\0'));
  f.Write(3, "abcdefghij");
  EXPECT_EQ(f.RecordCount(), 3);
  f.Read(3, buf);
  EXPECT_EQ(std::string(buf, 10), "abcdefghij");
  f.Read(1, buf);
  EXPECT_EQ(std::string(buf, 10), std::string(10, '\0'));
  f.Close();
  EXPECT_EQ(d.Read("R.DAT"), std::string(20, '\0') + "abcdefghij");
}

TEST(RecordFile, ReadAheadSeesItsOwnWritesAndBatchedWritesLand) {
  TempDir d;
  FileSystem fs(d.path(), DriveC(d));
  RecordFile f;
  f.Open(fs, "R.DAT", 4);
  for (int i = 1; i <= 100; ++i) f.Write(i, "0000");
  char buf[4];
  f.Read(50, buf);  // fills the window
  // Record 51 may already sit in the window filled by reading record 50. The write has to reach
  // that copy too, or the next read would return the old zeros.
  f.Write(51, "abcd");
  f.Read(51, buf);
  EXPECT_EQ(std::string(buf, 4), "abcd");
  f.SetWriteBatching(true);
  // Consecutive records gather in one batch. Reading or rewriting a record still waiting there
  // must use the batch, not the older bytes on disk, and RecordCount has to include records that
  // have not been written yet.
  for (int i = 101; i <= 200; ++i) f.Write(i, "wxyz");
  f.Write(150, "MMMM");  // inside the batch
  f.Read(150, buf);
  EXPECT_EQ(std::string(buf, 4), "MMMM");
  f.Write(10, "TTTT");  // not consecutive: the batch goes out first
  EXPECT_EQ(f.RecordCount(), 200);
  f.Close();
  const std::string bytes = d.Read("R.DAT");
  // Record n starts at (n - 1) * 4, so record 150 is at 596, record 10 at 36 and record 200 at
  // 796, the last four of 800 bytes.
  ASSERT_EQ(bytes.size(), 800u);
  EXPECT_EQ(bytes.substr(149 * 4, 4), "MMMM");
  EXPECT_EQ(bytes.substr(9 * 4, 4), "TTTT");
  EXPECT_EQ(bytes.substr(199 * 4, 4), "wxyz");
}

// Reads that go on from the last record fill a read-ahead window; jumps
// read the one record. Whatever the walk (forward, backward, jumps, past
// the end, with writes and batched writes between), every read gives what
// was last written there, as a model of the file says.
TEST(RecordFile, EveryWalkReadsWhatWasWritten) {
  TempDir d;
  FileSystem fs(d.path(), DriveC(d));
  RecordFile f;
  f.Open(fs, "R.DAT", 6);
  std::vector<std::string> model(1, "");
  auto put = [&](int64_t n, const std::string& v) {
    f.Write(n, v.data());
    if (static_cast<size_t>(n) >= model.size()) model.resize(static_cast<size_t>(n) + 1, std::string(6, '\0'));
    model[static_cast<size_t>(n)] = v;
  };
  auto want = [&](int64_t n) {
    return static_cast<size_t>(n) < model.size() ? model[static_cast<size_t>(n)] : std::string(6, '\0');
  };
  for (int n = 1; n <= 400; ++n) put(n, "r" + std::to_string(100000 + n).substr(1));
  uint32_t seed = 12345;
  auto next = [&](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  const struct {
    const char* name;
    std::function<int64_t(int step)> at;
  } walks[] = {
      {"forward", [](int step) { return int64_t{1} + step; }},
      {"backward", [](int step) { return int64_t{420} - step; }},
      {"jumps", [&](int) { return int64_t{1} + next(430); }},
      {"a jump then on", [&](int step) { return step % 7 == 0 ? int64_t{1} + next(430) : int64_t{-1}; }},
  };
  for (const bool batching : {false, true}) {
    f.SetWriteBatching(batching);
    for (const auto& w : walks) {
      int64_t n = 1;
      for (int step = 0; step < 420; ++step) {
        const int64_t at = w.at(step);
        n = at > 0 ? at : n + 1;
        if (n < 1) n = 1;
        if (next(9) == 0) put(n + next(3), "w" + std::to_string(10000 + step).substr(0, 5));
        const uint8_t* view = f.View(n);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(view), 6), want(n))
            << w.name << (batching ? " batching" : "") << " step " << step << " record " << n;
        char buf[6];
        f.Read(n, buf);
        ASSERT_EQ(std::string(buf, 6), want(n)) << w.name << " step " << step;
      }
    }
  }
  f.Close();
  const std::string bytes = d.Read("R.DAT");
  for (size_t n = 1; n < model.size(); ++n) EXPECT_EQ(bytes.substr((n - 1) * 6, 6), model[n]) << n;
}

// One RecordFile is used for all three names, so a failed Open must leave the object closed and
// ready for another try. The read at the end relies on this too: it must raise the bad file number
// error.
TEST(RecordFile, FailuresCarryTheirErrorNumbers) {
  TempDir d;
  FileSystem fs(d.path(), DriveC(d));
  RecordFile f;
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"NODIR\\R.DAT", kErrPathNotFound}, {"Q:\\R.DAT", kErrDiskNotReady}, {"", kErrBadFileName}};
  for (const Case& c : cases) {
    try {
      f.Open(fs, c.name, 10);
      ADD_FAILURE() << c.name << " opened";
    } catch (const RuntimeFailure& e) {
      EXPECT_EQ(e.error(), c.error) << c.name;
    }
  }
  char buf[10] = {};
  try {
    f.Read(1, buf);
    ADD_FAILURE() << "read of a closed file";
  } catch (const RuntimeFailure& e) {
    EXPECT_EQ(e.error(), kErrBadFileNumber);
  }
}

// Writes the disk refuses (/dev/full answers every write with ENOSPC) reach
// the caller as disk full (61), and nothing waiting to be written is
// dropped: a batch that could not go out is still read back from the file.
TEST(RecordFile, WritesTheDiskRefusesRaiseDiskFullAndKeepTheBatch) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TempDir d;
  Environment env = DriveC(d);
  // With drive F mapped to /dev, the name F:\FULL finds /dev/full by the usual matching without
  // case.
  env.Set("ZEB_DRIVE_F", "/dev");
  FileSystem fs(d.path(), env);
  const std::string rec = "0123456789";
  struct Case {
    const char* name;
    bool batching;
    std::function<void(RecordFile&)> fail;  // raises
  } cases[] = {
      {"a write", false, [&](RecordFile& f) { f.Write(1, rec.data()); }},
      {"a flush", true, [](RecordFile& f) { f.Flush(); }},
      {"a close", true, [](RecordFile& f) { f.Close(); }},
      {"a switch to unbatched", true, [](RecordFile& f) { f.SetWriteBatching(false); }},
  };
  for (const Case& c : cases) {
    // In the batched cases f goes out of scope with records it could not write, so its destruction
    // must finish without raising.
    RecordFile f;
    f.Open(fs, "F:\\FULL", 10);
    char zeros[10];
    f.Read(1, zeros);  // the read window holds record 1 now
    f.SetWriteBatching(c.batching);
    // These three writes only fill the batch and raise nothing. The failure must come from the
    // step under test, which is the first to send the batch to the disk.
    if (c.batching)
      for (int r = 1; r <= 3; ++r) f.Write(r, rec.data());
    try {
      c.fail(f);
      ADD_FAILURE() << c.name << " went through";
    } catch (const RuntimeFailure& e) {
      EXPECT_EQ(e.error(), kErrDiskFull) << c.name;
    }
    char back[10] = {};
    if (!c.batching) {
      // A write that failed is not read back as if it had been made.
      f.Read(1, back);
      EXPECT_EQ(std::string(back, 10), std::string(10, '\0')) << c.name;
      continue;
    }
    // The device itself reads as zeros, so getting the digits back proves that record 2 still
    // comes from the waiting batch.
    f.Read(2, back);
    EXPECT_EQ(std::string(back, 10), rec) << c.name << ": the batch was dropped";
  }
  // Text is held back in the same way: WriteLine succeeds and the refusal shows only at Close, so
  // a caller that skips Close would not hear of it.
  TextWriter w;
  w.Create(fs, "F:\\FULL");
  w.WriteLine("text");
  try {
    w.Close();
    ADD_FAILURE() << "the text went through";
  } catch (const RuntimeFailure& e) {
    EXPECT_EQ(e.error(), kErrDiskFull);
  }
}

// A close the host refuses after writes is reported (a file system that
// writes back late says there that a write was lost); a file only read
// closes quietly. The refusal here: the descriptor was taken away.
TEST(HostFile, ACloseTheHostRefusesAfterWritesRaises) {
  TempDir d;
  d.Write("R.DAT", "abc");
  // Finds the descriptor by comparing the links in /proc/self/fd with the path, and gives -1 if
  // none matches. The error_code form keeps an entry that cannot be read from throwing.
  auto descriptorOf = [](const std::string& path) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      if (std::filesystem::read_symlink(e.path(), ec) == path) return std::stoi(e.path().filename().string());
    }
    return -1;
  };
  for (const HostFile::Mode mode : {HostFile::Mode::kReadWrite, HostFile::Mode::kReadOnly}) {
    HostFile f;
    f.OpenHost(d.Host("R.DAT"), mode);
    const int fd = descriptorOf(d.Host("R.DAT"));
    ASSERT_GE(fd, 0);
    // Closing the number behind the object's back makes its own close fail. Nothing may open a
    // file between here and f.Close(), or the number could be reused and the close would succeed
    // on the wrong file.
    ASSERT_EQ(::close(fd), 0);
    if (mode == HostFile::Mode::kReadOnly) {
      EXPECT_NO_THROW(f.Close());
      continue;
    }
    try {
      f.Close();
      ADD_FAILURE() << "the refused close went unreported";
    } catch (const RuntimeFailure& e) {
      EXPECT_EQ(e.error(), kErrDeviceIO);
    }
    // Even after a refused close the object counts as closed, so nothing later tries to close a
    // number that may by then belong to another file.
    EXPECT_FALSE(f.isOpen());
  }
}

// For a sync, only the three errors about space or size mean disk full; everything else becomes a
// device error, even EACCES and EBADF. The general mapping must agree on those three and on EIO.
TEST(Errors, FailedSyncsAreDiskFullOrDeviceErrors) {
  const struct {
    int err;
    int error;
  } cases[] = {{ENOSPC, kErrDiskFull}, {EDQUOT, kErrDiskFull}, {EFBIG, kErrDiskFull}, {EIO, kErrDeviceIO},
               {EBADF, kErrDeviceIO}, {EACCES, kErrDeviceIO}};
  for (const auto& c : cases) EXPECT_EQ(SyncErrorFromErrno(c.err), c.error) << c.err;
  for (const int err : {ENOSPC, EDQUOT, EFBIG}) EXPECT_EQ(ErrorFromErrno(err), kErrDiskFull) << err;
  EXPECT_EQ(ErrorFromErrno(EIO), kErrDeviceIO);
}

// Each of CR LF, LF and CR alone ends a line, and CR LF counts once, so the only empty line comes
// from the doubled pair. Text after the last line end is still returned as a line.
TEST(TextFiles, ReadAnyLineEndAndWriteCrLf) {
  TempDir d;
  FileSystem fs(d.path(), DriveC(d));
  d.Write("IN.TXT", "one\r\ntwo\nthree\rfour\r\n\r\nlast");
  TextReader in;
  in.Open(fs, "in.txt");
  std::vector<std::string> lines;
  std::string line;
  while (in.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", "", "last"}));

  // The byte 1A ends the text wherever it stands: b is returned without a line end, and the bytes
  // behind it are never seen.
  d.Write("EOF.TXT", "a\r\nb\x1A" "junk");
  TextReader z;
  z.Open(fs, "EOF.TXT");
  lines.clear();
  while (z.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));

  // Write adds no line end, so "second" stays open until the empty WriteLine finishes it. After
  // Close the same writer can be opened again, and OpenAppend continues behind the old contents
  // where Create would start afresh.
  TextWriter out;
  out.Create(fs, "OUT.TXT");
  out.WriteLine("first");
  out.Write("second");
  out.WriteLine("");
  out.Close();
  EXPECT_EQ(d.Read("OUT.TXT"), "first\r\nsecond\r\n");
  out.OpenAppend(fs, "OUT.TXT");
  out.WriteLine("third");
  out.Close();
  EXPECT_EQ(d.Read("OUT.TXT"), "first\r\nsecond\r\nthird\r\n");
}

// An ASCII report file of a UTF-8 catalog: its UTF-8 text written as it is
// (or folded under cp437), a CP437 byte beside it kept as its character, a
// sequence split between two writes whole; a CP437 catalog's bytes as before.
TEST(TextWriter, AUtf8CatalogsTextGoesOutAsUtf8OrFolded) {
  struct Case {
    bool textUtf8, outUtf8;
    std::string want;
  } cases[] = {
      {true, true, "NAME\xC3\xA9: S\xC3\xB8ren \xE2\x80\x94 Dvo\xC5\x99\xC3\xA1k\r\n"},
      {true, false, "NAME\x82: Soren -- Dvor\xA0k\r\n"},
      {false, false, "NAME\x82: S\xC3\xB8ren \xE2\x80\x94 Dvo\xC5\x99\xC3\xA1k\r\n"},
  };
  for (const Case& c : cases) {
    TempDir d;
    FileSystem fs(d.path(), Environment{});
    TextWriter out;
    out.Create(fs, "R.DOC");
    out.SetUtf8(c.outUtf8);
    out.SetTextUtf8(c.textUtf8);
    const std::string text = "NAME\x82: S\xC3\xB8ren \xE2\x80\x94 Dvo\xC5\x99\xC3\xA1k";
    out.Write(text.substr(0, 9));  // cut inside "ø"
    out.WriteLine(text.substr(9));
    out.Close();
    EXPECT_EQ(d.Read("R.DOC"), c.want) << c.textUtf8 << c.outUtf8;
  }
}

}  // namespace
}  // namespace zeb
