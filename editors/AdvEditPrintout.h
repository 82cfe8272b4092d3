#pragma once
// The printout of an advanced editor: the outside control lays out and prints
// its own pages into the printer's device context; this layout gives it the
// text area and puts the page numbers above it. Print jobs and the preview
// drive it like every other page layout.
#include <windows.h>

#include <cstdint>
#include <string>

#include "core/TPageLayout.h"
#include "editors/EditorControl.h"

class TAdvEditPrintout : public TPageLayout {
 public:
  TEditorControlLib* Binding;
  TEdHandle Ctrl;
  HWND CtrlWindow;
  bool Selection;     // the control had a selection when the printout was made
  int32_t Pages = 0;  // 0 until prepared
  HFONT NumberFont = nullptr;

  // Nil without a binding or a control.
  static TAdvEditPrintout* Create(TEditorControlLib* binding, TEdHandle ctrl, TPageSetup* settings,
                                  const std::string& title);
  ~TAdvEditPrintout() override;

  void BeginMapping(HDC out, SIZE outSize) override;
  void EndPrint() override { Over(); }
  TPageLayout* ResetPages() override;
  int16_t PageCount() override;
  bool HasPage(int16_t page) override;
  void PrintPage(HDC out, int16_t page, uint32_t printFlags, const RECT& band) override;

 private:
  TAdvEditPrintout(TEditorControlLib* binding, TEdHandle ctrl, TPageSetup* settings, const unsigned char* title);
  bool ControlAlive() const;
  bool PageNumbers() const;
  bool Prepare();
  void Over();
};
