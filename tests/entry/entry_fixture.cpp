/*
 * Builds the BOOKS catalog on disk byte by byte, reads it back the same way and runs the shell
 * against it. WriteBooks comes first, as the readers and WriteFormatRecord work on the files it
 * leaves. The record length is not shared code: WriteBooks and ReadStored each work it out from
 * the widths, so the two must change together.
 */
#include "entry/entry_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/router.h"
#include "entry/entry.h"
#include "macro/macros.h"
#include "memo/qedit.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"

namespace zeb::test {

namespace {

void PutInt16(std::string& s, size_t at, int v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

std::vector<int> Widths21(const std::vector<int>& w) {
  std::vector<int> out(21, 0);
  for (size_t i = 0; i < w.size() && i < 21; ++i) out[i] = w[i];
  return out;
}

// Takes the widths from the header on disk, so ReadStored needs no fixture; the file must already
// hold bytes 4 to 45.
std::vector<int> StoredWidths(const TempDir& dir) {
  const std::string dat = dir.Read("BOOKS.DAT");
  std::vector<int> w(21, 0);
  for (size_t i = 0; i < 21; ++i)
    w[i] = static_cast<int16_t>(static_cast<uint8_t>(dat[4 + 2 * i]) | (static_cast<uint8_t>(dat[5 + 2 * i]) << 8));
  return w;
}

}  // namespace

std::string Real4Bytes(double n) {
  std::string b(4, '\0');
  if (n == 0) return b;
  const bool negative = n < 0;
  double a = std::fabs(n);
  // Find e so that a is at least 2^(e-129) and below 2^(e-128). For 10 that is 132 (8 <= 10 < 16);
  // m24 is then A00000 hex, f without the top bit is 200000 hex, and the bytes are 00 00 20 84.
  int e = 129;
  while (a >= std::ldexp(1.0, e - 128)) ++e;
  while (a < std::ldexp(1.0, e - 129)) --e;
  const uint32_t m24 = static_cast<uint32_t>(std::ldexp(a, 24 - (e - 128)));
  const uint32_t f = m24 - (1u << 23);
  b[0] = static_cast<char>(f & 0xFF);
  b[1] = static_cast<char>((f >> 8) & 0xFF);
  b[2] = static_cast<char>(((f >> 16) & 0x7F) | (negative ? 0x80 : 0));
  b[3] = static_cast<char>(e);
  return b;
}

double Real4Value(const std::string& bytes, size_t at) {
  // Too few bytes read as 0, so NextFreeMemo gives 0 on the 21 records that WriteBooks leaves.
  if (bytes.size() < at + 4) return 0;
  const auto u = [&](size_t k) { return static_cast<uint8_t>(bytes[at + k]); };
  if (u(3) == 0) return 0;
  const uint32_t m = (1u << 23) | ((u(2) & 0x7Fu) << 16) | (u(1) << 8) | u(0);
  const double v = std::ldexp(static_cast<double>(m), u(3) - 128 - 24);
  return (u(2) & 0x80) ? -v : v;
}

void WriteBooks(const TempDir& dir, const CatalogFixture& c) {
  std::vector<std::string> settings(29);
  settings[1] = NameRecord("BOOKS", 2);
  settings[28] = NumberRecord(1);  // beeps on
  WriteSettings(dir, settings);
  const std::vector<int> w = Widths21(c.widths);
  int sum = 0;
  for (int x : w) sum += x;
  // A record is 4 bytes of status, the lines, 12 bytes of links and memo, and one byte over, but
  // at least 54. Widths 10 and 6 give 33, so 54 is used. The header fills record 0, which puts
  // entry n at n * length.
  const int length = 17 + sum < 54 ? 54 : 17 + sum;
  std::string header(static_cast<size_t>(length), '\0');
  const double count = c.count < 0 ? static_cast<double>(c.entries.size()) : c.count;
  header.replace(0, 4, Real4Bytes(count));
  for (size_t i = 0; i < 21; ++i) PutInt16(header, 4 + 2 * i, w[i]);
  PutInt16(header, 46, length);
  std::string dat = header;
  for (const EntryFixture& e : c.entries) {
    std::string rec = Real4Bytes(e.status);
    for (size_t i = 0; i < 21; ++i) {
      std::string t = i < e.lines.size() ? e.lines[i] : "";
      // Pads or cuts the text to the exact width; otherwise the later lines and links would shift.
      t.resize(static_cast<size_t>(w[i]), ' ');
      rec += t;
    }
    rec += Real4Bytes(e.next) + Real4Bytes(e.previous) + Real4Bytes(e.memo);
    rec.resize(static_cast<size_t>(length), '\0');
    dat += rec;
  }
  dir.Write("BOOKS.DAT", dat);
  std::string set;
  for (size_t i = 0; i < 21; ++i) {
    std::string rec(16, ' ');
    const std::string title = "LINE " + std::to_string(i + 1);
    rec.replace(0, title.size(), title);
    const int code = i < c.codes.size() ? c.codes[i] : 2;
    PutInt16(rec, 14, code);
    set += rec;
  }
  dir.Write("BOOKS.SET", set);
}

void WriteFormatRecord(const TempDir& dir, int r, const std::string& bytes16) {
  std::string set = dir.Read("BOOKS.SET");
  const size_t at = static_cast<size_t>(r - 1) * 16;
  // Record 26 grows the 336 bytes from WriteBooks to 416, with zeros in records 22 to 25.
  if (set.size() < at + 16) set.resize(at + 16, '\0');
  set.replace(at, 16, bytes16);
  dir.Write("BOOKS.SET", set);
}

std::string SortRecord(double flag, double last, double first) {
  return Real4Bytes(flag) + Real4Bytes(last) + Real4Bytes(first) + Real4Bytes(0);
}

StoredEntry ReadStored(const TempDir& dir, int n) {
  const std::string dat = dir.Read("BOOKS.DAT");
  const std::vector<int> w = StoredWidths(dir);
  int sum = 0;
  for (int x : w) sum += x;
  const size_t length = static_cast<size_t>(17 + sum < 54 ? 54 : 17 + sum);
  StoredEntry e;
  e.lines.resize(22);
  const size_t at = length * static_cast<size_t>(n);
  // An entry past the end of the file comes back with zeros and empty lines.
  if (dat.size() < at + length) return e;
  e.status = Real4Value(dat, at);
  size_t p = at + 4;
  for (size_t i = 0; i < 21; ++i) {
    e.lines[i + 1] = dat.substr(p, static_cast<size_t>(w[i]));
    p += static_cast<size_t>(w[i]);
  }
  e.next = Real4Value(dat, p);
  e.previous = Real4Value(dat, p + 4);
  e.memo = Real4Value(dat, p + 8);
  return e;
}

double StoredCount(const TempDir& dir) { return Real4Value(dir.Read("BOOKS.DAT"), 0); }

double NextFreeMemo(const TempDir& dir) { return Real4Value(dir.Read("BOOKS.SET"), 24 * 16); }

void RunEntryShell(HeadlessSession& s, Program** program, const std::function<void(Modules&)>& setup) {
  s.Run([&](Platform& p) {
    Modules m;
    InstallEntryModules(m);
    InstallMacroModules(m);
    InstallMemoModules(m);
    // After the installs, so that a test can replace their hooks, and before m is moved into the
    // Program.
    if (setup) setup(m);
    InstallKeyRouter(m);
    Program prog(p, std::move(m));
    FillTestMenus(prog);
    if (program) *program = &prog;
    ProgramStart(prog, "");
    if (program) *program = nullptr;
  });
  // Every key and checkpoint of the script was reached.
  EXPECT_TRUE(s.backend().scriptDone()) << s.backend().stepsLeft() << " script steps left";
}

}  // namespace zeb::test
