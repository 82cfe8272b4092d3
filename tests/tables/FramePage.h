#pragma once
// A dialog page holding an embedded table frame sized for six rows, an input
// line after it and, when asked, one before it; and the pump that runs
// waiting messages through the active dialog. The frame comes from MakeFrame.
#include <windows.h>

#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"

// Runs waiting messages (through the dialog manager of the active dialog) until
// three waits in a row bring nothing.
inline void PumpMessagesNow() {
  for (int quiet = 0; quiet < 3;) {
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      HWND active = GetActiveWindow();
      if (active && IsDialogMessageA(active, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    quiet = any ? 0 : quiet + 1;
    if (!any) MsgWaitForMultipleObjects(0, nullptr, FALSE, 15, QS_ALLINPUT);
  }
}

template <class Frame>
class TFramePage : public TUiDialog {
 public:
  Frame* frame = nullptr;
  TUiInputLine* before = nullptr;
  TUiInputLine* after = nullptr;

  TFramePage(const char* title, bool withBefore, uint32_t buttons)
      : TUiDialog(nullptr, title, 1), withBefore_(withBefore), buttons_(buttons) {}
  virtual Frame* MakeFrame() = 0;

  bool BuildControls() override {
    int row = 2;
    if (withBefore_) {
      before = TUiInputLine::ConstructText(this, 2, 2, 10);
      if (!AddControl(before, nullptr)) return false;
      row = 4;
    }
    frame = MakeFrame();
    if (!frame) return false;
    SIZE s = frame->GetEmbeddedSize(6);
    RECT cell = CellRect(2, row, 1, 1, false);
    frame->X = cell.left;
    frame->Y = cell.top;
    frame->W = s.cx;
    frame->H = s.cy;
    AddControl(frame, nullptr);
    after = TUiInputLine::ConstructText(this, 2, row + (s.cy + LineHeight() - 1) / LineHeight() + 1, 10);
    return AddControl(after, nullptr) && AddStdButtons(buttons_);
  }

 private:
  bool withBefore_;
  uint32_t buttons_;
};
