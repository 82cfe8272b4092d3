#pragma once
// A plain text cell editor for the tests and the demo: an edit over the edited
// cell that starts from the cell's text and writes a changed text back.
#include <windows.h>

#include "tables/TCellValue.h"
#include "tables/TEditController.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiControl.h"

class PlainCellEditor : public TUiControl, public TCellEditorLink {
 public:
  TEditController* controller;
  TCellValue* value = nullptr;
  bool unplaced = false;

  explicit PlainCellEditor(TEditController* c) : TUiControl(c->Grid(), 3448, "", 0, 0, 10, 10), controller(c) {
    Style = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;  // shown by the controller
  }
  const char* ClassName() override { return "Edit"; }
  void AfterCreate() override {
    TUiControl::AfterCreate();
    SendMessageA(Window, WM_SETFONT, reinterpret_cast<WPARAM>(controller->Grid()->GetGridFont(false)), FALSE);
    if (IsText()) SetWindowTextA(Window, controller->GetCellText().c_str());
    Reposition();
  }
  void SetValue(TCellValue* v) override { value = v; }
  void Reposition() override {
    POINT p;
    SIZE s;
    controller->EditorRect(p, s);
    unplaced = s.cx < 0;
    if (!unplaced && Window) MoveWindow(Window, p.x - 1, p.y - 1, s.cx + 2, s.cy + 2, TRUE);
  }
  void StoreValue() override {
    if (!Window || !IsText()) return;
    char text[256] = {};
    GetWindowTextA(Window, text, sizeof text);
    if (controller->GetCellText() == text) return;
    controller->SetCellText(text);
    controller->SetRowChanged(true);
  }
  bool IsUnplaced() override { return unplaced; }
  bool IsBusy() override { return false; }

 private:
  bool IsText() const {
    return value && (value->GetKind() == kCellValueText || value->GetKind() == kCellValueAccount);
  }
};
