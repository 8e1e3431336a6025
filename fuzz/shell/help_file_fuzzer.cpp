// The help file from outside: the title screen's stamp and menu texts, the
// help pages and the problem report's explanation lines, read through the
// program's own readers from arbitrary bytes.
#include <cstdint>
#include <memory>

#include "../store/fuzz_workdir.h"
#include "platform/headless.h"
#include "shell/help.h"
#include "shell/program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zeb::fuzz::WorkDir dir;
  dir.Put("QUILLSTN.HLP", data, size);
  zeb::TextReader in;
  in.Open(dir.fs(), "QUILLSTN.HLP");
  std::string line;
  int n = 0;
  while (n < 133 && in.ReadLine(line)) ++n;
  zeb::FieldReader fields(in);
  (void)fields.NextNumber();
  // The menu texts go into a program's table, as the title screen loads them.
  static std::unique_ptr<zeb::Platform> platform = [] {
    return std::make_unique<zeb::Platform>(std::make_unique<zeb::HeadlessBackend>(),
                                           std::make_unique<zeb::RecordingProcessRunner>(), zeb::Environment{},
                                           std::string("/"));
  }();
  zeb::Program prog(*platform);
  zeb::LoadMenuTexts(prog, fields);
  // Whatever follows is read to the end, field by field.
  for (int i = 0; i < 100000 && !in.AtEnd(); ++i) fields.Next();
  return 0;
}
