// The advanced editor's printout and its print and preview commands.
#include "editors/AdvEditPrintout.h"

#include <algorithm>

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "editors/AdvEditor.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"

// Prints an editor's text by letting the outside control paginate and draw, while this layout
// supplies the mapped area and the page numbers. Work starts lazily: PageCount, HasPage and
// PrintPage go through Prepare, which has the control lay out the text once and keeps the result
// in Pages. Over ends that session and sets Pages back to 0, so the next query prepares anew. The
// control may vanish while a preview is open, so its window is checked before a session is begun
// or ended.
TAdvEditPrintout::TAdvEditPrintout(TEditorControlLib* binding, TEdHandle ctrl, TPageSetup* settings,
                                   const unsigned char* title)
    : TPageLayout(nullptr, title, settings), Binding(binding), Ctrl(ctrl), CtrlWindow(binding->GetHwnd(ctrl)) {
  Selection = Binding->GetMode(Ctrl, kEdModeSelection) != 0;
  Switches[kLayoutShortSetup] = 1;
  // Logical units of the mapping: 10 points at 96 per inch.
  LOGFONTA lf{};
  // 10 points at 96 per inch are 10 * 96 / 72 = 13.3, cut to 13; the minus sign asks for character
  // height without internal leading.
  lf.lfHeight = -13;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = RUSSIAN_CHARSET;
  lstrcpynA(lf.lfFaceName, "Courier New", LF_FACESIZE);
  NumberFont = CreateFontIndirectA(&lf);
}

TAdvEditPrintout* TAdvEditPrintout::Create(TEditorControlLib* binding, TEdHandle ctrl, TPageSetup* settings,
                                           const std::string& title) {
  if (!binding || !ctrl) return nullptr;
  PStr t(title);
  return new TAdvEditPrintout(binding, ctrl, settings, t);
}

TAdvEditPrintout::~TAdvEditPrintout() {
  Over();
  if (NumberFont) DeleteObject(NumberFont);
}

// A preview outlives nothing, but a control destroyed under it must not be called.
bool TAdvEditPrintout::ControlAlive() const { return Ctrl && CtrlWindow && IsWindow(CtrlWindow); }
bool TAdvEditPrintout::PageNumbers() const { return Setup && (Setup->Flags & kPageShowPages); }

void TAdvEditPrintout::BeginMapping(HDC out, SIZE outSize) {
  TPageLayout::BeginMapping(out, outSize);
  if (!PageNumbers() || !DC) return;
  HDC target = out ? out : DC;
  HGDIOBJ old = SelectObject(DC, NumberFont);
  TEXTMETRICA tm{};
  GetTextMetricsA(DC, &tm);
  SelectObject(DC, old);
  // One number line is taken from the text area and the origin moves down by the same amount. Y =
  // 0 is then the top of the text, and a number drawn with its bottom at 0 lies above it. The
  // viewport origin is in device units, hence the converted difference of two points.
  PrintArea.y -= tm.tmHeight;
  POINT p[2] = {{0, 0}, {0, tm.tmHeight}};
  LPtoDP(target, p, 2);
  POINT org;
  GetViewportOrgEx(target, &org);
  SetViewportOrgEx(target, org.x, org.y + (p[1].y - p[0].y), nullptr);
}

// Once per job, on the printer's context mapped as the pages will be.
bool TAdvEditPrintout::Prepare() {
  if (Pages > 0) return true;
  if (!DC || !ControlAlive()) return false;
  // With a page's mapping in force, beginning another would disturb it, so the mapping is begun
  // and ended here just for the unmapped case.
  const bool mapped = SavedState != 0;  // inside a page being drawn
  if (!mapped) {
    int w, h;
    GetDeviceRes(w, h);
    BeginMapping(DC, SIZE{w, h});
  }
  EdPrintRecord record{};
  record.dc = DC;
  for (RECT& r : record.page) r = RECT{0, 0, PrintArea.x, PrintArea.y};
  record.wholeText = Selection ? 0 : 1;
  record.selection = Selection ? 1 : 0;
  // A negative result counts as 0 pages, which leaves the layout unprepared, so a later call tries
  // again.
  Pages = std::max(0, Binding->PreparePrinting(Ctrl, &record));
  if (!mapped) TPageLayout::EndMapping(DC);
  return Pages > 0;
}

void TAdvEditPrintout::Over() {
  // Zeroing Pages below makes a repeated call do nothing, as when EndPrint is followed by the
  // destructor.
  if (Pages > 0 && ControlAlive()) Binding->PrintingOver(Ctrl);
  Pages = 0;
}

TPageLayout* TAdvEditPrintout::ResetPages() {
  Over();
  return this;
}

int16_t TAdvEditPrintout::PageCount() {
  Prepare();
  // The interface counts in 16 bits: 40000 pages are reported as 32767 instead of wrapping to a
  // negative number.
  return int16_t(std::min(Pages, 32767));
}

bool TAdvEditPrintout::HasPage(int16_t page) { return Prepare() && page >= 1 && page <= Pages; }

void TAdvEditPrintout::PrintPage(HDC out, int16_t page, uint32_t, const RECT&) {
  if (!Prepare() || page < 1 || page > Pages) return;
  if (PageNumbers()) {
    HGDIOBJ old = SelectObject(out, NumberFont);
    UINT align = SetTextAlign(out, TA_BOTTOM | TA_RIGHT);
    int mode = SetBkMode(out, TRANSPARENT);
    std::string text = trw::UiText(13037) + std::to_string(page);
    TextOutA(out, PrintArea.x, 0, text.c_str(), int(text.size()));
    SetBkMode(out, mode);
    SetTextAlign(out, align);
    SelectObject(out, old);
  }
  EdPageRecord record{out, page};
  Binding->PrintPage(Ctrl, &record);
}

//--- the editor's print commands

TAdvEditPrintout* TAdvEditor::MakePrintout() {
  return TAdvEditPrintout::Create(Binding, Ctrl, &DefaultPrintSettings, FileNamePart(FileName));
}

void TAdvEditor::Print(bool withDialog) {
  TAdvEditPrintout* layout = MakePrintout();
  if (!layout) return;
  TPrintJob job;
  job.Print(Frame, layout, withDialog);
  delete layout;
}

void TAdvEditor::PrintPreview() {
  // Unlike Print, this hands the layout over and does not delete it.
  if (TAdvEditPrintout* layout = MakePrintout()) ShowPrintPreview(Frame, layout);
}
