// The chart data object: its methods, its copy, the value range the chart
// view scales by, its record in a blank file, and the built-in that makes one.
//
// The chart data record:
//   SIZE  DESCRIPTION
//   1+n   variable name (length byte and characters)
//   1+n   title, bottom, left and right title, each so
//     2   chart type
//     4   style flags
//     4   extended type word
//     2   decimals
//     8   scale (IEEE double)
//     2   point type
//     2   grid
#include "formula/builtins/ChartData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PStr.h"
#include "core/TDataStream.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/builtins/ReadObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

// Keeps a chart's series, texts and display settings, and serves programs, the chart view and
// blank files from the same object. Titles and decimals live in named members of the formula
// object; the other settings are plain fields. A program's call passes from MethodIndex, which
// turns a method number into a position, through CallMethod to Run, which calls the same setters
// that C++ code uses. Those setters refuse a value out of range and keep the old one. LoadFrom and
// StoreTo must follow one field order.
const char* const kTitle = "название"_ru;
const char* const kBottom = "нижний_заголовок"_ru;
const char* const kLeft = "левый_заголовок"_ru;
const char* const kRight = "правый_заголовок"_ru;
const char* const kDecimals = "десятичные_знаки"_ru;

// By title index: left, right, title, bottom.
const char* TitleMember(int index) {
  // The order has to match the title indexes in the header, kTitleLeft = 0 to kTitleBottom = 3.
  static const char* const kByIndex[] = {kLeft, kRight, kTitle, kBottom};
  // An unknown index gives nil, which GetTitle turns into an empty text and SetTitle into false.
  return index >= 0 && index < 4 ? kByIndex[index] : nullptr;
}

// Positions start at 1 because MethodIndex uses 0 for a number that is not a chart method. Their
// order also fixes the method numbers and the order of the names in CallMethod.
enum { kReset = 1, kAddValue, kSteps, kOverlay, kLegend, kXText, kScale };
constexpr int32_t kFirstMethod = 667;

// Group 150: the value, then the series (default 0).
struct TAddValueArgs {
  // The series comes first in the record although the value comes first in the formula, so the
  // readers fill the fields by name.
  int32_t series;
  float value;
};
static_assert(sizeof(TAddValueArgs) == 8);

bool InterpretAddValue(TModuleBase* context, void* args) {
  auto* r = static_cast<TAddValueArgs*>(args);
  TFormulaModule* m = TextModule(context);
  unsigned char v[10] = {}, s[10] = {};
  if (!m || !ExpectChar(m, '(') || !EvalNumberArg(m, v)) return false;
  // Without a comma the buffer stays all zero bytes, which is the number 0, and the value goes to
  // series 0.
  if (TryChar(m, ',') && !EvalNumberArg(m, s)) return false;
  r->value = float(Num(v));
  r->series = WholeNumber32(Num(s));
  return ExpectChar(m, ')');
}

// Two numbers are emitted in either case, with a constant 0 for an omitted series, so LoadAddValue
// can read two without knowing how the call was written.
bool CompileAddValue(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeNumber)) return false;
  bool ok = TryChar(c, ',') ? CompileExprOfType(c, b, kTypeNumber) : EmitNumber(c, b, 0);
  return ok && ExpectChar(c, ')');
}

// Must read the value before the series, the order in which CompileAddValue emits them.
bool LoadAddValue(TModuleBase* context, void* args) {
  auto* r = static_cast<TAddValueArgs*>(args);
  long double v = 0, s = 0;
  if (!LoadNumber(context, v) || !LoadNumber(context, s)) return false;
  r->value = float(v);
  r->series = WholeNumber32(s);
  return true;
}

TFormulaObject* MakeChartData(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TChartScriptObject>(name, type);
}

std::string ReadShort(TDataStream& s) {
  unsigned char text[256] = {};
  StreamReadPStr(s, text, 255);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Cuts the text to 255 characters, the most its length byte can count.
void WriteShort(TDataStream& s, const std::string& text) {
  PStr t(std::string_view(text).substr(0, 255));
  StreamWritePStr(s, t.b);
}

}  // namespace

