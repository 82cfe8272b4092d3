// The general built-ins over the bridges, as programs use them, in both
// engines: XML documents, strings and dates, index variables, debug output,
// message boxes and processes, and the program's attributes.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

#include "BridgeFixture.h"
#include "bridges/GeneralBuiltins.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/HozOpBuiltins.h"
#include "core/Numbers.h"
#include "core/TClipboardStream.h"
#include "core/UiHooks.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/CodeLayout.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/LangLogs.h"

namespace {

class GeneralTest : public BridgeFixture {
 protected:
  std::string temp;  // the Windows temporary folder, with its backslash
  void SetUp() override {
    BridgeFixture::SetUp();
    ASSERT_TRUE(LoadEnvLibrary());
    char t[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, t);
    temp = t;
  }
  // The end of a run: its resources (and XML session) go; the direct module
  // gets fresh ones for the next.
  void EndRun(bool compile) {
    FreeModuleResources(compile ? static_cast<TModuleBase*>(program) : module);
    if (!compile) CreateModuleResources(module);
  }
  // Each case in each engine, or only in the one asked for (0 direct, 1 compiled).
  void RunCases(const std::vector<BridgeCase>& cases, int only = -1) {
    for (const BridgeCase& c : cases)
      for (bool compile : {false, true}) {
        if (only >= 0 && compile != (only == 1)) continue;
        SCOPED_TRACE(std::string(c.what) + (compile ? " (compiled)" : " (direct)"));
        bool ok = Run(c.text, compile, {{"Л", kTypeList}, {"Л2", kTypeList}});
        BridgeCase quoted = c;  // string variables show their quotes
        for (auto& [name, value] : quoted.vars)
          if (Var(name).size() >= 2 && Var(name).front() == '"') value = "\"" + value + "\"";
        Check(quoted, ok);
        EndRun(compile);
      }
  }
  std::string File(const std::string& name) { return trw::AnsiToUtf8(temp) + name; }
  static std::string ReadAll(const std::string& utf8Path) {
    std::ifstream in(trw::Utf8ToAnsi(utf8Path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return trw::AnsiToUtf8(s.str());
  }
  TListObject* ListVar(const char* name) { return dynamic_cast<TListObject*>(Variable(name)); }
  TCodeFile* CompileCode(const std::string& text) {
    TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    c->Options &= ~uint32_t(kOptPositions);
    std::stringstream in(text + "\nКОНЕЦ");
    for (std::string line; std::getline(in, line);) c->AddLine(PStr(A(line)));
    SetWholeTextIsFormula(c, true);
    TCodeFile* code = CompileFormula(c) ? c->Code : nullptr;
    c->Code = nullptr;
    delete c;
    return code;
  }
  // Code of an older version: the program compiled now, count bytes at the
  // place the finder gives taken out, the container's version set. The
  // run shows whether the built-in read those bytes.
  template <class Find>
  bool RunCut(const std::string& text, const char* version, int count, Find&& find) {
    list->Clear();
    compiled = true;
    TCodeFile* code = CompileCode(text);
    if (!code) return false;
    uint8_t* p = code->Program->Code;
    int32_t n = code->Program->CodeSize;
    uint8_t* at = find(p, n);
    EXPECT_TRUE(at && at >= p && at + count <= p + n) << "no place in the code";
    if (!at || at < p || at + count > p + n) return false;
    memmove(at, at + count, size_t(p + n - at - count));
    code->Program->CodeSize -= count;
    SetCodeVersion(code, PStr(std::string(version)));
    delete program;
    program = TFormulaProgram::Create(nullptr, code);
    return program && RunModule(program);
  }
  // Count bytes cut at offset from the start of the string constant given
  // (its whole length: the presence byte that follows it).
  bool RunOld(const std::string& text, const std::string& constant, const char* version, int offset = INT32_MAX,
              int count = 1) {
    std::string a = A(constant);
    std::vector<uint8_t> pattern = {kNodeSingle, kTypeString, kOperandConst, 0, kTypeString, uint8_t(a.size())};
    pattern.insert(pattern.end(), a.begin(), a.end());
    if (offset == INT32_MAX) offset = int(pattern.size());
    return RunCut(text, version, count, [&](uint8_t* p, int32_t n) -> uint8_t* {
      uint8_t* at = std::search(p, p + n, pattern.begin(), pattern.end());
      if (at == p + n) return nullptr;
      for (int i = 0; i < count; ++i) EXPECT_EQ(at[offset + i], 0) << i;  // absent, or no marks
      return at + offset;
    });
  }
  static std::string Amount(long double x) {
    PStr text;
    FormatAmount(255, 255, 0, text, x);
    return U(text.b);
  }
};

//--- XML

TEST_F(GeneralTest, XmlDocumentsBuiltMovedSavedAndReadBack) {
  std::string file = File("general1.xml");
  std::string build =
      "К = XML_СОЗДАТЬ_ФАЙЛ(\"" + file + "\", \"\", \"корень\")\n"
      "XML_ЗАП_АТРИБУТ(К, \"n\", 1234.5)\n"
      "XML_ЗАП_АТРИБУТ(К, \"д\", ДА)\n"
      "XML_ДОБАВИТЬ_УЗЕЛ(К, \"a\")\n"
      "XML_ЗАП_ТЕКСТ(К, \"текст\")\n"
      "П1 = XML_ПЕРЕЙТИ(К, ВВЕРХ)\n"
      "XML_ДОБАВИТЬ_УЗЕЛ(К, \"c\")\n"
      "П2 = XML_ПЕРЕЙТИ(К, ВВЕРХ)\n"
      "XML_ДОБАВИТЬ_УЗЕЛ(К, \"b\", 2)\n"
      "П3 = XML_ПЕРЕЙТИ(К, КОРЕНЬ)\n"
      "Н1 = XML_КОЛ_УЗЛОВ(К)\n"
      "И1 = XML_ИМЯ_УЗЛА(К)\n"
      "И2 = XML_ИМЯ_УЗЛА(К, 2)\n"
      "А1 = XML_АТРИБУТ(К, \"n\")\n"
      "Е1 = XML_СУЩ_АТРИБУТ(К, \"n\")\n"
      "Е2 = XML_СУЩ_АТРИБУТ(К, \"нет\")\n"
      "Н2 = XML_КОЛ_АТРИБУТОВ(К)\n"
      "И3 = XML_ИМЯ_АТРИБУТА(К, 2)\n"
      "К2 = XML_НОВЫЙ_КУРСОР(К)\n"
      "П4 = XML_ПЕРЕЙТИ(К2, 2.6)\n"
      "И4 = XML_ИМЯ_УЗЛА(К2)\n"
      "П5 = XML_ПЕРЕЙТИ(К2, ПРЕД)\n"
      "П6 = XML_ПЕРЕЙТИ(К2, \"a\")\n"
      "П7 = XML_ПЕРЕЙТИ(К2, ТЕСТ)\n"
      "П8 = XML_ПЕРЕЙТИ(К, \"a\")\n"
      "Т1 = XML_ТЕКСТ(К)\n"
      "П9 = XML_ПЕРЕЙТИ(К, СЛЕД)\n"
      "XML_УДАЛИТЬ_УЗЕЛ(К)\n"
      "И5 = XML_ИМЯ_УЗЛА(К)\n"
      "XML_УДАЛИТЬ_АТРИБУТ(К, \"д\")\n"
      "С = XML_СОХРАНИТЬ_ФАЙЛ(К)\n"
      "XML_ЗАКРЫТЬ_ФАЙЛ(К)\n"
      "К3 = XML_ОТКРЫТЬ_ФАЙЛ(\"" + file + "\")\n"
      "Н3 = XML_КОЛ_УЗЛОВ(К3)\n"
      "Н4 = XML_КОЛ_АТРИБУТОВ(К3)\n"
      "И6 = XML_ИМЯ_УЗЛА(К3, 2)\n"
      "П10 = XML_ПЕРЕЙТИ(К3, ВНИЗ)\n"
      "Т2 = XML_ТЕКСТ(К3)\n"
      "Н = 1";
  std::string amount = Amount(1234.5);
  RunCases({{"built, moved, saved and read back", build,
             {{"П1", "ДА"}, {"П2", "ДА"}, {"П3", "ДА"}, {"Н1", "3"}, {"И1", "корень"}, {"И2", "b"},
              {"А1", amount}, {"Е1", "ДА"}, {"Е2", "НЕТ"}, {"Н2", "2"}, {"И3", "д"}, {"П4", "ДА"},
              {"И4", "c"}, {"П5", "ДА"}, {"П6", "НЕТ"}, {"П7", "ДА"}, {"П8", "ДА"}, {"Т1", "текст"},
              {"П9", "ДА"}, {"И5", "корень"}, {"С", "ДА"}, {"Н3", "2"}, {"Н4", "1"}, {"И6", "c"},
              {"П10", "ДА"}, {"Т2", "текст"}, {"Н", "1"}}}});
}

TEST_F(GeneralTest, XmlTextOfSixHundredCharactersInThreeItemsAndBack) {
  // Three attributes of 180 characters make a document text past 510.
  std::string v(180, 'x');
  std::string program = "К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"r\")\n"
                        "XML_ЗАП_АТРИБУТ(К, \"a\", \"" + v + "\")\n"
                        "XML_ЗАП_АТРИБУТ(К, \"b\", \"" + v + "\")\n"
                        "XML_ЗАП_АТРИБУТ(К, \"c\", \"" + v + "\")\n"
                        "С = XML_СОХРАНИТЬ_В_СТРОКУ(К, Л)\n"
                        "К2 = XML_ОТКРЫТЬ_СТРОКУ(Л)\n"
                        "А = XML_АТРИБУТ(К2, \"c\")\n"
                        "Н = XML_КОЛ_АТРИБУТОВ(К2)";
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    ASSERT_TRUE(Run(program, compile, {{"Л", kTypeList}})) << AllMessages();
    EXPECT_EQ(Var("С"), "ДА");
    EXPECT_EQ(Var("А"), "\"" + v + "\"");
    EXPECT_EQ(Var("Н"), "3");
    TListObject* list = ListVar("Л");
    ASSERT_TRUE(list);
    std::string all;
    for (int32_t i = 0; i < list->Count(); ++i) {
      PStr s;
      list->StringAt(i, s);
      if (i + 1 < list->Count()) EXPECT_EQ(s.Len(), 255);
      all += s.View();
    }
    EXPECT_EQ(list->Count(), int32_t((all.size() + 254) / 255));
    EXPECT_GT(all.size(), 540u);
    EXPECT_LE(list->Count(), 3);
    EndRun(compile);
  }
}

TEST_F(GeneralTest, XmlFailuresStopTheProgramOrAreOnlyRecorded) {
  std::string missing = File("нет_такого.xml");
  RunCases({
      {"a closed cursor is the library's error 6", "К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"r\")\nXML_ЗАКРЫТЬ_ФАЙЛ(К)\nТ = XML_ТЕКСТ(К)\nН = 1",
       {}, {}, false, "Неправильный или уже закрытый курсор"},
      {"a missing attribute names it", "К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"r\")\nА = XML_АТРИБУТ(К, \"нет\")\nН = 1", {}, {},
       false, "Атрибут нет не найден"},
      {"the root cannot be removed", "К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"r\")\nXML_УДАЛИТЬ_УЗЕЛ(К)\nН = 1", {}, {}, false,
       "Попытка удалить корневой узел"},
      {"a bad element name is status 5 with its detail", "К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"1x\")\nН = 1", {}, {}, false,
       "XML: {}. Ошибка: wrong element name"},
      {"a file that is not there", "К = XML_ОТКРЫТЬ_ФАЙЛ(\"" + missing + "\")\nН = 1", {}, {}, false, "XML: {}"},
      {"a value of a type XML texts do not take", "К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"r\")\nXML_ЗАП_ТЕКСТ(К, Л2)\nН = 1",
       {{"Н", "1"}}},
  });
}

// Code of an older version: the program compiled now, the presence byte that
// follows the string constant given taken out, the container's version set.
// The run shows whether the built-in read that byte.
TEST_F(GeneralTest, XmlOlderCodeVersionsHaveNoOptionalArguments) {
  std::string file = File("general_old.xml");
  // Before 1.011 XML_СОЗДАТЬ_ФАЙЛ has no presence byte after its third argument.
  ASSERT_TRUE(RunOld("К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"rr\")\nН = 1", "rr", "1.010")) << AllMessages();
  EXPECT_NE(Var("К"), "\"\"");
  EXPECT_EQ(Var("Н"), "1");
  EndRun(true);
  // Before 1.012 XML_СОХРАНИТЬ_ФАЙЛ has only the first: none after the file.
  DeleteFileA(trw::Utf8ToAnsi(file).c_str());
  ASSERT_TRUE(RunOld("К = XML_СОЗДАТЬ_ФАЙЛ(\"\", \"\", \"r\", \"x\")\nС = XML_СОХРАНИТЬ_ФАЙЛ(К, \"" + file +
                                           "\")\nН = 1",
                                 file, "1.011"))
      << AllMessages();
  EXPECT_EQ(Var("С"), "ДА");
  EXPECT_EQ(Var("Н"), "1");
  EXPECT_NE(ReadAll(file).find("<r"), std::string::npos);
  EndRun(true);
}

//--- Strings, dates, index variables

TEST_F(GeneralTest, StringFamily) {
  RunCases({
      {"commas only", "Н = СТР_КОЛ(\",,,\", \",\")\nР = СТР_РАЗД(\",,,\", \",\", Л)", {{"Н", "0"}, {"Р", "0"}}},
      {"words at several separators",
       "Н = СТР_КОЛ(\"a, b,,c\", \", \")\nР = СТР_РАЗД(\"a, b,,c\", \", \", Л)\nФ = СТР_ФРАГ(\"a, b,,c\", \", \", 2)\n"
       "Ф0 = СТР_ФРАГ(\"a, b,,c\", \", \", 0)\nФ9 = СТР_ФРАГ(\"a, b,,c\", \", \", 9)\nП = СТР_КОЛ(\"a b\", \"\")",
       {{"Н", "3"}, {"Р", "3"}, {"Ф", "b"}, {"Ф0", ""}, {"Ф9", ""}, {"П", "0"}}},
      {"part 256 is out of range", "Ф = СТР_ФРАГ(\"a\", \",\", 256)\nН = 1", {}, {}, false,
       "Ожидалось значение в диапазоне от 0 до 255"},
      {"a word longer than the width",
       "С = СТР_ПЕРЕНОС(\"abcdefghijklmnopqrst\", 10, Р)", {{"С", "abcdefghij"}, {"Р", "klmnopqrst"}}},
      {"wrapped at a blank", "С = СТР_ПЕРЕНОС(\"one two three\", 8, Р)\nВ = СТР_ПЕРЕНОС(\"short\", 8)",
       {{"С", "one two"}, {"Р", "three"}, {"В", "short"}}},
      {"broken into lines", "С = СТР_РАЗБИТЬ(\"one two three\", 8, Н)\nП = СТР_РАЗБИТЬ(\"\", 5, К)",
       {{"С", "one two\rthree"}, {"Н", "2"}, {"П", ""}, {"К", "1"}}},
      {"width 0 stops the run", "С = СТР_РАЗБИТЬ(\"abc\", 0)\nН = 1", {}, {}, false, "от 1 до 255"},
      {"masks", "Д = ТЕСТ_МАСКИ(\"*.TXT\", \"a.txt\")\nН = ТЕСТ_МАСКИ(\"a?c\", \"abd\")", {{"Д", "ДА"}, {"Н", "НЕТ"}}},
  });
}

TEST_F(GeneralTest, DateFamily) {
  PStr last, none;
  DateToText(65378, last);
  DateToText(0, none);
  RunCases({
      {"date texts", "Д = ДАТА_ТЕСТ(\"01.02.2003\")\nН = ДАТА_ТЕСТ(\"32.01.2003\")", {{"Д", "ДА"}, {"Н", "НЕТ"}}},
      {"the working period's end without a period", "Д = ОГР_ДАТА(РАБ_КОН)", {{"Д", U(last.b)}}},
      {"the lock date off", "Д = ОГР_ДАТА\nС = ОГР_ДАТА(СТРОГ)", {{"Д", U(none.b)}, {"С", U(none.b)}}},
      {"another word", "Д = ОГР_ДАТА(ЗАВТРА)\nН = 1", {}, {}, false, "Ожидалось СТРОГ, РАБ_НАЧ или РАБ_КОН"},
      {"by picture and back",
       "Д = ДАТА(5, 3, 2024)\nС = ДАТА_В_СТР(Д, \"yyyy-mm-dd\", \"\")\nЕ = ДАТА(1, 1, 2000)\n"
       "Р = СТР_В_ДАТУ(\"2024-03-05\", \"yyyy-mm-dd\", \"\", Е)\nСЕ = ДАТА_В_СТР(Е, \"d.m.yy\", \"\")\n"
       "Ж = ДАТА(1, 1, 2000)\nО2 = СТР_В_ДАТУ(\"x\", \"dd.mm.yyyy\", \"\", Ж)\nС2 = ДАТА_В_СТР(Ж, \"dd.mm.yyyy\", \"\")",
       {{"С", "2024-03-05"}, {"Р", "ДА"}, {"СЕ", "5.3.24"}, {"О2", "НЕТ"}, {"С2", "01.01.2000"}}},
  });
}

TEST_F(GeneralTest, DateLimitOfOlderCodeIsTheLockDate) {
  // The mode byte is where the code of two modes differs.
  std::unique_ptr<TCodeFile> other(CompileCode("Д = ОГР_ДАТА(РАБ_НАЧ)"));
  ASSERT_TRUE(other);
  PStr none;
  DateToText(0, none);
  ASSERT_TRUE(RunCut("Д = ОГР_ДАТА(РАБ_КОН)", "1.009", 1, [&](uint8_t* p, int32_t n) -> uint8_t* {
    const uint8_t* q = other->Program->Code;
    if (n != other->Program->CodeSize) return nullptr;
    int32_t i = 0;
    while (i < n && p[i] == q[i]) ++i;
    return i < n && p[i] == 3 && q[i] == 2 ? p + i : nullptr;
  })) << AllMessages();
  EXPECT_EQ(Var("Д"), U(none.b));
}

TEST_F(GeneralTest, IndexVariablesInCompiledCodeRefusedByTheInterpreter) {
  std::string text =
      "ИНДЕКС(ПЕРЕМ, Б)\nА[\"x\"] = 1\nА[\"y\"] = 2\nА[\"z1\"] = 3\nА[\"z2\"] = 4\nН1 = КОЛ_ЭЛЕМ(А)\n"
      "ИНДЕКС(УДАЛИТЬ, А, \"x\")\nН2 = КОЛ_ЭЛЕМ(А)\nИНДЕКС(УДАЛИТЬ *, А, \"z*\")\nН3 = КОЛ_ЭЛЕМ(А)\n"
      "ИНДЕКС(УДАЛИТЬ ВСЕ, А)\nН4 = КОЛ_ЭЛЕМ(А)\nБ[\"k\"] = 5\nН5 = КОЛ_ЭЛЕМ(Б)";
  RunCases({{"count and deletion", text, {{"Н1", "4"}, {"Н2", "3"}, {"Н3", "1"}, {"Н4", "0"}, {"Н5", "1"}}}}, 1);
  RunCases({{"КОЛ_ЭЛЕМ refused", "Н = КОЛ_ЭЛЕМ(А)", {}, {}, false, "функция КОЛ_ЭЛЕМ не поддерживается"},
            {"ИНДЕКС refused", "ИНДЕКС(УДАЛИТЬ ВСЕ, А)\nН = 1", {}, {}, false, "оператор ИНДЕКС не поддерживается"}},
           0);
  for (const char* wrong : {"ИНДЕКС(СОРТ, А)\n", "ИНДЕКС(ПЕРЕМ, Н)\nН = 1\n"}) {
    EXPECT_FALSE(Run(std::string("Н = 1\n") + wrong, true)) << wrong;
  }
}

//--- Debug output

TEST_F(GeneralTest, DebugMarksChooseTheirPlaces) {
  static std::vector<std::string> pane;
  static std::vector<uint8_t> kinds;
  pane.clear();
  SetDebugPane([](uint8_t kind, const char* text) {
    pane.push_back(trw::AnsiToUtf8(text));
    kinds.push_back(kind);
  });
  std::string f1 = File("dbg_one"), f2 = File("dbg_two.txt");
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    DeleteFileA(trw::Utf8ToAnsi(f1 + ".log").c_str());
    DeleteFileA(trw::Utf8ToAnsi(f2).c_str());
    pane.clear();
    kinds.clear();
    SetDebugLogFile("");
    ASSERT_TRUE(Run("ОТЛАДКА(<[\"" + f1 + "\"] \"!в файл\")\nОТЛАДКА(>\"!в панель\")\nОТЛАДКА(%<[\"" + f2 +
                        "\"]> 12)\nОТЛАДКА(< \"никуда\")\nОТЛАДКА(\"по настройкам\")",
                    compile))
        << AllMessages();
    EXPECT_EQ(ReadAll(f1 + ".log"), "в файл\r\n");
    std::string two = ReadAll(f2);
    EXPECT_NE(two.find("  12\r\n"), std::string::npos) << two;  // the time stamp first
    ASSERT_EQ(pane.size(), 2u);
    EXPECT_EQ(pane[0], "в панель");
    EXPECT_EQ(kinds[0], 3);  // "!" is the pane's error kind
    EXPECT_EQ(kinds[1], 0);
    EXPECT_EQ(pane[1].substr(pane[1].size() - 4), "  12") << pane[1];
    EndRun(compile);
  }
  SetDebugPane(nullptr);
}

TEST_F(GeneralTest, StampedLineWithoutADebugFileGoesToDebugLogBesideTheDatabase) {
  std::string log = trw::AnsiToUtf8(JoinDirFile(GetDataCatalogDir(), "debug.log"));
  DeleteFileA(trw::Utf8ToAnsi(log).c_str());
  SetDebugLogFile("");
  ASSERT_TRUE(Run("ОТЛАДКА(<< \"штамп\")\nОТЛАДКА(\"без меток\")", true)) << AllMessages();
  // The shared log is kept in the OEM code page, as the trace settings ask.
  std::ifstream in(trw::Utf8ToAnsi(log), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::wstring wide(L"\u0448\u0442\u0430\u043c\u043f");  // штамп
  char oem[16] = {};
  WideCharToMultiByte(866, 0, wide.c_str(), -1, oem, sizeof oem, nullptr, nullptr);
  EXPECT_NE(text.find(oem), std::string::npos) << log;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

TEST_F(GeneralTest, TraceFileTwiceAndBack) {
  std::string d = File("dbg_d"), t1 = File("dbg_t1"), t2 = File("dbg_t2");
  for (const std::string& f : {d, t1, t2}) DeleteFileA(trw::Utf8ToAnsi(f + ".log").c_str());
  ASSERT_TRUE(Run("ФАЙЛ_ОТЛАДКИ(\"" + d + "\")\nОТЛАДКА(<\"a\")\nФАЙЛ_ТРАССИРОВКИ(\"" + t1 +
                      "\")\nОТЛАДКА(<\"b\")\nФАЙЛ_ТРАССИРОВКИ(\"" + t2 +
                      "\")\nОТЛАДКА(<\"c\")\nФАЙЛ_ТРАССИРОВКИ(\"\")\nОТЛАДКА(<\"d\")\nФАЙЛ_ОТЛАДКИ(\"\")\nОТЛАДКА(<\"e\")",
                  true))
      << AllMessages();
  EXPECT_EQ(ReadAll(d + ".log"), "a\r\nd\r\n");
  EXPECT_EQ(ReadAll(t1 + ".log"), "b\r\nc\r\n");
  EXPECT_EQ(ReadAll(t2 + ".log"), "");
  EXPECT_FALSE(IsProgramTraceOpen());
}

TEST_F(GeneralTest, DebugOfOlderCodeHasNoMarksAndNoIndexByte) {
  std::string t = File("dbg_old");
  // Before 1.017 no flags word before the "&" byte; before 1.013 neither.
  for (auto [version, count] : {std::pair{"1.016", 2}, std::pair{"1.012", 3}}) {
    SCOPED_TRACE(version);
    DeleteFileA(trw::Utf8ToAnsi(t + ".log").c_str());
    ASSERT_TRUE(RunOld("ФАЙЛ_ТРАССИРОВКИ(\"" + t + "\")\nОТЛАДКА(\"старый\")\nФАЙЛ_ТРАССИРОВКИ(\"\")", "старый",
                       version, -3, count))
        << AllMessages();
    EXPECT_EQ(ReadAll(t + ".log"), "старый\r\n");
    EndRun(true);
  }
}

TEST_F(GeneralTest, DebugListsIndexVariablesInCompiledCodeOnly) {
  std::string f = File("dbg_index.log");
  DeleteFileA(trw::Utf8ToAnsi(f).c_str());
  ASSERT_TRUE(Run("А[\"k\"] = 7\nОТЛАДКА(<[\"" + f + "\"] &А)", true)) << AllMessages();
  EXPECT_EQ(ReadAll(f), "КОЛ_ЭЛЕМ: 1\rk -> 7\r\n");
  EXPECT_FALSE(Run("ОТЛАДКА(&А)\nН = 1", false));
  EXPECT_NE(AllMessages().find("Цикл ИНДЕКС не поддерживается интерпретатором"), std::string::npos) << AllMessages();
}

TEST_F(GeneralTest, DeepListingShowsWhatAnObjectHolds) {
  std::string plain = File("dbg_plain.log"), deep = File("dbg_deep.log");
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    for (const std::string& f : {plain, deep}) DeleteFileA(trw::Utf8ToAnsi(f).c_str());
    ASSERT_TRUE(Run("Л.ДОБАВИТЬ(\"первый\")\nЛ.ДОБАВИТЬ(\"второй\")\nОТЛАДКА(<[\"" + plain + "\"] Л)\nОТЛАДКА(<[\"" +
                        deep + "\"] ^Л)",
                    compile, {{"Л", kTypeList}}))
        << AllMessages();
    std::string p = ReadAll(plain), d = ReadAll(deep);
    EXPECT_EQ(p.find("первый"), std::string::npos) << p;
    EXPECT_EQ(d.substr(0, p.size()), p);
    EXPECT_NE(d.find(": 2\rпервый\nвторой\r\n"), std::string::npos) << d;
    EndRun(compile);
  }
}

//--- Message boxes, processes, system values

TEST_F(GeneralTest, MessageBoxStylesAndAnswers) {
  struct Box {
    const char* call;
    unsigned style;
    int answer;
    const char* word;
  } boxes[] = {
      {"ОКНО_СООБ(\"т\", \"з\", \"yes, no , cancel\", \"\")", MB_YESNOCANCEL, IDCANCEL, "CANCEL"},
      {"ОКНО_СООБ(\"т\", \"з\", \"YES,NO,2\", \"QUESTION\")", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO, "NO"},
      {"ОКНО_СООБ(\"т\", \"\", \"\", \"ERROR,INFO, topmost\")", MB_OK | MB_ICONINFORMATION | MB_TOPMOST, IDOK, "OK"},
      {"ОКНО_СООБ(\"т\", \"з\", \"ABORT,RETRY,IGNORE,HELP,3\", \"RIGHT\")",
       MB_ABORTRETRYIGNORE | MB_HELP | MB_DEFBUTTON3 | MB_RIGHT, IDIGNORE, "IGNORE"},
      {"ОКНО_СООБ(\"т\", \"з\", \"RETRY,CANCEL\", \"WARNING\")", MB_RETRYCANCEL | MB_ICONWARNING, IDRETRY, "RETRY"},
      {"ОКНО_СООБ(\"т\", \"з\", \"OK,CANCEL\", \"\")", MB_OKCANCEL, 99, ""},
  };
  for (const Box& b : boxes)
    for (bool compile : {false, true}) {
      SCOPED_TRACE(std::string(b.call) + (compile ? " compiled" : " direct"));
      std::vector<TModalRequest> seen;
      TModalScript before = SetModalScript([&](const TModalRequest& r) {
        seen.push_back(r);
        return b.answer;
      });
      bool ok = Run(std::string("Р = ") + b.call, compile);
      SetModalScript(before);
      ASSERT_TRUE(ok) << AllMessages();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].style, b.style);
      EXPECT_EQ(Var("Р"), "\"" + std::string(b.word) + "\"");
      EndRun(compile);
    }
}

