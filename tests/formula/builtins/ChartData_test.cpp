// The chart data object: its methods in programs run by both engines, the
// copy by assignment, the value range the chart view scales by, its record,
// and ВСТАВИТЬ_ГРАФИК's object, freed with the statement unless kept.
#include <memory>
#include <sstream>

#include "EngineFixture.h"
#include "core/TMemBlockStream.h"
#include "formula/builtins/ChartData.h"
#include "formula/builtins/ObjectMembers.h"

namespace {

// Chart objects are tested as programs use them, in the direct and the compiled engine, and as C++
// objects made with Make. For programs, the fixture finds the chart variable in whichever engine
// ran and turns its series, texts and settings into one line of text, so that one comparison
// covers the whole state. The C++ tests cover what that line doesn't show: value ranges, limits of
// the setters, titles and the stored record. Objects from Make belong to the test, while those
// found in a program stay with it.
class ChartDataTest : public EngineFixture {
 protected:
  // Returns the program's own variable, not a copy, or null when the name is missing. The pointer
  // is good only as long as the module that ran.
  TTypedValue* Variable(const char* utf8) {
    PStr name(trw::Utf8ToAnsi(utf8));
    // The direct engine's locals can be searched by name; for a compiled program the list is
    // walked and the names are compared one by one.
    if (direct) {
      int32_t at;
      return direct->Locals->FindByName(name, at) ? static_cast<TTypedValue*>(direct->Locals->At(at)) : nullptr;
    }
    // Testing program inside the condition makes the loop end at once when neither engine has a
    // module.
    for (int32_t i = 0; program && i < program->LocalVars->Count(); ++i) {
      auto* item = static_cast<TTypedValue*>(program->LocalVars->At(i));
      PStr n;
      item->GetName(n);
      if (n == name) return item;
    }
    return nullptr;
  }
  // Series as "1,2|3", then the texts and the settings the methods change.
  static std::string Summary(const TChartScriptObject* c) {
    // ChartSummary passes null for a missing variable as well as for one that isn't a chart.
    if (!c) return "(no chart)";
    std::ostringstream out;
    // Values 5 and 7 in series 0 and 3 in series 1 give "5,7|3". An empty series still gets its
    // separator, so "4|" means two series, the second without values.
    for (size_t s = 0; s < c->Series.size(); ++s) {
      out << (s ? "|" : "");
      for (size_t k = 0; k < c->Series[s].size(); ++k) out << (k ? "," : "") << c->Series[s][k];
    }
    out << " L";
    for (const auto& t : c->LegendTexts) out << ":" << trw::AnsiToUtf8(t);
    out << " X";
    for (const auto& t : c->XTexts) out << ":" << trw::AnsiToUtf8(t);
    out << " steps " << c->VerticalSteps << " overlay " << c->Overlay << " scale " << c->Scale;
    return out.str();
  }
  std::string ChartSummary(const char* utf8) {
    return Summary(dynamic_cast<TChartScriptObject*>(Variable(utf8)));
  }
};

const std::string kChart = "СОЗДАТЬ(Г, ТИП_ГРАФИК)\n";
// The leading "!" marks a failed run. The name of the function follows in the real message, so
// only this beginning is compared.
const std::string kFailed = "!Ошибка при выполнении встроенной функции ";

// Every case runs in both engines. The series number is rounded, so 0.6 means series 1, and a
// value may go into an existing series or the next new one, not further.
TEST_F(ChartDataTest, MethodsInPrograms) {
  struct {
    const char* what;
    std::string text;
    std::string failure;  // "" when the run works
    const char* summary;
  } cases[] = {
      {"new", kChart, "", " L X steps 5 overlay 0 scale 1"},
      {"values into series 0 and 1",
       kChart + "Г.добавить_значение(5)\nГ.добавить_значение(7, 0)\nГ.добавить_значение(3, 1)", "",
       "5,7|3 L X steps 5 overlay 0 scale 1"},
      {"series number rounded", kChart + "Г.добавить_значение(1)\nГ.добавить_значение(2, 0.6)", "",
       "1|2 L X steps 5 overlay 0 scale 1"},
      // Only one series is added, whatever the number: series 3 is still missing.
      {"series 3 of none", kChart + "Г.добавить_значение(5, 3)", kFailed, " L X steps 5 overlay 0 scale 1"},
      {"negative series", kChart + "Г.добавить_значение(5, -1)", kFailed, " L X steps 5 overlay 0 scale 1"},
      {"texts", kChart + "Г.легендарное_значение(\"а\")\nГ.иксовое_значение(\"янв\")\nГ.иксовое_значение(\"фев\")",
       "", " L:а X:янв:фев steps 5 overlay 0 scale 1"},
      {"reset empties values and texts",
       kChart + "Г.добавить_значение(5)\nГ.легендарное_значение(\"а\")\nГ.шаги_по_вертикали(10)\nГ.сброс_значений", "",
       " L X steps 10 overlay 0 scale 1"},
      {"settings", kChart + "Г.шаги_по_вертикали(100)\nГ.наложение(2)\nГ.шкала(0.5)", "",
       " L X steps 100 overlay 2 scale 0.5"},
      {"steps 0 keeps the old", kChart + "Г.шаги_по_вертикали(7)\nГ.шаги_по_вертикали(0)", kFailed,
       " L X steps 7 overlay 0 scale 1"},
      {"steps 101", kChart + "Г.шаги_по_вертикали(101)", kFailed, " L X steps 5 overlay 0 scale 1"},
      {"overlay 3", kChart + "Г.наложение(3)", kFailed, " L X steps 5 overlay 0 scale 1"},
      {"scale 0", kChart + "Г.шкала(0)", kFailed, " L X steps 5 overlay 0 scale 1"},
      // Assignment copies values, texts and settings; the source stays.
      {"assignment", kChart + "Г.добавить_значение(1)\nГ.добавить_значение(2, 1)\nГ.иксовое_значение(\"x\")\n"
                     "Г.наложение(1)\nСОЗДАТЬ(Д, ТИП_ГРАФИК)\nД.добавить_значение(9)\nД.добавить_значение(9)\n"
                     "Д.добавить_значение(9, 1)\nД.добавить_значение(9, 2)\nД = Г\nГ = Д\nГ.сброс_значений\nГ = Д",
       "", "1|2 L X:x steps 5 overlay 1 scale 1"},
      // The target's series are emptied, not dropped: a source without values adds none.
      {"assignment keeps emptied series",
       kChart + "Г.добавить_значение(9)\nГ.добавить_значение(9, 1)\nСОЗДАТЬ(Д, ТИП_ГРАФИК)\nД.добавить_значение(4)\nГ = Д",
       "", "4| L X steps 5 overlay 0 scale 1"},
  };
  for (const auto& c : cases) {
    for (Engine e : {Engine::Direct, Engine::Compiled}) {
      SCOPED_TRACE(std::string(c.what) + " (" + EngineName(e) + ")");
      std::string failure = Run(e, c.text);
      if (c.failure.empty()) {
        EXPECT_EQ(failure, "");
      } else {
        // rfind with position 0 finds the text only at the very start, which makes it a test for a
        // prefix.
        EXPECT_EQ(failure.rfind(c.failure, 0), 0u) << failure;
      }
      // The state is checked after failed runs too: a refused call must leave the chart as it was.
      // In the assignment case Д has three series and gets two, so its third is left empty; copied
      // back to Г, that empty series adds nothing and Г reads "1|2".
      EXPECT_EQ(ChartSummary("Г"), c.summary);
    }
  }
}

TEST_F(ChartDataTest, MembersHaveTheirDefaults) {
  CheckPrograms({
      {"decimals", kChart + "Н = Г.десятичные_знаки", "Н", "2"},
      {"title", kChart + "Г.название = \"Продажи\"\nТ = Г.название", "Т", "\"Продажи\""},
      {"bottom title empty", kChart + "Т = Г.нижний_заголовок", "Т", "\"\""},
  });
}

// The object ВСТАВИТЬ_ГРАФИК makes, like those of ОПЕР_СЧИТАТЬ and the
// others, is the statement's temporary: nothing is left once it ran.
TEST_F(ChartDataTest, InsertChartLeavesNoObjectBehind) {
  // A hundred rounds would pile up a hundred objects if the statement didn't free its own.
  for (Engine e : {Engine::Direct, Engine::Compiled}) {
    SCOPED_TRACE(EngineName(e));
    ASSERT_EQ(Run(e, "Н = 0\nЦИКЛ ПОКА (Н < 100)\n  Б = ВСТАВИТЬ_ГРАФИК\n  Н = Н + 1\nКОНЕЦ_ЦИКЛА"),
              "");
    EXPECT_EQ(Var("Н"), "100");
    TModuleBase* m = direct ? static_cast<TModuleBase*>(direct) : program;
    // The list may not exist at all, which counts as empty.
    EXPECT_EQ(m->TempObjects ? m->TempObjects->Count : 0, 0);
  }
}

TEST_F(ChartDataTest, ValuesAndRange) {
  TChartScriptObject* c = TChartScriptObject::Make("Г");
  ASSERT_NE(c, nullptr);
  double lo = 0, hi = 0;
  // A chart without values has the range 0 to 0.
  c->ValueRange(false, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  // The rows have different lengths on purpose; counts says how many numbers of each row are
  // added, so the zeros that fill up the array never reach the chart.
  const float values[3][5] = {{10, 20, 15}, {11, 12, 13, 14, 19}, {12, 18}};
  const int counts[3] = {3, 5, 2};
  // Series are filled in rising order because a new series can only be the next one.
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < counts[s]; ++k) ASSERT_TRUE(c->AddValue(s, values[s][k]));
  EXPECT_EQ(c->SeriesCount(), 3);
  // The value count is that of the longest series, here series 1 with five.
  EXPECT_EQ(c->ValueCount(), 5);
  EXPECT_EQ(c->Value(0, 4), 0);  // missing values count as 0 ...
  EXPECT_EQ(c->Value(1, 4), 19);
  c->ValueRange(false, lo, hi);  // ... in the range too
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 20);
  struct {
    bool positions;
    uint32_t style;
    double lo, hi;
  } ranges[] = {{false, kChartFromZero, 0, 20}, {true, 0, 0, 4}};
  for (auto& r : ranges) {
    c->Style = r.style;
    c->ValueRange(r.positions, lo, hi);
    EXPECT_EQ(lo, r.lo);
    EXPECT_EQ(hi, r.hi);
  }
  // Without missing values and without "from zero" the range is the values'.
  TChartScriptObject* d = TChartScriptObject::Make("Д");
  for (float v : {10.f, 20.f, 15.f}) d->AddValue(0, v);
  // The only series has no gaps, so the low end is 10 and not 0.
  d->ValueRange(false, lo, hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 20);
  d->ResetValues();
  d->AddValue(0, 3);
  // A single position would give 0 to 0, so the upper end is raised to 1.
  d->ValueRange(true, lo, hi);  // one position: a range of one
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 1);
  // Without a text of its own a series is named by its number counted from 1: index 1 gives "Серия
  // 2". Positions on the X axis are numbered the same way.
  EXPECT_EQ(trw::AnsiToUtf8(c->LegendText(1)), "Серия 2");
  EXPECT_EQ(c->XText(0), "1");
  delete c;
  delete d;
}

