// The printout of an editor's text, and the editor's print and preview commands.
#include "editors/TTextPrintout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/UiText.h"
#include "editors/HighlightText.h"
#include "editors/TUniEditor.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"

// Cuts an editor's text into pages and paints them one at a time. Counting measures how many lines
// and columns fit, builds a display line for each text line, splits the lines into pages and
// column bands and hands the objects to the pages they meet. Painting only reads that list, so the
// pages must be counted first. The print margins, metrics and scroller position live in the
// editor, so counting and painting both write to it. Each BeginMapping needs its matching end,
// which takes the print font out of the contexts and deletes it.
TTextPrintout::TTextPrintout(TUniEditor* editor, int32_t currentPage, TPageSetup* settings, const unsigned char* name)
    : TPageLayout(editor, name, settings), Editor(editor), EditorWindow(editor->Window), Current(currentPage) {
  if (settings) SettingsCopy = *settings;
  else DefaultPageSetup(SettingsCopy, true);
  // A placeholder: PrintPage gives this same region a new rectangle for each page.
  ClipRegion = CreateRectRgn(0, 0, 1, 1);
  Switches[kLayoutShortSetup] = 1;
}

TTextPrintout* TTextPrintout::Create(TUniEditor* editor, int32_t currentPage, TPageSetup* settings, const char* name) {
  if (!editor) return nullptr;
  PStr n(name ? name : "");
  return new TTextPrintout(editor, currentPage, settings, n);
}

TTextPrintout::~TTextPrintout() {
  PageList.reset();
  if (ClipRegion) DeleteObject(ClipRegion);
}

// Asks Windows about the handle kept since construction, so the editor is not touched once its
// window is gone.
bool TTextPrintout::EditorAlive() const { return Editor && EditorWindow && IsWindow(EditorWindow); }
bool TTextPrintout::PageNumbers() const { return Setup && (Setup->Flags & kPageShowPages); }

void TTextPrintout::SetupPrinting(HDC target) {
  TUniEditor* e = Editor;
  PrintFont = CreateFontIndirectA(e->FontDesc);  // the 96-per-inch description: the mapping scales it
  PrevTargetFont = SelectObject(target, PrintFont);
  // When the target is DC itself the font is already in it; selecting it again would return
  // PrintFont as the previous font and lose the original.
  PrevPrinterFont = target == DC ? PrevTargetFont : SelectObject(DC, PrintFont);
  e->PrintMarginLeft = e->MarginLeft;
  e->PrintMarginTop = e->MarginTop;
  e->PrintMarginRight = e->MarginRight;
  e->PrintMarginBottom = e->MarginBottom;
  GetTextMetricsA(DC, e->PrintMetrics);
  // Keeps the spacing odd: 2 becomes 3, while 1 and 3 stay.
  e->PrintLineSpacing = e->LineSpacing96 + (e->LineSpacing96 % 2 == 0 ? 1 : 0);
  e->UpdatePageUnits();
}

void TTextPrintout::BeginMapping(HDC out, SIZE outSize) {
  TPageLayout::BeginMapping(out, outSize);
  // PrintFont stays null on this path, so FinishMapping has no font to restore.
  if (!EditorAlive()) return;
  HDC target = out ? out : DC;
  SetupPrinting(target);
  if (PageNumbers()) {
    int h = Editor->PrintMetrics->tmHeight;
    // The number takes one text height off the area, and the origin moves down by as much, so text
    // at y = 0 starts below it. The viewport needs device units, hence the difference of two
    // mapped points.
    PrintArea.y -= h;
    POINT p[2] = {{0, 0}, {0, h}};
    LPtoDP(target, p, 2);
    POINT org;
    GetViewportOrgEx(target, &org);
    SetViewportOrgEx(target, org.x, org.y + (p[1].y - p[0].y), nullptr);
  }
  if (Editor->CurrentObject) Editor->CurrentObject->BeforePrint();
}

void TTextPrintout::FinishMapping(HDC target, bool notify) {
  if (PrintFont) {
    HDC t = target ? target : DC;
    if (t != DC) SelectObject(t, PrevTargetFont);
    // A font still selected in a context cannot be deleted, so the old one goes back first.
    SelectObject(DC, PrevPrinterFont);
    DeleteObject(PrintFont);
    PrintFont = nullptr;
  }
  if (notify && EditorAlive() && Editor->CurrentObject) Editor->CurrentObject->AfterPrint();
  TPageLayout::EndMapping(target);
}

void TTextPrintout::EndMapping(HDC out) { FinishMapping(out, true); }

TPageLayout* TTextPrintout::ResetPages() {
  PageList.reset();
  return this;
}

