// System parameters: the program's own texts and lists of each prefix, the
// office questions, the fixed names and the logical switches.
#include <gtest/gtest.h>

#include <string>

#include "core/CodePage.h"
#include "core/Text1251.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunItems.h"

namespace {

std::string A(const char* utf8) { return trw::Utf8ToAnsi(utf8); }

class SysParamsTest : public testing::Test {
 protected:
  TFormulaModule* m = nullptr;
  void SetUp() override { m = TFormulaModule::Create(nullptr, PStr("AKT"), 0, nullptr); }
  void TearDown() override { delete m; }
  std::string Get(const char* utf8, TModuleBase* module = nullptr) {
    PStr text;
    if (!GetModuleAttr(module ? module : m, PStr(A(utf8)), text)) return "-";
    return trw::AnsiToUtf8(std::string(text.View()));
  }
  bool Put(const char* name, const char* value) { return SetModuleAttr(m, PStr(A(name)), PStr(A(value))); }
  std::string List(const char* name, TModuleBase* module = nullptr) {
    TStrCollection list(5, 5);
    if (!GetModuleAttrList(module ? module : m, PStr(A(name)), &list)) return "-";
    std::string out;
    for (int32_t i = 0; i < list.Count; ++i) {
      PStr t;
      PStrFromHeap(list.ItemAt(i)->Text, t);
      out += (i ? "," : "") + trw::AnsiToUtf8(std::string(t.View()));
    }
    return out;
  }
};

TEST_F(SysParamsTest, TextsOfEachPrefix) {
  // "$": the top module's own, shared by its calls; names are exact.
  EXPECT_TRUE(Put("$X", "1"));
  EXPECT_TRUE(Put("$x", "2"));
  TFormulaModule* call = TFormulaModule::Create(nullptr, PStr("F"), 2, m);
  EXPECT_EQ(Get("$X", call), "1");
  EXPECT_EQ(Get("$x"), "2");
  delete call;
  EXPECT_TRUE(Put("$x", ""));  // an empty value removes the name
  EXPECT_EQ(Get("$x"), "-");
  EXPECT_EQ(List("$"), "X");
  // "&": one store for the whole program, outliving the module.
  EXPECT_TRUE(Put("&Итог", "5"));
  TFormulaModule* other = TFormulaModule::Create(nullptr, PStr("B"), 0, nullptr);
  EXPECT_EQ(Get("&Итог", other), "5");
  EXPECT_EQ(Get("$X", other), "-");
  delete other;
  // Lists of both stores; a store that never held one lists none.
  EXPECT_EQ(List("&&"), "");
  TStrCollection* list = new TStrCollection(5, 5);
  list->Insert(TStrItem::Create(PStr("a")));
  list->Insert(TStrItem::Create(PStr("b")));
  ASSERT_TRUE(SetModuleAttrList(m, PStr(A("&Список")), list));
  EXPECT_EQ(list, nullptr);  // taken over
  EXPECT_EQ(List("&Список"), "a,b");
  EXPECT_EQ(List("&&"), "Список");
  EXPECT_EQ(List("&Нет"), "-");
  TStrCollection* empty = nullptr;
  EXPECT_TRUE(SetModuleAttrList(m, PStr(A("&Список")), empty));
  EXPECT_EQ(List("&&"), "");
  // "^": the office-export library beside the program writes spreadsheets.
  EXPECT_EQ(Get("^DETECT, Excel"), "ДА");
  EXPECT_EQ(Get("^detect,"), "-");
  EXPECT_EQ(Get("^DEFAULT, text, x"), "");
  EXPECT_EQ(Get("^OTHER"), "-");
}

TEST_F(SysParamsTest, FixedNames) {
  EXPECT_EQ(Get("MODE"), "INTERPRETER");
  EXPECT_EQ(Get(" mode "), "INTERPRETER");
  EXPECT_EQ(Get("название"), "AKT");
  EXPECT_TRUE(Put("Название", "Акт сверки"));
  EXPECT_EQ(Get("НАЗВАНИЕ"), "Акт сверки");
  SetDocName(m, PStr("C:\\DOCS\\AKT.BLW"));
  EXPECT_EQ(Get("файл"), "AKT.BLW");
  EXPECT_TRUE(Put("last_error", "сбой"));
  EXPECT_EQ(Get("last_error"), "сбой");
  EXPECT_EQ(Get("файл_бланка"), "-");  // no window shows a blank
  EXPECT_EQ(Get("неизвестное"), "-");
  EXPECT_FALSE(Put("неизвестное", "1"));
  EXPECT_EQ(List("call stack"), "Акт сверки");

  // Logical switches take exactly ДА and НЕТ.
  SetTraceWord(0);
  EXPECT_EQ(Get("трассировка sql"), "НЕТ");
  EXPECT_TRUE(Put("Трассировка SQL", "ДА"));
  EXPECT_EQ(TraceWord(), kTraceSql);
  EXPECT_EQ(Get("трассировка sql"), "ДА");
  EXPECT_FALSE(Put("трассировка sql", "да"));
  EXPECT_EQ(Get("трассировка sql"), "ДА");
  EXPECT_TRUE(Put("трассировка функций", "ДА"));
  EXPECT_TRUE(Put("трассировка sql", "НЕТ"));
  EXPECT_EQ(TraceWord(), kTraceFunctions);
  SetTraceWord(0);
  EXPECT_TRUE(Put("вывод в файл отладки", "ДА"));
  EXPECT_EQ(Get("вывод в файл отладки"), "ДА");
  EXPECT_TRUE(Put("вывод в файл отладки", "НЕТ"));
  EXPECT_TRUE(Put("многоуровневые разделы", "ДА"));
  EXPECT_EQ(SectionSettingsByte() & 4, 4);
  EXPECT_TRUE(Put("многоуровневые разделы", "НЕТ"));
  EXPECT_EQ(Get("альтернативные разделы"), "НЕТ");
  // An export handler's answer is read back by the export that fired it.
  EXPECT_EQ(Get("continue_export"), "НЕТ");
  EXPECT_TRUE(Put("continue_export", "ДА"));
  EXPECT_TRUE(GetContinueExport());
  EXPECT_EQ(Get("continue_export"), "ДА");
  SetContinueExport(false);
  EXPECT_EQ(Get("continue_export"), "НЕТ");

  // The names of a handler's record come from the edit stacks.
  TNamedValueList record(5, 5);
  record.Insert(TTypedValue::Create(PStr("code"), kTypeString));
  PushRecordValues(&record);
  EXPECT_EQ(List("бд_ред_поля"), "CODE");
  PopValueScope();
  EXPECT_EQ(List("бд_ред_поля"), "-");
}

}  // namespace
