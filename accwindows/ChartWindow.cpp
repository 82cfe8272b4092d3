/*
 * Shows a graph definition in a chart window, prints it, or hands it to an office program.
 * ShowGraph chooses between window and export by the definition's export target. The window's
 * Rebuild computes a TGraphModel, sets fonts and title, and PutData sends the numbers;
 * recalculation and font commands run it again. Settings changed in the chart are read back by
 * KeepChartSettings before an export and on closing. Export computes its own model from a copy of
 * the definition and describes it in a TGraphExportDesc.
 */
#include "accwindows/ChartWindow.h"

#include <algorithm>
#include <cstring>

#include "accwindows/ChartLib.h"
#include "accwindows/GraphDefs.h"
#include "core/AppFonts.h"
#include "core/MessageBox.h"
#include "core/OfficeExport.h"
#include "core/UiText.h"
#include "outside/docbrg/docbrg.h"
#include "tables/PrintJob.h"
#include "tables/PrintPreview.h"
#include "winframe/TUiApp.h"

namespace {

constexpr unsigned CmdFontsChanged = 45009, CmdRecalc = 50010, CmdRecount = 50011, CmdExportWord = 50017,
                   CmdExportExcel = 50018, CmdExportCalc = 50020, CmdExport50021 = 50021, CmdExportWriter = 50023,
                   CmdPrint = 65310, CmdPrintPreview = 65312, CmdPrintNow = 65313;
constexpr uint16_t kHelp = 2010;

TOfficePresence gOffice;

// A probe that has not been installed counts as an absent program, which disables its export
// command.
bool Present(bool (*f)()) { return f && f(); }

TUiObject* MainClientWindow() {
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  TUiObject* client = main ? main->ClientWindow() : nullptr;
  // A main window that is its own client area gives nil, and ShowGraph then opens no window.
  return client && client != main ? client : nullptr;
}

// The counterpart of the kCfxDouble case in ChartLib.cpp: the value crosses as float bits. A float
// keeps about seven digits, so 123456789 arrives as 123456792.
int32_t FloatBits(double v) {
  float f = float(v);
  int32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

}  // namespace

void SetOfficePresence(const TOfficePresence& presence) { gOffice = presence; }

//--- The window

TChartWindow::TChartWindow(TGraphDef* def)
    : TCommandWindow(MainClientWindow(), def->Name.substr(0, 127).c_str()), Def(def) {
  Style |= WS_VISIBLE | WS_CLIPCHILDREN;
  HelpContext = kHelp;
}

void TChartWindow::FillClassInfo(WNDCLASSEXA& wc) {
  TCommandWindow::FillClassInfo(wc);
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), "CHART");
  if (icon) wc.hIcon = icon;
}

void TChartWindow::AfterCreate() {
  TCommandWindow::AfterCreate();
  RECT r;
  GetClientRect(Window, &r);
  Chart = WinChartCreate(Window, 1, "", r);
  // Chart stays nil when the library is missing; the methods that use it test for that, so the
  // window itself still works.
  if (!Chart) return;
  MoveWindow(Chart, 0, 0, r.right, r.bottom, FALSE);
  // Bit 0x10000 of the style follows Def->Diagram and overrides what the stored style says;
  // Rebuild does the same for the stored value.
  uint32_t style = Def->Diagram ? (Def->Settings.Style | 0x10000) : (Def->Settings.Style & ~0x10000u);
  WinChartSetProp(Chart, 0, int32_t(style));
  WinChartSetProp(Chart, 1, 613408831);
  WinChartSetProp(Chart, 2, 469442540);
  WinChartSetProp(Chart, 3, 1);
  Rebuild();
}

void TChartWindow::MakeFonts() {
  FreeFonts();
  for (int i = 0; i < 3; ++i) {
    LOGFONTA lf = AppFonts[5 + i];
    ScaleLogFontToScreen(lf);
    Fonts[i] = CreateFontIndirectA(&lf);
  }
}

void TChartWindow::FreeFonts() {
  // Each handle is set to nil after deletion, so MakeFonts and HandleDestroy can call this
  // repeatedly.
  for (HFONT& f : Fonts) {
    if (f) DeleteObject(f);
    f = nullptr;
  }
}

