// Input fields marked in the text of a typical operation's dialog or a text
// blank: widths, decimals, parameters, static texts, declarations and errors.
#include "CompilerFixture.h"
#include "core/Numbers.h"
#include "database/ProgramSettings.h"
#include "formula/compiler/InputFields.h"

namespace {

// Plays the dialog or blank whose text is parsed. The parser reads lines and writes them back
// through this interface, so after a run the lines member shows the text as the parser left it.
struct TextHost : TInputFieldHost {
  int kind = 1;
  std::vector<std::string> lines;
  int Kind() override { return kind; }
  int32_t LineCount() override { return int32_t(lines.size()); }
  // Line numbers count from 1 and the vector from 0; n must lie between 1 and LineCount, as
  // nothing here checks it.
  std::string Line(int32_t n) override { return lines[size_t(n - 1)]; }
  void ReplaceLine(int32_t n, const std::string& text) override { lines[size_t(n - 1)] = text; }
};

using InputFieldsTest = CompilerFixture;

std::string Name(TFieldDesc* d) {
  PStr n;
  d->GetName(n);
  return trw::AnsiToUtf8(std::string(n.View()));
}

}  // namespace

TEST_F(InputFieldsTest, FieldsOfEveryMarkerWithTheirSizes) {
  TextHost h;
  h.Module = module;
  for (const char* l : {"Сумма: &Сум&&&&", "~Дата~~~~~ \\Вр ^Счет ^Кор(\"Корр.\", \"п\")^^^",
                        "&Ч:10:3&&& *Текст(\"с\")***", "*#Кн(\"a\", \"b\") *%Флаг:\"Учесть\":\"a\" = \"a\"",
                        "*^Выб(\"T\", \"name\", \"з\") *~Фун(\"L\", \"F\")", "{ &Нет } ВЫЧИСЛИТЬ", "ВЫЧИСЛИТЬ &Нет",
                        "КОНЕЦ"})
    h.lines.push_back(trw::Utf8ToAnsi(l));
  ASSERT_TRUE(ParseInputFieldSection(&h)) << Messages();
  // The decimals of a plain number field come from the settings, so they are asked for and not
  // written as a constant.
  int amount = AmountDecimals();
  struct Expect {
    const char* name;
    int column, line, width, decimals, type, control, flags;
  } expected[] = {
      {"Сум", 8, 1, 8, amount, 1, 2, 0},
      {"Дата", 1, 2, 8, 255, 3, 3, 0},
      {"Вр", 12, 2, 8, 255, 7, 8, 0},
      {"Счет", 16, 2, 20, 255, 2, 1, 0},
      {"Кор", 22, 2, 21, 255, 2, 1, kFieldCaption | kFieldAccountP},
      {"Ч", 1, 3, 10, 3, 1, 2, 0},
      {"Текст", 12, 3, 14, 255, 2, 0, kFieldTextC},
      {"Кн", 1, 4, 14, 255, 0, 7, kFieldCaption},
      {"Флаг", 16, 4, 25, 255, 4, 4, kFieldCaption | kFieldChecked},
      {"Выб", 1, 5, 23, 255, 2, 6, kFieldTableChoiceReq},
      {"Фун", 25, 5, 15, 255, 2, 5, 0},
  };
  // Eleven fields and no Нет: one is inside a braces comment, the other stands on the ВЫЧИСЛИТЬ
  // line, where the fields end. The assertion also keeps the loop inside the expected table.
  ASSERT_EQ(h.Fields.Count, int32_t(std::size(expected)));
  for (int i = 0; i < h.Fields.Count; ++i) {
    TFieldDesc* d = h.Fields.ItemAt(i);
    const Expect& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(Name(d), e.name);
    EXPECT_EQ(d->Column, e.column);
    EXPECT_EQ(d->Line, e.line);
    EXPECT_EQ(d->Width, e.width);
    EXPECT_EQ(d->Limit, e.decimals);
    EXPECT_EQ(d->ValueType, e.type);
    EXPECT_EQ(d->ControlKind, e.control);
    EXPECT_EQ(d->Flags, e.flags);
  }
  // The label and the colon are static texts; the markers are gone from the line.
  ASSERT_GE(h.Statics.size(), 2u);
  EXPECT_EQ(h.Statics[0].Text, trw::Utf8ToAnsi("Сумма"));
  EXPECT_EQ(h.Statics[1].Text, ":");
  // The five letters of the label fill columns 1 to 5, so the colon, a static text of its own, is
  // at 6.
  EXPECT_EQ(h.Statics[1].Column, 6);
  EXPECT_EQ(h.lines[0].find('&'), std::string::npos);
}

