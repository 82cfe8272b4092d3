#pragma once
// Combo boxes on the dialog grid, sized from their item texts: the drop-down
// list and its variants (editable, with a lead item, the period kinds). They
// exchange the 16-bit index of the selection; the editable one its text.
#include <string>

#include "core/TListNode.h"
#include "winframe/TUiControl.h"

class TUiDialog;
class TUiEditableCombo;
class TUiLeadCombo;

class TUiComboBox : public TUiControl {
 public:
  TStrNode* ItemChain = nullptr;  // the items until the window exists
  int32_t TextWidth = 0;          // in characters

  // Nil without a parent dialog (the chain is freed then).
  static TUiComboBox* Construct(TUiDialog* parent, int column, int row, int visibleCount, int minWidth,
                                TStrNode* items, bool dropDown);
  static TUiComboBox* ConstructDropList(TUiDialog* parent, int column, int row, TStrNode* items);
  static TUiEditableCombo* ConstructEditable(TUiDialog* parent, int column, int row, int textLength,
                                             TStrNode* items, const char* initialText);
  static TUiLeadCombo* ConstructWithLead(TUiDialog* parent, int column, int row, TStrNode* items,
                                         const char* leadText);
  // "Операция", "День" ... "Год": index 0-7.
  static TUiComboBox* ConstructPeriodKinds(TUiDialog* parent, int column, int row);

  void Destruct() override;
  const char* ClassName() override;
  void AfterCreate() override;
  bool Dispatch(TUiMessage& m) override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;

  virtual uint16_t DataSize();
  virtual void SetData(uint16_t index);
  virtual uint16_t GetData();  // 0 without a selection
  virtual UINT SelectMessage();
  virtual UINT QueryMessage();
  virtual bool AddString(const char* text);
  virtual void HandleKeyDown(TUiMessage& m);

  // What makes the control: the list part's form and the variant's style bits.
  struct TShape {
    int visibleCount;
    int minWidth;
    bool dropDown;
    DWORD variantStyle;
  };

 protected:
  TUiComboBox(TUiDialog* parent, int column, int row, TStrNode* items, const TShape& shape);
  // After the items are in: the extended keyboard interface of the plain combo.
  virtual void AfterFill();
};

// A drop-down with an edit part; it exchanges its text as a short string of
// text length + 1 bytes.
class TUiEditableCombo : public TUiComboBox {
 public:
  int32_t TextLength;
  std::string InitialText;  // empty for none
  uint32_t FirstFocus = 1;

  TUiEditableCombo(TUiDialog* parent, int column, int row, int textLength, TStrNode* items,
                   const char* initialText);
  bool Dispatch(TUiMessage& m) override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  uint16_t DataSize() override;
  std::string GetText();
  void SetText(const std::string& text);

 protected:
  void AfterFill() override;
};

// A drop-down list whose first item is a lead text, selected when the window
// is made; it takes no part in data exchange.
class TUiLeadCombo : public TUiComboBox {
 public:
  TUiLeadCombo(TUiDialog* parent, int column, int row, TStrNode* items);

 protected:
  void AfterFill() override;
};
