// Graphs: the numbers of the model (points, element values with the period of
// each point, the scale), the graph file in its three versions and the
// export settings' mapping.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "accounting/WorkPeriod.h"
#include "accwindows/ChartLib.h"
#include "accwindows/ChartWindow.h"
#include "accwindows/GraphDefs.h"
#include "accwindows/GraphList.h"
#include "accwindows/GraphModel.h"
#include "core/FileUtils.h"
#include "core/PendingWarnings.h"
#include "formula/builtins/AccountLangFixture.h"
#include "tables/FrameFixture.h"

namespace {

std::string R(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }

// The texts of the graph file are stored in 866.
std::string Dos(const std::string& utf8) {
  std::wstring w(utf8.size(), L'\0');
  w.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), int(w.size()))));
  std::string out(w.size() * 2, '\0');
  out.resize(size_t(WideCharToMultiByte(866, 0, w.data(), int(w.size()), out.data(), int(out.size()), nullptr, nullptr)));
  return out;
}

TEST(GraphPointsTest, NumericStepsAlignAndGrowTenfold) {
  struct Case {
    double from, to;
    std::vector<double> points;
  };
  const Case cases[] = {
      {0, 45, {0, 10, 20, 30, 40, 45}},  // step 1 would need 46 points
      {0.5, 3, {0.5, 2, 3}},             // 1.5 rounds to 2, halves to even
      {0, 3, {0, 1, 2, 3}},
      {5, 5, {5, 5}},
  };
  for (const Case& c : cases) EXPECT_EQ(NumericGraphPoints(c.from, c.to), c.points) << c.from << "-" << c.to;
}

//--- The model over a small journal

class GraphModelTest : public AccountLangTest {
 protected:
  DayNum D(int d, int m) { return EncodeDayNum(d, m, 2026); }
  void SetUp() override {
    AccountLangTest::SetUp();
    Append(D(10, 1), {{"51", "01", 100000}});
    Append(D(5, 3), {{"60", "51", 40000}});
    ASSERT_TRUE(SetReportPeriodQuiet(D(1, 1), D(1, 4)));
  }
  static std::unique_ptr<TGraphDef> Def(bool diagram,
                                        std::initializer_list<std::tuple<const char*, const char*, uint8_t>> elems) {
    auto def = std::make_unique<TGraphDef>(R("Касса"), diagram, false);
    TGraphDef& d = *def;
    d.Detail = kPeriodMonth;
    for (auto [name, formula, inclusion] : elems) {
      auto e = std::make_unique<TGraphElemDef>();
      e->Name = R(name);
      e->Formula = R(formula);
      e->Inclusion = inclusion;
      d.Elements.push_back(std::move(e));
    }
    return def;
  }
  std::unique_ptr<TGraphModel> Built(const std::unique_ptr<TGraphDef>& d, bool expectOk = true) {
    auto m = TGraphModel::Create(nullptr, *d);
    EXPECT_TRUE(m);
    if (m) EXPECT_EQ(m->Build(), expectOk) << Messages();
    return m;
  }
  static std::vector<double> Column(const TGraphModel& m, int element) {
    std::vector<double> out;
    for (int p = 0; p < m.PointCount(); ++p) out.push_back(m.Value(p, element));
    return out;
  }
  void ExpectPeriodKept() {
    EXPECT_EQ(SettingsWord(ReportingBlock, kReportPeriodStartByte), D(1, 1));
    EXPECT_EQ(SettingsWord(ReportingBlock, kReportPeriodEndByte), D(1, 4));
  }
};

