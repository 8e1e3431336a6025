/*
 * Builds catalog format files byte by byte, loads them, and checks both the values in memory and
 * the bytes left on disk. A file is a row of 16-byte records counted from 1, read either as 14
 * characters and an Int16 or as four Real4 values. The loading tests pass a FormatFile to Load and
 * look at the fields; the writing tests then call a writer and compare the whole file or a slice
 * of it. OpenFormatFile has to come before loading, reading or writing records. Out-of-range
 * values are replaced in memory while the file keeps what was stored.
 */
#include "store/catalog_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/codec.h"
#include "store_fixture.h"

namespace zeb {
namespace {

using testing::Bytes;
using testing::I16;
using testing::Put;
using testing::PutText;
using testing::R4;
using testing::Slice;

// A format file built record by record: 16 bytes each, a 14-character text
// field and an Int16 code field.
class FormatFile {
 public:
  // Writes a whole record: the title cut or padded with blanks to 14 characters, then the code.
  // Record r starts at 16 * (r - 1), so record 3 has its text at byte 32 and its code at byte 46.
  // The std::min keeps the unsigned pad count from wrapping round for titles longer than 14.
  FormatFile& Line(int r, const std::string& title, int code) {
    PutText(bytes_, 16 * (r - 1), title.substr(0, 14) + std::string(14 - std::min<size_t>(14, title.size()), ' '));
    Put(bytes_, 16 * (r - 1) + 14, I16(code));
    return *this;
  }
  // Sets the code field and leaves the 14 text bytes as they are, so it can be combined with Raw
  // on the same record.
  FormatFile& Code(int r, int code) {
    Put(bytes_, 16 * (r - 1) + 14, I16(code));
    return *this;
  }
  // The record counts from 1 but the offset counts bytes from 0. The length of b is not held to
  // the record, so bytes past offset 15 would land in the next one.
  FormatFile& Raw(int r, size_t offset, const Bytes& b) {
    Put(bytes_, 16 * (r - 1) + offset, b);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Owns one loaded CatalogFormat at a time. A second Load destroys the object that the first one
// returned, so a reference must not be kept across calls.
class CatalogFormatTest : public testing::StoreTest {
 protected:
  // A fresh CatalogFormat loaded from `file`.
  CatalogFormat& Load(const FormatFile& file) {
    WriteFile("CAT.SET", file.bytes());
    loaded_ = std::make_unique<CatalogFormat>();
    loaded_->OpenFormatFile(fs(), "CAT");
    loaded_->LoadFormat();
    // Loading may lower codes and replace titles in memory, and this catches it if such a
    // correction is written back.
    EXPECT_EQ(ReadFile("CAT.SET"), file.bytes()) << "loading rewrote the file";
    return *loaded_;
  }

 private:
  std::unique_ptr<CatalogFormat> loaded_;
};

// With no bytes to read, the settings must come out as usable defaults rather than as zeros: a
// paper length of 60, for example, and a sort range from 1 to 1. Opening creates the file, but
// neither loading nor asking for the next free memo puts anything in it.
TEST_F(CatalogFormatTest, MissingFileIsCreatedAndLoadsTheDefaults) {
  CatalogFormat format;
  format.OpenFormatFile(fs(), "NEW");
  format.LoadFormat();
  EXPECT_TRUE(FileExists("NEW.SET"));
  EXPECT_EQ(ReadFile("NEW.SET").size(), 0u);
  for (int i = 1; i <= 21; ++i) {
    EXPECT_EQ(format.LineTitle[i], "NOT SET       ") << i;
    EXPECT_EQ(format.LineCode[i], 0) << i;
  }
  EXPECT_EQ(format.LineTitle[22], "ENTRY NUMBER  ");
  EXPECT_FALSE(format.HasIndexedLines);
  EXPECT_EQ(format.ReportFormatName, "STANDARD");
  EXPECT_EQ(format.PaperLength, 60);
  EXPECT_FALSE(format.DashedLine);
  EXPECT_FALSE(format.ColumnHeadings);
  EXPECT_FALSE(format.LockTopLine);
  EXPECT_EQ(format.Case, 0);
  EXPECT_EQ(format.SortFlag, 0);
  EXPECT_EQ(format.SortFirst, 1);
  EXPECT_EQ(format.SortLast, 1);
  EXPECT_EQ(format.SortWalkStart, 1);
  EXPECT_EQ(format.QuickViewWidth, 64);
  EXPECT_EQ(format.ReadNextFreeMemo(), 1);
  EXPECT_EQ(ReadFile("NEW.SET").size(), 0u);
}

TEST_F(CatalogFormatTest, AtMostElevenLinesKeepCode3) {
  FormatFile file;
  for (int i = 1; i <= 13; ++i) file.Line(i, "INDEXED " + std::to_string(i), 3);
  for (int i = 14; i <= 21; ++i) file.Line(i, "PLAIN", 2);
  const CatalogFormat& format = Load(file);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(format.LineCode[i], 3) << i;
  EXPECT_EQ(format.LineCode[12], 2);
  EXPECT_EQ(format.LineCode[13], 2);
  EXPECT_EQ(format.LineTitle[13], "INDEXED 13    ");
  EXPECT_TRUE(format.IsIndexedLine(11));
  EXPECT_FALSE(format.IsIndexedLine(12));
  EXPECT_TRUE(format.HasIndexedLines);
}

TEST_F(CatalogFormatTest, Code5LinesAreIndexedButNotCounted) {
  FormatFile file;
  for (int i = 1; i <= 5; ++i) file.Line(i, "INDEXED VALUE", 5);
  for (int i = 6; i <= 18; ++i) file.Line(i, "INDEXED", 3);
  const CatalogFormat& format = Load(file);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(format.LineCode[i], 5) << i;
    EXPECT_TRUE(format.IsIndexedLine(i));
    EXPECT_TRUE(format.IsValueLine(i));
  }
  for (int i = 6; i <= 16; ++i) EXPECT_EQ(format.LineCode[i], 3) << i;
  EXPECT_EQ(format.LineCode[17], 2);
  EXPECT_EQ(format.LineCode[18], 2);
}

TEST_F(CatalogFormatTest, HasIndexedLinesFollowsCodes3And5) {
  struct Case {
    int code;
    bool indexed;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    FormatFile file;
    file.Line(1, "A", 2).Line(9, "B", c.code);
    EXPECT_EQ(Load(file).HasIndexedLines, c.indexed);
  }
}

TEST_F(CatalogFormatTest, LinesWithCodeBelow2AreNotSet) {
  FormatFile file;
  file.Line(6, "SIX", 2).Line(7, "STORED TITLE", 1).Line(8, "EIGHT", 0).Line(9, "VALUE", 4);
  const CatalogFormat& format = Load(file);
  EXPECT_EQ(format.LineTitle[6], "SIX           ");
  EXPECT_EQ(format.LineTitle[7], "NOT SET       ");
  EXPECT_EQ(format.LineCode[7], 1);
  EXPECT_EQ(format.LineTitle[8], "NOT SET       ");
  EXPECT_EQ(format.LineTitle[9], "VALUE         ");
  EXPECT_TRUE(format.IsValueLine(9));
  EXPECT_FALSE(format.IsValueLine(6));
  EXPECT_EQ(format.LineTitle[22], "ENTRY NUMBER  ");
}

// The name counts when the code is exactly 2 and its first character lies from 33 ('!') to 154. A
// leading blank is 32 and fails, as does an empty text, which Line fills with blanks. An accepted
// name keeps its padding to 14 characters, whereas the fallback STANDARD has none.
TEST_F(CatalogFormatTest, ReportFormatName) {
  struct Case {
    std::string text;
    int code;
    std::string name;
  } cases[] = {
      {"LABELS", 2, "LABELS        "},
      {" LABELS", 2, "STANDARD"},
      {"LABELS", 0, "STANDARD"},
      {"LABELS", 3, "STANDARD"},
      {"!X", 2, "!X            "},
      {"\x9A" "X", 2, "\x9A" "X            "},  // 154
      {"\x9B" "X", 2, "STANDARD"},               // 155
      {"", 2, "STANDARD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FormatFile file;
    file.Line(22, c.text, c.code);
    EXPECT_EQ(Load(file).ReportFormatName, c.name);
  }
}

// Lengths from 4 to 500 are kept. The neighbours 3 and 501 fall back to 60 instead of being moved
// to the nearer limit.
TEST_F(CatalogFormatTest, PaperLength) {
  const std::vector<std::pair<int, int>> cases = {{3, 60}, {4, 4}, {500, 500}, {501, 60}, {0, 60}, {-1, 60}, {66, 66}};
  for (const auto& [stored, loaded] : cases) {
    FormatFile file;
    file.Code(24, stored);
    EXPECT_EQ(Load(file).PaperLength, loaded) << stored;
  }
}

// Widths from 2 to 64 are kept and others become 64. The default equals the upper limit, so 65 and
// 1 both give 64.
TEST_F(CatalogFormatTest, QuickViewWidth) {
  const std::vector<std::pair<int, int>> cases = {{1, 64}, {2, 2}, {64, 64}, {65, 64}, {20, 20}, {-3, 64}};
  for (const auto& [stored, loaded] : cases) {
    FormatFile file;
    file.Code(40, stored);
    EXPECT_EQ(Load(file).QuickViewWidth, loaded) << stored;
  }
}

// A switch is on when its stored Int16 is exactly 1. The value 257 has a low byte of 1 and still
// reads as off, so the comparison has to use both bytes.
TEST_F(CatalogFormatTest, ReportAndSearchOptions) {
  struct Case {
    int headings, dashed, lock, caseCode;
    bool headingsOn, dashedOn, lockOn;
    int caseValue;
  } cases[] = {
      {1, 1, 1, 1, true, true, true, 1},
      {0, 0, 0, 0, false, false, false, 0},
      {2, 2, 2, 2, false, false, false, 0},
      {-1, 257, 1, -1, false, false, true, 0},
  };
  for (const auto& c : cases) {
    FormatFile file;
    // Record 23 carries two settings: the headings switch in bytes 0 and 1 of the text field, and
    // the dashed line in the code field at byte 14. The twelve bytes between them are blanks.
    file.Raw(23, 0, I16(c.headings)).Raw(23, 2, Bytes(12, ' ')).Code(23, c.dashed).Code(27, c.lock).Code(28, c.caseCode);
    const CatalogFormat& format = Load(file);
    EXPECT_EQ(format.ColumnHeadings, c.headingsOn) << c.headings;
    EXPECT_EQ(format.DashedLine, c.dashedOn) << c.dashed;
    EXPECT_EQ(format.LockTopLine, c.lockOn) << c.lock;
    EXPECT_EQ(format.Case, c.caseValue) << c.caseCode;
  }
  EXPECT_EQ(OnOffText(true), "ON");
  EXPECT_EQ(OnOffText(false), "OFF");
}

// Record 26 holds four Real4 values in the order flag, last, first, fourth; note that last comes
// before first. The flag is rounded and must give 1, so 0.6 and 1.4 turn the sort on and 2 leaves
// it off. The two bounds are kept unrounded when they are above 0.5 and at most 10,000,000, and
// otherwise become 1: 0.7 stays 0.7, while 0.5, -3 and 10,000,001 are replaced.
TEST_F(CatalogFormatTest, SortStateOfRecord26) {
  auto real = [](double v) {
    Bytes b(4);
    EncodeReal4(v, b.data());
    return b;
  };
  struct Case {
    double flag, last, first, fourth;
    int sortFlag;
    double sortLast, sortFirst;
  } cases[] = {
      {1, 5, 3, 7, 1, 5, 3},
      {2, 0.5, 1e8, 0, 0, 1, 1},
      {0.6, 0.7, 10'000'000, 0, 1, 0.7f, 10'000'000},
      {1.4, -3, 10'000'001, 0, 1, 1, 1},
      {0, 0, 0, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flag);
    FormatFile file;
    file.Raw(26, 0, real(c.flag)).Raw(26, 4, real(c.last)).Raw(26, 8, real(c.first)).Raw(26, 12, real(c.fourth));
    const CatalogFormat& format = Load(file);
    EXPECT_EQ(format.SortFlag, c.sortFlag);
    EXPECT_FLOAT_EQ(format.SortLast, c.sortLast);
    EXPECT_FLOAT_EQ(format.SortFirst, c.sortFirst);
    // The walk starts at the first entry of the range as corrected, not as stored.
    EXPECT_EQ(format.SortWalkStart, format.SortFirst);
    EXPECT_FLOAT_EQ(format.SortFourth, c.fourth);
  }
}

// One 16-byte buffer is seen in two ways, as text with a code and as four Real4 values. Reading
// fills it and writing stores it whole under a given record number, so a record can be read from
// one place and written to another.
TEST_F(CatalogFormatTest, RecordsThroughBothMappings) {
  FormatFile file;
  file.Line(1, "TITLE", 2);
  WriteFile("CAT.SET", file.bytes());
  CatalogFormat format;
  format.OpenFormatFile(fs(), "CAT");
  format.ReadFormatRecord(1);
  EXPECT_EQ(format.Record().Text(), "TITLE         ");
  EXPECT_EQ(format.Record().Code(), 2);

  // The text is cut at 14 characters, so it cannot run into the code at bytes 14 and 15.
  format.Record().SetText("LINE DEFINITION TOO LONG");
  format.Record().SetCode(5);
  format.WriteFormatRecord(3);
  Bytes want;
  PutText(want, 0, "LINE DEFINITIO");
  Put(want, 14, I16(5));
  EXPECT_EQ(Slice(ReadFile("CAT.SET"), 32, 16), want);

  // Value indexes count from 0, and the four values cover all 16 bytes, replacing the text and
  // code set above. Index 2 then reads back as 3.
  for (int k = 0; k < 4; ++k) format.Record().SetValue(k, k + 1);
  format.WriteFormatRecord(26);
  Bytes sort;
  for (int k = 0; k < 4; ++k) Put(sort, 4 * k, R4(k + 1));
  EXPECT_EQ(Slice(ReadFile("CAT.SET"), 25 * 16, 16), sort);
  format.ReadFormatRecord(26);
  EXPECT_EQ(format.Record().Value(2), 3);
  format.ReadFormatRecord(60);  // past the end: zero bytes
  EXPECT_EQ(format.Record().Code(), 0);
  EXPECT_EQ(format.Record().Value(0), 0);
}

// Record 25 shares its 16 bytes between the memo number in bytes 0 to 3 and an unrelated code at
// byte 14. Writing the number turns bytes 4 to 13 into blanks, here replacing the x characters,
// and must carry the code 1234 over. No LoadFormat is needed, since the number is read straight
// from the record.
TEST_F(CatalogFormatTest, NextFreeMemoRecord) {
  FormatFile file;
  file.Raw(25, 0, R4(7)).Raw(25, 4, Bytes(10, 'x')).Code(25, 1234);
  WriteFile("CAT.SET", file.bytes());
  CatalogFormat format;
  format.OpenFormatFile(fs(), "CAT");
  EXPECT_EQ(format.ReadNextFreeMemo(), 7);
  format.WriteNextFreeMemo(8);
  Bytes want;
  Put(want, 0, R4(8));
  PutText(want, 4, std::string(10, ' '));
  Put(want, 14, I16(1234));
  EXPECT_EQ(Slice(ReadFile("CAT.SET"), 24 * 16, 16), want);

  // Memo numbers start at 1, so a stored 0 or -1 reads as 1. The file is opened again because its
  // content was replaced underneath the object.
  for (int stored : {0, -1}) {
    FormatFile low;
    low.Raw(25, 0, R4(stored));
    WriteFile("CAT.SET", low.bytes());
    format.OpenFormatFile(fs(), "CAT");
    EXPECT_EQ(format.ReadNextFreeMemo(), 1) << stored;
  }
}

// The writer stores flag, last and first from the fields but takes bytes 12 to 15 from the file.
// The file's 9 survives although SortFourth holds 5.
TEST_F(CatalogFormatTest, WriteSortStateKeepsTheFourthValue) {
  FormatFile file;
  file.Raw(26, 0, R4(0)).Raw(26, 4, R4(0)).Raw(26, 8, R4(0)).Raw(26, 12, R4(9));
  CatalogFormat& format = Load(file);
  format.SortFlag = 1;
  format.SortLast = 4;
  format.SortFirst = 2;
  format.SortFourth = 5;  // carried, not written
  format.WriteSortState();
  Bytes want;
  Put(want, 0, R4(1));
  Put(want, 4, R4(4));
  Put(want, 8, R4(2));
  Put(want, 12, R4(9));
  EXPECT_EQ(Slice(ReadFile("CAT.SET"), 25 * 16, 16), want);
}

// Each writer of a settings record changes exactly the bytes it names and
// leaves every other byte of the file as it was.
TEST_F(CatalogFormatTest, SettingsWritersChangeOnlyTheirBytes) {
  FormatFile base;
  for (int r = 1; r <= 55; ++r) {
    Bytes record(16);
    // Gives bytes from 33 to 122, so no zero or blank occurs in the pattern, and a stray byte that
    // a writer clears or pads shows up as a difference. Record 1 begins with 33 + 16 = 49.
    for (size_t k = 0; k < 16; ++k) record[k] = static_cast<uint8_t>(33 + (r * 16 + k) % 90);
    base.Raw(r, 0, record);
  }
  // WriteSortOff writes nothing when the sort is already off, so its case below needs a flag of 1
  // to start from.
  base.Raw(26, 0, R4(1));  // the sort is on
  // One expected replacement: record counted from 1, offset in bytes from the start of that
  // record.
  struct Change {
    int record;
    size_t offset;
    Bytes bytes;
  };
  const Bytes twelveBlanks(12, ' ');
  // Records 41 to 55 as the setup screen leaves them: 14 characters 30, "<>".
  auto FillerChanges = [] {
    Bytes filler(14, 30);
    filler.push_back('<');
    filler.push_back('>');
    std::vector<Change> out;
    for (int r = 41; r <= 55; ++r) out.push_back({r, 0, filler});
    return out;
  };
  // Pairs a writer with the bytes it may touch; an empty list means that the file must stay
  // identical. Sort level n lives in record 28 + n, so level 3 goes to record 31, and clearing the
  // levels zeroes the codes of records 29 to 38 but leaves their texts.
  struct Case {
    const char* name;
    std::function<void(CatalogFormat&)> write;
    std::vector<Change> changes;
  } cases[] = {
      {"paper length", [](CatalogFormat& f) { f.PaperLength = 77; f.WritePaperLength(); }, {{24, 14, I16(77)}}},
      {"dashed line", [](CatalogFormat& f) { f.DashedLine = true; f.WriteDashedLine(); }, {{23, 14, I16(1)}}},
      {"column headings", [](CatalogFormat& f) { f.ColumnHeadings = true; f.WriteColumnHeadings(); },
       {{23, 0, I16(1)}, {23, 2, twelveBlanks}}},
      {"column headings off", [](CatalogFormat& f) { f.ColumnHeadings = false; f.WriteColumnHeadings(); },
       {{23, 0, I16(0)}, {23, 2, twelveBlanks}}},
      {"lock top line", [](CatalogFormat& f) { f.LockTopLine = true; f.WriteLockTopLine(); }, {{27, 14, I16(1)}}},
      {"case", [](CatalogFormat& f) { f.Case = 1; f.WriteCase(); }, {{28, 14, I16(1)}}},
      {"sort flag", [](CatalogFormat& f) { f.WriteSortFlag(0); }, {{26, 0, R4(0)}}},
      {"sort record", [](CatalogFormat& f) { f.WriteSortRecord(1, 7, 3); },
       {{26, 0, R4(1)}, {26, 4, R4(7)}, {26, 8, R4(3)}}},
      {"sort off", [](CatalogFormat& f) { EXPECT_TRUE(f.WriteSortOff()); EXPECT_EQ(f.SortFlag, 0); },
       {{26, 0, R4(0)}}},
      {"sort level", [](CatalogFormat& f) { f.WriteSortLevel(3, "AUTHOR"); },
       {{31, 0, Bytes{'A', 'U', 'T', 'H', 'O', 'R', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}}, {31, 14, I16(2)}}},
      {"line", [](CatalogFormat& f) { f.WriteLine(5, "TITLE", 3); },
       {{5, 0, Bytes{'T', 'I', 'T', 'L', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}}, {5, 14, I16(3)}}},
      {"report format name",
       [](CatalogFormat& f) {
         // The name in memory must follow the file without a reload, padded to 14 characters in
         // the same way.
         f.WriteReportFormatName("MINE");
         EXPECT_EQ(f.ReportFormatName, "MINE          ");
       },
       {{22, 0, Bytes{'M', 'I', 'N', 'E', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}}, {22, 14, I16(2)}}},
      {"filler", [](CatalogFormat& f) { f.WriteFiller(); }, FillerChanges()},
      {"charset utf-8",
       [](CatalogFormat& f) {
         f.WriteCharset(TextCharset::kUtf8);
         EXPECT_TRUE(f.IsUtf8());
       },
       {{39, 0, Bytes{'U', 'T', 'F', '-', '8', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}}, {39, 14, I16(8)}}},
      {"charset cp437 of a cp437 catalog", [](CatalogFormat& f) { f.WriteCharset(TextCharset::kCp437); }, {}},
      {"clear sort levels", [](CatalogFormat& f) { f.ClearSortLevels(); },
       {{29, 14, I16(0)}, {30, 14, I16(0)}, {31, 14, I16(0)}, {32, 14, I16(0)}, {33, 14, I16(0)},
        {34, 14, I16(0)}, {35, 14, I16(0)}, {36, 14, I16(0)}, {37, 14, I16(0)}, {38, 14, I16(0)}}},
  };
  for (const Case& c : cases) {
    // Load writes the base file anew, so the changes of one case do not carry over into the next.
    CatalogFormat& format = Load(base);
    c.write(format);
    Bytes want = base.bytes();
    // Lays the expected changes over a copy of the base. Record 24 at offset 14, for example, is
    // byte 16 * 23 + 14 = 382.
    for (const Change& ch : c.changes) Put(want, 16 * static_cast<size_t>(ch.record - 1) + ch.offset, ch.bytes);
    EXPECT_EQ(ReadFile("CAT.SET"), want) << c.name;
  }
}

// UTF-8 needs both signs at once: the exact capitals padded with blanks to 14 characters, and code
// 8. A near miss in either field reads as CP437, so old records with blanks or zero bytes keep
// that reading.
TEST_F(CatalogFormatTest, CharsetOfRecord39) {
  const Bytes utf8Text{'U', 'T', 'F', '-', '8', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  struct Case {
    const char* name;
    Bytes text;  // record 39's text field (14 bytes) or nothing
    int code;
    TextCharset want;
  } cases[] = {
      {"never written (zero bytes)", Bytes(14, 0), 0, TextCharset::kCp437},
      {"the samples' blanks and code 0", Bytes(14, ' '), 0, TextCharset::kCp437},
      {"UTF-8 and code 8", utf8Text, 8, TextCharset::kUtf8},
      {"UTF-8 and code 0", utf8Text, 0, TextCharset::kCp437},
      {"UTF-8 and code 1", utf8Text, 1, TextCharset::kCp437},
      {"blanks and code 8", Bytes(14, ' '), 8, TextCharset::kCp437},
      {"utf-8 in small letters", Bytes{'u', 't', 'f', '-', '8', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 8,
       TextCharset::kCp437},
      {"UTF-8 padded with zero bytes", Bytes{'U', 'T', 'F', '-', '8', 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8,
       TextCharset::kCp437},
      {"UTF8 without the hyphen", Bytes{'U', 'T', 'F', '8', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 8,
       TextCharset::kCp437},
  };
  for (const Case& c : cases) {
    FormatFile file;
    // Record 40 makes the file reach past record 39, so the charset comes from stored bytes and
    // not from a read beyond the end, which is checked separately below.
    file.Line(1, "TITLE", 2).Raw(39, 0, c.text).Code(39, c.code).Line(40, "", 30);
    CatalogFormat& format = Load(file);
    EXPECT_EQ(format.Charset, c.want) << c.name;
    EXPECT_EQ(format.ReadCharset(), c.want) << c.name;
  }
  // A file that ends before record 39 reads as CP437.
  FormatFile shortFile;
  shortFile.Line(1, "TITLE", 2);
  EXPECT_EQ(Load(shortFile).Charset, TextCharset::kCp437);
}

// Going back from UTF-8 clears the whole of record 39, text and code, instead of naming CP437 in
// it. When the catalog was CP437 from the start, neither write touches the file.
TEST_F(CatalogFormatTest, CharsetWrittenBackToCp437IsZeroBytesAndReadsBack) {
  FormatFile file;
  file.Line(1, "TITLE", 2).Line(40, "", 30);
  for (TextCharset first : {TextCharset::kUtf8, TextCharset::kCp437}) {
    CatalogFormat& format = Load(file);
    format.WriteCharset(first);
    format.WriteCharset(TextCharset::kCp437);
    EXPECT_EQ(format.Charset, TextCharset::kCp437);
    Bytes want = file.bytes();
    // Byte 16 * 38 = 608 is where record 39 begins.
    if (first == TextCharset::kUtf8) Put(want, 16 * 38, Bytes(16, 0));
    EXPECT_EQ(ReadFile("CAT.SET"), want) << CharsetName(first);
    // A second object shows that the charset comes from the file and not from the field that
    // WriteCharset set.
    CatalogFormat again;
    again.OpenFormatFile(fs(), "CAT");
    again.LoadFormat();
    EXPECT_EQ(again.Charset, TextCharset::kCp437);
  }
  // UTF-8 written into a file of 21 records extends it to record 39.
  FormatFile lines;
  lines.Line(21, "LAST", 2);
  CatalogFormat& format = Load(lines);
  format.WriteCharset(TextCharset::kUtf8);
  CatalogFormat again;
  again.OpenFormatFile(fs(), "CAT");
  again.LoadFormat();
  EXPECT_EQ(again.Charset, TextCharset::kUtf8);
  // Writing record 39 of a file with 21 records lengthens it from 336 to 624 bytes.
  EXPECT_EQ(ReadFile("CAT.SET").size(), 39u * 16);
}

// The return value tells whether anything was written. With the flag at 0 the answer is false and
// the stored range 5 and 2 stays in place.
TEST_F(CatalogFormatTest, WriteSortOffWritesNothingWhenTheSortIsOff) {
  FormatFile file;
  file.Raw(26, 0, R4(0)).Raw(26, 4, R4(5)).Raw(26, 8, R4(2)).Raw(26, 12, R4(9));
  CatalogFormat& format = Load(file);
  EXPECT_FALSE(format.WriteSortOff());
  EXPECT_EQ(ReadFile("CAT.SET"), file.bytes());
}

}  // namespace
}  // namespace zeb
