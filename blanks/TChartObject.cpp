// The chart of a blank: its record, the placeholder of the blank editor, the
// properties dialog, and the view's chart filled through the chart adapter.
//
// The chart's record after the common part (flags bit 0 local, bit 1 common
// declaration) is the chart data record of the chart data object.
#include "blanks/TChartObject.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "accwindows/ChartLib.h"
#include "blanks/BlankDevice.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"
#include "formula/builtins/ChartData.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

// Holds the settings of a blank's chart and draws them in two ways. TChartObject loads, stores,
// copies and edits them through its owned Data and paints a framed placeholder. TChartViewObject
// inherits all of that, but Prepare pushes Data property by property into a hidden chart window,
// which Draw then paints into the object's cells on screen or page. EditOptions runs the dialog on
// a separate TChartOptionsData and writes back to Data only after a confirmed answer. The hook
// below, when set, takes the place of RunChartOptionsDialog.
TChartOptionsDialogFn gChartOptionsDialog = nullptr;

namespace {
// The style flags in the order of the dialog's check boxes.
constexpr uint32_t kStyleBoxes[8] = {kChart3D,       kChartPoints,     kChartFromZero, kChartCluster,
                                     kChartValues,   kChartHorizontal, kChartTogether, kChartLegend};
}  // namespace

// Data may come back null, and Make in the header then deletes the object and returns null. Most
// methods here use Data without a test, so objects have to be created through Make.
TChartObject::TChartObject(TUniEditor* owner) : TBlankObject(owner, 0, 0, 15, 7) {
  TypeCode = kChartObject;
  Data = TChartScriptObject::Make("");
}

TChartObject::~TChartObject() { delete Data; }

std::string TChartObject::VariableName() const { return Data ? Data->Name() : std::string(); }

void TChartObject::Store(TDataStream& s) {
  // DeclKind is the value that counts while the object lives, and the two low flag bits are
  // rebuilt from it just before the common part is written. With DeclKind 2, flags 0x41 become
  // 0x42; the upper bits stay.
  Flags = uint8_t((Flags & ~3) | (DeclKind == 1 ? 1 : DeclKind == 2 ? 2 : 0));
  StoreBase(s);
  Data->StoreTo(s);
}

bool TChartObject::LoadRecord(TDataStream& s) {
  // The chart data is read only after the common part has loaded, as it follows it in the stream.
  // On failure DeclKind keeps its former value.
  if (!TBlankObject::LoadRecord(s) || !Data->LoadFrom(s)) return false;
  // Bit 0 is tested first, so flags with both bits set load as local.
  DeclKind = Flags & 1 ? 1 : Flags & 2 ? 2 : 0;
  return true;
}

void TChartObject::Assign(const TBlankObject& source) {
  TBlankObject::Assign(source);
  // A source of another class contributes only the common part copied above, and assigning an
  // object to itself ends here.
  auto* o = dynamic_cast<const TChartObject*>(&source);
  if (!o || o == this) return;
  DeclKind = o->DeclKind;
  Data->CopyFrom(o->Data);
  // Name, titles and decimals are set one by one after CopyFrom, so they match the source whatever
  // CopyFrom itself carries over.
  Data->Rename(o->Data->Name());
  for (int i = 0; i < 4; ++i) Data->SetTitle(o->Data->GetTitle(i), i);
  Data->SetDecimals(o->Data->GetDecimals());
}

void TChartObject::GetKindName(std::string& text) { text = trw::UiText(10139) + " " + VariableName(); }

void TChartObject::GetDrawMargins(RECT& offsets) {
  BlankObjectMargins(offsets);
  offsets.left -= 1;
}

