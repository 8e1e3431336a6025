/*
 * Builds dBase and catalog files as byte strings, reads entry and format files back field by
 * field, and runs the file utility against a scripted session. A test writes its input files,
 * queues its key and mouse steps, calls RunFl, then checks the directory through DatView, SetTitle
 * and SetCode. Builders and readers share one layout, so a changed offset or width must be changed
 * on both sides.
 */
#include "files/transfer_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "files/files.h"
#include "index/index.h"
#include "lowlevel/lowlevel.h"
#include "store/codec.h"

namespace zeb::test {

std::string Real4Bytes(double v) {
  uint8_t b[4];
  EncodeReal4(v, b);
  return std::string(reinterpret_cast<char*>(b), 4);
}

// Low byte first: 300 becomes 0x2C 0x01. Negative values come out in two's complement, and bits
// above the sixteenth are dropped.
std::string Int16Bytes(int v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(v & 0xFF);
  s[1] = static_cast<char>((v >> 8) & 0xFF);
  return s;
}

namespace {
std::string U32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// Brings s to exactly n characters. Text that is too long keeps its first n characters, even when
// right-aligned; fixed-width records depend on this exact length.
std::string Pad(std::string s, size_t n, bool right = false) {
  if (s.size() >= n) return s.substr(0, n);
  return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
}
}  // namespace

std::string BuildDbf(const std::vector<DbfFieldSpec>& fields, const std::vector<std::vector<std::string>>& records) {
  // Starts at 1 for the deletion byte that precedes the fields of a record.
  int recordLength = 1;
  for (const auto& f : fields) recordLength += f.width;
  // One 32-byte block for the file, one for each field, and the 0x0D terminator: two fields give
  // 97.
  const int headerLength = 32 * (static_cast<int>(fields.size()) + 1) + 1;
  std::string h;
  h += '\x03';
  h += static_cast<char>(124);  // 2024
  h += '\x05';
  h += '\x11';
  h += U32(static_cast<uint32_t>(records.size()));
  h += Int16Bytes(headerLength);
  h += Int16Bytes(recordLength);
  h += std::string(20, '\0');
  for (const auto& f : fields) {
    std::string d(32, '\0');
    // Stopping at 10 characters leaves byte 10 zero, so the name is always terminated.
    for (size_t k = 0; k < f.name.size() && k < 10; ++k) d[k] = f.name[k];
    d[11] = f.type;
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  h += '\x0D';
  for (const auto& r : records) {
    h += ' ';
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string v = i < r.size() ? r[i] : "";
      h += Pad(v, static_cast<size_t>(fields[i].width), fields[i].type != 'C');
    }
  }
  h += '\x1A';
  return h;
}

void WriteCatalogFiles(const TempDir& dir, const std::string& stem, const std::vector<int>& widths,
                       const std::vector<std::string>& titles, const std::vector<int>& codes,
                       const std::vector<std::vector<std::string>>& entries, double memo) {
  int sum = 0;
  for (int w : widths) sum += w;
  // An entry needs 17 bytes besides its lines: status, next, previous and memo at 4 each, plus a
  // spare. Widths 10 and 20 give 47, raised to 54; the header itself fills 48.
  const int length = std::max(17 + sum, 54);
  std::string header = Real4Bytes(static_cast<double>(entries.size()));
  // All 21 slots are written, zero when unused, which puts the record length at offset 46.
  for (size_t i = 0; i < 21; ++i) header += Int16Bytes(i < widths.size() ? widths[i] : 0);
  header += Int16Bytes(length);
  // The header is padded to a full record, so entry n starts at n times the length.
  header.resize(static_cast<size_t>(length), '\0');
  std::string dat = header;
  for (const auto& e : entries) {
    std::string rec = Real4Bytes(2);
    for (size_t i = 0; i < widths.size(); ++i) rec += Pad(i < e.size() ? e[i] : "", static_cast<size_t>(widths[i]));
    rec += Real4Bytes(0) + Real4Bytes(0) + Real4Bytes(memo);
    rec.resize(static_cast<size_t>(length), '\0');
    dat += rec;
  }
  dir.Write(stem + ".DAT", dat);
  std::string set;
  for (size_t i = 0; i < 21; ++i) set += Pad(i < titles.size() ? titles[i] : "", 14) + Int16Bytes(i < codes.size() ? codes[i] : 0);
  dir.Write(stem + ".SET", set);
}

double DatView::count() const { return bytes.size() < 4 ? 0 : DecodeReal4(reinterpret_cast<const uint8_t*>(bytes.data())); }
// Lines count from 1; the result is -1 if the file ends before that width.
int DatView::width(int line) const {
  const size_t at = 4 + 2 * static_cast<size_t>(line - 1);
  return bytes.size() < at + 2 ? -1 : DecodeInt16(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}
int DatView::recordLength() const {
  return bytes.size() < 48 ? -1 : DecodeInt16(reinterpret_cast<const uint8_t*>(bytes.data()) + 46);
}
// Record 0 is the header. An entry past the end of the file reads as zero bytes of the record
// length.
std::string DatView::record(int n) const {
  const size_t len = static_cast<size_t>(recordLength());
  const size_t at = len * static_cast<size_t>(n);
  if (len == 0 || bytes.size() < at + len) return std::string(len, '\0');
  return bytes.substr(at, len);
}
std::string DatView::line(int n, int line) const {
  size_t at = 4;
  for (int i = 1; i < line; ++i) at += static_cast<size_t>(width(i));
  return record(n).substr(at, static_cast<size_t>(width(line)));
}
double DatView::status(int n) const { return DecodeReal4(reinterpret_cast<const uint8_t*>(record(n).data())); }
double DatView::real(int n, int field) const {
  size_t at = 4;
  // Unused lines have width 0, so summing all 21 lands just behind the last line, where field 22
  // begins.
  for (int i = 1; i <= 21; ++i) at += static_cast<size_t>(width(i));
  at += 4 * static_cast<size_t>(field - 22);
  const std::string r = record(n);
  return DecodeReal4(reinterpret_cast<const uint8_t*>(r.data()) + at);
}

DatView ReadDat(const TempDir& dir, const std::string& name) { return DatView{dir.Read(name)}; }

std::string SetTitle(const TempDir& dir, const std::string& name, int r) {
  const std::string b = dir.Read(name);
  const size_t at = 16 * static_cast<size_t>(r - 1);
  return b.size() < at + 16 ? "" : b.substr(at, 14);
}
int SetCode(const TempDir& dir, const std::string& name, int r) {
  const std::string b = dir.Read(name);
  const size_t at = 16 * static_cast<size_t>(r - 1) + 14;
  // -99999 does not fit in 16 bits, so a missing record can't be mistaken for a stored code.
  return b.size() < at + 2 ? -99999 : DecodeInt16(reinterpret_cast<const uint8_t*>(b.data()) + at);
}

FlResult RunFl(HeadlessSession& s, int mode, const std::function<void(Program&)>& before) {
  FlResult out;
  s.Run([&](Platform& p) {
    // The index module rebuilds the indexes after a copy or an import, as
    // in the whole program.
    Modules modules;
    InstallIndexModules(modules);
    Program prog(p, std::move(modules));
    (void)MouseReset(p);  // the mouse reset as the start-up makes it; the clicks need it
    prog.state.MenuColours = {0, 7, 48, 52, 48, 56, 79, 76, 30, 13, -1};
    Keyboard& kb = p.keyboard();
    for (int n = 1; n <= 7; ++n) kb.SetFunctionKey(n, 168 + n);
    kb.SetFunctionKey(8, 176);
    kb.SetFunctionKey(9, 177);
    kb.SetFunctionKey(10, 27);
    // Runs after the colours and keys are set, so a test can override them.
    if (before) before(prog);
    int m = mode;
    int lineColour = 7;
    FileUtility(prog, m, prog.state.MenuColours, prog.state.ReportFormatName, lineColour, prog.state.FormatFileName);
    out.mode = m;
    out.reportFormatName = prog.state.ReportFormatName;
    out.windowDepth = prog.windows.depth();
  });
  // Steps left over mean the utility returned before using the whole script; the final screen is
  // printed to show where it stopped.
  EXPECT_TRUE(s.backend().scriptDone()) << s.backend().stepsLeft() << " steps left\n" << s.Screen();
  return out;
}

}  // namespace zeb::test