void TChartWindow::Rebuild() {
  // The list is asked first because the definition may have been removed while the window stayed
  // open; Def is not read before that.
  if (!Chart || !GraphDefs || !GraphDefs->Holds(Def)) return;
  if (Def->Diagram) Def->Settings.Style |= 0x10000;
  else Def->Settings.Style &= ~0x10000u;
  // Built in a local variable, so if no model can be made the previous one and the picture remain.
  auto model = TGraphModel::Create(this, *Def);
  if (!model) return;
  Model = std::move(model);
  WinChartSetProp(Chart, 4, Def->Settings.Prop4);
  WinChartSetProp(Chart, 5, Def->Settings.Prop5);
  WinChartSetProp(Chart, 6, Def->Settings.Prop6);
  Model->Build();
  MakeFonts();
  // Of the eight font places, number 2 takes Fonts[0], number 7 takes Fonts[2] and the other six
  // share Fonts[1].
  for (int i = 0; i < 8; ++i)
    WinChartSetArrayProp(Chart, 7, i, intptr_t(i == 2 ? Fonts[0] : i == 7 ? Fonts[2] : Fonts[1]));
  if (!Def->Name.empty()) WinChartSetArrayProp(Chart, 8, 2, intptr_t(Def->Name.c_str()));
  PutData();
  InvalidateRect(Window, nullptr, TRUE);
  if (Chart) InvalidateRect(Chart, nullptr, TRUE);
}

// Needs Model to be set and built. The values must lie between property 14, which opens the data,
// and property 17, which closes it; labels and names follow.
void TChartWindow::PutData() {
  TGraphModel& m = *Model;
  if (!m.ScaleWord.empty()) WinChartSetArrayProp(Chart, 8, 0, intptr_t(m.ScaleWord.c_str()));
  WinChartSetDouble(Chart, 0, m.Min);
  WinChartSetDouble(Chart, 1, m.Max);
  WinChartSetDouble(Chart, 2, m.Step);
  WinChartSetDouble(Chart, 3, m.Magnitude);
  std::vector<int> series;
  // Elements that do not count are left out, so from here on a position in series is not an
  // element number.
  for (int e = 0; e < m.ElementCount(); ++e)
    if (m.Counts(e)) series.push_back(e);
  bool diagram = m.View->Diagram;
  int points = m.PointCount(), count = int(series.size());
  bool emptyDiagram = diagram && !count;
  // The low word and high word are the two counts of the opening. A graph with 3 series and 12
  // points gives 0x000C0003; a diagram with 4 elements gives 0x00040001, one series of four
  // values. An empty diagram still opens with one value.
  int32_t counts = diagram ? (1 | (std::max(count, 1) << 16)) : (count | (points << 16));
  WinChartSetArrayProp(Chart, 14, 1, counts);
  WinChartSetProp(Chart, 15, 1);
  if (emptyDiagram) {
    // The single place opened above is filled with 0, as there is no element to supply it.
    WinChartSetProp(Chart, 16, FloatBits(0));
  } else {
    // Values go out point by point, and within a point series by series. Their number has to match
    // the counts given at the opening.
    for (int p = 0; p < (diagram ? 1 : points); ++p)
      for (int e : series) WinChartSetProp(Chart, 16, FloatBits(m.Value(p, e)));
  }
  WinChartSetArrayProp(Chart, 17, 1, 0);
  if (!diagram) {
    PutLabels();
    uint16_t p20 = Def->Settings.Prop20;
    // The value 6 is held back when there are fewer than two series.
    if (p20 != 6 || count > 1) WinChartSetProp(Chart, 20, p20);
  }
  for (int k = 0; k < count; ++k) {
    std::string name = m.ElementName(series[size_t(k)]).substr(0, 127);
    // In a diagram the elements are the points of one series, so their names go to property 19
    // instead of 18.
    WinChartSetArrayProp(Chart, diagram ? 19 : 18, k, intptr_t(name.c_str()));
  }
  int32_t style = 0;
  if (WinChartGetProp(Chart, 0, &style)) {
    // Bit 0x1000 is set only for two or more series. With a single one its name goes into text
    // place 3 instead.
    style = count > 1 ? (style | 0x1000) : (style & ~0x1000);
    if (count == 1) {
      std::string name = m.ElementName(series[0]).substr(0, 127);
      WinChartSetArrayProp(Chart, 8, 3, intptr_t(name.c_str()));
    }
    WinChartSetProp(Chart, 0, style);
  }
}

