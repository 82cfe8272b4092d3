#include "tables/PrintPreview.h"

#include <algorithm>
#include <string>

#include "core/Text1251.h"
#include "tables/PrintJob.h"
#include "winframe/TUiApp.h"

const int PreviewZoomPercent[kPreviewZoomCount] = {0, 100, 120, 150, 200};

namespace {

int rememberedZoom = 0;  // every new preview starts with the zoom chosen last

struct TBarItem {
  uint16_t command;
  const char* text;
};

const TBarItem* BarItems(int& count) {
  static const TBarItem items[] = {
      {kPreviewFirst, "|<"},
      {kPreviewPrev, "<"},
      {kPreviewNext, ">"},
      {kPreviewLast, ">|"},
      {kPreviewPrintAll, "Печатать"_ru},
      {kPreviewPrintPage, "Печ.стр."_ru},
      {kPreviewSetup, "Настройка"_ru},
      {kPreviewZoom, "Масштаб"_ru},
      {kPreviewClose, "Закрыть"_ru},
  };
  count = int(sizeof items / sizeof items[0]);
  return items;
}

constexpr int kBarItemWidth = 90;

// A white bitmap to draw on, the size given, compatible with a device context.
class TWhiteCanvas {
 public:
  HDC dc = nullptr;
  TWhiteCanvas(HDC like, SIZE size) {
    HDC memory = CreateCompatibleDC(like);
    bitmap_ = memory ? CreateCompatibleBitmap(like, size.cx, size.cy) : nullptr;
    if (!bitmap_) {
      if (memory) DeleteDC(memory);
      return;
    }
    dc = memory;
    old_ = SelectObject(dc, bitmap_);
    RECT all{0, 0, size.cx, size.cy};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~TWhiteCanvas() {
    if (!dc) return;
    SelectObject(dc, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc);
  }
  TWhiteCanvas(const TWhiteCanvas&) = delete;
  TWhiteCanvas& operator=(const TWhiteCanvas&) = delete;

 private:
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

TPrintPreview::TPrintPreview(TUiObject* owner, TPageLayout* layout) : TUiWindow(owner, "Просмотр"_ru) {
  Layout.reset(layout);
  Zoom = rememberedZoom;
  Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
  HWND main = MainWindowHandle();
  RECT r{0, 0, 800, 600};
  if (main) {
    GetClientRect(main, &r);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&r), 2);
    r.top -= 1;
  } else if (owner && owner->Window) {
    GetWindowRect(owner->Window, &r);
  }
  X = r.left;
  Y = r.top;
  W = r.right - r.left;
  H = r.bottom - r.top + (main ? 1 : 0);
}

TPrintPreview* TPrintPreview::Construct(TUiObject* owner, TPageLayout* layout) {
  if (!owner || !layout) {
    delete layout;
    return nullptr;
  }
  HDC dc = PrinterChoice ? PrinterChoice->GetPrinterDC(owner, false, layout->Setup) : nullptr;
  if (!dc) {
    delete layout;
    return nullptr;
  }
  auto preview = new TPrintPreview(owner, layout);
  preview->PrinterDC = dc;
  layout->SetDC(dc);
  return preview;
}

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
  if (mainDisabled_) EnableWindow(mainDisabled_, TRUE);
  mainDisabled_ = nullptr;
  if (Layout) Layout->SetDC(nullptr);
  Layout.reset();
  if (PrinterDC) DeleteDC(PrinterDC);
  PrinterDC = nullptr;
  TUiWindow::Destruct();
}

void TPrintPreview::AfterCreate() {
  TUiWindow::AfterCreate();
  HWND main = MainWindowHandle();
  if (main && IsWindowEnabled(main)) {
    EnableWindow(main, FALSE);
    mainDisabled_ = main;
  }
  RefreshPages();
  SetFocus(Window);
}

void TPrintPreview::RefreshPages() {
  Layout->ResetPages();
  Pages = std::max<int>(1, Layout->PageCount());
  CurrentPage = std::min(CurrentPage, Pages);
  if (Window) InvalidateRect(Window, nullptr, TRUE);
}

void TPrintPreview::GoToPage(int page) {
  page = std::clamp(page, 1, Pages);
  if (page == CurrentPage) return;
  CurrentPage = page;
  Scroll = POINT{0, 0};
  InvalidateRect(Window, nullptr, TRUE);
}

int TPrintPreview::BarHeight() { return 28; }

