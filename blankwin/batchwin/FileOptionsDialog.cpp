/*
 * Edits the options of a library or a source program in a modal dialog. The usage, stray text and
 * check box controls are built for libraries alone; otherwise their pointers stay null, which
 * AfterShow and Ok test. AfterShow spreads the option bits over the controls, and Ok checks the
 * prefix, packs the bits again and writes both to the caller's edit.
 */
#include "blankwin/batchwin/FileOptionsDialog.h"

#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiEditCombo.h"
#include "winframe/TUiGridStatic.h"

namespace {

constexpr uint16_t kHelpFileOptions = 4013;
constexpr int kPrefixLength = 30;

// Usage list: both, compiler only, interpreter only, neither.
constexpr uint32_t kUsageBits[4] = {0, kFileNoInterpreter, kFileNoCompiler, kFileNoCompiler | kFileNoInterpreter};
// Stray text: strict, warnings, ignored.
constexpr uint32_t kStrayBits[3] = {kFileStrayError, kFileStrayWarning, 0};
// The check boxes, in their order.
constexpr uint32_t kOtherBits[3] = {kFileNoUseLib, kFileNoOperations, kFileMakeClosed};

// Walks the numbers backwards because a new node goes in front of the chain; the list then reads
// in the order given.
TStrNode* Texts(std::initializer_list<uint16_t> ids) {
  TStrNode* chain = nullptr;
  for (auto id = std::rbegin(ids); id != std::rend(ids); ++id) chain = NewStrNodeRes(*id, chain);
  return chain;
}

class TFileOptionsDialog : public TUiDialog {
 public:
  // The caller's own object, not a copy: it must outlive the dialog, and Ok is the one method here
  // that writes to it.
  TFileOptionsEdit& Edit;
  TUiComboBox *Usage = nullptr, *Stray = nullptr, *Codepage = nullptr;
  TUiCheckGroup* Other = nullptr;
  TUiEditCombo* Prefix = nullptr;

  TFileOptionsDialog(TUiObject* owner, TFileOptionsEdit& edit)
      : TUiDialog(owner, (trw::UiText(15341) + " - " + edit.Title).c_str(), 1), Edit(edit) {
    HelpContext = kHelpFileOptions;
  }

  bool BuildControls() override {
    bool library = Edit.Kind == kOptionsLibrary;
    // The row moves down as controls are added. For a library the lists stand at 2 and 5, the
    // boxes at 7 and the code page at 12; without these controls the code page takes row 2.
    int row = 2;
    bool ok = true;
    if (library) {
      Usage = TUiComboBox::ConstructDropList(this, 2, row, Texts({15347, 15348, 15349, 15350}));
      ok = AddControlEx(Usage, trw::UiText(15346).c_str(), false, 0, false);
      Stray = TUiComboBox::ConstructDropList(this, 2, row += 3, Texts({15352, 15353, 15354}));
      ok = ok && AddControlEx(Stray, trw::UiText(15351).c_str(), false, 0, false);
      Other = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, row += 2, Texts({15356, 15357, 15358}),
                                                       trw::UiText(15355).c_str(), false);
      ok = ok && AddControl(Other, nullptr);
      row += 5;
    }
    Codepage = TUiComboBox::ConstructDropList(this, 13, row, Texts({14778, 14777}));
    ok = ok && AddControlEx(Codepage, (trw::UiText(14764) + ": ").c_str(), true, 0, false);
    ok = ok && AddControl(TUiGridStatic::Construct(this, trw::UiText(15343).c_str(), 2, row += 2), nullptr);
    Prefix = TUiEditCombo::Construct(this, 2, row += 1, kPrefixLength + 1, kPrefixLength + 1);
    ok = ok && AddControl(Prefix, nullptr);
    ok = ok && AddControl(TUiGridStatic::Construct(this, "_METAINF.XML", 2 + kPrefixLength + 4, row), nullptr);
    return ok && AddStdButtons(0x40 | 0x100);
  }

  // Finds the list entry whose bits equal the masked options, so unrelated options do not disturb
  // the match. No match gives the first entry.
  static int IndexOf(const uint32_t* bits, int count, uint32_t options, uint32_t mask) {
    for (int i = 0; i < count; ++i)
      if ((options & mask) == bits[i]) return i;
    return 0;
  }

  void AfterShow() override {
    uint32_t o = Edit.Options;
    if (Usage) Usage->SetData(uint16_t(IndexOf(kUsageBits, 4, o, kFileNoCompiler | kFileNoInterpreter)));
    if (Stray) {
      // Both stray bits set read as strict.
      uint32_t stray = o & (kFileStrayError | kFileStrayWarning);
      // The numbers are positions in kStrayBits, which Ok uses for the way back.
      Stray->SetData(uint16_t(stray & kFileStrayError ? 0 : stray ? 1 : 2));
    }
    if (Other) {
      uint16_t checks = 0;
      // Bit i stands for box i: the second box alone gives 2.
      for (int i = 0; i < 3; ++i)
        if (o & kOtherBits[i]) checks |= uint16_t(1 << i);
      Other->SetData(checks);
    }
    Codepage->SetData(uint16_t(o & kFileAnsi ? 1 : 0));
    for (const std::string& p : Edit.Prefixes) Prefix->AddString(PStr(p));
    Prefix->SetData(Edit.Prefix);
    TUiDialog::AfterShow();
  }

  void Ok(TUiMessage& m) override {
    std::string prefix = trw::Trim(Prefix->GetData());
    // Returning without calling the base class keeps the dialog open and the edit untouched.
    if (prefix.empty()) {
      ShowWarningBox(this, trw::UiText(15344));
      return;
    }
    if (!IsValidOptionsPrefix(PStr(prefix))) {
      ShowWarningBox(this, trw::UiText(15345));
      return;
    }
    // The low eight bits are rebuilt from the controls and the higher ones pass through: 0x1234
    // starts as 0x1200. An option above the low byte could be set here but not cleared.
    uint32_t o = Edit.Options & ~uint32_t(0xFF);
    // A value beyond the list is taken as its last entry, which keeps the index inside the array.
    if (Usage) o |= kUsageBits[std::min<uint16_t>(Usage->GetData(), 3)];
    if (Stray) o |= kStrayBits[std::min<uint16_t>(Stray->GetData(), 2)];
    if (Other)
      for (int i = 0; i < 3; ++i)
        if (Other->GetData() & (1 << i)) o |= kOtherBits[i];
    if (Codepage->GetData() == 1) o |= kFileAnsi;
    Edit.Options = o;
    Edit.Prefix = prefix;
    TUiDialog::Ok(m);
  }
};

}  // namespace

bool RunFileOptionsDialog(TUiObject* owner, TFileOptionsEdit& edit) {
  auto* dialog = NewUiDialog<TFileOptionsDialog>(owner, edit);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK;
  // The dialog may already be gone after its modal loop, and then it must not be freed again.
  if (hold.Alive()) TUiObject::Free(dialog);
  return ok;
}
