// Data files: layout byte for byte, field names, tolerant and damaged reads.
#include <functional>

#include "dbase_fixture.h"

namespace zeb {
namespace {

// Writes small tables through the kit and compares them with a byte image built by hand, then
// alters that image to see which departures a read accepts and which it refuses. A table is made
// in a fixed order: open with 3, 2, define the fields, end the definition, write records, close.
// Opening with 0, 0 reads an existing table. Nearly every kit call returns its status, 0 for
// success, and hands results back through reference arguments.
class DbfTest : public DbaseTest {
 protected:
  // NAME C 10, CITY C 5 with two records, closed with flag 1.
  void WriteSample(const std::string& name) {
    int h = 0, f1 = 0, f2 = 0;
    ASSERT_EQ(kit_->DbfOpen(h, name, 3, 2), 0);
    ASSERT_EQ(kit_->DbfDefineField(h, f1, "Name", "C", 10, 0), 0);
    ASSERT_EQ(kit_->DbfDefineField(h, f2, "CITY", "C", 5, 0), 0);
    EXPECT_EQ(f1, 1);
    EXPECT_EQ(f2, 2);
    ASSERT_EQ(kit_->DbfEndDefinition(h), 0);
    // One leading mark byte plus the widths 10 and 5 make the 16-byte record.
    std::string buffer(16, ' ');
    ASSERT_EQ(kit_->DbfPutField(h, f1, "", "Alice     ", buffer), 0);
    // Field number 0 makes the kit look the field up by name, here in another case than it was
    // defined in.
    ASSERT_EQ(kit_->DbfPutField(h, 0, "city", "Oslo ", buffer), 0);
    ASSERT_EQ(kit_->DbfWriteRecord(h, 1, buffer), 0);
    // The buffer still holds record 1, so without the padding the end of "Alice" would show after
    // "Bob".
    ASSERT_EQ(kit_->DbfPutField(h, 1, "", "Bob", buffer), 0);  // blank-padded
    ASSERT_EQ(kit_->DbfPutField(h, 2, "", "Rome", buffer), 0);
    ASSERT_EQ(kit_->DbfWriteRecord(h, 2, buffer), 0);
    ASSERT_EQ(kit_->DbfClose(h, 1), 0);
    // Closing also clears the caller's handle.
    EXPECT_EQ(h, 0);
  }
  // The sample as the table lays it out.
  static std::vector<uint8_t> SampleBytes() {
    // A 32-byte header, two 32-byte field descriptors and one terminator byte: 97 bytes, which is
    // also the header length stored at offset 8.
    std::vector<uint8_t> b(32 * 3 + 1, 0);
    b[0] = 0x03;
    b[1] = 124;  // 2024
    b[2] = 3;
    b[3] = 5;
    Put32At(b, 4, 2);
    Put16At(b, 8, 97);
    Put16At(b, 10, 16);
    b[29] = 0x01;
    // The name starts the descriptor, the type is at offset 11 and the width at 16; the zeros
    // already there fill out the name.
    auto field = [&](size_t at, const std::string& name, uint8_t width) {
      std::copy(name.begin(), name.end(), b.begin() + long(at));
      b[at + 11] = 'C';
      b[at + 16] = width;
    };
    field(32, "NAME", 10);
    field(64, "CITY", 5);
    b[96] = 0x0D;
    for (std::string rec : {" Alice     Oslo ", " Bob       Rome "}) b.insert(b.end(), rec.begin(), rec.end());
    b.push_back(0x1A);
    return b;
  }
};

TEST_F(DbfTest, WrittenByteForByteAsTheTableSays) {
  WriteSample("OUT");
  EXPECT_EQ(ReadBytes("OUT.DBF"), SampleBytes());
}

TEST_F(DbfTest, ReadBack) {
  WriteSample("OUT");
  int h = 0;
  // The file was created as "OUT"; a lower-case name with the extension must find the same
  // OUT.DBF.
  ASSERT_EQ(kit_->DbfOpen(h, "out.dbf", 0, 0), 0);
  int format, memo, count, fields, length, date;
  ASSERT_EQ(kit_->DbfInfo(h, format, memo, count, fields, length, date), 0);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(memo, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(fields, 2);
  EXPECT_EQ(length, 16);
  // The date comes as year * 10000 + month * 100 + day.
  EXPECT_EQ(date, 20240305);
  std::string name, type;
  int width, decimals;
  ASSERT_EQ(kit_->DbfFieldInfo(h, 2, name, type, width, decimals), 0);
  EXPECT_EQ(name, "CITY");
  EXPECT_EQ(type, "C");
  EXPECT_EQ(width, 5);
  // Status 102 means no such field, whether asked for by number or by name.
  EXPECT_EQ(kit_->DbfFieldInfo(h, 3, name, type, width, decimals), 102);
  std::string buffer, value;
  ASSERT_EQ(kit_->DbfReadRecord(h, 2, buffer), 0);
  ASSERT_EQ(kit_->DbfGetField(h, 1, "", value, buffer), 0);
  EXPECT_EQ(value, "Bob       ");
  ASSERT_EQ(kit_->DbfGetField(h, 0, "CITY", value, buffer), 0);
  EXPECT_EQ(value, "Rome ");
  EXPECT_EQ(kit_->DbfGetField(h, 0, "NOPE", value, buffer), 102);
  // Reads take record numbers from 1 to the count; 3 and 0 lie just outside the two records.
  EXPECT_EQ(kit_->DbfReadRecord(h, 3, buffer), 101);
  EXPECT_EQ(kit_->DbfReadRecord(h, 0, buffer), 101);
  // Appending, then overwriting record 1.
  buffer = " Cyd       Pisa ";
  // A write may go at most one past the last record. With two records, 5 would leave a gap and is
  // refused, while 3 appends.
  EXPECT_EQ(kit_->DbfWriteRecord(h, 5, buffer), 101);
  ASSERT_EQ(kit_->DbfWriteRecord(h, 3, buffer), 0);
  // The first byte of a record is its deletion mark: '*' for deleted, blank for live.
  buffer[0] = '*';
  ASSERT_EQ(kit_->DbfWriteRecord(h, 1, buffer), 0);
  // Status 108 is a length that does not fit: a record other than 16 bytes, or 11 characters for a
  // field of 10.
  EXPECT_EQ(kit_->DbfWriteRecord(h, 1, "short"), 108);
  EXPECT_EQ(kit_->DbfPutField(h, 1, "", "eleven char", buffer), 108);
  ASSERT_EQ(kit_->DbfClose(h, 1), 0);
  std::vector<uint8_t> b = ReadBytes("OUT.DBF");
  EXPECT_EQ(Le32At(b, 4), 3u);
  // Header 97, three records of 16 and one end-of-file byte: 146. The end byte has moved behind
  // the appended record.
  EXPECT_EQ(b.size(), 97u + 3 * 16 + 1);
  EXPECT_EQ(b[97], '*');
  EXPECT_EQ(b.back(), 0x1A);
}

TEST_F(DbfTest, CloseWithFlagZeroLeavesTheHeader) {
  WriteSample("OUT");
  int h = 0;
  ASSERT_EQ(kit_->DbfOpen(h, "OUT", 0, 0), 0);
  ASSERT_EQ(kit_->DbfWriteRecord(h, 3, " Cyd       Pisa "), 0);
  ASSERT_EQ(kit_->DbfClose(h, 0), 0);
  std::vector<uint8_t> b = ReadBytes("OUT.DBF");
  // Flag 0 left the old count of 2 in the header although a third record was written.
  EXPECT_EQ(Le32At(b, 4), 2u);
  // Read back, the record really there counts.
  ASSERT_EQ(kit_->DbfOpen(h, "OUT", 0, 0), 0);
  int format, memo, count, fields, length, date;
  ASSERT_EQ(kit_->DbfInfo(h, format, memo, count, fields, length, date), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(kit_->DbfClose(h, 0), kKitOk);
}

// Names begin with a letter, go on with letters, digits or underscores, and have at most 10
// characters, else 106. A name already defined, in whatever case, gives 109; a bad type, width or
// decimals gives 100.
TEST_F(DbfTest, FieldNamesAndDefinitions) {
  struct Case {
    const char* name;
    const char* type;
    int width, decimals, status;
  } cases[] = {
      {"TITLE", "C", 10, 0, 0},       {"A_1", "C", 1, 0, 0},      {"ABCDEFGHIJ", "C", 5, 0, 0},
      {"", "C", 5, 0, 106},           {"1ABC", "C", 5, 0, 106},   {"A B", "C", 5, 0, 106},
      {"ABCDEFGHIJK", "C", 5, 0, 106}, {"_A", "C", 5, 0, 106},    {"A-B", "C", 5, 0, 106},
      {"\x90TUDE", "C", 5, 0, 106},   {"title", "C", 5, 0, 109},  {"X", "C", 0, 0, 100},
      {"X", "C", 255, 0, 100},        {"X", "C", 5, 2, 100},      {"X", "M", 10, 0, 100},
      {"AMOUNT", "N", 10, 2, 0},      {"WHEN", "D", 8, 0, 0},     {"OK", "L", 1, 0, 0},
  };
  int h = 0;
  ASSERT_EQ(kit_->DbfOpen(h, "DEF", 3, 2), 0);
  for (const Case& c : cases) {
    int number = 0;
    EXPECT_EQ(kit_->DbfDefineField(h, number, c.name, c.type, c.width, c.decimals), c.status) << c.name;
  }
  std::string buffer;
  // Status 105 is a call in the wrong phase: records wait for the end of the definition, and
  // fields cannot be added after it.
  EXPECT_EQ(kit_->DbfWriteRecord(h, 1, buffer), 105);  // before the end of the definition
  ASSERT_EQ(kit_->DbfEndDefinition(h), 0);
  int number = 0;
  EXPECT_EQ(kit_->DbfDefineField(h, number, "LATE", "C", 5, 0), 105);
  EXPECT_EQ(kit_->DbfClose(h, 1), kKitOk);
  int format, memo, count, fields, length, date;
  ASSERT_EQ(kit_->DbfOpen(h, "DEF", 0, 0), 0);
  ASSERT_EQ(kit_->DbfInfo(h, format, memo, count, fields, length, date), 0);
  // Refused definitions leave no trace: only the six accepted fields count, and their widths plus
  // the mark byte give a record length of 36.
  EXPECT_EQ(fields, 6);  // TITLE, A_1, ABCDEFGHIJ, AMOUNT, WHEN, OK
  EXPECT_EQ(length, 1 + 10 + 1 + 5 + 10 + 8 + 1);
  EXPECT_EQ(kit_->DbfClose(h, 0), kKitOk);
  int other = 0;
  // A missing file gives 2, a missing directory 3; further down, a handle that is not open gives
  // 104.
  EXPECT_EQ(kit_->DbfOpen(other, "NONE", 0, 0), 2);
  EXPECT_EQ(kit_->DbfOpen(other, "NODIR\\X", 0, 0), 3);
  EXPECT_EQ(kit_->DbfOpen(other, "X", 4, 2), 100);
  EXPECT_EQ(kit_->DbfInfo(7, format, memo, count, fields, length, date), 104);
}

TEST_F(DbfTest, ToleratesWhatOtherWritersDo) {
  // `count` is what DbfInfo must report, which depends on the records present and not on the
  // header alone. Cutting 5 bytes from the 130 leaves 28 after the header, so one whole record of
  // 16.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    int count;
  } cases[] = {
      {"as written", [](auto&) {}, 2},
      {"no end-of-file byte", [](auto& b) { b.pop_back(); }, 2},
      {"0x0A ends the descriptors", [](auto& b) { b[96] = 0x0A; }, 2},
      {"count above the records there", [](auto& b) { Put32At(b, 4, 1000); }, 2},
      {"count below, then the end-of-file byte", [](auto& b) {
         // Room for a third record is made, the header claims one, and record 2 now starts with
         // the end-of-file byte at 97 + 16 = 113. Counting must stop there, whereas in the next
         // case record 2 starts with a blank and is counted.
         b.insert(b.end() - 1, 16, 'x');
         Put32At(b, 4, 1);
         b[97 + 16] = 0x1A;
       }, 1},
      {"count below, records appended", [](auto& b) { Put32At(b, 4, 1); }, 2},
      {"a partial last record", [](auto& b) { b.resize(b.size() - 5); }, 1},
      {"memo flag", [](auto& b) { b[0] = 0x83; }, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = SampleBytes();
    c.change(b);
    WriteBytes("T.DBF", b);
    int h = 0;
    ASSERT_EQ(kit_->DbfOpen(h, "T", 0, 0), 0) << c.what;
    int format, memo, count, fields, length, date;
    ASSERT_EQ(kit_->DbfInfo(h, format, memo, count, fields, length, date), 0);
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(fields, 2) << c.what;
    std::string buffer, value;
    // Whatever was altered, record 1 must still be found at its place and read correctly.
    ASSERT_EQ(kit_->DbfReadRecord(h, 1, buffer), 0) << c.what;
    ASSERT_EQ(kit_->DbfGetField(h, 1, "", value, buffer), 0);
    EXPECT_EQ(value, "Alice     ") << c.what;
    EXPECT_EQ(kit_->DbfClose(h, 0), kKitOk);
  }
}

TEST_F(DbfTest, DamagedHeadersGiveStatus103) {
  // Each change breaks one size the reader relies on. A header length of 40 cannot hold a 32-byte
  // header and one descriptor, a record length of 12 is below the 16 the fields need, and a
  // terminator at offset 32 ends the list before its first field.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
  } cases[] = {
      {"shorter than a header", [](auto& b) { b.resize(20); }},
      {"empty", [](auto& b) { b.clear(); }},
      {"header length beyond the file", [](auto& b) { Put16At(b, 8, 5000); }},
      {"header length below one field", [](auto& b) { Put16At(b, 8, 40); }},
      {"record length 0", [](auto& b) { Put16At(b, 10, 0); }},
      {"record length below the fields", [](auto& b) { Put16At(b, 10, 12); }},
      {"field wider than the record", [](auto& b) { b[64 + 16] = 200; }},
      {"no fields", [](auto& b) { b[32] = 0x0D; }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = SampleBytes();
    c.change(b);
    WriteBytes("T.DBF", b);
    // Starts non-zero to show that a failed open clears the handle.
    int h = 5;
    EXPECT_EQ(kit_->DbfOpen(h, "T", 0, 0), 103) << c.what;
    EXPECT_EQ(h, 0);
  }
}

}  // namespace
}  // namespace zeb
