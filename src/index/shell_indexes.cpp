// ShellIndexes: the listings' and searches' door to the shell's indexes.
#include "index/index.h"
#include "shell/program.h"

namespace zeb {

ShellIndexes::ShellIndexes(Program& prog) : s_(prog.State<IndexState>()) {}

int ShellIndexes::Handle(int line) const {
  // Lines count from 1, so 0 or anything above kLineCount yields 0 instead of indexing outside the
  // array.
  return line >= 1 && line <= kLineCount ? s_.IndexHandle[static_cast<size_t>(line)] : 0;
}

int ShellIndexes::KeyLength(int line) const {
  return line >= 1 && line <= kLineCount ? s_.KeyLength[static_cast<size_t>(line)] : 0;
}

void ShellIndexes::StartWalk(int line) {
  s_.walkLine = line;
  s_.walkBeforeFirst = false;
}

// Unlike StartWalk, this leaves walkBeforeFirst as it was.
void ShellIndexes::SetStartingPoint(int line) {
  s_.startingPointSet = true;
  s_.walkLine = line;
}

void ShellIndexes::ResetWalk() {
  s_.startingPointSet = false;
  s_.walkLine = 0;
  s_.walkBeforeFirst = false;
}


}  // namespace zeb
