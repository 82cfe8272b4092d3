#pragma once
// Print preview: the pages of a layout on the screen, drawn by the same page
// routine that prints them, at the paper's proportions with the printer's
// unprintable edges. A popup over the main window's client area, which stays
// disabled meanwhile: a toolbar, the scrolling page area and a status line.
#include <windows.h>
#include <cstdint>
#include <memory>

#include "core/TListNode.h"
#include "core/TPageLayout.h"
#include "winframe/TUiWindow.h"

class TUiToolbar;
class TUiStatic;
class TStatusBarWindow;
class TPreviewZoomList;
class TPreviewArea;
class TPrintPreview;

// Commands of the preview's bar and keys.
constexpr uint16_t kPreviewClose = 3010, kPreviewPrintAll = 3011, kPreviewPrintPage = 3012, kPreviewHelp = 3013,
                   kPreviewSetup = 3014, kPreviewZoom = 3015, kPreviewPrintOptions = 3016, kPreviewFirst = 3021,
                   kPreviewPrev = 3022, kPreviewNext = 3023, kPreviewLast = 3024;
constexpr int kPreviewZoomCount = 5;
extern const int PreviewZoomPercent[kPreviewZoomCount];  // 0: the page fits the area
constexpr int kPreviewHelpContext = 564;

// The white page: the layout's current page in the printable part, the
// unprintable edges as equal margins.
class TPreviewPage : public TUiWindow {
 public:
  explicit TPreviewPage(TPreviewArea* area);
  const char* ClassName() override { return "TrPreviewPage"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void Paint(HDC dc, PAINTSTRUCT& ps) override;
  void SetPageData(HDC printer, SIZE paperMM, SIZE printableMM);
  // The rectangle of the printable part in the page window.
  RECT PrintableRect();

 private:
  TPreviewArea* area_;
  HDC printer_ = nullptr;
  SIZE paperMM_{210, 297}, printableMM_{210, 297};
};

// The scrolling area that holds the page; owns the layout and the printer's
// device context.
class TPreviewArea : public TUiWindow {
 public:
  enum TGo { kGoFirst, kGoPrevious, kGoNext, kGoLast };
  TPrintPreview* Preview;
  TPreviewPage* Page = nullptr;
  std::unique_ptr<TPageLayout> Layout;
  SIZE Page100{0, 0};  // the page at 100 percent, screen pixels
  SIZE PaperMM{210, 297};
  POINT Range{0, 0}, Step{1, 1};
  SIZE PageSize{0, 0};
  POINT Offset{0, 0};  // positive while centred, 0 or negative while scrolled
  HDC PrinterDC = nullptr;
  int CurrentPage = 1, PageCount = 1;
  int Zoom = 0;

  // Nil without a layout or a printer; the layout is freed then.
  static TPreviewArea* Construct(TPrintPreview* preview, TPageLayout* layout);
  void Destruct() override;
  const char* ClassName() override { return "TrPrintPrev"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  void HandleSize(TUiMessage& m) override;
  void HandleHScroll(TUiMessage& m) override;
  void HandleVScroll(TUiMessage& m) override;

  void SetupPage();
  void RefreshPages();
  void PlacePage();
  void ScrollBy(int dx, int dy);
  bool CanGo(TGo where) const;
  void GoToPage(TGo where);
  void SetZoom(int entry);
  void RunSetup();
  void PrintFromPreview(bool all);
  void PrintWithDialog();

 private:
  TPreviewArea(TPrintPreview* preview, TPageLayout* layout);
  bool NewPrinterDC();
  void Scrolled(int bar, int code, int position);
};

class TPrintPreview : public TUiWindow {
 public:
  TUiToolbar* Toolbar = nullptr;
  TUiStatic* ZoomLabel = nullptr;
  TPreviewZoomList* ZoomList = nullptr;
  TStatusBarWindow* StatusLine = nullptr;
  TPreviewArea* Area = nullptr;
  bool Busy = false;

  // Takes the layout; nil (and the layout freed) without an owner or a printer.
  static TPrintPreview* Construct(TUiObject* owner, TPageLayout* layout);
  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  void AfterCreate() override;

  void LayoutChildren();
  void RunCommand(uint16_t command);
  void HandleKey(WPARAM key);
  void UpdateNavButtons();
  TTaggedStrNode* GetStatusPanes();
  void RepaintStatus();

 private:
  TPrintPreview(TUiObject* owner);
  HWND mainDisabled_ = nullptr;
};

// Opens the preview of a layout, which it then owns; nil when it could not.
TPrintPreview* ShowPrintPreview(TUiObject* owner, TPageLayout* layout);
