// zeb_make_samples: writes the sample catalogs into a directory.
//
//   zeb_make_samples DIRECTORY
#include <cstdio>
#include <exception>
#include <string>

#include "platform/environment.h"
#include "platform/files.h"
#include "tools/sample_catalogs.h"

// Exits with 2 for a wrong argument count, 1 when building or writing a catalog throws, and 0 when
// all are written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("Usage: zeb_make_samples DIRECTORY\n", stderr);
    return 2;
  }
  try {
    const zeb::Environment env;
    const zeb::FileSystem fs(argv[1], env);
    // A failure ends the loop; catalogs already listed on standard output stay written.
    for (const zeb::samples::SampleCatalog& c : zeb::samples::SampleCatalogs()) {
      zeb::samples::WriteSampleCatalog(fs, c);
      std::printf("%s: %zu entries\n", c.stem.c_str(), c.entries.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zeb_make_samples: %s\n", e.what());
    return 1;
  }
  return 0;
}
