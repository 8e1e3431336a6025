/*
 * Tests the macro table: the fixed slot names and scan codes, the lookup from scan code to slot,
 * and the reading and writing of macro files. Tests that need a platform run their body in
 * HeadlessSession::Run, and those that load macros build a Program there. The path is the same in
 * the loading tests: bytes go into the session's directory, MacroFileName is set on the program,
 * LoadMacros fills the table that Macros returns, and the table or the file is compared. The file
 * name has to be set before the load, which takes no name of its own.
 */
#include "macro/macros.h"

#include <gtest/gtest.h>

#include "macro/macro_fixture.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb {
namespace {

using test::HeadlessSession;
using test::MacroFile;
using test::MacroRecord;

TEST(MacroSlots, NamesAndScanCodes) {
  struct Case {
    int slot;
    const char* name;
    int scan;
  } cases[] = {
      {1, "ALT-1", 120},  {2, "ALT-2", 121},  {3, "ALT-3", 122},  {4, "ALT-4", 123},  {5, "ALT-5", 124},
      {6, "ALT-6", 125},  {7, "ALT-7", 126},  {8, "ALT-8", 127},  {9, "ALT-9", 128},  {10, "ALT-0", 129},
      {11, "ALT-A", 30},  {12, "ALT-B", 48},  {13, "ALT-C", 46},  {14, "ALT-D", 32},  {15, "ALT-F", 33},
      {16, "ALT-G", 34},  {17, "ALT-H", 35},  {18, "ALT-I", 23},  {19, "ALT-J", 36},  {20, "ALT-K", 37},
      {21, "ALT-L", 38},  {22, "ALT-N", 49},  {23, "ALT-O", 24},  {24, "ALT-P", 25},  {25, "ALT-Q", 16},
      {26, "ALT-T", 20},  {27, "ALT-V", 47},  {28, "ALT-W", 17},  {29, "ALT-Y", 21},  {30, "ALT-Z", 44},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MacroSlotName(c.slot), c.name) << c.slot;
    EXPECT_EQ(MacroScanCode(c.slot), c.scan) << c.slot;
  }
  // Slots run from 1 to 30. Outside that range the scan code is 0 and the name is empty.
  EXPECT_EQ(MacroScanCode(0), 0);
  EXPECT_EQ(MacroScanCode(31), 0);
  EXPECT_EQ(MacroSlotName(31), "");
}

TEST(MacroSlots, LookupByScanCode) {
  HeadlessSession s;
  s.Run([&](Platform& p) {
    Program prog(p);
    const MacroTable& t = Macros(prog);
    EXPECT_EQ(MacroSlotForScan(t, 30), 11);   // Alt+A
    EXPECT_EQ(MacroSlotForScan(t, 44), 30);   // Alt+Z
    EXPECT_EQ(MacroSlotForScan(t, 129), 10);  // Alt+0
    EXPECT_EQ(MacroSlotForScan(t, 35), 17);   // Alt+H: listed, though the shell keeps it for Help
    // E, M, R, S, U and X open menus and have no slot.
    for (int scan : {18, 50, 19, 31, 22, 45}) EXPECT_EQ(MacroSlotForScan(t, scan), 0) << scan;
    // 0 is both the answer for "no slot" and the scan code of an invalid slot, so looking it up
    // must not hit a table entry.
    EXPECT_EQ(MacroSlotForScan(t, 0), 0);
    // Before any load every macro is empty.
    EXPECT_EQ(t.text[1], std::string(68, ' '));
    EXPECT_EQ(t.text[30], std::string(68, ' '));
  });
}

