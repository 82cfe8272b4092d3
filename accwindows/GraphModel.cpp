/*
 * Turns a graph definition into points, values and a scaled range. Create opens the formula
 * module; Build then makes the point keys, evaluates the element formulas point by point and
 * scales last, once the range is known. Formulas see their point through state outside the model:
 * the argument X or the reporting period, and the list of element values. For graphs, scope
 * objects undo these changes when computing ends.
 */
#include "accwindows/GraphModel.h"

#include <cmath>
#include <cstring>

#include "accounting/WorkPeriod.h"
#include "core/Numbers.h"
#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "formula/compiler/Interp.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "winframe/TWaitProgress.h"

using trw::UiText;

namespace {

constexpr uint16_t kScaleWords[] = {12139, 12140, 12141, 12142};

// The point argument "X" and the element values exist only while points are computed.
class TGraphArgumentScope {
 public:
  explicit TGraphArgumentScope(TTypedValue* x) : x_(x) { SetGraphArgument(x); }
  ~TGraphArgumentScope() {
    // Unhooked before the delete below, so that the global argument does not point at a freed
    // value.
    SetGraphArgument(nullptr);
    GraphValues()->FreeAll();
    delete x_;
  }
  TTypedValue* Get() const { return x_; }

 private:
  TTypedValue* x_;
};

double NumberOf(const unsigned char* value) { return double(trw::ExtendedFromBytes(value)); }

}  // namespace

//--- The period of the points

TPointPeriodScope::TPointPeriodScope()
    : first_(SettingsWord(ReportingBlock, kReportPeriodStartByte)), end_(SettingsWord(ReportingBlock, kReportPeriodEndByte)) {}
TPointPeriodScope::~TPointPeriodScope() { SetReportPeriodQuiet(first_, end_); }
void TPointPeriodScope::Set(DayNum first, DayNum end) { SetReportPeriodQuiet(first, end); }

//--- Points

std::vector<double> NumericGraphPoints(double from, double to) {
  // From 0 to 100, step 1 reaches a 31st point at x = 30 and is given up; step 10 gives 0, 10 ...
  // 90 and then 100. Only the inner points are aligned: from 7, step 10 goes on with 20.
  double step = 1;
  std::vector<double> points;
  for (;;) {
    points.assign(1, from);
    bool tooMany = false;
    for (double x = std::nearbyint((from + step) / step) * step; x < to; x = std::nearbyint((x + step) / step) * step) {
      points.push_back(x);
      if (points.size() > 30) {
        tooMany = true;
        break;
      }
    }
    if (!tooMany) break;
    step *= 10;
  }
  points.push_back(to);
  return points;
}

//--- The model

std::unique_ptr<TGraphModel> TGraphModel::Create(TUiObject* owner, const TGraphDef& def) {
  std::unique_ptr<TGraphModel> m(new TGraphModel);
  m->View = def.Copy();
  m->Module = TFormulaModule::Create(owner, PStr(def.Name.substr(0, 255)).b, 3, nullptr);
  if (!m->Module) return nullptr;
  SetGraphName(m->Module, PStr(def.Name.substr(0, 255)).b);
  return m;
}

TGraphModel::~TGraphModel() { delete Module; }

int TGraphModel::CountingElements() const {
  int n = 0;
  for (uint8_t p : Present) n += p;
  return n;
}

// Values holds one row per point: with 3 elements, element 1 of point 2 is at 2 * 3 + 1 = 7.
// Points dropped by a stopped computation read as 0.
double TGraphModel::Value(int point, int element) const {
  size_t i = size_t(point) * size_t(ElementCount()) + size_t(element);
  return i < Values.size() ? Values[i] * Factor : 0;
}

std::string TGraphModel::PointKeyText(int point) const {
  if (point < 0 || point >= PointCount()) return {};
  const TGraphPointKey& k = Keys[size_t(point)];
  PStr text;
  if (IntervalType == kDates) PeriodRangeText(k.First, DayNum(k.Next - 1), Detail, text);
  else FormatNumberPlain(text, k.Value);
  return std::string(text.View());
}

