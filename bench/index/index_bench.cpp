// Make new indexes and the sort through the index module, headless, on a
// generated catalog with two indexed lines:
//
//   index_bench make DIR N       writes BIG.DAT/BIG.SET/QUILSTON.SET with N
//                                entries, and the peers' key files
//                                KEYS.TSV (name, city), NAMES.TSV (name, n)
//                                and THREE.TSV (name, city, note, n)
//   index_bench make-wide DIR N  the same files for a catalog of N entries of
//                                21 plain lines of 64 characters
//   index_bench build DIR        Make new indexes, confirmed with "Y"
//   index_bench sort DIR [LINES] the sort on the lines named by their letters
//                                (A unless given) with blank lines included
//                                (BENCH_SORT_BOUND_MIB: its memory bound)
//   index_bench check-build DIR  both indexes hold every entry in key order
//   index_bench check-sort DIR SORTED
//                                the chain runs through every entry in the
//                                order of the entry numbers that end the
//                                lines of SORTED (the peer's output)
//   index_bench search DIR TEXT  a global search for TEXT sent to the Quick
//                                View list, which is closed at the end;
//                                prints the entries found
//   index_bench keys DIR KEYS N  the F-keys KEYS (digits) N times on the main
//                                screen; prints the slowest and the mean
//   index_bench listing DIR      the alphabetical listing of line 1 sent to
//                                the Quick View list; prints its rows
#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/router.h"
#include "dbase/dbase_kit.h"
#include "entry/entry.h"
#include "index/index.h"
#include "shell/main_screen.h"
#include "index/sort_engine.h"
#include "macro/macros.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "report/report.h"
#include "search/output.h"
#include "search/search.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "store/catalog_store.h"
#include "store/codec.h"

