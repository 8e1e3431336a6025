/*
 * Builds a full program inside the session's run and hands it to the test body. Modules are
 * installed before being moved into the program; menus and start-up follow.
 */
#include "support/catalog_program.h"

#include <gtest/gtest.h>

#include "app/router.h"

#include "entry/entry.h"
#include "index/index.h"
#include "macro/macros.h"
#include "memo/qedit.h"
#include "shell/shell_fixture.h"
#include "shell/startup.h"

namespace zeb::test {

void RunOnCatalog(HeadlessSession& s, const std::function<void(Program&)>& body) {
  s.Run([&](Platform& p) {
    Modules m;
    InstallEntryModules(m);
    InstallMacroModules(m);
    InstallMemoModules(m);
    InstallIndexModules(m);
    InstallKeyRouter(m);
    Program prog(p, std::move(m));
    FillTestMenus(prog);
    (void)StartUpSetUp(prog, kStageA);
    body(prog);
    prog.CloseAllFiles();
  });
  // Reached even when the session ends early, since Run catches that.
  EXPECT_TRUE(s.backend().scriptDone()) << s.backend().stepsLeft() << " script steps left";
}

}  // namespace zeb::test