TEST_F(GeneralTest, ProcessesEnvironmentAndRegistry) {
  SetEnvironmentVariableA("TRW_GENERAL_TEST", trw::Utf8ToAnsi("значение").c_str());
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TrwGeneralTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  DWORD n = DWORD(-5);
  RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4);
  RegSetValueExA(key, "s", 0, REG_SZ, reinterpret_cast<const BYTE*>("text"), 5);
  RegCloseKey(key);
  RunCases({
      {"a waited program's exit code", "К = СОЗДАТЬ_ПРОЦЕСС(\"cmd.exe /c exit 7\", \"\", \" wait , hide\")\nИ = АТРИБУТ(\"last_child_process_id\")",
       {{"К", "7"}}},
      {"not waited", "К = СОЗДАТЬ_ПРОЦЕСС(\"cmd.exe /c exit 7\", \"\", \"HIDE, CONSOLE_TITLE = Заголовок\")", {{"К", "0"}}},
      {"a program that is not there", "К = СОЗДАТЬ_ПРОЦЕСС(\"нет_такой_программы.exe\", \"\", \"WAIT\")\nИ = АТРИБУТ(\"last_child_process_id\")",
       {{"К", "-1"}, {"И", "0"}}},
      {"the other flags start it as usual", "К = СОЗДАТЬ_ПРОЦЕСС(\"cmd.exe /c exit 3\", \"\", \"WAIT, NOFSREDIR, MIN, CONSOLE_ATTR = 7, X\")",
       {{"К", "3"}}},
      {"a shell command", "К = КОМАНДА_ОБОЛОЧКИ(\"open\", \"cmd.exe\", \"/c exit\", \"\", \"0\")\n"
                          "Н = КОМАНДА_ОБОЛОЧКИ(\"\", \"\", \"\", \"\", \"\")",
       {{"К", "ДА"}, {"Н", "НЕТ"}}},
      {"pauses", "ПАУЗА(0)\nПАУЗА(-5)\nПАУЗА(1)\nН = 1", {{"Н", "1"}}},
      {"environment", "П = ПЕРЕМ_СРЕДЫ(\"TRW_GENERAL_TEST\")\nН = ПЕРЕМ_СРЕДЫ(\"TRW_NO_SUCH_VARIABLE\")",
       {{"П", "значение"}, {"Н", ""}}},
      {"registry", "Ч = ЗНАЧ_РЕЕСТРА(\"HKEY_CURRENT_USER\", \"Software\\TrwGeneralTest\", \"n\")\n"
                   "С = ЗНАЧ_РЕЕСТРА(\"HKEY_CURRENT_USER\", \"Software\\TrwGeneralTest\", \"s\")\n"
                   "Л0 = ЗНАЧ_РЕЕСТРА(\"hkey_current_user\", \"Software\\TrwGeneralTest\", \"s\")\n"
                   "Н = ЗНАЧ_РЕЕСТРА(\"HKEY_CURRENT_USER\", \"Software\\TrwGeneralTest\", \"нет\")",
       {{"Ч", "-5"}, {"С", "text"}, {"Л0", ""}, {"Н", ""}}},
      {"versions", "Т = ВЕРСИЯ_ТИП\nС = ВЕРСИЯ_СЕМЕЙСТВО", {{"Т", "WIN64"}, {"С", "TRWN8"}}},
  });
  if (!bridges::SysInfoTrue(9))  // no elevation to ask for: started as any other
    RunCases({{"ADMIN", "К = СОЗДАТЬ_ПРОЦЕСС(\"cmd.exe /c exit 4\", \"\", \"ADMIN,WAIT\")", {{"К", "4"}}}});
  ASSERT_TRUE(Run("Г = НОВЫЙ_GUID", true));
  std::string guid = Var("Г");
  ASSERT_EQ(guid.size(), 38u);
  guid = guid.substr(1, 36);
  EXPECT_EQ(guid.find_first_not_of("0123456789ABCDEF-"), std::string::npos) << guid;
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\TrwGeneralTest");
}