// The accepted chart types end at 9. A refused value returns false and leaves the member alone, as
// the defaults 2 for point type and decimals show.
TEST_F(ChartDataTest, SettersRefuseOutOfRangeAndTitlesGoByIndex) {
  TChartScriptObject* c = TChartScriptObject::Make("Г");
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->SetChartType(0));
  EXPECT_FALSE(c->SetChartType(10));
  EXPECT_TRUE(c->SetChartType(9));
  EXPECT_EQ(c->ChartType, 9);
  EXPECT_FALSE(c->SetPointType(7));
  EXPECT_EQ(c->PointType, 2);
  EXPECT_FALSE(c->SetDecimals(11));
  EXPECT_EQ(c->GetDecimals(), 2);
  c->SetStyle(kChart3D, true);
  c->SetStyle(kChartLegend, true);
  c->SetStyle(kChart3D, false);
  // Switching 3D off clears its own bit only; the legend bit stays.
  EXPECT_EQ(c->Style, kChartLegend);
  c->SetGrid(false, true);
  // The second argument alone gives 2, so each direction has its own bit, and 3 in the record test
  // below means both.
  EXPECT_EQ(c->Grid, 2);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(c->SetTitle("t" + std::to_string(i), i));
  EXPECT_FALSE(c->SetTitle("x", 4));
  EXPECT_EQ(c->GetTitle(4), "");
  // Programs reach the same four titles by member names: index 0 is "левый_заголовок" and index 2
  // is "название".
  EXPECT_EQ(builtins::MemberText(*c, trw::Utf8ToAnsi("левый_заголовок").c_str()), "t0");
  EXPECT_EQ(builtins::MemberText(*c, trw::Utf8ToAnsi("название").c_str()), "t2");
  delete c;
}