TChartScriptObject* TChartScriptObject::Make(const std::string& name) {
  PStr n(std::string_view(name).substr(0, 255));
  return TFormulaObject::Create<TChartScriptObject>(n.b, kTypeChart);
}

bool TChartScriptObject::DefineFields() {
  static const TMemberDef kMembers[] = {
      {kTitle, kTypeString}, {kBottom, kTypeString}, {kLeft, kTypeString}, {kRight, kTypeString},
      {kDecimals, kTypeNumber}};
  return TFormulaObject::DefineFields() && DefineMembers(*this, kMembers);
}

// The inherited fields are cleared first, then the settings return to their starting values and
// decimals to 2. The series and the legend and x texts are left to ResetValues.
bool TChartScriptObject::ClearFields() {
  if (!TFormulaObject::ClearFields()) return false;
  ChartType = 1, PointType = 2, Style = 0, ExtType = 0, Grid = 0, VerticalSteps = 5, Overlay = 0;
  Scale = 1;
  return SetMemberNumber(*this, kDecimals, 2);
}

// Number 667 gives position 1 and 673 gives 7; anything outside gives 0.
int TChartScriptObject::MethodIndex(int32_t methodNumber) {
  return methodNumber >= kFirstMethod && methodNumber <= kFirstMethod + kScale - 1 ? methodNumber - kFirstMethod + 1
                                                                                  : 0;
}

bool TChartScriptObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  // Positions that are not the chart's own go to the base class, which also keeps the index into
  // kNames within its seven entries.
  if (position < kReset || position > kScale) return TFormulaObject::CallMethod(module, args, result, position);
  if (Run(args, position)) return true;
  static const char* const kNames[] = {"сброс_значений"_ru,       "добавить_значение"_ru, "шаги_по_вертикали"_ru,
                                       "наложение"_ru,            "легендарное_значение"_ru, "иксовое_значение"_ru,
                                       "шкала"_ru};
  ReportBuiltinFailure(module, PStr(kNames[position - 1]).b);
  return false;
}

bool TChartScriptObject::Run(void* args, int position) {
  // A call without a record counts as 0, which SetVerticalSteps refuses and SetOverlay accepts.
  auto number = [&] { return args ? WholeNumber32(Num(args)) : 0; };
  auto text = [&] {
    auto* t = static_cast<const unsigned char*>(args);
    return t ? std::string(reinterpret_cast<const char*>(t + 1), t[0]) : std::string();
  };
  switch (position) {
    case kReset: ResetValues(); return true;
    case kAddValue: {
      if (!args) return false;
      const auto& a = *static_cast<const TAddValueArgs*>(args);
      return AddValue(a.series, a.value);
    }
    case kSteps: return SetVerticalSteps(number());
    case kOverlay: return SetOverlay(number());
    // Texts are matched by order of calls: the first one after a reset gets index 0, the next
    // index 1.
    case kLegend: LegendTexts.push_back(text()); return true;
    case kXText: XTexts.push_back(text()); return true;
    case kScale: return args && SetScale(double(Num(args)));
    default: return false;
  }
}

// Accepts only another chart object; nil fails the cast as well. The name, the titles and the
// decimals are not among what is copied.
bool TChartScriptObject::CopyFrom(TFormulaObject* other) {
  auto* source = dynamic_cast<TChartScriptObject*>(other);
  if (!source) return false;
  // Needed before the clearing below, which would otherwise empty the source itself.
  if (source == this) return true;
  for (auto& s : Series) s.clear();
  for (int32_t k = 0; k < source->SeriesCount(); ++k)
    for (float v : source->Series[size_t(k)]) AddValue(k, v);
  LegendTexts = source->LegendTexts;
  XTexts = source->XTexts;
  ChartType = source->ChartType, Style = source->Style, ExtType = source->ExtType, Scale = source->Scale;
  PointType = source->PointType, Grid = source->Grid, Overlay = source->Overlay;
  VerticalSteps = source->VerticalSteps;
  return true;
}

