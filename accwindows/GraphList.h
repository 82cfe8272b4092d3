#pragma once
// The user's graphs: the list window, the selection that shows a chosen
// graph, the graph dialog with its embedded list of elements and the element
// dialog that helps to write an element's formula.
#include <cstdint>
#include <string>

#include "tables/TCollectionGrid.h"
#include "tables/TTableFrame.h"

class TGraphDef;

constexpr uint16_t kGraphListKind = 75;

class TGraphListGrid : public TCollectionGrid {
 public:
  explicit TGraphListGrid(TUiObject* parent, bool embedded);
  bool GetSettingsSection(PStr& section) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  void GetTitle(PStr& text) override;
  int32_t RowCount() override;
  void DoCommand(uint16_t& command) override;
  bool IsCommandEnabled(unsigned command) override;
  TGraphDef* RowDef(int32_t row);
};

class TGraphElemGrid : public TCollectionGrid {
 public:
  TGraphDef* Def;  // the dialog's working copy
  bool Changed = false;
  TGraphElemGrid(TUiObject* parent, TGraphDef* def);
  TTaggedStrNode* GetRowCells(int32_t row) override;
  int32_t RowCount() override;
  void DoCommand(uint16_t& command) override;
  bool IsCommandEnabled(unsigned command) override;
};

// Menu command 13595: the list window, an open one brought forward.
TTableFrame* EditGraphs();
// Menu command 12495: the selection dialog; the chosen graph is shown.
void ChooseAndShowGraph();
// For the blank language: the first graph of that name (case and blanks
// around it ignored) is shown; false when there is none.
bool ShowGraphByName(const std::string& name);
// The graph dialog over a definition (nil: a new graph), stepping through the
// list's rows when one is given; true when a graph was stored.
bool EditGraph(TUiObject* owner, TGraphDef* def, TGraphListGrid* list = nullptr);

struct TGraphSettings;
// The export settings dialog's boxes and the definition's export options:
// the variant of a chart type (a line graph shows as the first, lines), the
// parameter and data label boxes (bit i: box i) of the flags, and back.
int ExportVariantOfType(uint8_t type);
void ExportBoxesFromOptions(const TGraphSettings& g, uint16_t& params, uint16_t& labels);
void ExportOptionsFromBoxes(int variant, uint16_t params, uint16_t labels, TGraphSettings& g);