// Every s-th label with the smallest s whose labels fit the width.
void TChartWindow::PutLabels() {
  TGraphModel& m = *Model;
  RECT r;
  GetClientRect(Window, &r);
  int32_t p9 = 0, p10 = 0, p11 = 0;
  WinChartGetProp(Chart, 9, &p9);
  WinChartGetProp(Chart, 10, &p10);
  WinChartGetProp(Chart, 11, &p11);
  int available = r.right - p9 - p10 - p11;
  HDC dc = GetDC(nullptr);
  // Measured with Fonts[1], which the chart was given for most of its text, so MakeFonts has to
  // run first.
  HGDIOBJ old = SelectObject(dc, Fonts[1]);
  std::vector<std::string> texts(size_t(m.PointCount()));
  for (int j = 0; j < m.PointCount(); ++j) texts[size_t(j)] = m.PointKeyText(j).substr(0, 63);
  int s = 1;
  // With 12 labels of 30 pixels and 200 available, s = 1 needs 360 and fails, while s = 2 needs
  // 180 and is taken. If no step fits, s ends past the last point and just the first label
  // remains.
  for (; s < std::max(2, m.PointCount() + 1); ++s) {
    int left = available;
    bool fits = true;
    for (int j = 0; j < m.PointCount() && fits; j += s) {
      SIZE size{};
      GetTextExtentPoint32A(dc, texts[size_t(j)].c_str(), int(texts[size_t(j)].size()), &size);
      left -= size.cx;
      fits = left > 0;
    }
    if (fits) break;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  for (int j = 0; j < m.PointCount(); ++j)
    WinChartSetArrayProp(Chart, 12, j, intptr_t(j % s == 0 ? texts[size_t(j)].c_str() : ""));
}

// Copies style and the four numbered properties from the chart into the definition. A property
// that cannot be read keeps its stored value. The list is marked changed only if something differs
// and it still holds the definition.
bool TChartWindow::KeepChartSettings() {
  if (!Chart || !Def) return false;
  TGraphSettings& g = Def->Settings;
  bool changed = false;
  int32_t v = 0;
  if (WinChartGetProp(Chart, 0, &v) && uint32_t(v) != g.Style) {
    g.Style = uint32_t(v);
    changed = true;
  }
  uint16_t* stored[] = {&g.Prop4, &g.Prop5, &g.Prop20, &g.Prop6};
  // Runs parallel to stored: the third place pairs property 20 with Prop20, so both lists must be
  // changed together.
  const int props[] = {4, 5, 20, 6};
  for (int i = 0; i < 4; ++i)
    if (WinChartGetProp(Chart, props[i], &v) && uint16_t(v) != *stored[i]) {
      *stored[i] = uint16_t(v);
      changed = true;
    }
  if (changed && GraphDefs && GraphDefs->Holds(Def)) GraphDefs->Changed = true;
  return changed;
}

void TChartWindow::HandleSize(TUiMessage& m) {
  TCommandWindow::HandleSize(m);
  // A minimized window reports no useful size, so the chart keeps its last one.
  if (m.WParam != SIZE_MINIMIZED && Chart) MoveWindow(Chart, 0, 0, LOWORD(m.LParam), HIWORD(m.LParam), TRUE);
}

bool TChartWindow::QueryClose() {
  // Settings are kept only once the base class has agreed to the closing.
  if (!TCommandWindow::QueryClose()) return false;
  KeepChartSettings();
  return true;
}

void TChartWindow::HandleDestroy(TUiMessage& m) {
  if (Chart) {
    // Reading the settings needs a living chart, so it comes before the destruction. Chart is then
    // nil for messages that still arrive.
    KeepChartSettings();
    ChartLibDestroy(Chart);
    Chart = nullptr;
  }
  FreeFonts();
  TCommandWindow::HandleDestroy(m);
}

void TChartWindow::HandleCommand(TUiMessage& m) {
  // Menu and accelerator commands have no control handle in LParam; notices from controls go to
  // the base class.
  if (m.LParam == 0) {
    unsigned id = LOWORD(m.WParam);
    int target = 0;
    switch (id) {
      case CmdFontsChanged: Rebuild(); return;
      case CmdRecalc:
      case CmdRecount: Rebuild(); return;
      case CmdExportWord: target = kExportWord; break;
      case CmdExportExcel: target = kExportExcel; break;
      case CmdExportCalc: target = kExportCalc; break;
      case CmdExportWriter: target = kExportWriter; break;
      case CmdExport50021: return;
      case CmdPrint: Print(true); return;
      case CmdPrintNow: Print(false); return;
      case CmdPrintPreview: Preview(); return;
      default: break;
    }
    if (target) {
      // Tested here as well as for the menu, so an export command for an absent program does
      // nothing.
      if (IsCommandEnabled(id)) {
        // Stored first, because ExportGraph copies the definition and would otherwise miss changes
        // made in the chart.
        KeepChartSettings();
        ExportGraph(Def, target);
      }
      return;
    }
  }
  TCommandWindow::HandleCommand(m);
}

bool TChartWindow::IsCommandEnabled(unsigned command) {
  switch (command) {
    case CmdRecalc:
    case CmdRecount:
    case CmdPrint:
    case CmdPrintPreview:
    case CmdPrintNow: return true;
    case CmdExportWord: return Present(gOffice.Word);
    case CmdExportExcel: return Present(gOffice.Excel);
    case CmdExportCalc: return Present(gOffice.Calc);
    case CmdExportWriter: return Present(gOffice.Writer);
    case CmdExport50021: return false;
    default: return TCommandWindow::IsCommandEnabled(command);
  }
}

//--- Printing

TChartPrintout::TChartPrintout(HWND chart, const std::string& name)
    : TPageLayout(nullptr, PStr(name.substr(0, 255)).b, &DefaultPrintSettings), Chart(chart) {}

void TChartPrintout::PrintPage(HDC out, int16_t, uint32_t, const RECT&) {
  // The chart fills the whole print area and the page number is ignored. The layout keeps just the
  // window handle, so the chart has to exist while it draws.
  RECT r{0, 0, PrintArea.x, PrintArea.y};
  WinChartPaint(Chart, out, r);
}

void TChartWindow::Print(bool withDialog) {
  if (!Chart) return;
  TChartPrintout layout(Chart, Def->Name);
  TPrintJob job;
  job.Print(this, &layout, withDialog);
}

void TChartWindow::Preview() {
  if (Chart) ShowPrintPreview(this, new TChartPrintout(Chart, Def->Name));
}

//--- Showing and exporting

void ShowGraph(TGraphDef* def) {
  if (!def) return;
  if (def->Settings.ExportTarget) {
    // The -1 keeps the export target stored in the definition.
    ExportGraph(def, -1);
    return;
  }
  if (!MainClientWindow() || !UiApplication) return;
  // The chart window has no window kind of its own (0 matches none), so
  // every graph shown opens a window of its own.
  auto* w = new TChartWindow(def);
  bool refused = false;
  UiApplication->CreateChecked(w, refused);
}

class TGraphExportDesc {
 public:
  // Owns what Record points to: titles, axes, fonts, names and values. The pointers lead into this
  // very object, so it must stay in place and outlive the export call.
  TOexpTexts Texts;
  OexpChartRecord Record{};
  OexpChartTitle Title{}, AxisTitle{};
  OexpChartAxis Axes[3]{};
  OexpChartData Data{};
  std::vector<const char*> SeriesNames, CategoryNames;
  std::vector<double> Values;
  OexpFont Fonts[3]{};
};

const OexpChartRecord& GraphExportRecord(const TGraphExportDesc& d) { return d.Record; }

std::unique_ptr<TGraphExportDesc> MakeGraphExportDesc(const TGraphModel& m) {
  auto d = std::make_unique<TGraphExportDesc>();
  const TGraphSettings& g = m.View->Settings;
  OexpInit(d->Record);
  OexpInit(d->Title);
  d->Title.Text = d->Texts.AddOrNil(m.View->Name);
  d->Record.Title = &d->Title;
  d->Record.Type = g.ExportType;
  std::vector<int> series;
  for (int e = 0; e < m.ElementCount(); ++e)
    if (m.Counts(e)) series.push_back(e);
  // Flag 0x08 is removed when there are fewer than two series.
  d->Record.Flags = series.size() < 2 ? (g.ExportFlags & ~0x08) : g.ExportFlags;
  for (auto& a : d->Axes) OexpInit(a);
  d->Axes[0].Flags = g.AxisX;
  d->Axes[1].Flags = g.AxisY;
  if (!m.ScaleWord.empty()) {
    OexpInit(d->AxisTitle);
    d->AxisTitle.Text = d->Texts.Add(m.ScaleWord);
    d->Axes[1].Title = &d->AxisTitle;
  }
  d->Record.AxisCount = 2;
  d->Record.Axes = d->Axes;
  for (int i = 0; i < 3; ++i) {
    OexpInit(d->Fonts[i]);
    OexpFontFromLogFont(AppFonts[5 + i], d->Texts, d->Fonts[i]);
  }
  d->Record.FontCount = 3;
  d->Record.Fonts = d->Fonts;
  // Without series the record goes out with titles, axes and fonts but no data block.
  if (series.empty()) return d;
  int kind = m.ExportChartKind();
  if (kind == 2) {
    // One row, a column per series.
    d->SeriesNames.push_back(d->Texts.Add(m.View->Name));
    // The graph's name becomes the one series and the elements become categories: four elements
    // give SeriesCount 1, CategoryCount 4 and four values.
    for (int e : series) {
      d->CategoryNames.push_back(d->Texts.Add(m.ElementName(e)));
      d->Values.push_back(m.Value(0, e));
    }
  } else {
    // Kind 1 has one category, named after the graph. Otherwise each point is a category and the
    // values run category by category: 3 series and 12 points give 36 values.
    int points = kind == 1 ? 1 : m.PointCount();
    for (int e : series) d->SeriesNames.push_back(d->Texts.Add(m.ElementName(e)));
    for (int p = 0; p < points; ++p) {
      d->CategoryNames.push_back(d->Texts.Add(kind == 1 ? m.View->Name : m.PointKeyText(p)));
      for (int e : series) d->Values.push_back(m.Value(p, e));
    }
  }
  d->Data.SeriesCount = int32_t(d->SeriesNames.size());
  d->Data.CategoryCount = int32_t(d->CategoryNames.size());
  // The addresses are taken after the vectors are filled, since adding elements may move their
  // storage.
  d->Data.SeriesNames = d->SeriesNames.data();
  d->Data.CategoryNames = d->CategoryNames.data();
  d->Data.Values = d->Values.data();
  d->Record.Data = &d->Data;
  return d;
}

int ExportGraph(TGraphDef* def, int target, const char* outFile) {
  if (!def) return -1;
  // Works on a copy, so a target chosen for this export does not alter the stored definition.
  auto copy = def->Copy();
  if (target >= 0) copy->SetExportTarget(uint8_t(target));
  TUiObject* main = UiApplication ? UiApplication->MainWindow : nullptr;
  auto model = TGraphModel::Create(main, *copy);
  if (!model) return -1;
  model->Build();
  auto desc = MakeGraphExportDesc(*model);
  int rc = OexpExportChart(GraphExportAppName(copy->Settings.ExportTarget), main ? main->Window : nullptr,
                           &desc->Record, outFile);
  // Cancelling is not reported as an error, though its code is still returned. A missing
  // definition or model gives -1 without a message from here.
  if (rc != 0 && rc != kOexpCancelled) ShowErrorBox(main, OexpErrorText(rc));
  return rc;
}
