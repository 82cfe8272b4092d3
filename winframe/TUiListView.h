#pragma once
// A list view on the dialog grid, in report mode when it has column titles;
// it exchanges the 16-bit index of its selected item (-1 for none). A column
// that holds only numbers and amounts is right-aligned.
#include <vector>

#include "core/TListNode.h"
#include "winframe/TUiControl.h"

class TUiDialog;

class TUiListView : public TUiControl {
 public:
  TStrNode* Columns = nullptr;  // titles, nil for no columns; owned

  // Nil without a parent dialog (the chain is freed then).
  static TUiListView* Construct(TUiDialog* parent, int column, int row, int widthChars, int heightLines,
                                TStrNode* columns);

  void Destruct() override;
  const char* ClassName() override;
  void AfterCreate() override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;

  virtual uint16_t DataSize() { return 2; }
  virtual void SetData(uint16_t index);
  virtual uint16_t GetData();

  int InsertItem(int index, const char* text);
  void SetItemText(int item, int column, const char* text);
  int SelectedCount();
  void DeleteAllItems();
  void AutoSizeColumns();
  int SelectedIndex();  // -1 for none
  void SelectIndex(int index);

  bool IsColumnRightAligned(int column);

 protected:
  TUiListView(TUiDialog* parent, const RECT& r, TStrNode* columns);

 private:
  enum class Kind : int8_t { Empty, Numbers, Texts };
  std::vector<Kind> kinds_;  // what each column held so far
  void NoteText(int column, const char* text);
};
