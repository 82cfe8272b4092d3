// The chart of a blank: made by both factories, its record stored and read
// back with the defaults for bad fields, its XML form, and the properties
// dialog's values going back into the chart.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "BlankFixture.h"
#include "BlankXmlFixture.h"
#include "blanks/TChartObject.h"
#include "formula/builtins/ChartData.h"

namespace {

// The whole record as bytes. Comparing two of these covers every stored field at once, including
// those no test names.
std::string Stored(TBlankObject& o) {
  auto s = MemStream();
  o.Store(*s);
  return MemBytes(*s);
}

// Null both when the factory refuses the record and when it makes something other than a chart.
// The caller owns the result.
TChartObject* Loaded(const std::string& bytes, TElementFactory& f) {
  auto s = MemStream(bytes);
  return dynamic_cast<TChartObject*>(f.LoadElement(nullptr, *s, false));
}

// Decimals 0, scale 1000 and point type 3 differ from the defaults 2, 1 and 2, so a field lost on
// the way shows up. The right title is left unset on purpose and must read back empty.
std::unique_ptr<TChartObject> Filled(TElementFactory& f) {
  std::unique_ptr<TChartObject> c(dynamic_cast<TChartObject*>(f.NewElement(nullptr, kChartObject)));
  TChartScriptObject& d = *c->Data;
  d.Rename("Продажи");
  d.SetTitle("По месяцам", kTitleMain);
  d.SetTitle("месяц", kTitleBottom);
  d.SetTitle("руб.", kTitleLeft);
  d.ChartType = 2, d.Style = kChart3D | kChartLegend, d.ExtType = 5, d.Scale = 1000, d.PointType = 3, d.Grid = 2;
  d.SetDecimals(0);
  return c;
}

}  // namespace

TEST(ChartObject, BothFactoriesMakeANewChartOfFifteenBySeven) {
  TBlankElementFactory design;
  TViewElementFactory view;
  std::unique_ptr<TBlankObject> d(design.NewElement(nullptr, kChartObject)), v(view.NewElement(nullptr, kChartObject));
  ASSERT_TRUE(d && v);
  EXPECT_EQ(std::tuple(d->TypeCode, d->Width, d->Height), std::tuple(6, 15, 7));
  EXPECT_TRUE(IsChartObject(d.get()));
  EXPECT_FALSE(dynamic_cast<TChartViewObject*>(d.get()));
  EXPECT_TRUE(dynamic_cast<TChartViewObject*>(v.get()));
  EXPECT_EQ(dynamic_cast<TChartObject*>(d.get())->VariableName(), "");
  // A page added to a view brings no chart of its own.
  EXPECT_FALSE(view.KeepsLoaded(v.get(), true));
  EXPECT_TRUE(view.KeepsLoaded(v.get(), false));
  // The refusal above depends on the object as well as the flag: the design factory's chart is
  // kept even when a page is being added.
  EXPECT_TRUE(view.KeepsLoaded(d.get(), true));
}

TEST(ChartObject, TheRecordComesBackAndBadFieldsKeepTheDefaults) {
  TBlankElementFactory f;
  TViewElementFactory view;
  // The three declaration kinds fit in the two low bits of the flags byte, which the mask 3 picks
  // out.
  for (uint8_t decl : {0, 1, 2}) {
    std::unique_ptr<TChartObject> c = Filled(f);
    c->DeclKind = decl;
    std::string bytes = Stored(*c);
    EXPECT_EQ(uint8_t(bytes[14]) & 3, decl);  // the flags byte of the common part
    // Both factories must read the same record. The list type is spelled out because the two
    // pointers have different types and none could be deduced.
    for (TElementFactory* factory : std::initializer_list<TElementFactory*>{&f, &view}) {
      std::unique_ptr<TChartObject> back(Loaded(bytes, *factory));
      ASSERT_TRUE(back);
      EXPECT_EQ(back->DeclKind, decl);
      EXPECT_EQ(back->VariableName(), "Продажи");
      EXPECT_EQ(back->Data->GetTitle(kTitleBottom), "месяц");
      EXPECT_EQ(back->Data->GetTitle(kTitleRight), "");
      // Storing the loaded chart again must give the same bytes, which also covers the fields not
      // compared above.
      EXPECT_EQ(Stored(*back), bytes);
    }
  }
  // Decimals 12, scale -1 and point type 7 read as the defaults; chart type and
  // style as stored, and the vertical steps are not in the record.
  std::unique_ptr<TChartObject> c = Filled(f);
  c->Data->VerticalSteps = 20;
  std::string bytes = Stored(*c);
  // Within these 14 bytes decimals start at 0, the 8-byte scale at 2 and the point type at 10. The
  // tests overwrite fields by these offsets, so a change to the end of the record has to be
  // followed here.
  size_t tail = bytes.size() - 14;  // decimals, scale, point type, grid
  // Only the low byte is replaced. The stored value was 0, so the field now reads 12.
  bytes[tail] = 12;
  double minus = -1;
  memcpy(&bytes[tail + 2], &minus, 8);
  bytes[tail + 10] = 7;
  std::unique_ptr<TChartObject> back(Loaded(bytes, f));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Data->GetDecimals(), 2);
  EXPECT_EQ(back->Data->Scale, 1);
  EXPECT_EQ(back->Data->PointType, 2);
  EXPECT_EQ(back->Data->ChartType, 2);
  EXPECT_EQ(back->Data->Style, kChart3D | kChartLegend);
  // The chart that was stored held 20; the 5 is what a new chart starts with.
  EXPECT_EQ(back->Data->VerticalSteps, 5);
  // Cut short, it is no chart.
  EXPECT_EQ(Loaded(bytes.substr(0, bytes.size() - 1), f), nullptr);
}