//--- Attributes

TEST_F(GeneralTest, AttributeWords) {
  char exe[256] = {};
  GetModuleFileNameA(nullptr, exe, 255);
  std::string pid = std::to_string(GetCurrentProcessId());
  RunCases({
      {"program values", "Е = АТРИБУТ(\" EXE \")\nП = АТРИБУТ(\"process_id\")\nБ = АТРИБУТ(\"bde\")\nН = АТРИБУТ(\"нет такого\")\n"
                         "В = АТРИБУТ(\"under_wine\")\nТ = АТРИБУТ(\"результат_тип_опер\")\nХ = АТРИБУТ(\"hwnd_main_hex\")\n"
                         "Ч = АТРИБУТ(\"local_time\")",
       {{"Е", trw::AnsiToUtf8(exe)}, {"П", pid}, {"Б", "ДА"}, {"Н", ""}, {"В", "ДА"}, {"Т", "НЕТ"}}},
      {"the custom dialog action", "Р1 = УСТ_АТРИБУТ(\"custom_dlg_action\", \"NEXT\")\nА1 = АТРИБУТ(\"custom_dlg_action\")\n"
                                    "Р2 = УСТ_АТРИБУТ(\"custom_dlg_action\", \"потом\")\nА2 = АТРИБУТ(\"custom_dlg_action\")\n"
                                    "Р3 = УСТ_АТРИБУТ(\" Custom_Dlg_Action \", \"\")\nА3 = АТРИБУТ(\"custom_dlg_action\")\n"
                                    "Р4 = УСТ_АТРИБУТ(\"нет такого\", \"1\")",
       {{"Р1", "ДА"}, {"А1", "next"}, {"Р2", "НЕТ"}, {"А2", "next"}, {"Р3", "ДА"}, {"А3", ""}, {"Р4", "НЕТ"}}},
      {"list words by exact name", "Р = СПИСОК_АТРИБУТОВ(\"Printers\", Л)\nР2 = СПИСОК_АТРИБУТОВ(\"printers\", Л)",
       {{"Р", "НЕТ"}, {"Р2", "ДА"}}},
  });
  ASSERT_TRUE(Run("Ч = АТРИБУТ(\"local_time\")", false));
  EXPECT_EQ(Var("Ч").size(), 25u) << Var("Ч");  // "dd.mm.yyyy hh:mm:ss.mmm"
  ASSERT_TRUE(Run("Х = АТРИБУТ(\"hwnd_popup_hex\")", false));
  EXPECT_EQ(Var("Х").size(), 10u) << Var("Х");  // eight digits, leading zeros too
}