void TTextPrintout::BuildLines() {
  PageList = std::make_unique<TTextPageList>();
  if (!EditorAlive()) return;
  TUniEditor* e = Editor;
  int32_t n = e->LineCount();
  PageList->Lines.resize(size_t(n));
  for (int32_t i = 0; i < e->Objects->Count; ++i) {
    TBlankObject* o = e->Objects->Object(i);
    // Type 3 only makes its line start a new page; it is not listed with the line's objects, so it
    // is not painted.
    if (o->TypeCode == 3) {
      if (o->Y >= 1 && o->Y <= n) PageList->Lines[size_t(o->Y - 1)].PageBreakBefore = 1;
      continue;
    }
    for (int32_t l = o->Y; l <= o->Y + o->Height && l <= n; ++l)
      if (l >= 1) PageList->Lines[size_t(l - 1)].Objects.push_back(o);
  }
  TPosList list;
  for (int32_t i = 1; i <= n; ++i) {
    TTextPrintLine& pl = PageList->Lines[size_t(i - 1)];
    // Trims the editor's own line; trailing blanks would count in the width and could call for an
    // extra band.
    e->TrimLineEnd(i, false);
    list.DeleteAll();
    for (TBlankObject* o : pl.Objects) list.Insert(o);
    e->BuildDisplayLine(i, &list, pl.Text);
    int32_t len = e->Lines->Line(i)->Length;
    // The column of the last character: 10 characters with an object over columns 4 to 8 end in
    // column 15.
    pl.Width = len ? TUniEditor::TextToDisplayCol(pl.Text, len) : 0;
    for (TBlankObject* o : pl.Objects)
      if (o->OccupiesCells()) pl.Width = std::max(pl.Width, o->X + o->Width);
  }
  list.DeleteAll();
}

int32_t TTextPrintout::ColumnBands(int32_t line) {
  if (!PageList || line < 1 || line > int32_t(PageList->Lines.size()) || ColumnsPerPage <= 0) return 0;
  int32_t w = PageList->Lines[size_t(line - 1)].Width;
  return w / ColumnsPerPage + (w % ColumnsPerPage ? 1 : 0);
}

void TTextPrintout::AddPages(int32_t lastLine, int32_t count, int32_t bands) {
  for (int32_t c = 0; c < bands; ++c) {
    TTextPrintPage p;
    p.FirstLine = lastLine - count + 1;
    p.LastLine = lastLine;
    p.FirstCol = c * ColumnsPerPage + 1;
    p.EndCol = p.FirstCol + ColumnsPerPage;
    PageList->Pages.push_back(std::move(p));
  }
}

void TTextPrintout::DistributeObjects() {
  for (TTextPrintPage& p : PageList->Pages) {
    std::vector<TBlankObject*> seen;
    for (int32_t l = p.FirstLine; l <= p.LastLine; ++l)
      for (TBlankObject* o : PageList->Lines[size_t(l - 1)].Objects) {
        // An object is listed under each line it touches but must be painted once a page. One that
        // crosses a page edge goes to both pages.
        if (std::find(seen.begin(), seen.end(), o) != seen.end()) continue;
        seen.push_back(o);
        if (o->IntersectsRect(p.FirstCol, p.FirstLine, p.EndCol - 1, p.LastLine))
          (o->PaintsLast() ? p.Last : p.First).push_back(o);
      }
  }
}

int16_t TTextPrintout::Paginate(bool measureOnly) {
  if (!DC) return 0;
  int W, H;
  GetDeviceRes(W, H);
  BeginMapping(DC, SIZE{W, H});
  if (!EditorAlive()) {
    TPageLayout::EndMapping(DC);
    return 0;
  }
  TUniEditor* e = Editor;
  int32_t lineHeight = std::max<int32_t>(1, e->PageScroller->YUnit);
  int32_t room = PrintArea.y - e->PrintMarginTop - e->PrintMarginBottom;
  LinesPerPage = room / lineHeight;
  // Gives up a line when at most 2 units are left over: with lines of 10, a room of 602 takes 59
  // lines and 605 takes 60.
  if (room % lineHeight <= 2) --LinesPerPage;
  LinesPerPage = std::max(1, LinesPerPage);
  ColumnsPerPage = (PrintArea.x - e->PrintMarginLeft - e->PrintMarginRight) / std::max<int32_t>(1, e->PageScroller->XUnit);
  // A page narrower than a cell still takes one column, so every line gets printed.
  ColumnsPerPage = std::max(1, ColumnsPerPage);
  int16_t pages = 0;
  if (!measureOnly) {
    BuildLines();
    int32_t n = int32_t(PageList->Lines.size()), count = 0, bands = 1;
    for (int32_t line = 1; line <= n; ++line) {
      ++count;
      // The widest line decides the bands for all lines of the page.
      bands = std::max(bands, ColumnBands(line));
      // Index line is the next line, so the page closes just before a line that asks for a break.
      bool full = count >= LinesPerPage || (line < n && PageList->Lines[size_t(line)].PageBreakBefore);
      if (full) {
        AddPages(line, count, bands);
        count = 0;
        bands = 1;
      }
    }
    if (count > 0) AddPages(n, count, bands);
    DistributeObjects();
    pages = int16_t(std::min<size_t>(PageList->Pages.size(), 32767));
  }
  FinishMapping(DC, false);
  return pages;
}

