// Helpers for the report output tests: the catalog BOOKS with chosen line
// titles, a report format file built byte by byte, and a program opened on
// them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "entry/entry_fixture.h"
#include "report/report.h"
#include "search/output.h"
#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

inline std::string Int16Le(int v) {
  std::string s(2, '\0');
  s[0] = static_cast<char>(v & 0xFF);
  s[1] = static_cast<char>((v >> 8) & 0xFF);
  return s;
}

// One placed item of a report format: length, row, column.
struct FmtItem {
  int length = 0, row = 0, column = 0;
};

// Writes STANDARD.FMT: records 1..22 (offsets 2, 4, 6, 8: length, row,
// column, report rows) and record 23 (offset 2: the titles flag). Items
// not given are unplaced with length 1.
inline void WriteStandardFormat(const TempDir& dir, int rows, const std::map<int, FmtItem>& items,
                                bool titles = false) {
  std::string bytes;
  for (int i = 1; i <= 22; ++i) {
    FmtItem it{1, 0, 0};
    if (auto f = items.find(i); f != items.end()) it = f->second;
    bytes += Int16Le(0) + Int16Le(it.length) + Int16Le(it.row) + Int16Le(it.column) + Int16Le(rows) + Int16Le(0);
  }
  bytes += Int16Le(0) + Int16Le(titles ? 1 : 0) + std::string(8, '\0');
  dir.Write("STANDARD.FMT", bytes);
}

// Replaces the title (14 characters) and code of line `line` in BOOKS.SET.
inline void SetLineTitle(const TempDir& dir, int line, const std::string& title, int code = 2) {
  std::string rec = title;
  rec.resize(14, ' ');
  rec += Int16Le(code);
  WriteFormatRecord(dir, line, rec);
}

// Report settings held in memory for a test.
struct ReportSettings {
  int destination = 2;
  bool dashed = false, headings = false, lock = false;
  int paper = 60;
};

// Opens BOOKS as the set-up does, loads STANDARD.FMT and applies the
// settings; then runs `body`.
inline void WithOutputProgram(HeadlessSession& s, const ReportSettings& rs, const std::function<void(Program&)>& body) {
  s.Run([&](Platform& p) {
    Modules m;
    InstallOutputModules(m);
    Program prog(p, std::move(m));
    prog.state.CatalogStem = "BOOKS";
    prog.state.CatalogName = "BOOKS.DAT";
    prog.state.FormatFileName = "BOOKS.SET";
    prog.format.OpenFormatFile(prog.files(), "BOOKS");
    prog.format.LoadLineRules();
    prog.store.OpenEntryFile(prog.files(), "BOOKS");
    prog.format.LoadSettings();
    prog.state.ReportFormatName = "STANDARD";
    LoadReportFormat(prog);
    prog.state.Destination = DestinationOf(rs.destination);
    prog.format.DashedLine = rs.dashed;
    prog.format.ColumnHeadings = rs.headings;
    prog.format.LockTopLine = rs.lock;
    prog.format.PaperLength = rs.paper;
    prog.state.Activity = Activity::kSearch;
    body(prog);
  });
}

// Loads each entry and sends it as a run does.
inline void OutputEntries(Program& prog, const std::vector<int>& entries) {
  for (int n : entries) {
    (void)LoadEntry(prog, n);
    if (prog.state.Destination == Destination::kAscii) {
      WriteEntry(prog);
    } else if (prog.state.Destination == Destination::kDbase) {
      EXPECT_EQ(AppendDbaseRecord(prog), CommandOutcome::GoOn()) << n;
    } else {
      OutputEntry(prog);
    }
  }
}

// Printable form of bytes for failure messages: CR, LF, FF, BS spelled out.
inline std::string Visible(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') out += "<CR>";
    else if (c == '\n') out += "<LF>\n";
    else if (c == '\f') out += "<FF>";
    else if (c == '\b') out += "<BS>";
    else out += c;
  }
  return out;
}

}  // namespace zeb::test
