/*
 * Lets the user pick an account from the chart in a modal dialog, and offers that dialog and an
 * account lookup to input fields through the shared field services. SelectScetDialog fills in the
 * parameters and starting code, runs the dialog and copies the chosen code back on OK.
 */
#include "accwindows/ScetSelect.h"

#include <memory>

#include "accounting/HozOp.h"
#include "accounting/PlScet.h"
#include "accwindows/PlScetWindow.h"
#include "core/AcctCode.h"
#include "core/IniFile.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/FieldServices.h"
#include "winframe/TUiMessage.h"

using trw::UiText;

namespace {

constexpr int kSelectVisibleRows = 15;
constexpr int kSelectWidthChars = 72;

// Params and Code must be set before Construct, as CreateGrid builds the chart from Params.
class TScetSelectDialog : public TFilterSelectDialog {
 public:
  TScetViewParams Params;
  PStr Code;
  TPlScetGrid* Chart = nullptr;

  TScetSelectDialog(TUiObject* owner, const std::string& caption) : TFilterSelectDialog(owner, caption.c_str()) {
    HelpContext = 4202;
  }
  TTableGrid* CreateGrid(TSelectTableFrame* frame, uint32_t, void*) override {
    Chart = new TPlScetGrid(frame, Params, 0);
    return Chart;
  }
  void AfterShow() override {
    TFilterSelectDialog::AfterShow();
    if (!Chart) return;
    // The rows are loaded first, then the starting code is looked for among them.
    Chart->Refresh();
    if (Code.Len()) Chart->SetPositionCode(Code);
    if (Chart->Window) SetFocus(Chart->Window);
  }
  void Ok(TUiMessage& m) override {
    // A row that refuses activation keeps the dialog open and Code as it was.
    if (!Chart || !Chart->ActivateRow()) return;
    Chart->CurrentCode(Code);
    TFilterSelectDialog::Ok(m);
  }
};

// An empty code gives None without a search.
TScetLookup LookupScet(const PStr& code) {
  std::unique_ptr<TScetRec> account(code.Len() ? FindScet(code) : nullptr);
  if (!account) return TScetLookup::None;
  return account->HasChildren() ? TScetLookup::HasSubScets : TScetLookup::Found;
}

}  // namespace

bool SelectScetDialog(TUiObject* owner, const PStr& caption, PStr& code, int options) {
  if (!PlScetDb) return false;
  auto* dialog = new TScetSelectDialog(owner, std::string(caption.View()).substr(0, 127));
  dialog->Params.Title = std::string(caption.View()).substr(0, 127);
  dialog->Params.Mode = uint8_t(SysIniReadInt("ScetSelDlg", "SelType", 0));
  // A stored mode beyond the last known one falls back to the chart.
  if (dialog->Params.Mode > kScetModeClosing) dialog->Params.Mode = kScetModeChart;
  dialog->Params.ActivationOptions = uint16_t(options);
  dialog->Params.NoMenuExtension = true;
  dialog->Code = PStr(code.View().substr(0, kAcctCodeMax));
  TFilterSelectDialog::TArgs args;
  args.buttonFlags = 0x80 | 0x100;
  args.visibleRows = kSelectVisibleRows;
  args.userButtons.push_back({std::string("&Найти"_ru), uint16_t(CmdFind)});
  args.userButtons.push_back({UiText(14426), uint16_t(kCmdChooseView)});
  dialog = TFilterSelectDialog::Construct(dialog, args);
  if (!dialog) return false;
  // The table's columns are measured only once it has rows: it gets the width of a chart row now.
  if (dialog->Frame && dialog->Frame->W < kSelectWidthChars * dialog->CharWidth) {
    dialog->Frame->W = kSelectWidthChars * dialog->CharWidth;
    dialog->ExtendToFit(dialog->Frame, true);
  }
  TUiHold hold(dialog);
  // The dialog may be gone once RunDialog returns, so its code is read, and the object freed, only
  // while the hold is alive. Otherwise the caller's code stays unchanged.
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  if (ok) code = dialog->Code;
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}

void InstallScetFieldServices() {
  // Starts from the current set, so services other than these three are kept.
  TFieldServices services = FieldServices();
  services.SelectScet = SelectScetDialog;
  services.FindScet = LookupScet;
  services.ShowScetNotFound = [](TUiObject* owner, const PStr& code) { ShowScetNotFound(owner, code); };
  SetFieldServices(services);
}