int16_t TTextPrintout::PageCount() { return Paginate(false); }
int16_t TTextPrintout::MeasurePage() { return Paginate(true); }

bool TTextPrintout::HasPage(int16_t page) {
  if (!PageList) BuildLines();
  return PageList && page >= 1 && page <= int16_t(std::min<size_t>(PageList->Pages.size(), 32767));
}

void TTextPrintout::PrintPage(HDC out, int16_t page, uint32_t, const RECT&) {
  if (!PageList || !EditorAlive() || page < 1 || size_t(page) > PageList->Pages.size()) return;
  TUniEditor* e = Editor;
  const TTextPrintPage& p = PageList->Pages[size_t(page - 1)];
  // Scrolls to the page's first cell, so that TextToPage gives positions relative to this page.
  e->PageScroller->XPos = p.FirstCol - 1;
  e->PageScroller->YPos = p.FirstLine - 1;
  int32_t tw = 1, th = p.LastLine - p.FirstLine + 1;
  e->TextToPageNoMargin(tw, th);
  int32_t fx = 1, fy = p.FirstLine;
  e->TextToPage(fx, fy);
  POINT limit{std::min<LONG>(PrintArea.x, e->PrintMarginLeft + ColumnsPerPage * e->PageScroller->XUnit + 2),
              std::min<LONG>(PrintArea.y, th + fy + e->PrintLineSpacing + e->PrintMarginTop +
                                              e->Metrics->tmExternalLeading + 2)};
  // Clip regions are in device units, so the corner is converted.
  LPtoDP(out, &limit, 1);
  POINT org;
  GetViewportOrgEx(out, &org);
  // Drawn before the clip region is set, because the number stands above the text's origin,
  // outside that region.
  if (PageNumbers()) {
    UINT align = SetTextAlign(out, TA_BOTTOM | TA_RIGHT);
    std::string text = trw::UiText(13037) + std::to_string(page);
    TextOutA(out, PrintArea.x, 0, text.c_str(), int(text.size()));
    SetTextAlign(out, align);
  }
  int32_t cx = p.FirstCol, cy = 1;
  e->TextToPage(cx, cy);
  POINT left[2] = {{0, 0}, {cx, 0}};
  LPtoDP(out, left, 2);
  SetRectRgn(ClipRegion, org.x + (left[1].x - left[0].x), org.y, limit.x, limit.y);
  SelectClipRgn(out, ClipRegion);
  SetBkMode(out, TRANSPARENT);
  std::vector<const unsigned char*> entries(PageList->Lines.size());
  for (size_t i = 0; i < entries.size(); ++i) entries[i] = PageList->Lines[i].Text;
  e->PaintLinesOnPage(out, p.FirstLine, entries, true, p.LastLine);
  for (TBlankObject* o : p.First) o->Print(out);
  for (TBlankObject* o : p.Last) o->Print(out);
  // Without this the next page's number would be clipped away.
  SelectClipRgn(out, nullptr);
}

//--- the editor's print commands

namespace {
std::string WindowTitle(HWND w) {
  // Longer titles are cut to 255 characters; a null window gives an empty one.
  char text[256] = {};
  if (w) GetWindowTextA(w, text, sizeof text);
  return text;
}
}  // namespace

void TUniEditor::PrintPreview() {
  TTextPrintout* layout = TTextPrintout::Create(this, -1, &DefaultPrintSettings, WindowTitle(Window).c_str());
  if (layout) ShowPrintPreview(this, layout);
}

void TUniEditor::Print(bool withDialog) {
  TTextPrintout* layout = TTextPrintout::Create(this, -1, &DefaultPrintSettings, WindowTitle(Window).c_str());
  if (!layout) return;
  if (CurrentObject) CurrentObject->BeforePrint();
  TPrintJob job;
  job.Print(this, layout, withDialog);
  if (CurrentObject) CurrentObject->AfterPrint();
  delete layout;
}
