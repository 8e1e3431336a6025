// zebmanul: prints the order form and the user's manual of ZEB.
#include <cstdio>
#include <string>

#include "app/host_main.h"
#include "manual/manual_printer.h"

namespace {

constexpr const char* kUsage =
    "Usage: zebmanul\n"
    "       zebmanul --help | --version\n"
    "\n"
    "Prints the order form ORDER.FRM and the user's manual ZEB.DOC of ZEB\n"
    "to the printer while it shows information screens. Both files are\n"
    "looked up in the current directory, then in ZEB_DATA_DIR.\n"
    "\n"
    "Settings (environment variables):\n"
    "  ZEB_PRINTER        file or device for printed output, NAME.pdf for a PDF\n"
    "                     document, or |program args\n"
    "                     (default: PRINTER.OUT in the current directory)\n"
    "  ZEB_DATA_DIR       where the shipped ORDER.FRM and ZEB.DOC are looked up\n"
    "  NO_COLOR           monochrome screen\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("zebmanul %s\n", ZEB_VERSION);
      return 0;
    }
    std::fprintf(stderr, "zebmanul: takes no arguments (try --help)\n");
    return 2;
  }

  // The program's last words are printed once the terminal is back to
  // normal, so that they stay on it after the program has ended.
  std::string lastWords;
  const int status = zeb::RunOnTerminal("zebmanul", false, [&](zeb::Platform& platform) {
    lastWords = zeb::RunManualPrinter(platform);
    return std::string();
  });
  if (status == 0 && !lastWords.empty()) std::printf("%s\n", lastWords.c_str());
  return status;
}