// Fills a transfer structure from Data, lets the hook or the built-in dialog change it and applies
// the result through Data's setters. On Cancel neither the object nor rect is touched.
bool TChartObject::EditOptions(RECT& rect) {
  TChartOptionsData d;
  d.Name = VariableName(), d.Decl = DeclKind;
  for (int i = 0; i < 4; ++i) d.Titles[i] = Data->GetTitle(i);
  d.ChartType = Data->ChartType, d.PointType = Data->PointType, d.Decimals = Data->GetDecimals();
  d.Style = Data->Style, d.Grid = Data->Grid;
  if (!(gChartOptionsDialog ? gChartOptionsDialog(Owner, d) : RunChartOptionsDialog(Owner, d))) return false;
  // The rectangle carries position and size, not right and bottom edges. This dialog changes
  // neither.
  rect = {X, Y, Width, Height};
  Data->Rename(d.Name);
  // A declaration number above 2 falls back to the default, so Store has a flag pattern for
  // whatever is kept.
  DeclKind = d.Decl <= 2 ? d.Decl : 0;
  for (int i = 0; i < 4; ++i) Data->SetTitle(d.Titles[i], i);
  Data->SetChartType(d.ChartType);
  Data->SetPointType(d.PointType);
  // Only the flags that have a check box are written, each on its own. The dialog drops other
  // style bits from its result, so handing over d.Style whole would lose them.
  for (uint32_t flag : kStyleBoxes) Data->SetStyle(flag, (d.Style & flag) != 0);
  Data->SetGrid(d.Grid & 1, d.Grid & 2);
  Data->SetDecimals(d.Decimals);
  if (Owner) Owner->SetModified(true, true);
  return true;
}

//--- the placeholder

RECT TChartObject::DrawRect(bool page) const {
  TBlankDevice d{Owner, page};
  POINT p = d.Cell(X, Y);
  SIZE size = d.Cells(Width, Height);
  const int32_t half = d.RowHeight() / 2;
  // With a cell origin of (10, 40), a size of 120 by 112 and rows 16 high, half is 8 and the
  // result is left 10, top 32, right 129, bottom 160.
  return {p.x, p.y - half, p.x + size.cx - 1, p.y + size.cy + half};
}

namespace {
void DrawPlaceholder(HDC dc, const RECT& r) {
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The null brush keeps both rectangles hollow, so what lies beneath stays visible between the
  // lines.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  Rectangle(dc, r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
  // Brush and pen go back before DeleteObject, because a pen still selected into a device context
  // must not be deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "CHART");
  if (!icon) return;
  int saved = SaveDC(dc);  // the owner's clip comes back with it
  // The icon is drawn at its own size, as width and height are 0 without DI_DEFAULTSIZE. The clip,
  // 4 pixels in, keeps it off the double frame when the chart is only a few cells large.
  IntersectClipRect(dc, r.left + 4, r.top + 4, r.right - 4, r.bottom - 4);
  DrawIconEx(dc, r.left + 8, r.top + 8, icon, 0, 0, 0, nullptr, DI_NORMAL);
  RestoreDC(dc, saved);
}
}  // namespace

void TChartObject::Paint(HDC dc, int) {
  if (dc && TBlankDevice{Owner, false}.Usable()) DrawPlaceholder(dc, DrawRect(false));
}

void TChartObject::Print(HDC dc) {
  if (dc && TBlankDevice{Owner, true}.Usable()) DrawPlaceholder(dc, DrawRect(true));
}

//--- the view's chart

TChartViewObject::~TChartViewObject() {
  // The chart window goes before the font whose handle it was given in Prepare. Data is deleted
  // afterwards by the base destructor.
  if (Chart) ElemChartDestroy(Chart);
  if (Font) DeleteObject(Font);
}

// Creates the library window once and returns true at once on later calls. It needs the owner's
// window as parent and fails without it.
bool TChartViewObject::MakeChart() {
  if (Chart) return true;
  HWND parent = Owner ? Owner->Window : nullptr;
  if (!parent) return false;
  RECT none{};
  Chart = ElemChartCreate(parent, 0, "", none);
  if (!Chart) return false;
  // The window itself is never shown: Draw paints its content into the caller's device context
  // instead.
  ShowWindow(Chart, SW_HIDE);
  return true;
}

namespace {
int32_t FloatBits(float v) {
  int32_t bits;
  memcpy(&bits, &v, 4);
  return bits;
}
// True for an empty text and for one made of spaces only; PrepareTitles reserves no line for such
// a title.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }
}  // namespace

