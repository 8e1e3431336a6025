// Loads arbitrary bytes as a report format file: the load must give report
// rows 1..21 and lengths inside the load limits, never crash or read outside
// a buffer, and a save and reload must give the same format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "report/report_format.h"

namespace {

// env is declared before fs because the constructor passes it to the FileSystem; members are built
// in this order and destroyed in reverse, so env outlives fs.
struct WorkDir {
  WorkDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zebfmtXXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so tmpl holds the real directory name only after
    // this call.
    if (!::mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    fs = std::make_unique<zeb::FileSystem>(dir, env);
  }
  ~WorkDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal through ec, so the destructor does not
    // throw.
    std::filesystem::remove_all(dir, ec);
  }
  zeb::Environment env;
  std::string dir;
  std::unique_ptr<zeb::FileSystem> fs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zeb;
  if (size > 4096) return 0;
  // One directory serves the whole process; each run truncates and rewrites the same FUZZ.FMT in
  // it.
  static const WorkDir work;
  {
    // The block ends f's lifetime before the same file is opened again through the program's file
    // layer.
    HostFile f;
    f.OpenHost(work.dir + "/FUZZ.FMT", HostFile::Mode::kCreateTruncate);
    if (size) f.WriteAt(0, data, size);
  }
  ReportLines lines;
  for (int i = 1; i <= 21; ++i) {
    lines.widths[static_cast<size_t>(i)] = (i * 7) % 65;
    lines.titles[static_cast<size_t>(i)] = "TITLE         ";
  }
  lines.widths[kEntryNumberItem] = kEntryNumberWidth;
  lines.titles[kEntryNumberItem] = "ENTRY NUMBER  ";
  try {
    ReportFormatFile file;
    file.Open(*work.fs, "FUZZ");
    ReportFormat format;
    const bool stored = ReadReportFormat(file, format, lines);
    if (format.rows < 1 || format.rows > kMaxReportRows) std::abort();
    if (!stored) {
      // The blank format: every line's width, nothing placed.
      for (int i = 1; i <= kReportItems; ++i) {
        const ReportItem& it = format.items[static_cast<size_t>(i)];
        const int expected = i == kEntryNumberItem ? 8 : lines.widths[static_cast<size_t>(i)];
        if (it.length != expected || it.placed() || format.rows != 1) std::abort();
      }
      return 0;
    }
    for (int i = 1; i <= kReportItems; ++i) {
      const int w = lines.widths[static_cast<size_t>(i)];
      const int length = format.items[static_cast<size_t>(i)].length;
      const int limit = format.includeTitles ? w + kTitleExtra : (i == kEntryNumberItem ? 8 : (w < 1 ? 1 : w));
      if (length < 1 || length > limit) std::abort();
      if (ItemDisplayText(lines.titles[static_cast<size_t>(i)], length).size() != static_cast<size_t>(length))
        std::abort();
    }
    WriteReportFormat(file, format);
    // Starts from a fresh object, so a field the reload failed to set would show up as a
    // difference instead of keeping the first load's value.
    ReportFormat again;
    (void)ReadReportFormat(file, again, lines);  // the fields are compared below
    if (again.rows != format.rows || again.includeTitles != format.includeTitles) std::abort();
    for (int i = 1; i <= kReportItems; ++i) {
      const ReportItem& a = format.items[static_cast<size_t>(i)];
      const ReportItem& b = again.items[static_cast<size_t>(i)];
      if (a.length != b.length || a.row != b.row || a.column != b.column) std::abort();
    }
  } catch (const RuntimeFailure&) {
  }
  return 0;
}