int TGraphModel::ExportChartKind() const {
  if (!View->Diagram) return 0;
  const TGraphSettings& g = View->Settings;
  bool round = g.ExportTarget ? (g.ExportType == 1 || g.ExportType == 4) : uint8_t(g.Style) == 5;
  return round ? 2 : 1;
}

bool TGraphModel::Build() {
  Error = false;
  ClearModuleErrors(Module);
  Values.clear();
  Keys.clear();
  Present.assign(size_t(ElementCount()), 0);
  Min = Max = Step = 0;
  Magnitude = Factor = 1;
  ScaleWord.clear();
  IntervalType = kNoInterval;
  if (!ElementCount()) return false;
  // A diagram is a single point, computed without X in the reporting period as it stands.
  // ComputePoint leaves the list filled when a formula fails, hence the FreeAll here.
  if (View->Diagram) {
    Keys.resize(1);
    Values.assign(size_t(ElementCount()), 0);
    ComputePoint(0);
    GraphValues()->FreeAll();
  } else {
    double from = 0, to = 0;
    DayNum dFrom = 0, dTo = 0;
    if (SetupInterval(from, to, dFrom, dTo)) {
      MakePoints(from, to, dFrom, dTo);
      ComputePoints();
    }
  }
  // Runs after an error too: without values the range becomes 0 to 10 with step 1. A stop by the
  // user is no error, so Build is still true with fewer points.
  Scale();
  return !Error;
}

void TGraphModel::ReportFormulaError(const std::string& message, const std::string& element) {
  std::string text = message;
  if (!element.empty()) text += " " + UiText(14703) + " \"" + element + "\"";
  ReportRunErrorText(Module, text.c_str());
  Error = true;
}

// Both formulas must evaluate; the type of From then picks numeric or daily points. The end day is
// not part of the interval.
bool TGraphModel::SetupInterval(double& from, double& to, DayNum& dFrom, DayNum& dTo) {
  if (!View->ByFormulas) {
    dFrom = SettingsWord(ReportingBlock, kReportPeriodStartByte);
    dTo = SettingsWord(ReportingBlock, kReportPeriodEndByte);
    IntervalType = kDates;
    Detail = View->Detail;
    return true;
  }
  unsigned char a[256] = {}, b[256] = {};
  uint8_t type = 0;
  bool ok = EvalExprText(Module, View->From.c_str(), a, type);
  uint8_t type2 = type;
  ok = ok && EvalExprText(Module, View->To.c_str(), b, type2);
  if (!ok) {
    PStr title;
    GetErrorTitle(title);
    ReportFormulaError(std::string(title.View()) + " " + UiText(14705), {});
    return false;
  }
  Detail = 1;
  if (type == kTypeNumber) {
    IntervalType = kNumeric;
    from = NumberOf(a);
    to = NumberOf(b);
  } else if (type == kTypeDate) {
    IntervalType = kDates;
    std::memcpy(&dFrom, a, 2);
    std::memcpy(&dTo, b, 2);
  } else {
    ReportFormulaError(UiText(14706), {});
    return false;
  }
  return true;
}

void TGraphModel::MakePoints(double from, double to, DayNum dFrom, DayNum dTo) {
  if (IntervalType == kNumeric) {
    for (double x : NumericGraphPoints(from, to)) Keys.push_back({x, 0, 0});
    return;
  }
  // An int, so that day + 1 cannot wrap. The test of next makes each turn advance, and an empty
  // interval leaves no keys.
  for (int day = dFrom; day < dTo && day != kNoDate;) {
    int next = NextPeriodStart(day, Detail, dTo);
    if (next <= day) next = day + 1;
    Keys.push_back({0, DayNum(day), DayNum(next)});
    day = next;
  }
}

