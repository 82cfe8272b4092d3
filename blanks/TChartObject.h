#pragma once
// The chart of a blank: a rectangle of cells in which the filled blank shows
// the chart of its program's chart data object, drawn by the chart library.
// The blank editor shows a framed placeholder and edits the settings.
#include <windows.h>

#include <string>

#include "editors/EditorObjects.h"

class TChartScriptObject;

class TChartObject : public TBlankObject {
 public:
  TChartScriptObject* Data = nullptr;  // owned; named after the chart variable
  uint8_t DeclKind = 0;                // 0 default, 1 local, 2 common

  // Nil when the chart data cannot be made. A new chart is 15 by 7 cells.
  template <class T = TChartObject>
  static T* Make(TUniEditor* owner) {
    T* o = new T(owner);
    if (o->Data) return o;
    delete o;
    return nullptr;
  }
  ~TChartObject() override;

  TChartScriptObject* ChartData() const { return Data; }
  std::string VariableName() const;

  bool WriteXml(const unsigned char* cursor) override;
  void Store(TDataStream& stream) override;
  bool LoadRecord(TDataStream& stream) override;
  bool EditOptions(RECT& rect) override;
  void Assign(const TBlankObject& source) override;
  void Paint(HDC dc, int mode) override;
  void Print(HDC dc) override;
  void GetKindName(std::string& text) override;
  void GetDrawMargins(RECT& offsets) override;

 protected:
  explicit TChartObject(TUniEditor* owner);
  // The cells in pixels, half a line higher and lower; right edge inside the width.
  RECT DrawRect(bool page) const;
};

// The chart of a filled blank: a hidden chart of the chart library, made on
// the view's window, filled from the chart data and painted into the cells.
class TChartViewObject : public TChartObject {
 public:
  HWND Chart = nullptr;
  HFONT Font = nullptr;
  int32_t CreatedX = -1, CreatedY = -1;  // its place in the file, before any run moved it

  ~TChartViewObject() override;
  void RefreshControl() override { Prepare(); }
  void KeepPlace() { CreatedX = X, CreatedY = Y; }
  void SyncFromControl() override {
    if (CreatedX >= 0) X = CreatedX, Y = CreatedY;
  }
  // Sets the chart from the data; false at the first property refused.
  bool Prepare();
  void Paint(HDC dc, int mode) override;
  void Print(HDC dc) override;

 protected:
  friend class TChartObject;
  explicit TChartViewObject(TUniEditor* owner) : TChartObject(owner) {}

 private:
  bool MakeChart();
  bool PrepareTitles(HDC screen);
  bool PrepareAxes(HDC screen);
  bool PrepareValues();
  bool PrepareLegend();
  void Draw(HDC dc, bool page);
};

// The chart's properties dialog; tests and scripts drive it through the hook.
struct TChartOptionsData {
  std::string Name;
  uint8_t Decl = 0;
  std::string Titles[4];  // by title index: left, right, title, bottom
  uint16_t ChartType = 1, PointType = 2;
  int32_t Decimals = 2;
  uint32_t Style = 0;
  uint16_t Grid = 0;
};
using TChartOptionsDialogFn = bool (*)(TUniEditor* owner, TChartOptionsData& data);
extern TChartOptionsDialogFn gChartOptionsDialog;
bool RunChartOptionsDialog(TUniEditor* owner, TChartOptionsData& data);