// Balance of 51 and turnover of 60 by months; the second element reads the
// first one's value of the same point; an "Авто" element that stays 0 does
// not count; the reporting period is the one set before.
TEST_F(GraphModelTest, MonthsOfTheReportingPeriodWithEarlierElementsValues) {
  auto m = Built(Def(false, {{"Остаток 51", "ОСД(\"51\")", kElemOn},
                             {"Оборот 60", "ОБД(\"60\")", kElemAuto},
                             {"Дважды", "ЭЛ1*2", kElemOn},
                             {"Пусто", "ОБД(\"62\")", kElemAuto},
                             {"Выкл", "1/0", kElemOff}}));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->PointCount(), 3);
  EXPECT_EQ(trw::AnsiToUtf8(m->PointKeyText(0)), "01.2026");
  // Read in thousands.
  EXPECT_EQ(Column(*m, 0), (std::vector<double>{1, 1, 0.6}));
  EXPECT_EQ(Column(*m, 1), (std::vector<double>{0, 0, 0.4}));
  EXPECT_EQ(Column(*m, 2), (std::vector<double>{2, 2, 1.2}));
  EXPECT_EQ(m->CountingElements(), 3);
  EXPECT_FALSE(m->Counts(3));
  EXPECT_FALSE(m->Counts(4));
  EXPECT_EQ(m->Max, 2);
  EXPECT_EQ(trw::AnsiToUtf8(m->ScaleWord), "тыс.");
  ExpectPeriodKept();
}

// A later element's name is not known to an earlier one; the error names the
// element, the points before it stay and the period is put back.
TEST_F(GraphModelTest, FormulaErrorKeepsPointsBeforeAndThePeriod) {
  auto m = Built(Def(false, {{"Первый", "ЭЛ2", kElemOn}, {"Второй", "1", kElemOn}}), false);
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->Error);
  EXPECT_EQ(m->PointCount(), 0);
  EXPECT_NE(Messages().find("в формуле к элементу \"Первый\""), std::string::npos) << Messages();
  ExpectPeriodKept();
  auto text = Built(Def(true, {{"Текст", "\"а\"", kElemOn}}), false);
  EXPECT_NE(Messages().find("Необходим числовой тип"), std::string::npos) << Messages();
}

TEST_F(GraphModelTest, ScaleOfTheValues) {
  struct Case {
    const char* formula;
    double max, step, value;
    const char* word;
  };
  const Case cases[] = {
      {"2500000", 2.5, 0.1, 2.5, "млн."},
      {"0", 10, 1, 0, ""},
      {"250", 250, 10, 250, ""},
  };
  for (const Case& c : cases) {
    auto m = Built(Def(true, {{"Э", c.formula, kElemOn}}));
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->Max, c.max) << c.formula;
    EXPECT_DOUBLE_EQ(m->Step, c.step) << c.formula;
    EXPECT_DOUBLE_EQ(m->Value(0, 0), c.value) << c.formula;
    EXPECT_EQ(trw::AnsiToUtf8(m->ScaleWord), c.word) << c.formula;
  }
}

// An interval given by formulas: numeric points with the argument X.
TEST_F(GraphModelTest, IntervalByFormulasGivesX) {
  auto d = Def(false, {{"Квадрат", "X*X", kElemOn}});
  d->ByFormulas = 1;
  d->From = "0.5";
  d->To = "3";
  auto m = Built(d);
  ASSERT_TRUE(m);
  EXPECT_EQ(Column(*m, 0), (std::vector<double>{0.25, 4, 9}));
  EXPECT_EQ(m->PointKeyText(1), "2");
}

// The chart window's legend: with one series counting there is no legend
// bit, with more there is; a deleted definition's window rebuilds nothing.
TEST_F(GraphModelTest, ChartWindowLegendByTheSeriesThatCount) {
  SetDefaultAppFonts();
  FrameApp app;
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Window");
  auto* main = new TUiMdiFrame("main", bar);
  bool refused = false;
  ASSERT_TRUE(app.CreateChecked(main, refused));
  app.MainWindow = main;
  struct Case {
    std::unique_ptr<TGraphDef> def;
    bool legend;
  };
  Case cases[] = {{Def(false, {{"Один", "ОСД(\"51\")", kElemOn}, {"Пусто", "ОБД(\"62\")", kElemAuto}}), false},
                  {Def(false, {{"Один", "ОСД(\"51\")", kElemOn}, {"Два", "ОБД(\"60\")", kElemOn}}), true}};
  for (Case& c : cases) {
    TGraphDef* def = c.def.release();
    EnsureGraphDefs()->Insert(static_cast<TBaseObj*>(def));
    auto* w = new TChartWindow(def);
    ASSERT_TRUE(app.CreateChecked(w, refused));
    PumpMessagesNow();
    ASSERT_TRUE(w->Chart && w->Model);
    int32_t style = 0;
    ASSERT_TRUE(WinChartGetProp(w->Chart, 0, &style));
    EXPECT_EQ((style & 0x1000) != 0, c.legend) << w->Model->CountingElements();
    GraphDefs->Remove(def);
    TGraphModel* before = w->Model.get();
    w->Rebuild();
    EXPECT_EQ(w->Model.get(), before) << "a deleted graph's window rebuilt";
    TUiObject::Free(w);
  }
  TUiObject::Free(main);
  app.MainWindow = nullptr;
  FreeGraphDefs();
  UnloadChartLibrary();
}

