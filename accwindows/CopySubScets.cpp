/*
 * Copies the accounts below one account so that they stand below another. RunCopySubScets runs the
 * dialog, takes the target and the choice for existing codes out of it and passes them to
 * CopySubScets, which needs no dialog of its own. The copying has two passes: matching accounts
 * are first cloned into memory, then inserted one at a time. The result keeps what was found apart
 * from what was written, since a run may stop or fail halfway.
 */
#include "accwindows/CopySubScets.h"

#include <memory>
#include <string>
#include <vector>

#include "accounting/AppNotices.h"
#include "accounting/PlScet.h"
#include "accwindows/ScetDialog.h"
#include "blankwin/AppHooks.h"
#include "core/AcctCode.h"
#include "core/MessageBox.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "database/TCodeTable.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiValueBox.h"
#include "winframe/TWaitProgress.h"

using trw::UiText;

namespace {

std::string NameOf(const unsigned char* code) {
  std::unique_ptr<TScetRec> account(code[0] ? FindScetIfAny(code) : nullptr);
  return account ? std::string(account->Name.View()) : std::string();
}

}  // namespace

TCopySubScetsDialog::TCopySubScetsDialog(TUiObject* owner, const unsigned char* source)
    : TUiDialog(owner, UiText(15183).c_str(), 1) {
  CopyScetCode(source, Source);
}

bool TCopySubScetsDialog::BuildControls() {
  // A code is text: shown as typed, not aligned as a number would be.
  SourceInput = TUiAccountInput::Construct(this, 12, 1, false, nullptr, 50);
  auto* sourceName = TUiValueBox::Construct(this, NameOf(Source).c_str(), 12, 2, 50);
  TargetInput = TUiAccountInput::Construct(this, 12, 4, false, nullptr, 50);
  TargetName = TUiValueBox::Construct(this, "", 12, 5, 50);
  // The order of the entries carries meaning: index 0 is skip and 1 is replace, which is how
  // Existing stores the choice and Ok reads it back.
  ExistingBox = TUiComboBox::ConstructDropList(this, 26, 7, NewStrListRes({15187, 15188}));
  return AddControlEx(SourceInput, UiText(14830).c_str(), true, 0, false) && AddControl(sourceName, nullptr) &&
         AddControlEx(TargetInput, UiText(14831).c_str(), true, 0, false) && AddControl(TargetName, nullptr) &&
         AddControlEx(ExistingBox, UiText(15186).c_str(), true, 0, true) && AddStdButtons(0x40 | 0x100);
}

void TCopySubScetsDialog::AfterShow() {
  SourceInput->SetText(Source);
  EnableControl(SourceInput, false);
  ExistingBox->SetData(Existing);
  if (TargetInput->Window) SetFocus(TargetInput->Window);  // the one field to type
  RefreshControls();
}

// The target's name follows what is typed; OK waits for an existing other account.
void TCopySubScetsDialog::RefreshControls() {
  if (!Placed || !TargetInput) return;
  TargetInput->GetText(Target);
  NormalizeScetCode(Target);
  // The name is looked up again only when the code has changed; shown_ makes the first call fill
  // the box even if the target is still empty and so equal to shownTarget_.
  if (!shown_ || !(Target == shownTarget_)) TargetName->SetText(PStr(NameOf(Target).substr(0, 200)));
  shown_ = true;
  shownTarget_ = Target;
  EnableButton(IDOK, Target.Len() > 0 && ScetExists(Target) && CompareScetCodes(Target, Source) != 0);
}

void TCopySubScetsDialog::Ok(TUiMessage& m) {
  TargetInput->GetText(Target);
  NormalizeScetCode(Target);
  // The same conditions as for the button, tested on text read afresh; if one fails the base Ok is
  // not reached.
  if (!Target.Len() || !ScetExists(Target) || CompareScetCodes(Target, Source) == 0) return;
  Existing = ExistingBox->GetData() == 1 ? 1 : 0;
  TUiDialog::Ok(m);
}

TCopySubScetsResult CopySubScets(TUiObject* owner, const unsigned char* source, const unsigned char* target,
                                 bool replace) {
  TCopySubScetsResult result;
  if (!PlScetDb) {
    result.Failed = true;
    return result;
  }
  // The source itself is not copied: the target keeps its own name and kind.
  std::vector<std::unique_ptr<TScetRec>> copies;
  std::string from(reinterpret_cast<const char*>(source + 1), source[0]);
  std::string to(reinterpret_cast<const char*>(target + 1), target[0]);
  // All clones are gathered before the first insert. With source 50 and target 50.1 the new codes
  // would also lie under 50, and a walk still running could meet its own output.
  SelectCodeItems(PlScetDb, source, [&](TCodeItem* item) {
    if (!AcctCodeMatches(item->Code, source) || CompareScetCodes(item->Code, source) == 0) return false;
    std::unique_ptr<TScetRec> copy(static_cast<TScetRec*>(item->Clone()));
    if (!copy) return false;
    // Only the leading part is exchanged: copying 50 to 51, the account 50.2 loses its first two
    // characters and becomes 51.2. The result is cut at kAcctCodeMax characters.
    copy->Code = PStr((to + std::string(item->Code.View()).substr(from.size())).substr(0, kAcctCodeMax));
    copy->Id = -1;
    copies.push_back(std::move(copy));
    return false;
  }, false);
  result.Listed = int32_t(copies.size());
  if (copies.empty()) return result;
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(result.Listed, 15184, 0));
  int32_t done = 0;
  for (auto& copy : copies) {
    // Must be read before the insert: afterwards the code exists either way, and a skipped account
    // could not be told from a new one.
    bool existed = ScetExists(copy->Code);
    if (!InsertScetWith(owner, copy.get(), replace ? kScetExistsReplace : kScetExistsSkip)) {
      result.Failed = true;
      break;
    }
    if (!existed || replace) {
      ++result.Added;
      if (const TAppHook* hook = GetAppHook(ahAddScet))
        CallAppHookArg(owner, hook, AppHookTextArg(std::string(copy->Code.View())));
    }
    // Stopping undoes nothing: accounts already inserted stay and remain counted in Added.
    if (!WaitProgressStep(wait.get(), ++done)) {
      result.Stopped = true;
      break;
    }
  }
  return result;
}

bool RunCopySubScets(TUiObject* owner, const unsigned char* source) {
  auto* dialog = NewUiDialog<TCopySubScetsDialog>(owner, source);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  PStr target = hold.Alive() ? dialog->Target : PStr();
  bool replace = hold.Alive() && dialog->Existing == 1;
  if (hold.Alive()) TUiObject::Free(dialog);
  if (!ok) return false;
  TCopySubScetsResult result;
  {
    TAcctNoticeBatch notices;  // one for all the accounts copied
    result = CopySubScets(owner, source, target, replace);
  }
  if (!result.Failed && !result.Stopped && result.Listed > 0) {
    // The text counts with "%d".
    std::string text = UiText(15185);
    size_t at = text.find("%d");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(result.Listed));
    ShowInfoBox(owner, text);
  }
  // Also true after a stopped or failed run that had already written something, so the caller
  // learns that the chart changed.
  return result.Added > 0;
}