TEST_F(InputFieldsTest, DeclarationsNumberedTextsAndErrors) {
  TextHost h;
  h.Module = module;
  // Three head lines declare А and Б local, В common and text number 1, which the last field then
  // uses as %1.
  for (const char* l : {"$ЛОК=А,Б", "$ОБЩ=В", "%1=\"Первый\"", "&А &Б *В(%1)"}) h.lines.push_back(trw::Utf8ToAnsi(l));
  ASSERT_TRUE(ParseInputFieldSection(&h)) << Messages();
  ASSERT_EQ(h.Fields.Count, 3);
  EXPECT_EQ(h.Fields.ItemAt(0)->Line, 1);  // the head lines are not counted
  // The flags are masked because only the way of declaration matters here; other bits may be set
  // as well.
  EXPECT_EQ(h.Fields.ItemAt(0)->Flags & kFieldLocal, kFieldLocal);
  EXPECT_EQ(h.Fields.ItemAt(2)->Flags & kFieldCommon, kFieldCommon);

  struct Case {
    std::vector<const char*> lines;
    bool repeated;
    const char* message;
  } cases[] = {
      {{"$ЛОК=А,Б", "$ОБЩ=Б", "&А &Б"}, false, "Противоречие в способе объявления для \"Б\""},
      {{"$ЛОК=Х", "&А"}, false, "Неизвестная графа \"Х\""},
      {{"$ЛОК=А;", "&А"}, false, "Неправильный синтаксис способа объявления для \"А\""},
      {{"&А &А"}, true, "Повторяющееся имя графы \"А\""},
      {{"^А(\"x\""}, false, "Ошибка во входном поле"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.message);
    TextHost bad;
    bad.Module = module;
    for (const char* l : t.lines) bad.lines.push_back(trw::Utf8ToAnsi(l));
    list->Clear();
    // The check is a switch that outlives the parse, so it is set for every case, and turned off
    // after the loop for the tests that follow.
    SetRepeatedFieldCheck(t.repeated);
    EXPECT_FALSE(ParseInputFieldSection(&bad));
    EXPECT_NE(Messages().find(t.message), std::string::npos) << Messages();
  }
  SetRepeatedFieldCheck(false);
}

// The check follows the report flag as the configuration file sets it.
TEST_F(InputFieldsTest, RepeatedFieldsFollowTheReportFlag) {
  const uint16_t saved = SettingsWord(ReportingBlock, kReportFlagsByte);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "flag set" : "flag clear");
    // Only bit 0x0800 changes; the other bits of the word keep their saved values.
    SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(on ? saved | 0x0800 : saved & ~0x0800));
    TextHost h;
    h.Module = module;
    h.lines = {trw::Utf8ToAnsi("&А &А")};
    list->Clear();
    // The same text must fail with the flag set and parse with it clear, so the expected result is
    // the opposite of the flag.
    EXPECT_EQ(ParseInputFieldSection(&h), !on) << Messages();
    EXPECT_EQ(Messages().find("Повторяющееся имя графы") != std::string::npos, on) << Messages();
  }
  SetSettingsWord(ReportingBlock, kReportFlagsByte, saved);
}

TEST_F(InputFieldsTest, OutputFieldsOfATextBlank) {
  TextHost h;
  // Kind 0 is the text blank; the other tests use the default 1.
  h.kind = 0;
  h.Module = module;
  h.lines = {"Itog #Sum### $N:4 @", "{ #Hidden }"};
  TFieldDescList* out = nullptr;
  ASSERT_TRUE(ParseOutputFieldSection(&h, out));
  // Only #Sum### and $N:4 count: the lone @ makes no field, and the one in braces is skipped.
  ASSERT_EQ(out->Count, 2);
  EXPECT_EQ(Name(out->ItemAt(0)), "Sum");
  // The marker, three letters and three trailing markers: 1 + 3 + 3 = 7.
  EXPECT_EQ(out->ItemAt(0)->Width, 7);
  EXPECT_EQ(out->ItemAt(1)->Width, 4);
  // The list is handed over to the caller, which frees the fields first and then the list itself.
  out->FreeAll();
  delete out;
}
