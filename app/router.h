// The key router and the other decisions that more than one module has a
// say in, made in one place.
//
// A key the shell does not take itself (its own keys are the menu letters
// with Alt, Esc, PgDn, Ctrl+PgDn, Ctrl+A, Ctrl+C, Ctrl+J and Ctrl+P, and Alt
// keys bound to macros) goes through RouteKey: first to the active run (a
// search, listing or Quick View paused on an entry: prog.runs().Offer,
// shell/run.h), then to the entry form (EntryFormKey). So F2 in Edit shows the next entry (the
// form's F2, since no run is active in Edit), F2 in a paused search finds
// the next match (the run's F2).
#pragma once

#include <optional>
#include <string>

#include "shell/program.h"

namespace zeb {

// A key for the run, then the form: what the command of the one that takes
// it leaves the key loop to do; no value when neither takes it.
[[nodiscard]] std::optional<CommandOutcome> RouteKey(Program& prog, const Key& key);

// Sets modules.routeKey to RouteKey, and Edit 3 (Back) to go on backward
// in a paused search and to the previous entry otherwise. After the
// entry form's and the search's modules.
void InstallKeyRouter(Modules& modules);

// Sets modules.rebuildMenuTexts: the report settings' texts, then the Sort
// text of the Utilities menu.
void InstallMenuTexts(Modules& modules);

}  // namespace zeb
