// Benchmark driver for the index kit.
//
//   ndx_bench gen COUNT BLANKPERCENT SEED OUT.TXT   keys of 25 characters, one a
//                                                   line, in random order; the given
//                                                   share of them blank
//   ndx_bench build KEYS.TXT DIR NAME                adds every key (record = line
//                                                   number) to a new index (mode 6),
//                                                   walks it in order, closes it
//   ndx_bench seek KEYS.TXT DIR NAME COUNT SEED      seeks COUNT random keys of the
//                                                   file in the built index
//   ndx_bench seekkeys KEYS.TXT COUNT SEED OUT.TXT   the keys the seek uses, for the
//                                                   peer
// Prints a one-line summary; exit status 1 on any kit failure.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <random>
#include <string>
#include <vector>

#include "dbase/dbase_kit.h"
#include "platform/environment.h"

namespace {

constexpr int kKeyLength = 25;

// The key file as one block; every line is a key of exactly kKeyLength
// characters followed by a line end.
struct Keys {
  std::string text;
  size_t size() const { return text.size() / (kKeyLength + 1); }
  std::string_view operator[](size_t i) const {
    return std::string_view(text).substr(i * (kKeyLength + 1), kKeyLength);
  }
};

// The whole file in one read, so that the time measured is the seeks'.
Keys ReadKeys(const char* path) {
  Keys keys;
  std::FILE* in = std::fopen(path, "rb");
  if (!in) return keys;
  std::fseek(in, 0, SEEK_END);
  const long size = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  keys.text.resize(size_t(size > 0 ? size : 0));
  keys.text.resize(std::fread(keys.text.data(), 1, keys.text.size(), in));
  std::fclose(in);
  return keys;
}

int Gen(long count, int blankPercent, unsigned seed, const char* out) {
  std::mt19937_64 rng(seed);
  std::FILE* f = std::fopen(out, "w");
  if (!f) return 1;
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string key(kKeyLength, ' ');
  for (long i = 0; i < count; ++i) {
    if (int(rng() % 100) < blankPercent) {
      key.assign(kKeyLength, ' ');
    } else {
      for (int c = 0; c < kKeyLength; ++c) key[size_t(c)] = letters[rng() % 26];
    }
    std::fwrite(key.data(), 1, key.size(), f);
    std::fputc('\n', f);
  }
  std::fclose(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zeb;
  if (argc < 2) return 2;
  const std::string cmd = argv[1];
  if (cmd == "gen" && argc == 6) return Gen(std::atol(argv[2]), std::atoi(argv[3]), unsigned(std::atol(argv[4])), argv[5]);
  if (cmd == "seekkeys" && argc == 6) {
    Keys keys = ReadKeys(argv[2]);
    std::mt19937_64 rng(unsigned(std::atol(argv[4])));
    std::ofstream out(argv[5]);
    for (long i = 0; i < std::atol(argv[3]); ++i) out << keys[rng() % keys.size()] << "\n";
    return 0;
  }
  if ((cmd == "build" && argc == 5) || (cmd == "seek" && argc == 7)) {
    Keys keys;
    if (cmd == "seek") keys = ReadKeys(argv[2]);
    Environment env;
    FileSystem fs(argv[3], env);
    DbaseKit kit(fs, [] { return DbfDate{2024, 1, 1}; });
    int h = 0;
    std::string key;
    int record = 0;
    if (cmd == "build") {
      // The keys are read as they are added, so that the memory measured is
      // the build's own.
      if (kit.IndexOpen(h, argv[4], 3, 0, "KEY", kKeyLength, 0, 6) != 0) return 1;
      std::FILE* in = std::fopen(argv[2], "rb");
      if (!in) return 1;
      char line[kKeyLength + 2];
      size_t added = 0;
      while (std::fread(line, 1, kKeyLength + 1, in) == size_t(kKeyLength + 1))
        if (kit.IndexAddKey(h, std::string_view(line, kKeyLength), int(++added)) != 0) return 1;
      std::fclose(in);
      long walked = 0;
      int st;
      for (st = kit.IndexMove(h, key, record, -2); st == 0; st = kit.IndexMove(h, key, record, 1)) ++walked;
      if (st != kKitMovedPastEnd || walked != long(added)) return 1;
      if (kit.IndexClose(h) != 0) return 1;
      std::printf("built and walked %ld keys\n", walked);
      return 0;
    }
    if (kit.IndexOpen(h, argv[4], 3, 0, "", 0, 0, 0) != 0) return 1;
    std::mt19937_64 rng(unsigned(std::atol(argv[6])));
    const long count = std::atol(argv[5]);
    long found = 0;
    for (long i = 0; i < count; ++i) {
      key = std::string(keys[rng() % keys.size()]);
      if (kit.IndexMove(h, key, record, 0) == 0) ++found;
    }
    (void)kit.IndexClose(h);  // only read: closing it writes nothing
    std::printf("seeks %ld found %ld\n", count, found);
    return found == count ? 0 : 1;
  }
  return 2;
}