namespace {

using namespace zeb;

constexpr const char* kStem = "BIG";
constexpr int kNameWidth = 20;  // line 1, indexed: keys of 20
constexpr int kCityWidth = 16;  // line 2, indexed: keys of 16
constexpr int kNoteWidth = 30;  // line 3, plain

// A small deterministic generator (xorshift), so every run makes the same data.
struct Random {
  uint64_t s = 0x9E3779B97F4A7C15ull;
  uint64_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

std::string Word(Random& r, int minLength, int maxLength) {
  const int n = minLength + r.Below(maxLength - minLength + 1);
  std::string w(1, static_cast<char>('A' + r.Below(26)));
  for (int i = 1; i < n; ++i) w += static_cast<char>('a' + r.Below(26));
  return w;
}

std::string Padded(std::string s, int width) {
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

void WriteRecords(const FileSystem& fs, const std::string& name, int length, const std::vector<std::string>& records) {
  fs.DeleteFileIfPresent(name);
  RecordFile f;
  f.Open(fs, name, length);
  for (size_t i = 0; i < records.size(); ++i) {
    std::string r = records[i];
    r.resize(static_cast<size_t>(length), '\0');
    f.Write(static_cast<int>(i) + 1, reinterpret_cast<const uint8_t*>(r.data()));
  }
}

std::string Int16Bytes(int v) {
  std::string b(2, '\0');
  EncodeInt16(v, reinterpret_cast<uint8_t*>(b.data()));
  return b;
}

// QUILSTON.SET: record 2 names the catalog, record 29 turns beeps on.
void WriteSettings(const FileSystem& fs) {
  std::vector<std::string> settings(29, std::string(42, '\0'));
  settings[1] = Padded(kStem, 40) + Int16Bytes(2);
  settings[28] = Int16Bytes(1);
  WriteRecords(fs, "QUILSTON.SET", 42, settings);
}

// BIG.DAT's header as the setup screen writes it.
void WriteHeader(const FileSystem& fs, const std::array<int, kLineCount + 1>& widths, int recordLength) {
  fs.DeleteFileIfPresent(std::string(kStem) + ".DAT");
  RecordFile header;
  header.Open(fs, std::string(kStem) + ".DAT", recordLength);
  std::vector<uint8_t> bytes(static_cast<size_t>(recordLength), 0);
  EncodeHeaderLayout(widths, recordLength, bytes.data());
  header.Write(1, bytes.data());
}

// 21 plain lines of 64: "LINE ii OF ENTRY nnnnnnnnn" and blanks.
void MakeWide(const std::string& dir, long entries) {
  const Environment env;
  const FileSystem fs(dir, env);
  WriteSettings(fs);
  std::vector<std::string> format;
  for (int i = 1; i <= kLineCount; ++i)
    format.push_back(Padded("LINE " + std::to_string(i), kTitleWidth) + Int16Bytes(2));
  WriteRecords(fs, std::string(kStem) + ".SET", 16, format);
  std::array<int, kLineCount + 1> widths{};
  for (int i = 1; i <= kLineCount; ++i) widths[i] = kMaxLineWidth;
  WriteHeader(fs, widths, kMaxRecordLength);
  CatalogStore store;
  store.OpenEntryFile(fs, kStem);
  store.File().SetWriteBatching(true);
  char text[kMaxLineWidth + 1];
  for (long n = 1; n <= entries; ++n) {
    store.ClearRecord();
    store.SetStatus(kStatusSaved);
    for (int i = 1; i <= kLineCount; ++i) {
      std::snprintf(text, sizeof text, "LINE %02d OF ENTRY %09ld", i, n);
      store.SetLineText(i, Padded(text, kMaxLineWidth));
    }
    store.WriteEntry(static_cast<double>(n));
  }
  store.File().SetWriteBatching(false);
  store.WriteCount(static_cast<double>(entries));
  store.CloseEntryFile();
}

void Make(const std::string& dir, long entries) {
  const Environment env;
  const FileSystem fs(dir, env);
  WriteSettings(fs);
  // BIG.SET: lines 1 and 2 indexed, line 3 plain, the rest unused.
  std::vector<std::string> format;
  const char* titles[] = {"LAST NAME", "CITY", "NOTE"};
  for (int i = 1; i <= kLineCount; ++i) {
    const bool used = i <= 3;
    format.push_back(Padded(used ? titles[i - 1] : "LINE " + std::to_string(i), kTitleWidth) +
                     Int16Bytes(i <= 2 ? 3 : 2));
  }
  WriteRecords(fs, std::string(kStem) + ".SET", 16, format);
  // BIG.DAT: the header as the setup screen writes it, then the entries.
  std::array<int, kLineCount + 1> widths{};
  widths[1] = kNameWidth;
  widths[2] = kCityWidth;
  widths[3] = kNoteWidth;
  const int recordLength = 17 + kNameWidth + kCityWidth + kNoteWidth;
  WriteHeader(fs, widths, recordLength);
  Random r;
  std::vector<std::string> cities;
  for (int i = 0; i < 400; ++i) cities.push_back(Word(r, 4, 14));
  TextWriter keys, names, three;
  keys.Create(fs, "KEYS.TSV");
  names.Create(fs, "NAMES.TSV");
  three.Create(fs, "THREE.TSV");
  CatalogStore store;
  store.OpenEntryFile(fs, kStem);
  store.File().SetWriteBatching(true);
  for (long n = 1; n <= entries; ++n) {
    // One name in 50 is blank; many names and all cities repeat.
    const std::string name = r.Below(50) == 0 ? "" : Word(r, 3, 9) + (r.Below(2) ? Word(r, 3, 9) : "");
    const std::string city = cities[static_cast<size_t>(r.Below(static_cast<int>(cities.size())))];
    store.ClearRecord();
    store.SetStatus(kStatusSaved);
    store.SetLineText(1, name);
    store.SetLineText(2, city);
    store.SetLineText(3, "Note " + std::to_string(n));
    store.WriteEntry(static_cast<double>(n));
    keys.Write(Padded(name, kNameWidth) + "\t" + Padded(city, kCityWidth) + "\n");
    names.Write(Padded(name, kNameWidth) + "\t" + std::to_string(n) + "\n");
    three.Write(Padded(name, kNameWidth) + "\t" + Padded(city, kCityWidth) + "\t" +
                Padded("Note " + std::to_string(n), kNoteWidth) + "\t" + std::to_string(n) + "\n");
  }
  three.Close();
  store.File().SetWriteBatching(false);
  store.WriteCount(static_cast<double>(entries));
  store.CloseEntryFile();
  keys.Close();
  names.Close();
}

// Runs `body` on the catalog set up from stage A, with the keys of `script`
// waiting in the keyboard; true when every key was taken.
bool RunHeadless(const std::string& dir, const std::vector<ScriptStep>& script,
                 const std::function<void(Program&)>& body) {
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend* keys = backend.get();
  for (const ScriptStep& step : script) keys->Add(step);
  Environment env;
  if (!env.Get("ZEB_DRIVE_C")) env.Set("ZEB_DRIVE_C", dir);
  Platform platform(std::move(backend), std::make_unique<RecordingProcessRunner>(), env, dir);
  try {
    Modules m;
    InstallEntryModules(m);
    InstallMacroModules(m);
    InstallIndexModules(m);
    InstallReportModules(m);
    InstallSearchModules(m);
    InstallOutputModules(m);
    InstallKeyRouter(m);
    Program prog(platform, std::move(m));
    (void)StartUpSetUp(prog, kStageA);
    body(prog);
    prog.CloseAllFiles();
  } catch (const SessionEnded&) {
    std::fprintf(stderr, "index_bench: the program waited for a key the script does not hold\n");
    return false;
  }
  return keys->scriptDone();
}

DbfDate Today() { return DbfDate{1995, 1, 1}; }

// Every key and entry number of an index, in index order.
std::vector<std::pair<std::string, int>> ReadIndex(const FileSystem& fs, const std::string& name) {
  DbaseKit kit(fs, Today);
  int h = 0;
  std::vector<std::pair<std::string, int>> out;
  if (kit.IndexOpen(h, name, 3, 0, "X", 1, 0, 0) != 0) return out;
  std::string key;
  int record = 0;
  for (int st = kit.IndexMove(h, key, record, -2); st == 0; st = kit.IndexMove(h, key, record, 1))
    out.emplace_back(key, record);
  (void)kit.IndexClose(h);  // only read: closing it writes nothing
  return out;
}

bool CheckBuild(const std::string& dir) {
  const Environment env;
  const FileSystem fs(dir, env);
  CatalogStore store;
  store.OpenEntryFile(fs, kStem);
  const int count = static_cast<int>(store.EntryCount());
  for (int line = 1; line <= 2; ++line) {
    const auto pairs = ReadIndex(fs, IndexFileName(kStem, line));
    if (static_cast<int>(pairs.size()) != count) {
      std::fprintf(stderr, "index of line %d: %zu keys for %d entries\n", line, pairs.size(), count);
      return false;
    }
    std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
    for (size_t k = 0; k < pairs.size(); ++k) {
      const auto& [key, n] = pairs[k];
      if (n < 1 || n > count || seen[static_cast<size_t>(n)] || (k > 0 && pairs[k - 1].first > key)) {
        std::fprintf(stderr, "index of line %d: out of order at %zu\n", line, k);
        return false;
      }
      seen[static_cast<size_t>(n)] = true;
      store.ReadEntry(n);
      if (store.LineText(line) != key) {
        std::fprintf(stderr, "index of line %d: entry %d has another key\n", line, n);
        return false;
      }
    }
  }
  return true;
}

// The entry numbers that end the lines of a sorted peer output, in order.
std::vector<int> PeerOrder(const std::string& path) {
  std::vector<int> order;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return order;
  char line[512];
  while (std::fgets(line, sizeof line, f)) {
    const char* tab = std::strrchr(line, '\t');
    order.push_back(std::atoi(tab ? tab + 1 : line));
  }
  std::fclose(f);
  return order;
}

bool CheckSort(const std::string& dir, const std::string& sorted) {
  const Environment env;
  const FileSystem fs(dir, env);
  CatalogStore store;
  store.OpenEntryFile(fs, kStem);
  const int count = static_cast<int>(store.EntryCount());
  const std::vector<int> want = PeerOrder(sorted);
  if (static_cast<int>(want.size()) != count) {
    std::fprintf(stderr, "the peer sorted %zu of %d entries\n", want.size(), count);
    return false;
  }
  // Record 26 of the format file: the flag, the last and the first entry.
  RecordFile set;
  set.Open(fs, std::string(kStem) + ".SET", 16);
  std::array<uint8_t, 16> r26{};
  set.Read(26, r26.data());
  if (DecodeReal4(r26.data()) != 1) {
    std::fprintf(stderr, "the sort is not in force\n");
    return false;
  }
  int n = static_cast<int>(DecodeReal4(r26.data() + 8));
  const int last = static_cast<int>(DecodeReal4(r26.data() + 4));
  int previous = 0, steps = 0;
  while (n >= 1 && n <= count && steps < count) {
    if (want[static_cast<size_t>(steps)] != n) {
      std::fprintf(stderr, "chain step %d is entry %d, the peer has %d\n", steps, n, want[static_cast<size_t>(steps)]);
      return false;
    }
    store.ReadEntry(n);
    ++steps;
    if (static_cast<int>(store.Previous()) != (previous ? previous : n)) {
      std::fprintf(stderr, "entry %d links back to %d, not %d\n", n, static_cast<int>(store.Previous()), previous);
      return false;
    }
    previous = n;
    const int next = static_cast<int>(store.Next());
    if (next == n) break;
    n = next;
  }
  if (steps != count || previous != last) {
    std::fprintf(stderr, "chain holds %d of %d entries\n", steps, count);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc >= 3 ? argv[1] : "";
  if (argc < 3 || ((mode == "make" || mode == "make-wide") && argc != 4)) {
    std::fprintf(stderr, "usage: index_bench make|build|sort|search|check-build|check-sort DIR [N|TEXT]\n");
    return 2;
  }
  const std::string dir = argv[2];
  try {
    if (mode == "make") {
      Make(dir, std::strtol(argv[3], nullptr, 10));
      return 0;
    }
    if (mode == "make-wide") {
      MakeWide(dir, std::strtol(argv[3], nullptr, 10));
      return 0;
    }
    if (mode == "build")
      return RunHeadless(dir, {KeyEvent{'Y', 0}}, [](Program& prog) { (void)MakeNewIndexes(prog); }) ? 0 : 1;
    if (mode == "sort") {
      // The lines as the levels (A unless given), F6 to start, Enter: blank
      // lines included. BENCH_SORT_BOUND_MIB sets the sort's memory bound
      // (to time and check the sorted runs on disk).
      if (const char* bound = std::getenv("BENCH_SORT_BOUND_MIB"))
        SetSortMemoryBound(static_cast<size_t>(std::strtoul(bound, nullptr, 10)) << 20);
      std::vector<ScriptStep> script;
      for (const char c : std::string(argc >= 4 ? argv[3] : "A")) script.push_back(KeyEvent{static_cast<uint8_t>(c), 0});
      script.push_back(KeyEvent{0, static_cast<uint8_t>(kScanF1 + 5)});
      script.push_back(KeyEvent{13, 0});
      return RunHeadless(dir, script, [](Program& prog) {
               (void)SortModule(prog, 7, 0);  // the menu is a run: the key loop drives it
               (void)MainLoop(prog);
             })
                 ? 0
                 : 1;
    }
    if (mode == "search" && argc == 4) {
      // The text and Enter at the prompt; once the run waits (the list is
      // shown), Esc closes it. A key typed ahead would stop the run.
      std::vector<ScriptStep> script;
      for (const char c : std::string(argv[3])) script.push_back(KeyEvent{static_cast<uint8_t>(c), 0});
      script.push_back(KeyEvent{13, 0});
      script.push_back(WaitStep{1});
      // The entries found: the rows of the list.
      Program* running = nullptr;
      script.push_back(CheckStep{[&running] { std::printf("%d\n", running ? running->state.quickViewCount : 0); }});
      script.push_back(KeyEvent{27, 0});
      return RunHeadless(dir, script, [&running](Program& prog) {
               running = &prog;
               prog.state.Destination = Destination::kQuickView;
               // The run ends when Esc closes the list (the set-up again);
               // the list waits for its keys as the key loop would give them.
               if (!GlobalSearch(prog).Restarts()) (void)WaitOnExclusiveRun(prog);
             })
                 ? 0
                 : 1;
    }
    if (mode == "listing") {
      // The alphabetical listing of line 1 (the name) sent to the Quick
      // View list; once the list is shown, the rows of its work file are
      // printed (one per entry listed) and Esc closes it.
      std::vector<ScriptStep> script;
      script.push_back(WaitStep{1});
      script.push_back(CheckStep{[dir] {
        // The work file, whatever the case of its name on the host.
        uintmax_t bytes = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
          std::string name = e.path().filename().string();
          for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (name == "QUIKVIEW.TMP") bytes = e.file_size();
        }
        // Row text: "│" and the line for each of the three lines, then the number.
        const uintmax_t row = 1 + kNameWidth + 1 + kCityWidth + 1 + kNoteWidth + 4;
        std::printf("%ju\n", bytes / row);
      }});
      script.push_back(KeyEvent{27, 0});
      return RunHeadless(dir, script, [](Program& prog) {
               prog.state.Destination = Destination::kQuickView;
               prog.state.CursorRow = 3;  // line 1
               if (!AlphabeticalListing(prog).Restarts()) (void)WaitOnExclusiveRun(prog);
             })
                 ? 0
                 : 1;
    }
    if (mode == "keys" && argc == 5) {
      // KEYS is a string of F-key numbers (1 = F1 ... 9 = F9) pressed one
      // after the other on the main screen, each once the one before has
      // been handled; prints the milliseconds of the slowest and the mean.
      std::vector<ScriptStep> script;
      Program* running = nullptr;
      const int repeat = static_cast<int>(std::strtol(argv[4], nullptr, 10));
      std::vector<double> ms;
      auto last = std::chrono::steady_clock::now();
      auto mark = [&ms, &last](bool count) {
        const auto now = std::chrono::steady_clock::now();
        if (count) ms.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
      };
      script.push_back(WaitStep{1});
      script.push_back(CheckStep{[mark] { mark(false); }});
      for (int k = 0; k < repeat; ++k)
        for (const char c : std::string(argv[3])) {
          script.push_back(KeyEvent{0, static_cast<uint8_t>(kScanF1 + (c - '1'))});
          script.push_back(WaitStep{1});
          script.push_back(CheckStep{[mark] { mark(true); }});
        }
      double entry = 0;
      script.push_back(CheckStep{[&] { entry = running ? running->store.CurrentEntry() : 0; }});
      (void)RunHeadless(dir, script, [&running](Program& prog) {
        running = &prog;
        (void)MainLoop(prog);
      });
      double most = 0, sum = 0;
      for (const double m : ms) {
        most = std::max(most, m);
        sum += m;
      }
      std::printf("keys=%zu slowest_ms=%.3f mean_ms=%.3f entry=%.0f\n", ms.size(), most, ms.empty() ? 0.0 : sum / ms.size(),
                  entry);
      return 0;
    }
    if (mode == "check-build") return CheckBuild(dir) ? 0 : 1;
    if (mode == "check-sort" && argc == 4) return CheckSort(dir, argv[3]) ? 0 : 1;
  } catch (const RuntimeFailure& f) {
    std::fprintf(stderr, "index_bench: %s (error %d)\n", f.what(), f.error());
    return 1;
  }
  std::fprintf(stderr, "index_bench: unknown mode %s\n", mode.c_str());
  return 2;
}
