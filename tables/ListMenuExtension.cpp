// The Edit-menu items of the language's list windows.
#include "tables/ListMenuExtension.h"

#include "core/UiText.h"
#include "tables/TCollectionGrid.h"

namespace {
constexpr unsigned kCmdSelectAll = 170;
}

void TRecordListMenuExt::AddItems() {
  // Zone 2 puts each entry right after "select all": they read "Сброс
  // выделения", a separator, "Режим выделения".
  if (selectionMode_) {
    AddItem(2, CmdListChooseMode, true, trw::UiText(15367));
    AddSeparator(2);
  }
  if (reset_) AddItem(2, CmdListMark, true, trw::UiText(15366));
  AddExtActionList(1, actions_);
}

// Find in files and replace; the separator and recount after "select all".
void TRecordListMenuExt::HideStandardItems() {
  HideItemsAt(CmdFind, 1, 2);
  HideItemsAt(kCmdSelectAll, 1, 2);
}

// Then the separator and "select all" that now follow find.
void TChoiceListMenuExt::HideStandardItems() {
  TRecordListMenuExt::HideStandardItems();
  HideItemsAt(CmdFind, 1, 2);
}