// Series may differ in length. With lengths 3 and 5 the answer is 5, and Value gives 0 for the two
// values the shorter one lacks.
int32_t TChartScriptObject::ValueCount() const {
  size_t most = 0;
  for (const auto& s : Series) most = std::max(most, s.size());
  return int32_t(most);
}

float TChartScriptObject::Value(int32_t series, int32_t index) const {
  if (series < 0 || series >= SeriesCount() || index < 0) return 0;
  const auto& s = Series[size_t(series)];
  return size_t(index) < s.size() ? s[size_t(index)] : 0;
}

// Series can only grow one by one. On an empty chart, index 2 adds series 0 and fails, a second
// such call adds series 1 and fails, and the third adds series 2 and stores its value. A negative
// index adds nothing and fails.
bool TChartScriptObject::AddValue(int32_t series, float value) {
  if (series >= SeriesCount()) Series.emplace_back();  // one, whatever the index
  if (series < 0 || series >= SeriesCount()) return false;
  Series[size_t(series)].push_back(value);
  return true;
}

// Drops the data and its texts only; the titles and display settings stay.
void TChartScriptObject::ResetValues() {
  Series.clear();
  LegendTexts.clear();
  XTexts.clear();
}

std::string TChartScriptObject::GetTitle(int index) const {
  const char* member = TitleMember(index);
  return member ? MemberText(*this, member) : std::string();
}

bool TChartScriptObject::SetTitle(const std::string& text, int index) {
  const char* member = TitleMember(index);
  return member && SetMemberText(*this, member, text);
}

// A program can write any number into the member, so the range is checked on reading. A value
// outside 0 to 10 is replaced by 2 in the member too, which is why the method is not const.
int TChartScriptObject::GetDecimals() {
  unsigned char v[256] = {};
  uint8_t type = 0;
  if (!GetField(PStr(kDecimals), v, type) || type != kTypeNumber) return 2;
  int32_t n = WholeNumber32(Num(v));
  if (n < 0 || n > 10) {
    SetMemberNumber(*this, kDecimals, 2);
    return 2;
  }
  return n;
}

bool TChartScriptObject::SetDecimals(int n) { return n >= 0 && n <= 10 && SetMemberNumber(*this, kDecimals, n); }

// The field needs its class name because this method hides it. A nil field gives an empty name.
std::string TChartScriptObject::Name() const {
  return TTypedValue::Name ? std::string(reinterpret_cast<const char*>(TTypedValue::Name + 1), TTypedValue::Name[0])
                           : std::string();
}

void TChartScriptObject::Rename(const std::string& name) {
  PStr n(std::string_view(name).substr(0, 255));
  SetHeapPStr(TTypedValue::Name, n.b);
}

namespace {
// Out of range, the setting is refused and stays.
bool SetInRange(uint16_t& setting, int n, int lowest, int highest) {
  if (n < lowest || n > highest) return false;
  setting = uint16_t(n);
  return true;
}
}  // namespace

bool TChartScriptObject::SetChartType(int n) { return SetInRange(ChartType, n, 1, 9); }
bool TChartScriptObject::SetPointType(int n) { return SetInRange(PointType, n, 0, 6); }
bool TChartScriptObject::SetVerticalSteps(int n) { return SetInRange(VerticalSteps, n, 1, 100); }
bool TChartScriptObject::SetOverlay(int n) { return SetInRange(Overlay, n, 0, 2); }
bool TChartScriptObject::SetScale(double x) {
  // Written as a negation so that NaN is refused along with zero and negative numbers; the second
  // test stops infinity.
  if (!(x > 0) || !std::isfinite(x)) return false;
  Scale = x;
  return true;
}

std::string TChartScriptObject::LegendText(int32_t index) const {
  if (index >= 0 && size_t(index) < LegendTexts.size()) return LegendTexts[size_t(index)];
  return trw::UiText(10252) + std::to_string(index + 1);
}

std::string TChartScriptObject::XText(int32_t index) const {
  if (index >= 0 && size_t(index) < XTexts.size()) return XTexts[size_t(index)];
  return std::to_string(index + 1);
}