TEST(LoadMacros, ReadsOnlyRecordsWithMarkerTwo) {
  HeadlessSession s;
  std::vector<std::string> records = {
      MacroRecord("Springfield", 2),          // 1
      MacroRecord("other marker", 3),         // 2
      MacroRecord("no marker", 0),            // 3
      MacroRecord(std::string(68, 'x'), 2),   // 4: the whole field
      MacroRecord("marker 2 in the high byte", 0x200),  // 5
      MacroRecord("  leading blanks", 2),     // 6
  };
  // Slot 7 is a partial record without its marker; slots 8 to 30 lie past
  // the end of the file.
  std::string bytes = MacroFile(records) + "partial record";
  // Six whole records take 420 bytes and the partial one 14 more. Slot 5's marker 0x200 is stored
  // as 00 02, so a reader that tested one byte for 2 could take it for a macro.
  s.dir().Write("BOOKS.MCR", bytes);
  s.Run([&](Platform& p) {
    Program prog(p);
    prog.state.MacroFileName = "BOOKS.MCR";
    LoadMacros(prog);
    const MacroTable& t = Macros(prog);
    auto padded = [](std::string x) { return x + std::string(68 - x.size(), ' '); };
    EXPECT_EQ(t.text[1], padded("Springfield"));
    EXPECT_EQ(t.text[2], std::string(68, ' '));
    EXPECT_EQ(t.text[3], std::string(68, ' '));
    EXPECT_EQ(t.text[4], std::string(68, 'x'));
    EXPECT_EQ(t.text[5], std::string(68, ' '));
    EXPECT_EQ(t.text[6], padded("  leading blanks"));
    EXPECT_EQ(t.text[7], std::string(68, ' '));
    EXPECT_EQ(t.text[30], std::string(68, ' '));
    EXPECT_EQ(t.scan[1], 120);
    EXPECT_EQ(t.scan[11], 30);
    EXPECT_EQ(t.scan[30], 44);
  });
  EXPECT_EQ(s.dir().Read("BOOKS.MCR"), bytes);  // loading never writes
}

TEST(LoadMacros, MissingFileIsCreatedEmptyAndReplacesEarlierMacros) {
  HeadlessSession s;
  s.dir().Write("OLD.MCR", MacroRecord("old text", 2));
  s.Run([&](Platform& p) {
    Program prog(p);
    prog.state.MacroFileName = "OLD.MCR";
    LoadMacros(prog);
    EXPECT_EQ(Macros(prog).text[1].substr(0, 8), "old text");
    // The second load goes into the same table, so slot 1 has to be blanked even though the new
    // file holds nothing to overwrite it with.
    prog.state.MacroFileName = "NEWCAT.MCR";
    LoadMacros(prog);
    for (int i = 1; i <= kMacroSlots; ++i) EXPECT_EQ(Macros(prog).text[static_cast<size_t>(i)], std::string(68, ' '));
  });
  ASSERT_TRUE(s.dir().Exists("NEWCAT.MCR"));
  // The file is created with no records at all, not with 30 blank ones.
  EXPECT_EQ(s.dir().Read("NEWCAT.MCR"), "");
}

TEST(LoadMacros, FollowsTheCatalogsDirectory) {
  HeadlessSession s;
  s.dir().MakeDir("LISTS");
  s.dir().Write("LISTS/BOOKS.MCR", MacroRecord("in the directory", 2));
  s.Run([&](Platform& p) {
    Program prog(p);
    // The program's name uses a backslash; the file written above lies in the LISTS directory of
    // the host.
    prog.state.MacroFileName = "LISTS\\BOOKS.MCR";
    LoadMacros(prog);
    EXPECT_EQ(Macros(prog).text[1].substr(0, 16), "in the directory");
  });
}

TEST(MacroFile, WriteStoresAllThirtyRecords) {
  HeadlessSession s;
  s.Run([&](Platform& p) {
    MacroTexts texts;
    texts[1] = "first";
    // 70 characters would run over the marker at bytes 68 and 69 if they were not cut to 68.
    texts[30] = std::string(70, 'z');  // cut to the field
    WriteMacroFile(p.files(), "CAT.MCR", texts);
  });
  const std::string bytes = s.dir().Read("CAT.MCR");
  ASSERT_EQ(bytes.size(), 30u * 70u);
  EXPECT_EQ(bytes.substr(0, 70), MacroRecord("first", 2));
  // Slot i starts at byte 70 * (i - 1), so slot 2 is at 70 and slot 29 at 1960. Texts left unset
  // are stored as blanks with marker 2.
  for (int i = 2; i <= 29; ++i) EXPECT_EQ(bytes.substr(70u * (i - 1), 70), MacroRecord("", 2)) << i;
  EXPECT_EQ(bytes.substr(70u * 29, 70), MacroRecord(std::string(68, 'z'), 2));
}

}  // namespace
}  // namespace zeb