TEST_F(GeneralTest, EveryProgramAttributeWordFromItsSource) {
  auto yesNo = [](bool b) { return std::string(b ? "ДА" : "НЕТ"); };
  PStr layout;
  EnvGetAuxStr(1, 0, layout);
  const std::string& common = FolderSettings().commonFolder;
  HWND main = trw::UiMainWindow();
  HWND popup = main ? GetLastActivePopup(main) : nullptr;
  const std::pair<const char*, std::string> words[] = {
      {"common_path", trw::AnsiToUtf8(common.empty() ? FolderSettings().startFolder : common)},
      {"ui_config_path", trw::AnsiToUtf8(GetUIConfigDir())},
      {"ui_images_path", trw::AnsiToUtf8(GetUIImagesDir())},
      {"blanks_images_path", trw::AnsiToUtf8(GetBlankImagesDir())},
      {"cfg_path", trw::AnsiToUtf8(builtins::ProgramConfigPath())},
      {"hwnd_main_dec", std::to_string(uintptr_t(main))},
      {"hwnd_popup_dec", std::to_string(uintptr_t(popup))},
      {"заголовок окна", ""},
      {"cur_kb_layout", U(layout.b)},
      {"cur_printer", ""},
      {"next_field", ""},
      {"process_admin", yesNo(bridges::SysInfoTrue(7))},
      {"user_admin", yesNo(bridges::SysInfoTrue(8))},
      {"elevation_required", yesNo(bridges::SysInfoTrue(9))},
      {"under_wine", "ДА"},
      {"last_child_process_id", "0"},
  };
  std::string program;
  int i = 0;
  for (auto& w : words) program += "А" + std::to_string(++i) + " = АТРИБУТ(\"" + w.first + "\")\n";
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    bridges::LastChildProcessId() = 0;
    ASSERT_TRUE(Run(program, compile)) << AllMessages();
    i = 0;
    for (auto& w : words) EXPECT_EQ(Var("А" + std::to_string(++i)), "\"" + w.second + "\"") << w.first;
    EndRun(compile);
  }
}