// Sends everything in Data to the chart: plain properties, font, titles, axes, values and legend.
// Titles come before axes because the label spacing reads back the margins set with them.
bool TChartViewObject::Prepare() {
  if (!MakeChart()) return false;
  TChartScriptObject& d = *Data;
  // Chart type and style flags share one property and are combined with OR.
  if (!ElemChartSetProp(Chart, 4, d.GetDecimals()) || !ElemChartSetProp(Chart, 20, d.PointType) ||
      !ElemChartSetProp(Chart, 0, int32_t(d.ChartType | d.Style)) || !ElemChartSetProp(Chart, 1, int32_t(d.ExtType)) ||
      !ElemChartSetProp(Chart, 5, d.Grid) || !ElemChartSetProp(Chart, 24, d.Overlay) || !ElemChartSetProp(Chart, 3, 1))
    return false;
  LOGFONTA font;
  PageFontDesc(Owner, false, font);
  if (Font) DeleteObject(Font);
  Font = MakeScreenFont(font);
  // The same font goes into all eight slots. Its handle stays in the Font member until the next
  // Prepare or the destructor, and is not freed at the end of this method.
  for (int slot = 0; slot < 8; ++slot)
    if (!ElemChartSetArrayProp(Chart, 7, slot, intptr_t(Font))) return false;
  // This memory device context only measures text, so it needs no bitmap. The font must be
  // selected into it before the two calls below, which rely on its metrics.
  HDC screen = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(screen, Font);
  bool ok = PrepareTitles(screen) && PrepareAxes(screen);
  // Runs whether or not the titles and axes were accepted, so a refusal leaks no device context.
  SelectObject(screen, old);
  DeleteDC(screen);
  return ok && PrepareValues() && PrepareLegend();
}

bool TChartViewObject::PrepareTitles(HDC screen) {
  TChartScriptObject& d = *Data;
  TEXTMETRICA tm{};
  GetTextMetricsA(screen, &tm);
  const int32_t height = tm.tmHeight;
  // The gap is half a text line rounded up plus the external leading. A height of 16 without
  // leading gives 8, so the top margin is 24 with a main title and 8 without one.
  int32_t gap = (height + 1) / 2 + tm.tmExternalLeading;
  int32_t depth = 0;
  // In the 3D style the depth reported by the chart widens the gap, and with it all the margins
  // derived below.
  if (d.HasStyle(kChart3D) && ElemChartGetProp(Chart, 23, &depth) && depth > 0) gap += depth;
  const int32_t side = gap + (Blank(d.GetTitle(kTitleRight)) ? 0 : height);
  const int32_t top = gap + (Blank(d.GetTitle(kTitleMain)) ? 0 : height);
  // One line is reserved at the bottom in any case for the x labels, and a second one when there
  // is a bottom title.
  const int32_t bottom = gap + height + (Blank(d.GetTitle(kTitleBottom)) ? 0 : height);
  if (!ElemChartSetProp(Chart, 9, side) || !ElemChartSetProp(Chart, 10, side) || !ElemChartSetProp(Chart, 21, top) ||
      !ElemChartSetProp(Chart, 22, bottom))
    return false;
  for (int index : {kTitleMain, kTitleBottom, kTitleLeft, kTitleRight}) {
    // The named string keeps the characters alive during the call. Blank titles are sent too, so
    // that one left from an earlier Prepare is replaced.
    std::string text = d.GetTitle(index);
    if (!ElemChartSetArrayProp(Chart, 8, index, intptr_t(text.c_str()))) return false;
  }
  return true;
}