bool TGraphModel::ComputePoints() {
  Values.assign(Keys.size() * size_t(ElementCount()), 0);
  TTypedValue* x = View->ByFormulas ? TTypedValue::Create(PStr("X").b, IntervalType == kNumeric ? kTypeNumber : kTypeDate)
                                    : nullptr;
  TGraphArgumentScope argument(x);
  TPointPeriodScope period;
  std::unique_ptr<TWaitProgress> wait(WaitProgressOpen(PointCount(), 14707, kWaitStop));
  for (int p = 0; p < PointCount(); ++p) {
    const TGraphPointKey& k = Keys[size_t(p)];
    if (x && IntervalType == kNumeric) x->SetNumberValue(k.Value);
    else if (x) x->Assign(&k.First, kTypeDate);
    else period.Set(k.First, k.Next);
    // A failed point is dropped, while a stop comes after its point is complete: at p = 4 an error
    // keeps 4 points, a stop 5.
    if (!ComputePoint(p) || !WaitProgressStep(wait.get(), p + 1)) {
      // The points not computed are left out.
      Keys.resize(size_t(p) + (Error ? 0 : 1));
      Values.resize(Keys.size() * size_t(ElementCount()));
      return false;
    }
  }
  return true;
}

bool TGraphModel::ComputePoint(int point) {
  TNamedValueList* values = GraphValues();
  values->FreeAll();
  for (int n = 0; n < ElementCount(); ++n) {
    const TGraphElemDef& e = *View->Elements[size_t(n)];
    unsigned char value[256] = {};
    uint8_t type = kTypeNumber;
    double v = 0;
    // An element that is off skips its formula but still gets a zero value, so the numbers of
    // later elements do not shift.
    if (e.Inclusion != kElemOff) {
      type = 0;
      if (!EvalExprText(Module, e.Formula.c_str(), value, type)) {
        PStr title;
        GetErrorTitle(title);
        ReportFormulaError(std::string(title.View()), e.Name);
        return false;
      }
      if (type != kTypeNumber) {
        ReportFormulaError(UiText(14704), e.Name);
        return false;
      }
      v = NumberOf(value);
    } else {
      trw::ExtendedToBytes(0, value);
    }
    // Min and Max start at 0, so zero stays in the range. An element neither on nor off counts
    // once it is non-zero anywhere: 0, 0, 7 sets Present at the third point.
    if (e.Inclusion == kElemOn || v != 0) {
      Min = std::min(Min, v);
      Max = std::max(Max, v);
      Present[size_t(n)] = 1;
    }
    Values[size_t(point) * size_t(ElementCount()) + size_t(n)] = v;
    // Inserted before the next formula runs, so a formula finds this point's values only for the
    // elements ahead of it.
    TTypedValue* named = TTypedValue::Create(PStr("ЭЛ"_ru + std::to_string(n + 1)).b, type);
    // After a successful Insert the list owns the value; otherwise it is freed here.
    if (named && named->Assign(value, type) && values->Insert(named)) continue;
    delete named;
  }
  values->FreeAll();
  return true;
}

void TGraphModel::Scale() {
  if (Max <= Min) Max = Min + 10;
  double m = Max;
  Magnitude = 1;
  int n = 0;
  // Max 2,500,000 is reduced twice to m = 2.5 and Step stays 0.1, 25 steps. For Max 400, step 10
  // would give 40 steps and 100 only 4, so 100 is halved to 50.
  while (m > 1000) {
    Magnitude *= 1000;
    m *= 0.001;
    ++n;
  }
  Step = 0.1;
  while (m / Step > 30) Step *= 10;
  if (m / Step < 10) Step *= 0.5;
  Step *= Magnitude;
  // With a word, Min, Max and Step are scaled here but Values stays raw, and Value() applies
  // Factor. Above four reductions there is no word and Factor stays 1.
  Factor = 1;
  if (n >= 1 && n <= 4) {
    ScaleWord = UiText(kScaleWords[n - 1]).substr(0, 15);
    Factor = 1 / Magnitude;
    Min *= Factor;
    Max *= Factor;
    Step *= Factor;
    Magnitude = 1;
  }
}