uint16_t TPrintPreview::BarCommandAt(POINT p) {
  if (p.y < 0 || p.y >= BarHeight() || p.x < 0) return 0;
  int count;
  const TBarItem* items = BarItems(count);
  int i = p.x / kBarItemWidth;
  return i < count ? items[i].command : 0;
}

RECT TPrintPreview::PageRect() {
  RECT client;
  GetClientRect(Window, &client);
  const int top = BarHeight() * 2, bottom = client.bottom - 8;
  int paperW = GetDeviceCaps(PrinterDC, PHYSICALWIDTH), paperH = GetDeviceCaps(PrinterDC, PHYSICALHEIGHT);
  if (paperW <= 0 || paperH <= 0) {
    paperW = GetDeviceCaps(PrinterDC, HORZRES);
    paperH = GetDeviceCaps(PrinterDC, VERTRES);
  }
  const int dpiX = std::max(1, GetDeviceCaps(PrinterDC, LOGPIXELSX)),
            dpiY = std::max(1, GetDeviceCaps(PrinterDC, LOGPIXELSY));
  int w, h;
  const int percent = PreviewZoomPercent[Zoom];
  if (percent == 0) {
    const int roomW = std::max(10, int(client.right) - 20), roomH = std::max(10, bottom - top);
    // Paper proportions in inches, fitted into the room.
    const double pw = double(paperW) / dpiX, ph = double(paperH) / dpiY;
    const double s = std::min(roomW / pw, roomH / ph);
    w = int(pw * s);
    h = int(ph * s);
  } else {
    HDC screen = GetDC(nullptr);
    const int sx = GetDeviceCaps(screen, LOGPIXELSX), sy = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    w = MulDiv(MulDiv(paperW, sx, dpiX), percent, 100);
    h = MulDiv(MulDiv(paperH, sy, dpiY), percent, 100);
  }
  const int x = std::max(10, (int(client.right) - w) / 2) - Scroll.x, y = top - Scroll.y;
  return RECT{x, y, x + w, y + h};
}