bool TChartViewObject::PrepareAxes(HDC screen) {
  TChartScriptObject& d = *Data;
  double lo, hi;
  d.ValueRange(true, lo, hi);
  if (!ElemChartSetDouble(Chart, 6, lo) || !ElemChartSetDouble(Chart, 7, hi)) return false;
  // Labels under the x axis: one that would touch the last placed is left out.
  int32_t beside = 0;
  // Adds up the space that the chart uses beside its plot, including properties 9 and 10 set by
  // PrepareTitles. A property that can't be read counts as nothing.
  for (int p : {9, 10, 11, 23}) {
    int32_t v = 0;
    if (ElemChartGetProp(Chart, p, &v)) beside += v;
  }
  TBlankDevice screenDevice{Owner, false};
  const int32_t width = screenDevice.Cells(Width, Height).cx - beside;
  const int32_t values = d.ValueCount();
  // The two extra steps also keep the divisor above zero when there are no values. A width of 600
  // with 10 values gives a step of 50.
  const double step = double(width) / (values + 2);
  // Far to the left of any position, so the first label always passes the test.
  double lastRight = -1e300;
  for (int32_t k = 0; k < values; ++k) {
    std::string label = " " + d.XText(k) + " ";
    SIZE extent{};
    GetTextExtentPoint32A(screen, label.c_str(), int(label.size()), &extent);
    const double half = extent.cx / 2.0, at = k * step;
    // With a step of 50 and labels 80 wide, label 0 covers -40 to 40. Label 1 would start at 10
    // and is skipped, label 2 starts at 60 and is placed. A skipped label leaves lastRight alone.
    if (at - half <= lastRight) continue;
    if (!ElemChartSetArrayProp(Chart, 12, k, intptr_t(label.c_str()))) return false;
    lastRight = at + half;
  }
  d.ValueRange(false, lo, hi);
  // The distance between marks is the range divided by VerticalSteps: a range of 0 to 100 in 5
  // steps gives 20.
  return ElemChartSetDouble(Chart, 0, lo) && ElemChartSetDouble(Chart, 1, hi) &&
         ElemChartSetDouble(Chart, 2, (hi - lo) / d.VerticalSteps) && ElemChartSetDouble(Chart, 3, d.Scale);
}

bool TChartViewObject::PrepareValues() {
  TChartScriptObject& d = *Data;
  const int32_t series = d.SeriesCount(), values = d.ValueCount();
  // Both counts travel in one number, series in the low 16 bits and values in the high 16, so 3
  // series of 12 values make 0x000C0003. Each has room for at most 65535.
  const intptr_t counts = intptr_t(uint32_t(series & 0xFFFF) | uint32_t(values & 0xFFFF) << 16);
  if (!ElemChartSetArrayProp(Chart, 14, 1, counts) || !ElemChartSetProp(Chart, 15, 1)) return false;
  // Property 16 carries no index, so the order of the calls is what places a value: all series for
  // the first value, then all for the second.
  for (int32_t k = 0; k < values; ++k)
    for (int32_t s = 0; s < series; ++s)
      if (!ElemChartSetProp(Chart, 16, FloatBits(d.Value(s, k)))) return false;
  if (!ElemChartSetArrayProp(Chart, 17, 1, 0)) return false;
  if (!ElemChartSetArrayProp(Chart, 14, 6, counts) || !ElemChartSetProp(Chart, 15, 1)) return false;
  // The second pass sends the position values and runs the other way round. Property 26 selects
  // the series, then each value is sent with its own index.
  for (int32_t s = 0; s < series; ++s) {
    if (!ElemChartSetProp(Chart, 26, s)) return false;
    for (int32_t k = 0; k < values; ++k)
      if (!ElemChartSetArrayProp(Chart, 25, k, FloatBits(d.PositionValue(s, k)))) return false;
  }
  return ElemChartSetArrayProp(Chart, 17, 6, 0);
}

bool TChartViewObject::PrepareLegend() {
  TChartScriptObject& d = *Data;
  const bool pie = d.ChartType == 5;
  const int32_t count = pie ? d.SeriesCount() : d.ValueCount();
  for (int32_t k = 0; k < count; ++k) {
    std::string text = pie ? d.XText(k) : d.LegendText(k);
    if (!ElemChartSetArrayProp(Chart, pie ? 19 : 18, k, intptr_t(text.c_str()))) return false;
  }
  return true;
}

