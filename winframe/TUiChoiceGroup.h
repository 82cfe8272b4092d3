#pragma once
// Groups of check boxes or radio buttons built from a list of texts and laid
// out on a dialog's grid. The group frame exchanges one 16-bit value for all
// its items: a bit mask (check boxes) or an index (radio buttons).
#include <vector>

#include "core/TListNode.h"
#include "winframe/GridInternal.h"
#include "winframe/TUiControl.h"

class TUiDialog;

class TUiChoiceGroup : public TUiGroupBox {
 public:
  std::vector<int32_t> ItemIds;
  std::vector<TUiCheckBox*> Items;  // children of the dialog, not of the group
  uint16_t Count = 0;

  // Builds the frame and one item per text (check boxes or radio buttons as G
  // says); the chain is freed. Nil when an item cannot be made.
  template <class G>
  static G* Construct(TUiDialog* parent, int column, int row, TStrNode* items, const char* title,
                      bool horizontal) {
    if (!parent) {
      ListFreeAll(items);
      return nullptr;
    }
    auto group = new G(parent, title);
    return group->Build(column, row, items, horizontal) ? group : nullptr;
  }

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;
  void HandleShowWindow(TUiMessage& m) override;
  void MoveBy(int32_t dx, int32_t dy) override;

  virtual TUiCheckBox* MakeItem(const char* caption, int height, int width, int y, int x) = 0;
  virtual uint16_t DataSize() { return 2; }
  virtual void SetData(uint16_t value) = 0;
  virtual uint16_t GetData() = 0;
  virtual void HandleEnable(TUiMessage& m);

  void EnableItems(uint16_t mask, bool enable);
  uint16_t EnabledItems();
  HWND ItemWindow(int index);

 protected:
  TUiChoiceGroup(TUiDialog* parent, const char* title);
  // Frees itself and answers false when an item cannot be made.
  bool Build(int column, int row, TStrNode* items, bool horizontal);
  TUiDialog* Dialog;
};

// Check boxes; the value has bit i set when item i is checked.
class TUiCheckGroup : public TUiChoiceGroup {
 public:
  TUiCheckGroup(TUiDialog* parent, const char* title) : TUiChoiceGroup(parent, title) {}
  TUiCheckBox* MakeItem(const char* caption, int height, int width, int y, int x) override;
  void SetData(uint16_t value) override;
  uint16_t GetData() override;
};

// Radio buttons; the value is the index of the checked item, 0 when none is.
class TUiRadioGroup : public TUiChoiceGroup {
 public:
  TUiRadioGroup(TUiDialog* parent, const char* title) : TUiChoiceGroup(parent, title) {}
  TUiCheckBox* MakeItem(const char* caption, int height, int width, int y, int x) override;
  void SetData(uint16_t value) override;
  uint16_t GetData() override;
};

// The items: the group exchanges for them; PageUp and PageDown go to the dialog.
template <class Base>
class TUiChoiceItem : public Base {
 public:
  using Base::Base;
  uint16_t ExchangeData(void*, uint16_t) override { return 0; }
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_KEYDOWN) {
      HandleKeyDown(m);
      return true;
    }
    return Base::Dispatch(m);
  }
  virtual void HandleKeyDown(TUiMessage& m) { trw::OfferKeyToDialog(this, m, false); }
};

class TUiChoiceCheck : public TUiChoiceItem<TUiCheckBox> {
 public:
  TUiChoiceCheck(TUiObject* parent, const char* text, int x, int y, int w, int h);
};

class TUiChoiceRadio : public TUiChoiceItem<TUiRadioButton> {
 public:
  TUiChoiceRadio(TUiObject* parent, const char* text, int x, int y, int w, int h);
  bool Dispatch(TUiMessage& m) override;
  // In a dialog that asks for it (Spare set), a double click accepts the dialog.
  virtual void HandleDoubleClick(TUiMessage& m);
};