//--- The graph file

class GraphFileTest : public ::testing::Test {
 protected:
  std::string folder, old;
  void SetUp() override {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    folder = std::string(tmp) + "grf" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    char here[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, here);
    old = here;
    SetCurrentDirectoryA(folder.c_str());
    FreeGraphDefs();
    DiscardPendingWarnings();
  }
  void TearDown() override {
    FreeGraphDefs();
    for (const char* f : {"TRW.GRF", "TR.GRF", "TRW.BAK"}) DeleteFileA(f);
    SetCurrentDirectoryA(old.c_str());
    RemoveDirectoryA(folder.c_str());
  }
  static std::string Text(const std::string& s) { return std::string(1, char(s.size())) + s; }
  static std::string U16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
  // A graph of two elements in a version's form.
  static std::string Graph(int version, const std::string& name, int kind) {
    std::string out = version == 15 ? U16(0) : "";
    out += Text(Dos(name));
    out += version == 31 ? U16(2) : U16(0) + U16(2) + std::string(4, '\0');
    for (const char* e : {"Остаток", "Оборот"}) {
      if (version != 31) out += U16(0);
      out += Text(Dos(e)) + Text(Dos("ОСД(\"51\")")) + char(kElemAuto);
    }
    out += Text("") + Text("");
    if (version == 15) return out + char(kind) + char(kPeriodMonth);
    out += std::string{char(kind >= 2), char(kind == 1), char(kPeriodMonth)};
    std::string block = U16(46) + std::string(44, '\0');
    block[2] = 8;    // style 8
    block[14] = 2;   // export target Excel
    return out + block;
  }
  static std::string File(int version, std::initializer_list<std::string> graphs, int count = -1) {
    std::string out = Text(GraphFileHeader(version));
    if (version == 15) out += U16(0);
    out += U16(count < 0 ? int(graphs.size()) : count);
    if (version == 15) out += std::string(4, '\0');
    for (const std::string& g : graphs) out += g;
    return out;
  }
  static void Write(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int32_t i = 0; GraphDefs && i < GraphDefs->Count; ++i) out.push_back(trw::AnsiToUtf8(GraphDefs->Def(i)->Name));
    return out;
  }
};

// Each version reads; an older "TR.GRF" is read and the next save after a
// change writes "TRW.GRF" in the current form; no change writes nothing.
TEST_F(GraphFileTest, VersionsReadAndTheCurrentFormWrittenOnlyAfterAChange) {
  for (int version : {15, 30, 31}) {
    SCOPED_TRACE(version);
    Write("TR.GRF", File(version, {Graph(version, "Б", 0), Graph(version, "А", 3)}));
    LoadGraphDefs(0);
    ASSERT_TRUE(GraphDefs);
    EXPECT_EQ(Names(), (std::vector<std::string>{"А", "Б"}));
    TGraphDef& a = *GraphDefs->Def(0);
    EXPECT_EQ(a.Diagram, 1);
    ASSERT_EQ(a.Elements.size(), 2u);
    EXPECT_EQ(trw::AnsiToUtf8(a.Elements[1]->Name), "Оборот");
    EXPECT_EQ(trw::AnsiToUtf8(a.Elements[1]->Formula), "ОСД(\"51\")");
    if (version == 15) {
      EXPECT_EQ(a.Settings.Style, 261u + kGraphStyleBase);
      EXPECT_EQ(a.Settings.ExportTarget, 0);
    } else {
      EXPECT_EQ(a.Settings.Style, 8u);
      EXPECT_EQ(a.Settings.ExportTarget, kExportExcel);
    }
    EXPECT_TRUE(SaveGraphDefs());
    EXPECT_FALSE(PathExists("TRW.GRF")) << "written without a change";
    GraphDefs->Def(1)->Name = R("В");
    GraphDefs->Changed = true;
    EXPECT_TRUE(SaveGraphDefs());
    EXPECT_FALSE(GraphDefs->Changed);
    ASSERT_TRUE(PathExists("TRW.GRF"));
    std::string written = Read("TRW.GRF");
    EXPECT_EQ(written.substr(1, written[0]), GraphFileHeader(31));
    // Read back, the same graphs.
    FreeGraphDefs();
    DeleteFileA("TR.GRF");
    LoadGraphDefs(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"А", "В"}));
    FreeGraphDefs();
    DeleteFileA("TRW.GRF");
    DeleteFileA("TRW.BAK");
  }
}

