#pragma once
// Copying the sub-accounts of one account under another (command 13504 of
// the chart window): every account below the source gets the target's code in
// place of the source's at its start and keeps its name, flags, unit, price
// kind and fixed price. Codes the target already has are skipped or replaced,
// as the user chose.
#include <cstdint>

#include "core/PStr.h"
#include "winframe/TUiDialog.h"

class TUiAccountInput;
class TUiComboBox;
class TUiValueBox;

class TCopySubScetsDialog : public TUiDialog {
 public:
  PStr Source, Target;
  uint16_t Existing = 0;  // 0 skip, 1 replace

  TCopySubScetsDialog(TUiObject* owner, const unsigned char* source);
  bool BuildControls() override;
  void AfterShow() override;
  void RefreshControls() override;
  void Ok(TUiMessage& m) override;

  TUiAccountInput* SourceInput = nullptr;
  TUiAccountInput* TargetInput = nullptr;
  TUiValueBox* TargetName = nullptr;
  TUiComboBox* ExistingBox = nullptr;

 private:
  PStr shownTarget_;
  bool shown_ = false;
};

struct TCopySubScetsResult {
  int32_t Listed = 0;  // the sub-accounts of the source
  int32_t Added = 0;   // inserted or replaced
  bool Failed = false;
  bool Stopped = false;
};

// Copies without asking: existing codes skipped (replace false) or replaced.
TCopySubScetsResult CopySubScets(TUiObject* owner, const unsigned char* source, const unsigned char* target,
                                 bool replace);
// The dialog, the copy and its messages; true when anything was added.
bool RunCopySubScets(TUiObject* owner, const unsigned char* source);
