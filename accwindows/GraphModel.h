#pragma once
// A graph definition turned into numbers: the points (one for a diagram;
// calendar periods of the reporting period, or aligned numeric or daily steps
// of an interval given by two formulas), every element's value at every point
// from the blank language's direct interpreter, and a value range with a grid
// step and a magnitude word (тыс., млн., млрд., трлн.).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accwindows/GraphDefs.h"
#include "core/Dates.h"

class TFormulaModule;
class TUiObject;

// Sets the reporting period for the points of a graph without the notice of
// a new period, and puts the one found back when it goes, whatever happened.
class TPointPeriodScope {
 public:
  TPointPeriodScope();
  ~TPointPeriodScope();
  TPointPeriodScope(const TPointPeriodScope&) = delete;
  TPointPeriodScope& operator=(const TPointPeriodScope&) = delete;
  void Set(DayNum first, DayNum end);

 private:
  DayNum first_, end_;
};

struct TGraphPointKey {
  double Value = 0;               // numeric points
  DayNum First = 0, Next = 0;     // date points: [first, next)
};

class TGraphModel {
 public:
  // Interval types.
  enum : uint8_t { kNoInterval = 0, kNumeric = 1, kDates = 3 };

  std::unique_ptr<TGraphDef> View;  // a private copy of the definition
  TFormulaModule* Module = nullptr;  // owned
  std::vector<uint8_t> Present;      // per element: 1 when it counts
  std::vector<double> Values;        // point by point, element by element
  std::vector<TGraphPointKey> Keys;
  double Factor = 1, Min = 0, Max = 0, Magnitude = 1, Step = 0;
  uint8_t IntervalType = kNoInterval, Detail = 0;
  std::string ScaleWord;
  bool Error = false;

  // Nil when the module cannot be made.
  static std::unique_ptr<TGraphModel> Create(TUiObject* owner, const TGraphDef& def);
  ~TGraphModel();

  bool Build();

  int ElementCount() const { return int(View->Elements.size()); }
  int PointCount() const { return int(Keys.size()); }
  int CountingElements() const;
  bool Counts(int element) const { return element >= 0 && element < int(Present.size()) && Present[size_t(element)]; }
  const std::string& ElementName(int element) const { return View->Elements[size_t(element)]->Name; }
  // The value times the factor.
  double Value(int point, int element) const;
  std::string PointKeyText(int point) const;
  // 0 a graph; a diagram: 2 when drawn as a pie or doughnut, else 1.
  int ExportChartKind() const;

 private:
  TGraphModel() = default;
  bool SetupInterval(double& from, double& to, DayNum& dFrom, DayNum& dTo);
  void MakePoints(double from, double to, DayNum dFrom, DayNum dTo);
  bool ComputePoints();
  bool ComputePoint(int point);
  void Scale();
  void ReportFormulaError(const std::string& message, const std::string& element);
};

// The numeric points of [from, to): from, the steps aligned to the step after
// it, then to; the step grows tenfold while more than 30 points are needed.
std::vector<double> NumericGraphPoints(double from, double to);