TEST_F(ChartDataTest, RecordRoundTripAndDefaultsForBadFields) {
  TChartScriptObject* c = TChartScriptObject::Make("Продажи");
  ASSERT_NE(c, nullptr);
  c->SetTitle("Заголовок", kTitleMain);
  c->SetTitle("Право", kTitleRight);
  // The fields are set directly to values that differ from the defaults, so a field lost in the
  // record would show up after loading.
  c->ChartType = 3, c->Style = kChart3D | kChartValues, c->ExtType = 77, c->Scale = 2.5, c->PointType = 4;
  c->Grid = 3;
  // Zero decimals is a valid setting and must not come back as the default 2.
  c->SetDecimals(0);
  std::unique_ptr<TMemBlockStream> owned(TMemBlockStream::Create(0, 64));
  TMemBlockStream& stream = *owned;
  c->StoreTo(stream);
  // Storing leaves the position behind the record, so the stream is rewound before reading.
  StreamSeekOk(stream, 0);
  TChartScriptObject* back = TChartScriptObject::Make("");
  ASSERT_TRUE(back->LoadFrom(stream));
  EXPECT_EQ(back->Name(), "Продажи");
  EXPECT_EQ(back->GetTitle(kTitleMain), "Заголовок");
  EXPECT_EQ(back->GetTitle(kTitleRight), "Право");
  EXPECT_EQ(back->GetTitle(kTitleLeft), "");
  EXPECT_EQ(back->ChartType, 3);
  EXPECT_EQ(back->Style, kChart3D | kChartValues);
  EXPECT_EQ(back->ExtType, 77u);
  EXPECT_EQ(back->Scale, 2.5);
  EXPECT_EQ(back->PointType, 4);
  EXPECT_EQ(back->Grid, 3);
  EXPECT_EQ(back->GetDecimals(), 0);
  // Decimals 12, scale 0 and point type 9 keep the defaults.
  delete back;
  c->Scale = 1;
  stream.Clear();
  c->StoreTo(stream);
  std::string bytes(size_t(stream.GetSize()), '\0');
  StreamSeekOk(stream, 0);
  stream.Read(bytes.data(), uint16_t(bytes.size()));
  // The last four fields take 14 bytes: decimals at tail, scale at tail + 2, point type at tail +
  // 10 and grid at tail + 12. A field added to the end of the record would shift these offsets.
  size_t tail = bytes.size() - 2 - 2 - 8 - 2;  // decimals, scale, point type, grid
  bytes[tail] = 12;
  // Eight zero bytes are the double 0.0, a scale that the setter refuses as well.
  std::memset(&bytes[tail + 2], 0, 8);
  bytes[tail + 10] = 9;
  stream.Clear();
  stream.Write(bytes.data(), uint16_t(bytes.size()));
  StreamSeekOk(stream, 0);
  back = TChartScriptObject::Make("");
  // Bad fields don't fail the load; each one is replaced by its default on its own.
  ASSERT_TRUE(back->LoadFrom(stream));
  EXPECT_EQ(back->GetDecimals(), 2);
  EXPECT_EQ(back->Scale, 1);
  EXPECT_EQ(back->PointType, 2);
  delete back;
  delete c;
}

}  // namespace
