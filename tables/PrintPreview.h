#pragma once
// Print preview: the pages of a layout on the screen, drawn by the same page
// routine that prints them, over the main window's client area, which stays
// disabled meanwhile.
#include <windows.h>
#include <cstdint>
#include <memory>

#include "core/TPageLayout.h"
#include "winframe/TUiWindow.h"

// Commands of the preview's bar and keys.
constexpr uint16_t kPreviewClose = 3010, kPreviewPrintAll = 3011, kPreviewPrintPage = 3012,
                   kPreviewSetup = 3014, kPreviewZoom = 3015, kPreviewFirst = 3021, kPreviewPrev = 3022,
                   kPreviewNext = 3023, kPreviewLast = 3024;
constexpr int kPreviewZoomCount = 5;
extern const int PreviewZoomPercent[kPreviewZoomCount];  // 0: the page fits the window

class TPrintPreview : public TUiWindow {
 public:
  std::unique_ptr<TPageLayout> Layout;
  HDC PrinterDC = nullptr;
  int CurrentPage = 1, Pages = 1;
  int Zoom = 0;  // index into PreviewZoomPercent
  POINT Scroll{0, 0};
  bool Busy = false;

  // Takes the layout; nil (and the layout freed) without a printer.
  static TPrintPreview* Construct(TUiObject* owner, TPageLayout* layout);
  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;

  void RunCommand(uint16_t command);
  void GoToPage(int page);
  void RefreshPages();
  // Where the page is drawn in the client area, and the bar's command at a point.
  RECT PageRect();
  uint16_t BarCommandAt(POINT client);

 private:
  TPrintPreview(TUiObject* owner, TPageLayout* layout);
  void PrintFromPreview(bool currentOnly);
  int BarHeight();
  HWND mainDisabled_ = nullptr;
};

// Opens the preview of a layout, which it then owns.
TPrintPreview* ShowPrintPreview(TUiObject* owner, TPageLayout* layout);
