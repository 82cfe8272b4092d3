/*
 * Shows a page layout on the screen as a sheet of paper and prints from there. The popup window
 * holds a toolbar, a status line and a scrolling area; the area owns the layout and the printer
 * DC, and its child window paints the current page through the layout's own printing calls.
 * Buttons, most keys and the zoom list end in RunCommand, which passes the work to the area, and
 * the area calls back to refresh the buttons and the status line. SetupPage has to run before
 * anything is painted, because it gives the layout and the page window their DC and sizes.
 * RefreshPages follows it wherever the pages may fall differently.
 */
#include "tables/PrintPreview.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/SmallHelpers.h"
#include "core/Text1251.h"
#include "tables/PrintJob.h"
#include "tables/PrintSetup.h"
#include "tables/TablePrinter.h"
#include "winframe/TStatusBarWindow.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiToolbar.h"

// Percent of the paper's real size for each zoom entry; 0 fits the whole page into the area.
const int PreviewZoomPercent[kPreviewZoomCount] = {0, 100, 120, 150, 200};

namespace {

int rememberedZoom = 0;  // every new preview starts with the zoom chosen last

// Same order as PreviewZoomPercent: the index selected in the list is used directly as the zoom
// entry.
const char* const kZoomTexts[kPreviewZoomCount] = {"Авто"_ru, "100%", "120%", "150%", "200%"};

struct TBarButton {
  uint16_t command;
  const char* bitmap;
  const char* tip;
  const char* caption;  // nil: the picture alone
};

// Nil command: a separator.
const TBarButton kBarButtons[] = {
    {kPreviewFirst, "TO_FIRST", "Первая страница"_ru, nullptr},
    {kPreviewPrev, "TO_PREV", "Предыдущая страница"_ru, nullptr},
    {kPreviewNext, "TO_NEXT", "Следующая страница"_ru, nullptr},
    {kPreviewLast, "TO_LAST", "Последняя страница"_ru, nullptr},
    {0, nullptr, nullptr, nullptr},
    {kPreviewPrintAll, "PRINT", "Печатать все"_ru, "Печатать"_ru},
    {kPreviewPrintPage, "PRINT_CUR", "Печатать текущую страницу"_ru, "Печ.стр."_ru},
    {kPreviewPrintOptions, "PRINT_PRM", "Печатать с заданием опций"_ru, "Печ.опц."_ru},
    {0, nullptr, nullptr, nullptr},
    {kPreviewSetup, "PRINT_SETUP", "Настройка параметров"_ru, "Настройка"_ru},
    {0, nullptr, nullptr, nullptr},
    {kPreviewClose, "CLOSE_PREVIEW", "Закончить просмотр"_ru, "Закрыть"_ru},
    {0, nullptr, nullptr, nullptr},
    {kPreviewHelp, "HELP", "Справка"_ru, nullptr},
    {0, nullptr, nullptr, nullptr},
};

constexpr uint16_t kZoomLabelId = 13259;
// SetupPage counts the gaps on both sides as a literal 10, so a change here has to be made there
// too.
constexpr int kPageGap = 5;  // between the area's edge and the page

// Millimetres to screen pixels, 25.6 millimetres to the inch.
int MMToScreenPixels(int mm, bool vertical) {
  // The screen's size in millimetres is derived from its resolution and dpi. With 1920 pixels at
  // 96 dpi it is 1920 * 25.6 / 96 = 512 mm, so a paper 210 mm wide gets 1920 * 210 / 512 = 788
  // pixels. Both divisors are kept at 1 or more.
  HDC screen = GetDC(nullptr);
  const int res = GetDeviceCaps(screen, vertical ? VERTRES : HORZRES);
  const int dpi = std::max(1, GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX));
  ReleaseDC(nullptr, screen);
  const int screenMM = std::max(1, int(std::lround(res * 25.6 / dpi)));
  return MulDiv(res, mm, screenMM);
}

class TPreviewStatusLine : public TStatusBarWindow {
 public:
  explicit TPreviewStatusLine(TPrintPreview* preview) : TStatusBarWindow(preview), preview_(preview) {}
  // The texts are built from the preview's state at each call, so no copy here can go stale.
  TTaggedStrNode* GetPanes() override { return preview_->GetStatusPanes(); }