void TPrintPreview::Paint(HDC dc, PAINTSTRUCT&) {
  RECT client;
  GetClientRect(Window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
  // The bar and the status line.
  RECT bar{0, 0, client.right, BarHeight()};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  int count;
  const TBarItem* items = BarItems(count);
  for (int i = 0; i < count; ++i) {
    RECT b{i * kBarItemWidth + 1, 2, (i + 1) * kBarItemWidth - 1, BarHeight() - 2};
    DrawEdge(dc, &b, EDGE_RAISED, BF_RECT);
    std::string text = items[i].text;
    if (items[i].command == kPreviewZoom) {
      const int percent = PreviewZoomPercent[Zoom];
      text += percent ? " " + std::to_string(percent) + "%" : std::string(" ") + "Авто"_ru;
    }
    const bool enabled = !((items[i].command == kPreviewFirst || items[i].command == kPreviewPrev) && CurrentPage <= 1) &&
                         !((items[i].command == kPreviewNext || items[i].command == kPreviewLast) && CurrentPage >= Pages);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, text.c_str(), int(text.size()), &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  RECT status{0, BarHeight(), client.right, BarHeight() * 2};
  FillRect(dc, &status, GetSysColorBrush(COLOR_BTNFACE));
  std::string line = std::string("Масштаб"_ru) + " " + std::to_string(Layout->Setup ? Layout->Setup->Scale : 100) +
                     " %    " + "Страница"_ru + " " + std::to_string(CurrentPage) + " " + "из"_ru + " " +
                     std::to_string(Pages);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  status.left += 8;
  DrawTextA(dc, line.c_str(), int(line.size()), &status, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, oldFont);

  // The page: drawn whole on a bitmap at the page's size, then put in place.
  RECT page = PageRect();
  const SIZE size{page.right - page.left, page.bottom - page.top};
  if (size.cx <= 0 || size.cy <= 0) return;
  TWhiteCanvas paper(dc, size);
  if (paper.dc) {
    // The printer's unprintable edge is left out of the picture as on paper.
    const int offX = GetDeviceCaps(PrinterDC, PHYSICALOFFSETX), offY = GetDeviceCaps(PrinterDC, PHYSICALOFFSETY);
    int paperW = GetDeviceCaps(PrinterDC, PHYSICALWIDTH), paperH = GetDeviceCaps(PrinterDC, PHYSICALHEIGHT);
    const int resW = GetDeviceCaps(PrinterDC, HORZRES), resH = GetDeviceCaps(PrinterDC, VERTRES);
    if (paperW <= 0 || paperH <= 0) paperW = resW, paperH = resH;
    const SIZE printable{MulDiv(resW, size.cx, paperW), MulDiv(resH, size.cy, paperH)};
    TWhiteCanvas area(dc, printable);
    if (area.dc) {
      RECT band{0, 0, resW, resH};
      Layout->BeginMapping(area.dc, printable);
      Layout->PrintPage(area.dc, int16_t(CurrentPage), 3, band);
      Layout->EndMapping(area.dc);
      BitBlt(paper.dc, MulDiv(offX, size.cx, paperW), MulDiv(offY, size.cy, paperH), printable.cx, printable.cy,
             area.dc, 0, 0, SRCCOPY);
    }
    BitBlt(dc, page.left, page.top, size.cx, size.cy, paper.dc, 0, 0, SRCCOPY);
  }
  FrameRect(dc, &page, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void TPrintPreview::PrintFromPreview(bool currentOnly) {
  Busy = true;
  TPrintJob job;
  const int first = currentOnly ? CurrentPage : 1, last = currentOnly ? CurrentPage : Pages;
  job.PrintPages(this, Layout.get(), first, last);
  Busy = false;
}

void TPrintPreview::RunCommand(uint16_t command) {
  if (Busy) return;
  switch (command) {
    case kPreviewClose: CloseWindow(); return;
    case kPreviewPrintAll: PrintFromPreview(false); break;
    case kPreviewPrintPage: PrintFromPreview(true); break;
    case kPreviewSetup:
      if (PrinterChoice && PrinterChoice->RunSetupDialog(this, Layout->Setup)) {
        HDC dc = PrinterChoice->CreateDCQuiet(Layout->Setup);
        if (dc) {
          Layout->SetDC(dc);
          DeleteDC(PrinterDC);
          PrinterDC = dc;
          RefreshPages();
        }
      }
      break;
    case kPreviewZoom:
      Zoom = rememberedZoom = (Zoom + 1) % kPreviewZoomCount;
      Scroll = POINT{0, 0};
      InvalidateRect(Window, nullptr, TRUE);
      break;
    case kPreviewFirst: GoToPage(1); break;
    case kPreviewPrev: GoToPage(CurrentPage - 1); break;
    case kPreviewNext: GoToPage(CurrentPage + 1); break;
    case kPreviewLast: GoToPage(Pages); break;
  }
  if (Window) InvalidateRect(Window, nullptr, FALSE);
}

bool TPrintPreview::Dispatch(TUiMessage& m) {
  if (m.Route) return TUiWindow::Dispatch(m);
  switch (m.Msg) {
    case WM_GETDLGCODE: m.Result = DLGC_WANTALLKEYS; return true;
    case WM_ERASEBKGND: m.Result = 1; return true;
    case WM_LBUTTONDOWN: {
      POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
      if (uint16_t c = BarCommandAt(p)) RunCommand(c);
      m.Result = 0;
      return true;
    }
    case WM_MOUSEWHEEL:
      Scroll.y = std::max<LONG>(0, Scroll.y + (short(HIWORD(m.WParam)) <= 0 ? 40 : -40));
      InvalidateRect(Window, nullptr, FALSE);
      m.Result = 0;
      return true;
    case WM_KEYDOWN:
      switch (m.WParam) {
        case VK_ESCAPE: RunCommand(kPreviewClose); break;
        case VK_PRIOR: RunCommand(kPreviewPrev); break;
        case VK_NEXT: RunCommand(kPreviewNext); break;
        case VK_HOME: RunCommand(kPreviewFirst); break;
        case VK_END: RunCommand(kPreviewLast); break;
        case VK_LEFT: Scroll.x -= 40; InvalidateRect(Window, nullptr, FALSE); break;
        case VK_RIGHT: Scroll.x += 40; InvalidateRect(Window, nullptr, FALSE); break;
        case VK_UP: Scroll.y = std::max<LONG>(0, Scroll.y - 40); InvalidateRect(Window, nullptr, FALSE); break;
        case VK_DOWN: Scroll.y += 40; InvalidateRect(Window, nullptr, FALSE); break;
        default: MessageBeep(MB_OK); return TUiWindow::Dispatch(m);
      }
      m.Result = 0;
      return true;
    case WM_COMMAND:
      if (m.LParam == 0) {
        RunCommand(LOWORD(m.WParam));
        m.Result = 0;
        return true;
      }
      break;
  }
  return TUiWindow::Dispatch(m);
}