// The record dialog's grid as the attributes reach it.
struct AttrGrid : TFieldGridLink {
  std::string next;
  void CurrentFieldName(PStr& name) override { name = PStr("SUMMA"); }
  bool FieldType(const unsigned char*, uint8_t&) override { return false; }
  bool EditingText(PStr&) override { return false; }
  bool ReadField(const unsigned char*, void*, uint8_t&) override { return false; }
  void EndEditing() override {}
  bool WriteField(const unsigned char*, const void*, uint8_t) override { return false; }
  bool ReadAttr(const unsigned char*, void*, uint8_t&) override { return false; }
  bool WriteAttr(const unsigned char*, const void*, uint8_t) override { return false; }
  bool SetNextField(const unsigned char* name) override {
    next = std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    return next == "DATA";
  }
};

TEST_F(GeneralTest, NextFieldAndLastOperationWords) {
  MUUID id;
  for (int i = 0; i < 16; ++i) reinterpret_cast<uint8_t*>(&id)[i] = uint8_t(0xA0 + i);
  AttrGrid grid;
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    PushFieldGrid();
    SetTopFieldGrid(&grid);
    RememberStoredHozOpId(&id);
    ASSERT_TRUE(Run("Т = АТРИБУТ(\"next_field\")\nР1 = УСТ_АТРИБУТ(\"next_field\", \"DATA\")\n"
                    "Р2 = УСТ_АТРИБУТ(\"next_field\", \"НЕТ\")\nО = АТРИБУТ(\" Посл_Идент_Опер \")",
                    compile))
        << AllMessages();
    EXPECT_EQ(Var("Т"), "\"SUMMA\"");
    EXPECT_EQ(Var("Р1"), "ДА");
    EXPECT_EQ(Var("Р2"), "НЕТ");
    std::string guid = Var("О");
    ASSERT_EQ(guid.size(), 34u) << guid;
    EXPECT_EQ(guid.find_first_not_of("\"0123456789abcdef"), std::string::npos) << guid;
    EndRun(compile);
    PopFieldGrid();
    ForgetStoredHozOpId();
    ASSERT_TRUE(Run("Т = АТРИБУТ(\"next_field\")\nР = УСТ_АТРИБУТ(\"next_field\", \"DATA\")\nО = АТРИБУТ(\"посл_идент_опер\")",
                    compile));
    EXPECT_EQ(Var("Т"), "\"\"");
    EXPECT_EQ(Var("Р"), "НЕТ");
    EXPECT_EQ(Var("О"), "\"\"");
    EndRun(compile);
  }
}

