/*
 * Puts a test program into the state of an open catalog and converts between integers and the
 * 16-bit little-endian fields of the files. The record builders join six such fields into 12
 * bytes, and the reader takes one field back out.
 */
#include "report/report_fixture.h"

namespace zeb::test {

void OpenCatalog(Program& prog, const std::string& stem) {
  prog.state.CatalogStem = stem;
  prog.state.FormatFileName = stem + ".SET";
  prog.state.CatalogName = stem + ".DAT";
  prog.state.MemoFileName = stem + ".MEM";
  prog.format.OpenFormatFile(prog.files(), stem);
  prog.format.LoadLineRules();
  prog.store.OpenEntryFile(prog.files(), stem);
  prog.format.LoadSettings();
  // Copied last, so the state gets the name as it stands after the settings are loaded.
  prog.state.ReportFormatName = prog.format.ReportFormatName;
}

void DefineFunctionKeys(Platform& p) {
  for (int n = 1; n <= 9; ++n) p.keyboard().SetFunctionKey(n, 168 + n);
  p.keyboard().SetFunctionKey(10, 27);
}

std::string Int16Bytes(int value) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(value & 0xFF);
  s[1] = static_cast<char>((value >> 8) & 0xFF);
  return s;
}

std::string FmtItemRecord(int length, int row, int column, int rows, int unused0, int unused10) {
  return Int16Bytes(unused0) + Int16Bytes(length) + Int16Bytes(row) + Int16Bytes(column) + Int16Bytes(rows) +
         Int16Bytes(unused10);
}

std::string FmtTitlesRecord(int titles, int row22, int column22, int rows) {
  return Int16Bytes(0) + Int16Bytes(titles) + Int16Bytes(row22) + Int16Bytes(column22) + Int16Bytes(rows) +
         Int16Bytes(0);
}

// Bytes past the end give -99999, which no 16-bit value can equal, so a missing field never passes
// for a stored one.
int Int16At(const std::string& bytes, size_t offset) {
  if (bytes.size() < offset + 2) return -99999;
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

}  // namespace zeb::test
