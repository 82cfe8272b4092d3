#pragma once
// The list box on the dialog grid: the combo box's geometry and exchange with
// the list box's messages, and no paging keys of its own.
#include "winframe/TUiComboBox.h"

class TUiListBox : public TUiComboBox {
 public:
  // Nil without a parent dialog (the chain is freed then).
  static TUiListBox* Construct(TUiDialog* parent, int column, int row, int visibleCount, TStrNode* items);

  const char* ClassName() override;
  UINT SelectMessage() override;
  UINT QueryMessage() override;
  bool AddString(const char* text) override;
  void HandleKeyDown(TUiMessage& m) override;

 protected:
  TUiListBox(TUiDialog* parent, int column, int row, int visibleCount, TStrNode* items);
  void AfterFill() override;
};