TEST_F(GeneralTest, PrinterLayoutAndConnectionWords) {
  char printer[1024] = {};
  auto def = reinterpret_cast<BOOL(__stdcall*)(char*)>(reinterpret_cast<void*>(GetEnvProc("envPrnGetSysDefaultPrinterName")));
  ASSERT_TRUE(def);
  def(printer);
  PStr layout;
  bool hasLayout = EnvGetAuxStr(1, 0, layout) && layout.Len() > 0;
  bool layouts = EnvGetAuxList(1, 0, 501);
  EnvStrListClear(501);
  auto yesNo = [](bool b) { return std::string(b ? "ДА" : "НЕТ"); };
  RunCases({{"printer, layout and connection",
             "П = АТРИБУТ(\"def_printer\")\nР = УСТ_АТРИБУТ(\"http_reset\", \"\")\n"
             "Н = УСТ_АТРИБУТ(\"cur_printer\", \"нет такого принтера\")\n"
             "К = УСТ_АТРИБУТ(\"cur_kb_layout\", АТРИБУТ(\"cur_kb_layout\"))\nС = СПИСОК_АТРИБУТОВ(\"kb_layouts\", Л)\n"
             "В = УСТ_СПИСОК_АТРИБУТОВ(\"insert_text\", Л)",
             {{"П", trw::AnsiToUtf8(printer)}, {"Р", "ДА"}, {"Н", "НЕТ"}, {"К", yesNo(hasLayout)}, {"С", yesNo(layouts)},
              {"В", "НЕТ"}}}});
}

