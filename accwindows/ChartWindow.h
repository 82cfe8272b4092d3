#pragma once
// The graph in the program's own chart window (an MDI child that hands the
// graph model to the chart library), or in an office document through the
// office-export library when its definition names an export target. The
// window prints, previews, exports on command and keeps in the definition the
// chart settings the user changes in the chart itself.
#include <windows.h>

#include <memory>

#include "accwindows/GraphModel.h"
#include "core/TPageLayout.h"
#include "winframe/TCommandWindow.h"

class TGraphDef;
struct OexpChartRecord;


class TChartWindow : public TCommandWindow {
 public:
  TGraphDef* Def;  // an entry of GraphDefs, not owned
  HWND Chart = nullptr;
  HFONT Fonts[3] = {};
  std::unique_ptr<TGraphModel> Model;

  explicit TChartWindow(TGraphDef* def);
  const char* ClassName() override { return "TrChartWindow"; }
  void FillClassInfo(WNDCLASSEXA& wc) override;
  void AfterCreate() override;
  void HandleSize(TUiMessage& m) override;
  void HandleCommand(TUiMessage& m) override;
  void HandleDestroy(TUiMessage& m) override;
  // The chart's settings go into the definition before the graph file is
  // saved at exit, which comes before the windows are destroyed.
  bool QueryClose() override;
  bool IsCommandEnabled(unsigned command) override;

  void Rebuild();
  // Chart properties 0, 4, 5, 20 and 6 back into the definition; true when any differed.
  bool KeepChartSettings();
  void Print(bool withDialog);
  void Preview();

 private:
  void MakeFonts();
  void FreeFonts();
  void PutData();
  void PutLabels();
};

// What the start-up found of the office programs; the shell installs it.
struct TOfficePresence {
  bool (*Word)() = nullptr;
  bool (*Excel)() = nullptr;
  bool (*Calc)() = nullptr;
  bool (*Writer)() = nullptr;
};
void SetOfficePresence(const TOfficePresence& presence);

// Shows a definition: exported when it names a target, else in its window.
void ShowGraph(TGraphDef* def);
// Exports a definition to a target (1-5), or to its own when target is -1;
// the library's result (0 done). outFile nil: the library asks for a name.
int ExportGraph(TGraphDef* def, int target, const char* outFile = nullptr);

// The export description of a built model; texts and tables stay in holder.
class TGraphExportDesc;
std::unique_ptr<TGraphExportDesc> MakeGraphExportDesc(const TGraphModel& model);
const OexpChartRecord& GraphExportRecord(const TGraphExportDesc& desc);

// The chart's picture on a page: the printable area at the layout's scale.
class TChartPrintout : public TPageLayout {
 public:
  HWND Chart;
  TChartPrintout(HWND chart, const std::string& name);
  void PrintPage(HDC out, int16_t page, uint32_t printFlags, const RECT& band) override;
};
