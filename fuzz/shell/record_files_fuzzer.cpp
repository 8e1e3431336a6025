// The small record files from outside: QUILSTON.SET, a catalog's macro file
// and its memo file, read through the program's own readers.
#include <cstdint>

#include "../store/fuzz_workdir.h"
#include "macro/macros.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "shell/settings_file.h"
#include "shell/startup.h"
#include "store/memo_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zeb::fuzz::WorkDir dir;
  dir.Put("QUILSTON.SET", data, size);
  dir.Put("FUZZ.MCR", data, size);
  dir.Put("FUZZ.MEM", data, size);

  zeb::SettingsFile settings;
  settings.Open(dir.fs());
  for (int r : {1, 2, 3, 29}) {
    zeb::SettingsRecord rec = settings.Read(r);
    bool bad = false;
    (void)zeb::CatalogNameFromSettings(rec.Name(), rec.Marker(), bad);
    (void)rec.Number(1);
    (void)rec.Number(2);
  }
  settings.Close();

  for (zeb::MacroUse use : {zeb::MacroUse::kTyping, zeb::MacroUse::kEditing}) (void)zeb::ReadMacroFile(dir.fs(), "FUZZ.MCR", use);

  zeb::MemoFile memo;
  memo.OpenMemoFile(dir.fs(), "FUZZ.MEM");
  const double records[] = {1, 2, 3, 0, -1, 1e9, 0.5};
  for (double r : records) {
    try {
      (void)memo.ReadMemo(r);
    } catch (const zeb::RuntimeFailure&) {
      // A record number the file layer refuses is a clean failure.
    }
  }
  return 0;
}