void TChartScriptObject::ValueRange(bool positions, double& minimum, double& maximum) const {
  // The limits start reversed, so the first value compared replaces both.
  minimum = 1.7E308, maximum = -1.7E308;
  const int32_t values = ValueCount();
  for (int32_t s = 0; s < SeriesCount(); ++s)
    for (int32_t k = 0; k < values; ++k) {
      // Indexes run to the longest series, so a shorter series adds zeros to the range here.
      // Positions depend on the index alone.
      double x = positions ? PositionValue(s, k) : Value(s, k);
      minimum = std::min(minimum, x), maximum = std::max(maximum, x);
    }
  // Stretches the range to take in 0: 3 to 8 becomes 0 to 8, and -4 to -1 becomes -4 to 0. With no
  // values the reversed limits collapse to 0 and 0; the last test does the same when every value
  // was NaN and the limits never moved.
  if (HasStyle(kChartFromZero) || SeriesCount() == 0 || values == 0 || minimum > maximum) {
    minimum = std::min(minimum, 0.0), maximum = std::max(maximum, 0.0);
  }
  // With one value per series all positions are 0, so the range is widened to 0 to 1 and keeps a
  // length.
  if (positions && minimum == maximum) maximum = minimum + 1;
}

bool TChartScriptObject::LoadFrom(TDataStream& s) {
  std::string name = ReadShort(s);
  std::string titles[4];  // title, bottom, left, right as stored
  for (auto& t : titles) t = ReadShort(s);
  uint16_t chartType = StreamReadU16(s);
  uint32_t style = StreamReadU32(s), ext = StreamReadU32(s);
  uint16_t decimals = StreamReadU16(s);
  double scale = 0;
  s.Read(&scale, 8);
  uint16_t pointType = StreamReadU16(s), grid = StreamReadU16(s);
  // Nothing has been applied yet, so a failed stream leaves the object as it was.
  if (s.Status != 0) return false;
  if (!name.empty()) Rename(name);
  // Maps the stored order (title, bottom, left, right) to title indexes. An empty stored title
  // keeps the present one, as an empty name does above.
  const int at[4] = {kTitleMain, kTitleBottom, kTitleLeft, kTitleRight};
  for (int i = 0; i < 4; ++i)
    if (!titles[i].empty()) SetTitle(titles[i], at[i]);
  ChartType = chartType, Style = style, ExtType = ext, Grid = grid;
  SetDecimals(decimals);  // out of range keeps the default
  // A stored scale that is zero, negative or not finite is refused, and the present scale stays.
  SetScale(scale);
  if (pointType <= 6) PointType = pointType;
  return true;
}

// Must write in the order LoadFrom reads. Overlay, vertical steps, the series and their texts are
// not part of the record, so they do not survive a store and load.
void TChartScriptObject::StoreTo(TDataStream& s) {
  WriteShort(s, Name());
  for (int index : {kTitleMain, kTitleBottom, kTitleLeft, kTitleRight}) WriteShort(s, GetTitle(index));
  StreamWriteU16(s, ChartType);
  StreamWriteU32(s, Style);
  StreamWriteU32(s, ExtType);
  // GetDecimals has already brought the number into 0 to 10, so the conversion loses nothing.
  StreamWriteU16(s, uint16_t(GetDecimals()));
  double scale = Scale;
  s.Write(&scale, 8);
  StreamWriteU16(s, PointType);
  StreamWriteU16(s, Grid);
}

// Registers the maker for the object type, then the arguments of the add-value method; the answer
// reflects the second step only.
bool builtins::RegisterChartData() {
  RegisterObjectType(kTypeChart, MakeChartData);
  return RegisterArgGroup(150, InterpretAddValue, CompileAddValue, LoadAddValue, sizeof(TAddValueArgs));
}

// The object's reference goes into the result while the result stays logical.
bool builtins::RunInsertChart(TModuleBase* context, void*, void* result, uint8_t*) {
  // Opening goes through Method1, which for a chart does nothing and succeeds.
  TFormulaObject* o = CreateReadObject(context, kTypeChart, [](TFormulaObject* made) { return made->Method1(); });
  return GiveReadObject(o, kTypeChart, result, nullptr);
}