void TChartViewObject::Draw(HDC dc, bool page) {
  TBlankDevice device{Owner, page};
  if (!dc || !device.Usable() || Data->SeriesCount() < 1 || Data->ValueCount() < 1) return;
  // Prepares only while there is no chart yet. Later changes of the data reach an existing chart
  // through RefreshControl, which calls Prepare.
  if (!Chart && !Prepare()) return;
  ElemChartSetProp(Chart, 28, int32_t(GetSysColor(COLOR_BTNFACE)));
  ElemChartSetArrayProp(Chart, 27, 7, 0);
  // Colours are set at every draw, since the same chart serves both screen and page: the page gets
  // black, the screen the current system text colour.
  const COLORREF ink = page ? 0 : GetSysColor(COLOR_WINDOWTEXT);
  for (int slot = 0; slot < 7; ++slot) ElemChartSetArrayProp(Chart, 27, slot, intptr_t(ink));
  POINT p = device.Cell(X, Y);
  SIZE size = device.Cells(Width, Height);
  RECT r{p.x, p.y, p.x + size.cx, p.y + size.cy};
  if (!page) {
    ElemChartPaint(Chart, dc, r, false);
    return;
  }
  // The library paints in device units.
  LPtoDP(dc, reinterpret_cast<POINT*>(&r), 2);
  int saved = SaveDC(dc);
  // The rectangle is already in device units, so mapping mode and origins are reset to keep it
  // from being scaled or shifted a second time. The conversion has to come before this, while the
  // page's own mapping is still active. RestoreDC brings that mapping back.
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  ElemChartPaint(Chart, dc, r, true);
  RestoreDC(dc, saved);
}

void TChartViewObject::Paint(HDC dc, int) { Draw(dc, false); }
void TChartViewObject::Print(HDC dc) { Draw(dc, true); }

//--- the properties dialog

namespace {
#pragma pack(push, 1)
// The buffer is packed and has no gaps, so a control added or moved in TChartDialog::BuildControls
// needs the same change here. The button for the titles has no field. Texts hold a length byte and
// up to 255 characters.
struct TChartTransfer {  // in the order the controls are added
  unsigned char Name[256];
  uint16_t Decl;
  unsigned char Title[256];
  uint16_t ChartType, PointType;
  int32_t Decimals;
  uint16_t Styles, Grid;
};
// Follows the order of the input lines, which differs from the index order of
// TChartOptionsData::Titles, so the fields are copied by name.
struct TTitlesTransfer {
  unsigned char Title[256], Bottom[256], Left[256], Right[256];
};
#pragma pack(pop)
constexpr uint16_t kTitlesCommand = 887;

// Cuts the text to 255 characters, the most a single length byte can count, and copies the whole
// 256-byte field.
void PutText(unsigned char* field, const std::string& text) {
  PStr p(std::string_view(text).substr(0, 255));
  memcpy(field, p.b, 256);
}
// Takes the length from the first byte, so no closing zero is needed.
std::string TakeText(const unsigned char* field) { return std::string(reinterpret_cast<const char*>(field + 1), field[0]); }

// Each new node is put in front of the list, so the loop runs from last to first to give ascending
// order. The first number must be above 0, or the unsigned counter would wrap and never end.
TStrNode* TextList(uint16_t first, uint16_t last) {
  TStrNode* items = nullptr;
  for (uint16_t n = last; n >= first; --n) items = NewStrNode(PStr(trw::UiText(n)).b, items);
  return items;
}

class TChartTitlesDialog : public TUiDialog {
 public:
  explicit TChartTitlesDialog(TUiObject* owner) : TUiDialog(owner, trw::UiText(10290).c_str(), 2) {}
  bool BuildControls() override {
    int row = 2;
    for (uint16_t label : {10255, 10291, 10292, 10293}) {
      auto* c = TUiInputLine::Construct(this, 2, row, 30, 1, 255);
      if (!c || !AddControl(c, trw::UiText(label).c_str())) return false;
      row += 2;
    }
    return AddStdButtons(0x140);
  }
};

// data_ refers to the working copy in RunChartOptionsDialog. It holds the three titles that have
// no control in this dialog, so the copy has to outlive the dialog.
class TChartDialog : public TUiDialog {
 public:
  TChartDialog(TUiObject* owner, TChartOptionsData& data) : TUiDialog(owner, trw::UiText(10253).c_str(), 2), data_(data) {}
  bool BuildControls() override {
    auto* name = TUiInputLine::Construct(this, 2, 2, 30, 1, 255);
    auto* decl = TUiComboBox::ConstructDropList(this, 36, 2, TextList(10451, 10453));
    title_ = TUiInputLine::Construct(this, 2, 4, 47, 1, 255);
    if (!name || !AddControl(name, trw::UiText(10254).c_str()) || !decl || !AddControl(decl, trw::UiText(10450).c_str()) ||
        !title_ || !AddControl(title_, trw::UiText(10255).c_str()) ||
        !AddGridButton(2, 6, 14, 1, trw::UiText(10256).c_str(), kTitlesCommand))
      return false;
    auto* type = TUiComboBox::ConstructDropList(this, 2, 8, TextList(10258, 10263));
    auto* point = TUiComboBox::ConstructDropList(this, 2, 10, TextList(10268, 10274));
    auto* decimals = TUiNumberInput::ConstructRange(this, 2, 12, 10, 0, 10, false);
    // The eight lines must stay in the order of kStyleBoxes, because bit i of the transfer stands
    // for entry i of that table.
    auto* styles = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 24, 6, TextList(10280, 10287),
                                                            trw::UiText(10279).c_str(), false);
    auto* grid = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 2, 14, TextList(10276, 10277),
                                                          trw::UiText(10275).c_str(), false);
    return type && AddControl(type, trw::UiText(10257).c_str()) && point &&
           AddControl(point, trw::UiText(10267).c_str()) && decimals &&
           AddControl(decimals, trw::UiText(10278).c_str()) && styles && AddControl(styles, nullptr) && grid &&
           AddControl(grid, nullptr) && AddStdButtons(0x140);
  }
  void HandleButton(int command) override {
    if (command != kTitlesCommand) {
      TUiDialog::HandleButton(command);
      return;
    }
    PStr title;
    // The main title is read from the input line, where the user may have changed it since the
    // dialog opened.
    title_->GetText(title);
    TTitlesTransfer t{};
    PutText(t.Title, std::string(title.View()));
    PutText(t.Bottom, data_.Titles[kTitleBottom]), PutText(t.Left, data_.Titles[kTitleLeft]);
    PutText(t.Right, data_.Titles[kTitleRight]);
    auto* dialog = NewUiDialog<TChartTitlesDialog>(this);
    if (!dialog || !RunDialogAndFree(dialog, &t)) return;
    // The main title returns to its input line and the other three go to the working copy.
    // Cancelling the outer dialog therefore drops all four.
    title_->SetText(PStr(TakeText(t.Title)));
    data_.Titles[kTitleBottom] = TakeText(t.Bottom), data_.Titles[kTitleLeft] = TakeText(t.Left);
    data_.Titles[kTitleRight] = TakeText(t.Right);
  }

 private:
  TChartOptionsData& data_;
  TUiInputLine* title_ = nullptr;
};
}  // namespace