 private:
  TPrintPreview* preview_;
};

}  // namespace

// The zoom entries as a drop-down list in the bar; a choice goes to the preview.
class TPreviewZoomList : public TUiControl {
 public:
  // The toolbar is the window parent, while the choice has to reach the preview, hence the two
  // pointers. For a combo box the height of 200 includes the dropped-down list.
  TPreviewZoomList(TUiObject* parent, TPrintPreview* preview)
      : TUiControl(parent, kPreviewZoom, "", 0, 0, 80, 200), preview_(preview) {
    Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
  }
  const char* ClassName() override { return "COMBOBOX"; }
  // The entries can be added only once the window exists. The preview selects the current one
  // later, in its own AfterCreate.
  void AfterCreate() override {
    TUiControl::AfterCreate();
    for (const char* text : kZoomTexts) SendMessageA(Window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  bool Dispatch(TUiMessage& m) override {
    // The command carries no index; RunCommand reads it back through Selection.
    if (m.Route == NotifyRoute(CBN_SELCHANGE)) {
      preview_->RunCommand(kPreviewZoom);
      return true;
    }
    return TUiControl::Dispatch(m);
  }
  // -1 both without a window and when nothing is selected; SetZoom ignores it.
  int Selection() { return Window ? int(SendMessageA(Window, CB_GETCURSEL, 0, 0)) : -1; }
  // CB_SETCURSEL sends no CBN_SELCHANGE, so selecting from code does not come back as a zoom
  // command.
  void Select(int entry) {
    if (Window) SendMessageA(Window, CB_SETCURSEL, WPARAM(entry), 0);
  }

 private:
  TPrintPreview* preview_;
};

//--- TPreviewPage

TPreviewPage::TPreviewPage(TPreviewArea* area) : TUiWindow(area, ""), area_(area) {
  Style = WS_CHILD | WS_VISIBLE;
  X = Y = kPageGap;
  // A placeholder size; PlacePage gives the window its real place and size.
  W = H = 10;
}

void TPreviewPage::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // The white class background is the paper: each invalidation with erasing clears the old page
  // before Paint draws the new one.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

// The DC is only borrowed from the area. It has to be set again whenever the area replaces its DC,
// since Paint checks the handle for null and nothing more.
void TPreviewPage::SetPageData(HDC printer, SIZE paperMM, SIZE printableMM) {
  printer_ = printer;
  paperMM_ = paperMM;
  printableMM_ = printableMM;
}

// Scales the printer's printable size to the window and centres it, taking opposite unprintable
// edges as equal. A 420 x 594 window for 210 x 297 mm paper with 200 x 287 mm printable gives 400
// x 574 pixels at (10, 10). Without a window the result is empty and Paint draws nothing.
RECT TPreviewPage::PrintableRect() {
  RECT client{};
  if (Window) GetClientRect(Window, &client);
  const int w = client.right, h = client.bottom;
  const int pw = std::min(w, MulDiv(w, printableMM_.cx, std::max<int>(1, paperMM_.cx)));
  const int ph = std::min(h, MulDiv(h, printableMM_.cy, std::max<int>(1, paperMM_.cy)));
  const int x = (w - pw) / 2, y = (h - ph) / 2;
  return RECT{x, y, x + pw, y + ph};
}

void TPreviewPage::Paint(HDC dc, PAINTSTRUCT&) {
  TPageLayout* layout = area_->Layout.get();
  if (!layout || !printer_) return;
  const RECT r = PrintableRect();
  const SIZE size{r.right - r.left, r.bottom - r.top};
  if (size.cx <= 0 || size.cy <= 0) return;
  layout->BeginMapping(dc, size);
  // Shifts the origin on top of the mapping just set, so the layout can draw from (0, 0) while its
  // output lands inside the unprintable edge.
  OffsetViewportOrgEx(dc, r.left, r.top, nullptr);
  layout->PrintPage(dc, int16_t(area_->CurrentPage), 0, RECT{0, 0, size.cx, size.cy});
  layout->EndMapping(dc);
}

//--- TPreviewArea

TPreviewArea::TPreviewArea(TPrintPreview* preview, TPageLayout* layout) : TUiWindow(preview, ""), Preview(preview) {
  // From here on the area owns the layout.
  Layout.reset(layout);
  Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL;
  ExStyle = WS_EX_CLIENTEDGE;
  Zoom = rememberedZoom;
  X = Y = 0;
  W = H = 100;
}

// Once the area exists, a failure frees the layout along with it, so the caller must not delete
// the layout again. A printer DC is required: without one there is no preview.
TPreviewArea* TPreviewArea::Construct(TPrintPreview* preview, TPageLayout* layout) {
  if (!layout) return nullptr;
  auto area = new TPreviewArea(preview, layout);
  if (!area->NewPrinterDC()) {
    TUiObject::Free(area);
    return nullptr;
  }
  area->Page = new TPreviewPage(area);
  // The page is not checked against the page count yet; RefreshPages cuts it down when it is too
  // high.
  if (layout->LastPage() >= 1) area->CurrentPage = layout->LastPage();
  return area;
}

// Replaces the printer DC without showing a dialog. The layout lets go of the old DC before it is
// deleted, so it never holds a dead handle. On failure both the area and the layout are left with
// a null DC.
bool TPreviewArea::NewPrinterDC() {
  if (PrinterDC) {
    if (Layout) Layout->SetDC(nullptr);
    DeleteDC(PrinterDC);
  }
  PrinterDC = PrinterChoice && Layout ? PrinterChoice->GetPrinterDC(Preview, false, Layout->Setup) : nullptr;
  if (Layout) Layout->SetDC(PrinterDC);
  return PrinterDC != nullptr;
}

void TPreviewArea::Destruct() {
  // The layout goes first: a table's printer gives its grid the position back.
  if (Layout) Layout->SetDC(nullptr);
  Layout.reset();
  if (PrinterDC) DeleteDC(PrinterDC);
  PrinterDC = nullptr;
  TUiWindow::Destruct();
}

void TPreviewArea::FillClassInfo(WNDCLASSEXA& wc) {
  TUiWindow::FillClassInfo(wc);
  // A class background may be a system colour's index plus 1 instead of a brush handle.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

// The order matters: SetupPage gives the layout a new DC, and RefreshPages then counts the pages
// with it.
void TPreviewArea::AfterCreate() {
  TUiWindow::AfterCreate();
  SetupPage();
  RefreshPages();
}

void TPreviewArea::HandleSize(TUiMessage& m) {
  TUiWindow::HandleSize(m);
  // Size messages can arrive before the page window has been created; AfterCreate does the first
  // setup itself.
  if (Page && Page->Window) SetupPage();
}

// Discards the layout's pages and counts them anew. An empty layout still counts as one page, and
// a current page beyond the end moves to the last one: page 7 of what are now 5 pages becomes page
// 5.
void TPreviewArea::RefreshPages() {
  if (!Layout) return;
  Layout->ResetPages();
  PageCount = std::max<int>(1, Layout->PageCount());
  CurrentPage = std::min(PageCount, CurrentPage);
  if (Page && Page->Window) InvalidateRect(Page->Window, nullptr, TRUE);
  Preview->UpdateNavButtons();
}

// Takes a new printer DC, reads the paper from the current printer and works out the page's size,
// position and scroll ranges. Any earlier scroll position is lost. When no DC can be had, the old
// geometry stays.
void TPreviewArea::SetupPage() {
  if (!Window || !Layout) return;
  if (!NewPrinterDC()) return;
  int paperW = 210, paperH = 297;
  PrinterChoice->GetPaperSizeMM(paperW, paperH);
  PaperMM = SIZE{paperW, paperH};
  // For a printer DC these are the printable width and height in millimetres, not those of the
  // paper.
  const SIZE printable{GetDeviceCaps(PrinterDC, HORZSIZE), GetDeviceCaps(PrinterDC, VERTSIZE)};
  Page->SetPageData(PrinterDC, PaperMM, printable);
  Page100 = SIZE{MMToScreenPixels(paperW, false), MMToScreenPixels(paperH, true)};
  RECT client{}, before{};
  GetClientRect(Window, &client);
  // Scroll bars that come or go change the client area: again until it stays.
  for (int round = 0; round < 4 && (round == 0 || !EqualRect(&client, &before)); ++round) {
    // The limit of four rounds stops scroll bars that appear and vanish in turn from keeping the
    // loop going.
    before = client;
    const int percent = PreviewZoomPercent[Zoom];
    if (percent > 0) {
      PageSize = SIZE{MulDiv(Page100.cx, percent, 100), MulDiv(Page100.cy, percent, 100)};
    } else {
      // Automatic zoom fits the height first and falls back to the width when the page would be
      // too wide. An 800 x 600 area with 210 x 297 paper gives a height of 590 and a width of 417,
      // which fits.
      PageSize.cy = std::max<LONG>(1, client.bottom - 10);
      PageSize.cx = std::max<LONG>(1, MulDiv(PageSize.cy, paperW, paperH));
      if (client.right < PageSize.cx + 10) {
        PageSize.cx = std::max<LONG>(1, client.right - 10);
        PageSize.cy = std::max<LONG>(1, MulDiv(PageSize.cx, paperH, paperW));
      }
    }
    // Offset leaves out the gap, which PlacePage adds. Above 0 it centres a page smaller than the
    // area; scrolling makes it negative, down to -Range.
    Offset = POINT{std::max<LONG>(0, (client.right - PageSize.cx) / 2 - kPageGap),
                   std::max<LONG>(0, (client.bottom - PageSize.cy) / 2 - kPageGap)};
    Range = POINT{std::max<LONG>(0, PageSize.cx - client.right + 10), std::max<LONG>(0, PageSize.cy - client.bottom + 10)};
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    // Positions 0 to cx + 9 cover the page and both gaps. With a page of 1000 and a client width
    // of 600 the thumb stops at 1009 - 600 + 1 = 410, the same as Range.x, and the bar disappears
    // once everything fits.
    si.nMax = PageSize.cx + 9;
    si.nPage = UINT(std::max<LONG>(0, client.right));
    SetScrollInfo(Window, SB_HORZ, &si, TRUE);
    si.nMax = PageSize.cy + 9;
    si.nPage = UINT(std::max<LONG>(0, client.bottom));
    SetScrollInfo(Window, SB_VERT, &si, TRUE);
    GetClientRect(Window, &client);
  }
  // Halves the range until the step is 50 pixels at most: 410 goes through 205, 102 and 51 to 25.
  // A range of 0 gives 1.
  auto step = [](LONG range) {
    LONG s = std::max<LONG>(1, range);
    while (s > 50) s /= 2;
    return s;
  };
  Step = POINT{step(Range.x), step(Range.y)};
  PlacePage();
}

// Puts Offset into effect on the scroll bars and the page window, so it has to follow every change
// of Offset. The bar position is the offset with its sign turned.
void TPreviewArea::PlacePage() {
  if (!Window) return;
  SetScrollPos(Window, SB_HORZ, -Offset.x, TRUE);
  SetScrollPos(Window, SB_VERT, -Offset.y, TRUE);
  if (Page && Page->Window) {
    MoveWindow(Page->Window, Offset.x + kPageGap, Offset.y + kPageGap, PageSize.cx, PageSize.cy, TRUE);
    InvalidateRect(Page->Window, nullptr, TRUE);
  }
}

// Only the signs of dx and dy count; each call moves one Step. Going down or right makes Offset
// more negative, within -Range to 0. If nothing moved, because the page fits or the end is
// reached, it beeps.
void TPreviewArea::ScrollBy(int dx, int dy) {
  const POINT old = Offset;
  if (Range.y > 0) {
    if (dy < 0) Offset.y = std::min<LONG>(0, Offset.y + Step.y);
    if (dy > 0) Offset.y = std::max<LONG>(-Range.y, Offset.y - Step.y);
  }
  if (Range.x > 0) {
    if (dx < 0) Offset.x = std::min<LONG>(0, Offset.x + Step.x);
    if (dx > 0) Offset.x = std::max<LONG>(-Range.x, Offset.x - Step.x);
  }
  if (Offset.x == old.x && Offset.y == old.y)
    BeepSimple();
  else
    PlacePage();
}

void TPreviewArea::Scrolled(int bar, int code, int position) {
  LONG& offset = bar == SB_HORZ ? Offset.x : Offset.y;
  const LONG range = bar == SB_HORZ ? Range.x : Range.y;
  switch (code) {
    case SB_LINEUP: ScrollBy(bar == SB_HORZ ? -1 : 0, bar == SB_VERT ? -1 : 0); return;
    case SB_LINEDOWN: ScrollBy(bar == SB_HORZ ? 1 : 0, bar == SB_VERT ? 1 : 0); return;
    // The page codes jump straight to the ends, just like top and bottom.
    case SB_PAGEUP:
    case SB_TOP: offset = 0; break;
    case SB_PAGEDOWN:
    case SB_BOTTOM: offset = -range; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: offset = -std::clamp<LONG>(position, 0, range); break;
    default: return;
  }
  PlacePage();
}

void TPreviewArea::HandleHScroll(TUiMessage& m) {
  // A zero LParam means the window's own scroll bar, not a scroll bar control.
  if (m.LParam == 0) Scrolled(SB_HORZ, LOWORD(m.WParam), short(HIWORD(m.WParam)));
}

void TPreviewArea::HandleVScroll(TUiMessage& m) {
  if (m.LParam == 0) Scrolled(SB_VERT, LOWORD(m.WParam), short(HIWORD(m.WParam)));
}

// First and previous share one condition, next and last the other, so jumping to the page already
// shown is refused as well.
bool TPreviewArea::CanGo(TGo where) const {
  return (where == kGoFirst || where == kGoPrevious) ? CurrentPage > 1 : CurrentPage < PageCount;
}

// The check up front keeps CurrentPage within 1 to PageCount through the steps below. The pages
// are not counted again, only repainted.
void TPreviewArea::GoToPage(TGo where) {
  if (!CanGo(where)) {
    BeepSimple();
    return;
  }
  switch (where) {
    case kGoFirst: CurrentPage = 1; break;
    case kGoPrevious: --CurrentPage; break;
    case kGoNext: ++CurrentPage; break;
    case kGoLast: CurrentPage = PageCount; break;
  }
  if (Page && Page->Window) InvalidateRect(Page->Window, nullptr, TRUE);
  Preview->UpdateNavButtons();
}

// Choosing the current entry again does nothing, which saves a new printer DC and a new page
// count.
void TPreviewArea::SetZoom(int entry) {
  if (entry < 0 || entry >= kPreviewZoomCount || entry == Zoom) return;
  Zoom = entry;
  SetupPage();
  RefreshPages();
  rememberedZoom = entry;
}

void TPreviewArea::RunSetup() {
  if (!Layout || !Layout->Setup) return;
  // The dialog works on the layout's own settings, so a copy is needed to tell whether anything
  // changed. The view is refreshed whenever Execute returns true, but SetupChanged is called only
  // for a real difference.
  const TPageSetup before = *Layout->Setup;
  if (!TPrintSetupDialog::Execute(Preview, Layout->Setup, Layout->Switches[kLayoutShortSetup] != 0)) return;
  SetupPage();
  RefreshPages();
  if (Page && Page->Window) InvalidateRect(Page->Window, nullptr, TRUE);
  if (!SamePageSetup(before, *Layout->Setup)) Layout->SetupChanged();
}

// Printing all starts at the layout's LastPage, or at 1 when that is lower: with LastPage 3 and 8
// pages it prints 3 to 8.
void TPreviewArea::PrintFromPreview(bool all) {
  if (!Layout) return;
  TPrintJob job;
  if (all)
    job.PrintPages(Preview, Layout.get(), std::max(1, int(Layout->LastPage())), PageCount);
  else
    job.PrintPages(Preview, Layout.get(), CurrentPage, CurrentPage);
}

void TPreviewArea::PrintWithDialog() {
  if (!Layout) return;
  TPrintJob job;
  TPrintOptions options;
  // The run is given the current page as its range, while the limits passed below allow 1 to
  // PageCount.
  options.FirstPage = options.LastPage = CurrentPage;
  job.PrintWithOptions(Preview, Layout.get(), true, 1, PageCount, PageCount, &options);
  // The printer may have changed.
  SetupPage();
  RefreshPages();
}

//--- TPrintPreview

// Over the main window's client area, its child in the program; a grid without
// a main window (tests) has it over its own frame.
static TUiObject* PreviewParent(TUiObject* owner) {
  return UiApplication && UiApplication->MainWindow ? UiApplication->MainWindow : owner;
}

TPrintPreview::TPrintPreview(TUiObject* owner) : TUiWindow(PreviewParent(owner), "Просмотр"_ru) {
  Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  HWND main = MainWindowHandle();
  RECT r{0, 0, 800, 600};
  if (main) {
    GetClientRect(main, &r);
    // A popup is placed in screen coordinates, so the client rectangle is converted as two points.
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&r), 2);
    r.top -= 1;
  } else if (owner && owner->Window) {
    GetWindowRect(GetAncestor(owner->Window, GA_ROOT), &r);
  }
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  // With a main window the preview reaches one pixel beyond its client area at the top and at the
  // bottom. A client area from 50 to 750 gives Y = 49 and H = 750 - 49 + 1 = 702.
  H = r.bottom - r.top + (main ? 1 : 0);
}

// Takes the layout over in every case: on failure it has been freed by the time null is returned.
// The first step that fails clears ok, and the steps after it that depend on it are skipped.
TPrintPreview* TPrintPreview::Construct(TUiObject* owner, TPageLayout* layout) {
  if (!owner || !layout) {
    delete layout;
    return nullptr;
  }
  auto preview = new TPrintPreview(owner);
  preview->Toolbar = TUiToolbar::Construct(
      preview, TUiToolbar::kFlat | TUiToolbar::kTexts | TUiToolbar::kMixed | TUiToolbar::kEmbedded | TUiToolbar::kList);
  TUiToolbar* bar = preview->Toolbar;
  bool ok = bar != nullptr;
  for (const TBarButton& b : kBarButtons) {
    if (!ok) break;
    if (!b.command) {
      ok = bar->EnsureSeparator();
      continue;
    }
    HBITMAP picture = LoadBitmapA(GetModuleHandleA(nullptr), b.bitmap);
    // A button whose bitmap is not in the resources gets the default picture TBDEF.
    ok = bar->AddBitmapButton(b.command, picture ? picture : LoadBitmapA(GetModuleHandleA(nullptr), "TBDEF"), b.tip,
                              b.caption);
  }
  if (ok) {
    const std::string label = std::string("Масштаб"_ru) + ":  ";
    preview->ZoomLabel = new TUiStatic(bar, kZoomLabelId, label.c_str(), 0, 0, 70, 22, 32);
    preview->ZoomLabel->Style |= SS_RIGHT | SS_CENTERIMAGE;
    preview->ZoomList = new TPreviewZoomList(bar, preview);
    ok = bar->AddControl(kZoomLabelId, preview->ZoomLabel, 0) && bar->AddControl(kPreviewZoom, preview->ZoomList, 0);
  }
  preview->StatusLine = new TPreviewStatusLine(preview);
  preview->Area = ok ? TPreviewArea::Construct(preview, layout) : nullptr;
  // The area was given the layout only if ok held; otherwise it still belongs to this function and
  // is deleted here.
  if (!preview->Area) {
    if (ok) layout = nullptr;  // the area freed it
    delete layout;
    TUiObject::Free(preview);
    return nullptr;
  }
  return preview;
}

// Returns without waiting for the preview to close. If its window cannot be created, the preview
// and its layout are freed.
TPrintPreview* ShowPrintPreview(TUiObject* owner, TPageLayout* layout) {
  TPrintPreview* preview = TPrintPreview::Construct(owner, layout);
  if (!preview) return nullptr;
  if (!preview->CreateHandle()) {
    TUiObject::Free(preview);
    return nullptr;
  }
  return preview;
}

void TPrintPreview::Destruct() {
  // The main window is enabled before the popup goes; otherwise Windows could not activate it and
  // might bring another program to the front.
  if (mainDisabled_) EnableWindow(mainDisabled_, TRUE);
  mainDisabled_ = nullptr;
  TUiWindow::Destruct();
}

void TPrintPreview::AfterCreate() {
  TUiWindow::AfterCreate();
  LayoutChildren();
  HWND main = MainWindowHandle();
  // Only a window that was enabled is disabled and remembered, so Destruct does not enable one
  // that something else had disabled.
  if (main && main != Window && IsWindowEnabled(main)) {
    EnableWindow(main, FALSE);
    mainDisabled_ = main;
  }
  // The keyboard commands are handled in this window's WM_KEYDOWN, so it needs the focus itself.
  SetFocus(Window);
  HFONT gui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (TUiWindow* w : {static_cast<TUiWindow*>(ZoomLabel), static_cast<TUiWindow*>(ZoomList)})
    if (w && w->Window) SendMessageA(w->Window, WM_SETFONT, reinterpret_cast<WPARAM>(gui), TRUE);
  if (ZoomList) ZoomList->Select(Area->Zoom);
  UpdateNavButtons();
}

// The status line takes the bottom and the area the rest below the toolbar, never with a negative
// height. Resizing the area makes it fit its page again.
void TPrintPreview::LayoutChildren() {
  if (!Window) return;
  RECT client{};
  GetClientRect(Window, &client);
  const int top = Toolbar ? Toolbar->Height() : 0;
  const int bottom = StatusLine && StatusLine->Window ? StatusLine->GetHeight() : 0;
  if (StatusLine && StatusLine->Window)
    MoveWindow(StatusLine->Window, 0, client.bottom - bottom, client.right, bottom, TRUE);
  if (Area && Area->Window)
    MoveWindow(Area->Window, 0, top, client.right, std::max<LONG>(0, client.bottom - bottom - top), TRUE);
}

// Ends with the status line, so callers that change the page or the page count need no repaint of
// their own.
void TPrintPreview::UpdateNavButtons() {
  if (!Toolbar || !Area) return;
  Toolbar->EnableButton(kPreviewFirst, Area->CanGo(TPreviewArea::kGoFirst));
  Toolbar->EnableButton(kPreviewPrev, Area->CanGo(TPreviewArea::kGoPrevious));
  Toolbar->EnableButton(kPreviewNext, Area->CanGo(TPreviewArea::kGoNext));
  Toolbar->EnableButton(kPreviewLast, Area->CanGo(TPreviewArea::kGoLast));
  RepaintStatus();
}

TTaggedStrNode* TPrintPreview::GetStatusPanes() {
  // This is the print scale from the page setup, not the preview's zoom. The fallbacks here and
  // below serve a status line that asks before the area exists.
  const int scale = Area && Area->Layout && Area->Layout->Setup ? Area->Layout->Setup->Scale : 100;
  const std::string zoom = std::string("Масштаб"_ru) + " " + std::to_string(scale) + " %";
  const std::string page = std::string("Страница"_ru) + " " + std::to_string(Area ? Area->CurrentPage : 1) + " " +
                           "из"_ru + " " + std::to_string(Area ? Area->PageCount : 1);
  // Each node takes its successor, so the list is built from the last pane to the first.
  TTaggedStrNode* second = NewTaggedStrNode(PStr(page).b, 20, nullptr);
  return NewTaggedStrNode(PStr(zoom).b, 20, second);
}

void TPrintPreview::RepaintStatus() {
  if (StatusLine) UpdateWindowNow(StatusLine);
}

void TPrintPreview::RunCommand(uint16_t command) {
  // Commands that arrive during a print job are dropped. A close would otherwise free the area
  // while its printing method is still running.
  if (Busy || !Area) return;
  switch (command) {
    case kPreviewClose:
      if (auto table = dynamic_cast<TTablePrinter*>(Area->Layout.get()); table && table->IsPaginating()) {
        // Closed once the pagination has stopped.
        table->StopPagination();
        // Posted instead of called, so this call returns first. The command comes back through
        // WM_COMMAND and tests IsPaginating again.
        PostMessageA(Window, WM_COMMAND, kPreviewClose, 0);
        return;
      }
      CloseWindow();
      // Leaves without repainting the status line, because the preview may no longer exist after
      // CloseWindow.
      return;
    case kPreviewPrintAll:
    case kPreviewPrintPage:
    case kPreviewPrintOptions:
      Busy = true;
      if (command == kPreviewPrintOptions)
        Area->PrintWithDialog();
      else
        Area->PrintFromPreview(command == kPreviewPrintAll);
      Busy = false;
      break;
    case kPreviewHelp:
      // The main window's help asks the active window for its context (564).
      if (HWND main = MainWindowHandle()) PostMessageA(main, WM_COMMAND, 901, 0);
      break;
    case kPreviewSetup: Area->RunSetup(); break;
    case kPreviewZoom:
      if (ZoomList) Area->SetZoom(ZoomList->Selection());
      break;
    case kPreviewFirst: Area->GoToPage(TPreviewArea::kGoFirst); break;
    case kPreviewPrev: Area->GoToPage(TPreviewArea::kGoPrevious); break;
    case kPreviewNext: Area->GoToPage(TPreviewArea::kGoNext); break;
    case kPreviewLast: Area->GoToPage(TPreviewArea::kGoLast); break;
    default: return;
  }
  RepaintStatus();
}

// The arrows scroll the area directly; the other known keys become commands. Those return at once,
// since RunCommand repaints the status line itself and Escape may have closed the preview.
void TPrintPreview::HandleKey(WPARAM key) {
  switch (key) {
    case VK_ESCAPE: RunCommand(kPreviewClose); return;
    case VK_PRIOR: RunCommand(kPreviewPrev); return;
    case VK_NEXT: RunCommand(kPreviewNext); return;
    case VK_END: RunCommand(kPreviewLast); return;
    case VK_HOME: RunCommand(kPreviewFirst); return;
    case VK_LEFT: Area->ScrollBy(-1, 0); break;
    case VK_UP: Area->ScrollBy(0, -1); break;
    case VK_RIGHT: Area->ScrollBy(1, 0); break;
    case VK_DOWN: Area->ScrollBy(0, 1); break;
    case VK_F1: RunCommand(kPreviewHelp); return;
    default: BeepOk(); return;
  }
  RepaintStatus();
}

bool TPrintPreview::Dispatch(TUiMessage& m) {
  if (m.Route) return TUiWindow::Dispatch(m);
  switch (m.Msg) {
    case WM_SIZE:
      // The base class handles the new size before the children are arranged in it.
      TUiWindow::Dispatch(m);
      LayoutChildren();
      return true;
    case WM_NOTIFY: {
      auto header = reinterpret_cast<NMHDR*>(m.LParam);
      if (header && Toolbar && header->code == TBN_GETINFOTIPA) {
        auto tip = reinterpret_cast<NMTBGETINFOTIPA*>(m.LParam);
        std::string text;
        if (Toolbar->GetTooltipText(uint16_t(tip->iItem), text) && tip->pszText && tip->cchTextMax > 0) {
          // cchTextMax includes the closing zero: a buffer of 80 takes 79 characters at most, and
          // a longer tip is cut.
          const size_t n = std::min<size_t>(text.size(), size_t(tip->cchTextMax - 1));
          std::memcpy(tip->pszText, text.data(), n);
          tip->pszText[n] = '\0';
        }
        m.Result = 1;
        return true;
      }
      if (header && Toolbar && Toolbar->ToolTipNeedText(header)) {
        m.Result = 0;
        return true;
      }
      break;
    }
    // Keeps a dialog-style message loop from using the arrows, Escape and the like for itself, so
    // they arrive as WM_KEYDOWN.
    case WM_GETDLGCODE: m.Result = DLGC_WANTALLKEYS; return true;
    case WM_KEYDOWN:
      HandleKey(m.WParam);
      m.Result = 0;
      return true;
    case WM_MOUSEWHEEL:
      // Only the direction of the wheel counts: a delta of 120 or 240 scrolls up one step, a
      // negative one scrolls down one.
      Area->ScrollBy(0, short(HIWORD(m.WParam)) <= 0 ? 1 : -1);
      m.Result = 0;
      return true;
    case WM_COMMAND:
      // The bar's buttons, menu commands and the posted close.
      if (m.LParam == 0 || (Toolbar && reinterpret_cast<HWND>(m.LParam) == Toolbar->Window)) {
        RunCommand(LOWORD(m.WParam));
        m.Result = 0;
        return true;
      }
      break;
    case 1525: m.Result = 0; return true;
    case 1527: m.Result = kPreviewHelpContext; return true;
  }
  return TUiWindow::Dispatch(m);
}
