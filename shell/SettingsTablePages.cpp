// The settings pages that hold a table: "Меню", "События" and "Пользователи".
// They have no transfer segment: their tables edit the data directly.
#include <algorithm>

#include "blankwin/appevents/AppEventTable.h"
#include "datawin/database/UserList.h"
#include "shell/MenuEditor.h"
#include "shell/SettingsNotebook.h"
#include "shell/SettingsPages.h"

namespace {

enum class TTableKind { Menus, Events, Users };

class TTablePage : public TSettingsPage {
 public:
  TTableKind Kind;
  TTableFrame* Frame = nullptr;

  TTablePage(TUiDialog* owner, TTableKind kind, uint16_t title, uint16_t help)
      : TSettingsPage(owner, title, help), Kind(kind) {}

  bool BuildControls() override {
    switch (Kind) {
      case TTableKind::Menus: Frame = NewMenuEditFrame(this); break;
      case TTableKind::Events: Frame = NewAppEventFrame(this); break;
      case TTableKind::Users: Frame = NewUserListFrame(this); break;
    }
    if (!Frame) return false;
    SIZE size = Frame->GetEmbeddedSize(8);
    RECT cell = CellRect(1, 1, 1, 1, false);
    Frame->X = cell.left;
    Frame->Y = cell.top;
    if (Kind == TTableKind::Users) size.cx -= 5 * CharWidth;
    // The notebook with the page stays on the screen.
    Frame->W = std::max<int32_t>(0, std::min<int32_t>(size.cx, GetSystemMetrics(SM_CXFULLSCREEN) - 12 * CharWidth));
    Frame->H = std::max<int32_t>(0, std::min<int32_t>(size.cy, GetSystemMetrics(SM_CYFULLSCREEN) - 12 * CharHeight));
    DisableEnterAdvance();
    if (!AddControl(Frame, nullptr)) return false;
    // Made after the page: a table that cannot open (no right, no database)
    // leaves the page empty instead of failing the notebook.
    Frame->SetCreateWithParent(false);
    return true;
  }
  void AfterLoad() override {
    if (Frame && !Frame->Window && !Frame->CreateHandle()) {
      TUiObject::Free(Frame);
      Frame = nullptr;
    }
  }
  bool Dispatch(TUiMessage& m) override {
    bool done = TSettingsPage::Dispatch(m);
    if (!m.Route && m.Msg == WM_SIZE && Frame && Frame->Window)
      MoveWindow(Frame->Window, 0, 0, LOWORD(m.LParam), HIWORD(m.LParam), TRUE);
    return done;
  }
  bool QueryCancel() override {
    if (!Frame) return true;
    if (Kind == TTableKind::Menus) {
      if (auto* editor = static_cast<TMenuEditFrame*>(Frame)->Editor(); editor && editor->Changed) MenuSettingsChanged = true;
    } else if (Kind == TTableKind::Events) {
      if (auto* table = static_cast<TAppEventFrame*>(Frame)->Table(); table && table->Changed) EventSettingsChanged = true;
    }
    return true;
  }
};

}  // namespace

TUiDialog* NewMenusPage(TUiDialog* owner) { return NewUiDialog<TTablePage>(owner, TTableKind::Menus, 14875, 4008); }
TUiDialog* NewEventsPage(TUiDialog* owner) { return NewUiDialog<TTablePage>(owner, TTableKind::Events, 22258, 4009); }
TUiDialog* NewUsersPage(TUiDialog* owner) { return NewUiDialog<TTablePage>(owner, TTableKind::Users, 15017, 4007); }