namespace {
class ChartObjectXml : public BlankXmlTest {};
}  // namespace

TEST_F(ChartObjectXml, TheElementNamesTheSettingsAndNoReaderMakesAChart) {
  TBlankElementFactory f;
  std::unique_ptr<TChartObject> plain = Filled(f), common = Filled(f);
  plain->X = 3, plain->Y = 4;
  common->DeclKind = 2;
  std::string file = TempFile("chartobject.xml");
  ASSERT_TRUE(Write(file, {plain.get(), common.get()}));
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The inner search finds the first chart and the outer one, started a character later, the
  // second. The cut falls at the second type attribute, so a decl attribute must follow type in
  // its element to be counted with the second chart.
  std::string first = text.substr(0, text.find("type=\"chart\"", text.find("type=\"chart\"") + 1));
  std::string second = text.substr(first.size());
  for (const char* part : {"type=\"chart\"", "<gallery>2</gallery>", "<point_type>3</point_type>",
                           "<chart_type>4352</chart_type>", "<grid>2</grid>", "<headers>", "X=\"3\""})
    EXPECT_NE(first.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(first.find("decl="), std::string::npos);
  EXPECT_NE(second.find("decl=\"common\""), std::string::npos);
  // Decimals, scale and the extended type word are not written.
  EXPECT_EQ(text.find("1000"), std::string::npos);
  // Each chart element still takes its place in the result, as a null entry, so readers of this
  // list must expect nulls.
  std::vector<TBlankObject*> back = Read(file);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], nullptr);
  EXPECT_EQ(back[1], nullptr);
}

namespace {
// What the dialog was given and what it hands back. They live here because the dialog hook
// captures nothing.
TChartOptionsData gSeen, gAnswer;
bool gOk = true;
}  // namespace

TEST(ChartObject, TheDialogsValuesGoBackAndCancelChangesNothing) {
  TBlankElementFactory f;
  std::unique_ptr<TChartObject> c = Filled(f);
  gChartOptionsDialog = [](TUniEditor*, TChartOptionsData& d) {
    // Copied before the answer overwrites it, since the same structure carries the values in and
    // out.
    gSeen = d;
    if (gOk) d = gAnswer;
    return gOk;
  };
  gAnswer.Name = "Итоги", gAnswer.Decl = 1;
  // The left title stays empty in the answer, so the old "руб." must be cleared, not kept, when
  // the values go back.
  gAnswer.Titles[kTitleMain] = "T", gAnswer.Titles[kTitleRight] = "R";
  gAnswer.ChartType = 5, gAnswer.PointType = 6, gAnswer.Decimals = 4;
  gAnswer.Style = kChartPoints | kChartValues, gAnswer.Grid = 3;
  // Cancel runs first, while the chart still holds its original values to compare against.
  gOk = false;
  RECT r{};
  std::string before = Stored(*c);
  EXPECT_FALSE(c->EditOptions(r));
  EXPECT_EQ(Stored(*c), before);
  EXPECT_EQ(gSeen.Name, "Продажи");
  EXPECT_EQ(gSeen.Titles[kTitleLeft], "руб.");
  EXPECT_EQ(std::tuple(gSeen.ChartType, gSeen.PointType, gSeen.Decimals, gSeen.Style, gSeen.Grid),
            std::tuple(2, 3, 0, kChart3D | kChartLegend, 2));
  gOk = true;
  ASSERT_TRUE(c->EditOptions(r));
  // The hook is shared by the whole program, so it is cleared before other tests run.
  gChartOptionsDialog = nullptr;
  TChartScriptObject& d = *c->Data;
  EXPECT_EQ(c->VariableName(), "Итоги");
  EXPECT_EQ(c->DeclKind, 1);
  EXPECT_EQ(d.GetTitle(kTitleMain), "T");
  EXPECT_EQ(d.GetTitle(kTitleLeft), "");
  EXPECT_EQ(std::tuple(d.ChartType, d.PointType, d.GetDecimals(), d.Style, d.Grid),
            std::tuple(5, 6, 4, kChartPoints | kChartValues, 3));
  // As with the other objects, right and bottom carry the width and height, not the far edges.
  EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(c->X, c->Y, c->Width, c->Height));
}
