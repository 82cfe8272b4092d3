#include "blankwin/TipOpChooser.h"

// No typical operation files are read by this program: there is never a list
// to choose from, so adding goes straight on to the operation dialog.
bool RunTipOperChooser(TUiObject*, bool& cancelled) {
  cancelled = false;
  return false;
}
