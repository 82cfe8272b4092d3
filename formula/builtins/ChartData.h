#pragma once
// The chart data object of the blank language (ТИП_ГРАФИК): series of values,
// legend and x texts and the display settings a blank's chart passes to the
// chart library. A blank's chart owns one; programs fill it by its variable.
#include <cstdint>
#include <string>
#include <vector>

#include "formula/runtime/FormulaObject.h"

class TDataStream;

// Style flags, as the chart's properties dialog names them.
enum : uint32_t {
  kChart3D = 0x100, kChartHorizontal = 0x200, kChartLegend = 0x1000, kChartTogether = 0x2000,
  kChartPoints = 0x4000, kChartFromZero = 0x8000, kChartCluster = 0x20000, kChartValues = 0x200000,
};
// Title indexes of the chart object and its view.
enum : int { kTitleLeft = 0, kTitleRight = 1, kTitleMain = 2, kTitleBottom = 3 };

class TChartScriptObject : public TFormulaObject {
 public:
  std::vector<std::vector<float>> Series;
  std::vector<std::string> LegendTexts, XTexts;
  uint16_t ChartType = 1;
  uint32_t Style = 0;
  uint32_t ExtType = 0;  // passed to the chart unchanged
  double Scale = 1;
  uint16_t PointType = 2;
  uint16_t Grid = 0;  // bit 0 vertical lines, bit 1 horizontal
  uint16_t Overlay = 0;
  uint16_t VerticalSteps = 5;

  using TFormulaObject::TFormulaObject;
  // Nil when the object cannot be made.
  static TChartScriptObject* Make(const std::string& name);

  bool DefineFields() override;
  bool ClearFields() override;
  int MethodIndex(int32_t methodNumber) override;
  bool CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) override;
  bool CopyFrom(TFormulaObject* other) override;
  bool Method1() override { return true; }  // nothing to open

  int32_t SeriesCount() const { return int32_t(Series.size()); }
  int32_t ValueCount() const;  // the longest series
  float Value(int32_t series, int32_t index) const;  // 0 when missing
  float PositionValue(int32_t, int32_t index) const { return float(index); }
  // False when the series is missing after at most one new series was added.
  bool AddValue(int32_t series, float value);
  void ResetValues();

  std::string GetTitle(int index) const;
  bool SetTitle(const std::string& text, int index);
  int GetDecimals();
  bool SetDecimals(int n);
  std::string Name() const;
  void Rename(const std::string& name);

  bool SetChartType(int n);
  bool SetPointType(int n);
  bool SetVerticalSteps(int n);
  bool SetOverlay(int n);
  bool SetScale(double x);
  void SetStyle(uint32_t flag, bool on) { Style = on ? Style | flag : Style & ~flag; }
  bool HasStyle(uint32_t flag) const { return (Style & flag) != 0; }
  void SetGrid(bool vertical, bool horizontal) { Grid = uint16_t((vertical ? 1 : 0) | (horizontal ? 2 : 0)); }

  std::string LegendText(int32_t index) const;  // "Серия n" when missing
  std::string XText(int32_t index) const;       // the number index + 1 when missing
  // Over the values, or over the value positions with the switch on.
  void ValueRange(bool positions, double& minimum, double& maximum) const;

  // The chart data record of a blank file; false when the stream failed.
  bool LoadFrom(TDataStream& stream);
  void StoreTo(TDataStream& stream);

 private:
  bool Run(void* args, int position);  // a method, by its member number
};

namespace builtins {
bool RegisterChartData();
bool RunInsertChart(TModuleBase* context, void* args, void* result, uint8_t* type);
}  // namespace builtins