TEST_F(GeneralTest, ClipboardTextOfSixHundredCharactersInThreeItemsAndBack) {
  std::string text(600, 'a');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
  for (bool compile : {false, true}) {
    SCOPED_TRACE(compile ? "compiled" : "direct");
    ASSERT_TRUE(ClipboardPutText(nullptr, text.c_str()));
    ASSERT_TRUE(Run("Р = СПИСОК_АТРИБУТОВ(\"буфер обмена\", Л)", compile, {{"Л", kTypeList}})) << AllMessages();
    EXPECT_EQ(Var("Р"), "ДА");
    TListObject* list = ListVar("Л");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 3);
    PStr s;
    list->StringAt(2, s);
    EXPECT_EQ(s.Len(), 90);
    ASSERT_TRUE(ClipboardPutText(nullptr, "другое"));
    EndRun(compile);
    ASSERT_TRUE(Run("Р = СПИСОК_АТРИБУТОВ(\"буфер обмена\", Л)\nР2 = УСТ_СПИСОК_АТРИБУТОВ(\"буфер обмена\", Л)", compile,
                    {{"Л", kTypeList}}));
    ASSERT_TRUE(ClipboardPutText(nullptr, text.c_str()));
    ASSERT_TRUE(Run("Р = СПИСОК_АТРИБУТОВ(\"буфер обмена\", Л)\nЛ2 = Л\nР2 = УСТ_СПИСОК_АТРИБУТОВ(\"буфер обмена\", Л)", compile,
                    {{"Л", kTypeList}, {"Л2", kTypeList}}));
    std::unique_ptr<char, decltype(&CStrDispose)> back(ClipboardGetText(nullptr), &CStrDispose);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back.get()), text);
    EndRun(compile);
  }
}

TEST_F(GeneralTest, NetSecretsNeverReachATrace) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"HTTP: GET http://user:secret@localhost:8080/a", "HTTP: GET http://user:********@localhost:8080/a"},
      {"HTTP: GET http://user@localhost/a?x=y@z", "HTTP: GET http://user@localhost/a?x=y@z"},
      {"Authorization: Basic dXNlcjpzZWNyZXQ=", "Authorization: ********"},
      {"HTTP: cookie: a=b; c=d", "HTTP: cookie: ********"},
      {"line1\nSet-Cookie: id=1\nline3", "line1\nSet-Cookie: ********\nline3"},
      {"PASSWORD=abc", "PASSWORD=********"},
  };
  for (const Case& c : cases) EXPECT_EQ(bridges::HideNetSecrets(c.in), c.out);
}

}  // namespace
