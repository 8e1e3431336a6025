// A program on a session's catalog, as the start leaves it, for tests that
// run one command of the entry, index or file modules.
#pragma once

#include <functional>

#include "shell/program.h"
#include "support/session.h"

namespace zeb::test {

// Sets up the shell on the session's catalog (start-up set-up from stage
// A, the entry, macro and index modules and the key router installed, the
// test menus filled)
// and runs `body` on it; then the session's script must be used up.
void RunOnCatalog(HeadlessSession& s, const std::function<void(Program&)>& body);

}  // namespace zeb::test