// Works on a copy and a transfer buffer, so data stays unchanged on Cancel or when the dialog
// can't be made.
bool RunChartOptionsDialog(TUniEditor* owner, TChartOptionsData& data) {
  TChartOptionsData edited = data;
  auto* dialog = NewUiDialog<TChartDialog>(owner, edited);
  if (!dialog) return false;
  TChartTransfer t{};
  PutText(t.Name, data.Name);
  t.Decl = data.Decl;
  PutText(t.Title, data.Titles[kTitleMain]);
  // Types 7 to 9 have no line in the list: they stay unless another is chosen.
  const uint16_t shownType = uint16_t(std::clamp<int>(data.ChartType, 1, 6) - 1);
  t.ChartType = shownType;
  t.PointType = std::min<uint16_t>(data.PointType, 6);
  t.Decimals = data.Decimals;
  for (int i = 0; i < 8; ++i)
    if (data.Style & kStyleBoxes[i]) t.Styles |= uint16_t(1u << i);
  t.Grid = data.Grid & 3;
  if (!RunDialogAndFree(dialog, &t)) return false;
  // The copy brings in the titles edited in the second dialog. It must come first, since it still
  // holds the old values of the fields that are set from the buffer below.
  data = edited;
  data.Name = TakeText(t.Name);
  data.Decl = uint8_t(t.Decl);
  data.Titles[kTitleMain] = TakeText(t.Title);
  if (t.ChartType != shownType) data.ChartType = uint16_t(t.ChartType + 1);
  data.PointType = t.PointType;
  data.Decimals = t.Decimals;
  data.Style = 0;
  for (int i = 0; i < 8; ++i)
    if (t.Styles & (1u << i)) data.Style |= kStyleBoxes[i];
  data.Grid = t.Grid & 3;
  return true;
}