// A 3.0 and a 3.1 file of the same graphs differ only by the header and the
// element lists' ignored bytes: the current form written from either is the same.
TEST_F(GraphFileTest, ThreeZeroAndThreeOneHoldTheSame) {
  std::string written[2];
  int i = 0;
  for (int version : {30, 31}) {
    Write("TRW.GRF", File(version, {Graph(version, "Г", 1)}));
    LoadGraphDefs(0);
    ASSERT_TRUE(GraphDefs);
    GraphDefs->Changed = true;
    ASSERT_TRUE(SaveGraphDefs());
    written[i++] = Read("TRW.GRF");
    FreeGraphDefs();
  }
  EXPECT_EQ(written[0], written[1]);
  EXPECT_EQ(written[1], File(31, {Graph(31, "Г", 1)}));
}

// A damaged file keeps the graphs before the damage, says so once and stays
// as it is until the user changes graphs; an unknown header reads nothing.
TEST_F(GraphFileTest, DamagedFileKeepsWhatWasReadAndIsNotOverwritten) {
  std::string second = Graph(31, "Второй", 0);
  std::string damaged = File(31, {Graph(31, "Первый", 0), second.substr(0, 10)}, 3);
  Write("TRW.GRF", damaged);
  LoadGraphDefs(0);
  ASSERT_TRUE(GraphDefs);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Первый"}));
  EXPECT_EQ(PendingWarningCount(), 1);
  EXPECT_TRUE(SaveGraphDefs());
  EXPECT_EQ(Read("TRW.GRF"), damaged);
  GraphDefs->Changed = true;
  EXPECT_TRUE(SaveGraphDefs());
  EXPECT_EQ(Read("TRW.GRF"), File(31, {Graph(31, "Первый", 0)}));
  EXPECT_EQ(Read("TRW.BAK"), damaged);
  FreeGraphDefs();
  Write("TRW.GRF", Text("Tarvel 9.9\r\n") + U16(0));
  LoadGraphDefs(0);
  EXPECT_FALSE(GraphDefs);
}

//--- The export settings

TEST(GraphExportOptionsTest, BoxesAndOptionsMapBothWays) {
  // Variants in their order: lines, histogram, pie, doughnut, areas, radar; a line graph shows as lines.
  const uint8_t types[] = {5, 0, 1, 4, 3, 6};
  for (int v = 0; v < 6; ++v) EXPECT_EQ(ExportVariantOfType(types[v]), v);
  EXPECT_EQ(ExportVariantOfType(2), 0);
  TGraphSettings g;
  ExportOptionsFromBoxes(2, 0x1F, 0x07, g);
  EXPECT_EQ(g.ExportType, 1);
  EXPECT_EQ(g.ExportFlags, 0xFF);
  ExportOptionsFromBoxes(1, 0x08 | 0x01, 0x02, g);  // Точки, Объемная; Значение
  EXPECT_EQ(g.ExportFlags, 0x80 | 0x01 | 0x20);
  uint16_t params = 0, labels = 0;
  ExportBoxesFromOptions(g, params, labels);
  EXPECT_EQ(params, 0x09);
  EXPECT_EQ(labels, 0x02);
}

}  // namespace
