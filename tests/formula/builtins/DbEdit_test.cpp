// The database editor built-ins run as whole programs through both engines
// over a table of the test's own database folder, with a stand-in window that
// records what it was handed and calls the program's handlers as the real
// window would.
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "core/CodePage.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "database/DbEngineCalls.h"
#include "dbengine/DbEngine.h"
#include "formula/builtins/DbEdit.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RuntimeFixture.h"

namespace {

// The literals of these tests are UTF-8 while the engines work on ANSI text, so programs pass
// through here on the way in, and U turns results back for comparison.
std::string A(const std::string& utf8) { return trw::Utf8ToAnsi(utf8); }
std::string U(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }
// A string value starts with its length byte, followed by that many characters without a closing
// zero; hence the text begins at v + 1 and its size is v[0].
std::string Text(const unsigned char* v) { return U(std::string(reinterpret_cast<const char*>(v + 1), v[0])); }

// What one run left behind. When compiling fails, ran stays false, vars stays empty and messages
// starts with "compile: ".
struct Outcome {
  bool ran = false;
  std::map<std::string, std::string> vars;  // UTF-8 name -> value as a program writes it
  std::string messages;
};

// What the window was handed, one line (UTF-8).
std::string Describe(const TDbEditWindowParams& s) {
  std::ostringstream o;
  // std::hex stays in force on the stream until std::dec. Without the switch back, 15 rows would
  // be written as "f" and the expected pieces would not match.
  o << "title=" << U(s.Title) << ";row=" << s.Row << ";opt=0x" << std::hex << s.Options << ";btn=0x" << s.Buttons
    << std::dec << ";rows=" << s.Rows << ";search=" << s.SearchColumn << ";start=" << s.StartColumn
    << ";help=" << s.HelpContext << ";msg=" << U(s.Message) << ";sizes=" << s.Sizes.NameWidth << ","
    << s.Sizes.ValueWidth << "," << s.Sizes.FieldRows << ";cols=";
  // A column reads name:caption:width:flags, with ":h" added when it has a handler, for example
  // "PRICE:Цена:10:4:h,".
  for (const TDbEditColumn& c : s.Columns)
    o << U(c.Name) << ":" << U(c.Caption) << ":" << c.Width << ":" << c.Flags << (c.HasHandler ? ":h" : "") << ",";
  o << ";named=";
  // NamedValues may be null when the call gives none; the line then has an empty "named=" part.
  for (int32_t i = 0; s.NamedValues && i < s.NamedValues->Count; ++i) {
    auto* v = static_cast<TTypedValue*>(s.NamedValues->At(i));
    PStr name, text;
    v->GetName(name);
    v->ToText(text);
    o << U(std::string(name.View())) << "=" << U(std::string(text.View())) << ",";
  }
  o << ";menu=";
  for (const std::string& t : s.UserMenu) o << U(t) << ",";
  o << ";buttons=";
  for (const std::string& t : s.UserButtons) o << U(t) << ",";
  o << ";handlers=";
  for (const TDbEditHandler& h : s.Handlers) o << U(h.Name) << ",";
  return o.str();
}

class DbEditTest : public RuntimeFixture {
 protected:
  std::string dir, savedProject;
  std::vector<std::string> seen;  // Describe of every window opened
  std::function<TDbEditOutcome(TDbEditWindowParams&)> window;  // the stand-in's behaviour

  // Both folders are pointed at the test's own one before the engine starts. A failed ASSERT here
  // makes the framework skip the test body, but TearDown still runs.
  void SetUp() override {
    RuntimeFixture::SetUp();
    // The process number in the name keeps test programs running at the same time out of each
    // other's tables.
    dir = trwtest::FreshTempFolder("dbedit" + trwtest::Pid());
    FolderSettings().dataDir = dir;
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
    BindLangLibrary();
    ASSERT_TRUE(StartDbEngine());
    ASSERT_TRUE(InitBuiltins());
    InstallTextReader();
    InstallDirectInterpreter();
    // The default user accepts the second row. Rows count from 0 here and from 1 in the program,
    // so the call gives 2.
    window = [](TDbEditWindowParams& s) {
      s.Row = 1;
      return TDbEditOutcome::Ok;
    };
    SetDbEditWindow([this](TDbEditWindowParams& s) {
      seen.push_back(Describe(s));
      return window(s);
    });
  }
  void TearDown() override {
    SetDbEditWindow({});
    DoneBuiltins();
    CloseDbEngine();
    FolderSettings().projectDir = savedProject;
    FreeFolderSettings();
    trwtest::RemoveTree(dir);
    RuntimeFixture::TearDown();
  }

  // Puts a library of functions into the test's folder, where programs find it by its name without
  // the extension: "H.TRL" is used as "H".
  void WriteLib(const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += A(l) + "\r\n";
    for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));  // libraries are 866
    // Binary mode, because the lines already end in \r\n and text mode would add a second \r on
    // Windows.
    FILE* f = fopen((dir + "\\" + name).c_str(), "wb");
    // A failure here leaves only WriteLib; the test itself goes on.
    ASSERT_NE(f, nullptr);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }

  std::string Messages() {
    std::string out;
    for (int i = 0; i < list->Count(); ++i) out += (i ? " | " : "") + U(list->At(i)->Text);
    return out;
  }
  // Objects such as tables and lists are left out, as the tests compare plain values. A name met
  // twice keeps the later value.
  static void Take(TTypedValue* v, Outcome& o) {
    if (v->IsObject()) return;
    PStr n, text;
    v->GetName(n);
    v->ToText(text);
    o.vars[U(std::string(n.View()))] = U(std::string(text.View()));
  }

  // Runs one program and collects its result. With compiled set, the text is turned into code
  // first and the code is run; otherwise the module is run straight from its lines. Messages and
  // seen windows of the previous run are dropped at the start, so a test must check seen before it
  // calls Run again.
  Outcome Run(const std::string& text, bool compiled) {
    Outcome o;
    list->Clear();
    seen.clear();
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(A(line));
    // The closing word is added here, so the programs in the tests are written without it.
    lines.push_back(A("КОНЕЦ"));
    if (compiled) {
      TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
      for (auto& l : lines) c->AddLine(PStr(l));
      SetWholeTextIsFormula(c, true);
      if (!CompileFormula(c)) {
        delete c;
        // The prefix lets a test tell a program that was refused by the compiler from one that
        // failed while running.
        o.messages = "compile: " + Messages();
        return o;
      }
      TFormulaProgram* p = TFormulaProgram::Create(nullptr, c->Code);
      // The code now belongs to the program. Without clearing the pointer, deleting the compiler
      // could take the code away from under it.
      c->Code = nullptr;
      delete c;
      if (!p) return o;
      p->NoWait = 1;
      o.ran = RunModule(p);
      // Either segment may be null, hence the check of s. The variables are copied as text before
      // the program that owns them is deleted.
      for (TVarSegment* s : {p->CommonVars, p->LocalVars})
        for (int32_t i = 0; s && i < s->Count(); ++i) Take(static_cast<TTypedValue*>(s->At(i)), o);
      delete p;
    } else {
      TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
      for (auto& l : lines) m->AddLine(PStr(l));
      o.ran = RunModule(m);
      for (int32_t i = 0; i < m->Locals->Count; ++i) Take(static_cast<TTypedValue*>(m->Locals->At(i)), o);
      delete m;
    }
    o.messages = Messages();
    return o;
  }
};

// The common start of most programs: table Т with three records (1 Стол 10.5, 2 Стул 4, 3 Шкаф
// 30), a list Л of three colours, a query result З and a list П of "name = value" texts. It ends
// with a line break, so a test can append its own line directly. The item "цвет1=дубль" is there
// to clash with the first name made from Л.
const char* kGoods =
    "Т = SQL_СОЗДАТЬ(\"GOODS\", [\"KOD\":ТИП_ЦЕЛОЕ, \"NAME\":ТИП_СТРОКА:20, \"PRICE\":ТИП_ЧИСЛО:10;2])\n"
    "Т.ЗАП_ПОЛЕ(\"KOD\", 1)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Стол\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 10.5)\nТ.ДОБАВИТЬ\n"
    "Т.ЗАП_ПОЛЕ(\"KOD\", 2)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Стул\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 4)\nТ.ДОБАВИТЬ\n"
    "Т.ЗАП_ПОЛЕ(\"KOD\", 3)\nТ.ЗАП_ПОЛЕ(\"NAME\", \"Шкаф\")\nТ.ЗАП_ПОЛЕ(\"PRICE\", 30)\nТ.ДОБАВИТЬ\n"
    "СОЗДАТЬ(Л, ТИП_СПИСОК)\nЛ.ДОБАВИТЬ(\"красный\")\nЛ.ДОБАВИТЬ(\"синий\")\nЛ.ДОБАВИТЬ(\"белый\")\n"
    "З = SQL_ЗАПРОС(\"SELECT * FROM GOODS.DBF\")\nСОЗДАТЬ(П, ТИП_СПИСОК)\nП.ДОБАВИТЬ(\" вид = плитка \")\nП.ДОБАВИТЬ(\"цвет1=дубль\")\n";

// Both engines read the same call into the same window arguments.
TEST_F(DbEditTest, ArgumentsAndOptionWordsReachTheWindowAlikeFromTextAndCode) {
  // The option bits can be read off the cases: refusing only editing leaves 0x6, so 1 is editing,
  // 2 adding and 4 deleting; yes, no, yes, yes gives 1 + 4 + 8 = 0xd. The program's row 3 arrives
  // as row 2. Sizes are brought into range: 2 rows become 5, 99 become 50, and a field height of 0
  // becomes 1, while a name width of 300 becomes -1. Named values arrive in order of name, so вид
  // comes before цвет1 although the call gives it later.
  struct Case {
    const char* call;
    // Pieces are searched for separately, so a case can leave out what it does not test, such as
    // the width after "cols=KOD:KOD:".
    std::vector<const char*> parts;  // pieces of what the window gets
  } cases[] = {
      {"БД_ВЫБОР(Т)",
       {"title=Выбор из базы данных;row=0;opt=0x0;btn=0x180;rows=15;search=0;start=0;help=1152;",
        "sizes=-1,-1,10;cols=KOD:KOD:", ",NAME:NAME:20:0,PRICE:PRICE:"}},
      // Editing refused, adding and deleting allowed; the third record.
      {"БД_РЕДАКТОР(Т, \"Заголовок\", 3, НЕТ)", {"title=Заголовок;row=2;opt=0x6;btn=0x140;", "help=2022"}},
      // A logical value first is the first permission; the fourth sets Enter.
      {"БД_РЕДАКТОР(Т, ДА, НЕТ, ДА, ДА)", {"row=0;opt=0xd;btn=0x140"}},
      // Columns: search mark, caption, width, a hidden one dropped, new-only; the
      // selection toggle makes the window's word non-zero: OK and Cancel.
      {"БД_ВЫБОР(Т, [*\"name\":\"Название\":12, %\"kod\", \"price\":\"Цена\":-1], 2; кол_строк = 2; "
       "перекл_выбора = ДА)",
       {"row=1;opt=0x20;btn=0x140;rows=5;search=1;", "cols=NAME:Название:12:0,KOD:KOD:", ":1,;named"}},
      {"БД_ВЫБОР(Т; кол_строк = 99; сообщение = \"Выберите\"; сообщение = \"второе\"; нач_столбец = \"price\"; "
       "нач_действие = \"edit\"; яч_курсор = ДА; высота_таб_полей = 0; ширина_имени_поля = 300; "
       "ширина_знач_поля = 20; справка = \"тема\"; меню = Л; кнопки = П)",
       {"title=Выбор из базы данных;", "opt=0x2800;btn=0x140;rows=50;", "start=3;", "msg=Выберите;sizes=-1,20,1;",
        "menu=красный,синий,белый,;buttons= вид = плитка ,цвет1=дубль,;"}},
      // Named values: a list after "@" gives one value per item; "@@" splits
      // "name = value"; the first value of a name counts.
      {"БД_ВЫБОР(Т; @цвет = Л; @@ = П; @шт = 5)", {"named=вид=\"плитка\",цвет1=\"красный\",цвет2=\"синий\","
                                                  "цвет3=\"белый\",шт=5,;"}},
      // The read-only option acts on a temporary table even with НЕТ.
      {"БД_РЕДАКТОР(З; врем_только_чтение = НЕТ)", {"opt=0x0;btn=0x180"}},
      {"БД_РЕДАКТОР(Т; врем_только_чтение = ДА)", {"opt=0x7;btn=0x140"}},
  };
  for (const Case& c : cases) {
    for (bool compiled : {false, true}) {
      SCOPED_TRACE(std::string(c.call) + (compiled ? " (code)" : " (text)"));
      Outcome o = Run(std::string(kGoods) + "Р = " + c.call, compiled);
      ASSERT_TRUE(o.ran) << o.messages;
      EXPECT_EQ(o.vars["Р"], "2");  // the stand-in closes with OK on the second row
      // ASSERT, because the next line reads seen[0].
      ASSERT_EQ(seen.size(), 1u) << o.messages;
      for (const char* part : c.parts) EXPECT_NE(seen[0].find(part), std::string::npos) << part << "\n" << seen[0];
    }
  }
}

// Columns of every field: as wide as the values or the caption and a margin, at most 70.
TEST_F(DbEditTest, ColumnsOfEveryFieldShowTheirCaptionsAndStayWithin70) {
  for (bool compiled : {false, true}) {
    SCOPED_TRACE(compiled ? "code" : "text");
    Outcome o = Run("Т = SQL_СОЗДАТЬ(\"WIDE\", [\"A\":ТИП_СТРОКА:1, \"NOTE\":ТИП_СТРОКА:200])\n"
                    "Р = БД_ВЫБОР(Т)",
                    compiled);
    ASSERT_TRUE(o.ran) << o.messages;
    ASSERT_EQ(seen.size(), 1u) << o.messages;
    // The one-character field with a one-character caption gets 1 + 2 = 3, and the field of 200
    // characters is cut to 70.
    EXPECT_NE(seen[0].find("cols=A:A:3:0,NOTE:NOTE:70:0,;"), std::string::npos) << seen[0];
  }
}

// Each call must be refused by both engines before the window is reached, whether at compile time
// or while running.
TEST_F(DbEditTest, WrongCallsAreReportedAndOpenNoWindow) {
  struct Case {
    const char* call;
    const char* message;
  } cases[] = {
      {"БД_ВЫБОР(Т, ДА)", "Возможный тип здесь"},
      {"БД_ВЫБОР(Т, 2, 3)", "Ожидалось \")\""},
      {"БД_ВЫБОР(Т, [\"name\":\"Имя\":300])", "от 0 до 255"},
      {"БД_ВЫБОР(Т, [*\"name\", *\"kod\"])", "Столбец для поиска уже определен"},
      {"БД_ВЫБОР(Т, [\"nope\"])", "В базе данных нет поля"},
      {"БД_ВЫБОР(Т; ширина = 5)", "ширина - неизвестный дополнительный параметр."},
      {"БД_ВЫБОР(Т; кол_строк = \"много\")", ""},
      {"БД_ВЫБОР(Т; @@ = Л)", "Ожидалось \"=\""},
      {"БД_ВЫБОР(Т; @@ = 5)", "тип"},  // the compiler knows the type: "Несовместимые типы"
      {"БД_ВЫБОР(Т; @т = Т)", "Возможный тип здесь"},
      {"БД_ВЫБОР", "Нет открытой базы данных"},
      {"БД_ВЫБОР(Т, [СТОЛБЦЫ(\"нет\")])", "Набор столбцов \"нет\" не определен."},
  };
  for (const Case& c : cases) {
    for (bool compiled : {false, true}) {
      SCOPED_TRACE(std::string(c.call) + (compiled ? " (code)" : " (text)"));
      Outcome o = Run(std::string(kGoods) + "Р = " + c.call, compiled);
      EXPECT_FALSE(o.ran);
      EXPECT_TRUE(seen.empty());
      // Only a piece of the message is looked for, since the compiled run may put "compile: "
      // before it and other messages may be joined to it.
      EXPECT_NE(o.messages.find(c.message), std::string::npos) << o.messages;
    }
  }
}

TEST_F(DbEditTest, CancelGivesZeroAndNoWindowAnswersAsCancelled) {
  // The program asks to open on row 2, yet a cancelled window must give 0 and not the row it was
  // opened on.
  window = [](TDbEditWindowParams&) { return TDbEditOutcome::Cancel; };
  for (bool compiled : {false, true}) {
    Outcome o = Run(std::string(kGoods) + "Р = БД_РЕДАКТОР(Т, 2)", compiled);
    ASSERT_TRUE(o.ran) << o.messages;
    EXPECT_EQ(o.vars["Р"], "0");
  }
  // OK on an empty table hands back no row.
  window = [](TDbEditWindowParams& s) {
    // No row is -1 here, which the step from 0-based to 1-based rows turns into 0, the same answer
    // as for a cancelled window.
    s.Row = -1;
    return TDbEditOutcome::Ok;
  };
  Outcome empty = Run("Т = SQL_СОЗДАТЬ(\"EMPTY\", [\"A\":ТИП_ЦЕЛОЕ])\nР = БД_ВЫБОР(Т)", true);
  ASSERT_TRUE(empty.ran) << empty.messages;
  EXPECT_EQ(empty.vars["Р"], "0");
  // A window that cannot be made fails the call.
  window = [](TDbEditWindowParams&) { return TDbEditOutcome::Failed; };
  Outcome failed = Run(std::string(kGoods) + "Р = БД_ВЫБОР(Т)", true);
  EXPECT_FALSE(failed.ran);
  EXPECT_NE(failed.messages.find("Невозможно открыть окно базы данных"), std::string::npos) << failed.messages;
  // Without the window layer: as cancelled, with the reason.
  SetDbEditWindow({});
  // Unlike the Failed outcome above, a missing window does not stop the program: it runs to its
  // end with 0 in Р, and the reason is left among the messages.
  Outcome none = Run(std::string(kGoods) + "Р = БД_ВЫБОР(Т, 3)", false);
  ASSERT_TRUE(none.ran) << none.messages;
  EXPECT_EQ(none.vars["Р"], "0");
  EXPECT_NE(none.messages.find("Невозможно открыть окно базы данных"), std::string::npos) << none.messages;
}

// The window calls the program's handlers: with the named values readable by
// РЕД_ПОЛЕ, the logical one of kind Ж, a field handler of its own type, a
// method-free clone of the window's table, and an answer that refuses.
TEST_F(DbEditTest, TheWindowCallsTheProgramsHandlers) {
  // Each function takes its parameter by reference (ПЕРЕМ) and answers with a logical value, so a
  // handler has two results to check. Доб appends the named value цвет2, Все returns the opposite
  // of its parameter, Поле doubles a number, and Клон writes the record count of the cloned table.
  WriteLib("H.TRL", {"ФУНКЦИЯ ТИП_ЛОГИКА: Доб(ПЕРЕМ ТИП_СТРОКА: S)", "  S = S + \":\" + РЕД_ПОЛЕ(\"цвет2\")",
                     "  Доб = ДА", "КОНЕЦ_ФУНКЦИИ",
                     "ФУНКЦИЯ ТИП_ЛОГИКА: Все(ПЕРЕМ ТИП_ЛОГИКА: L)", "  Все = НЕ L", "КОНЕЦ_ФУНКЦИИ",
                     "ФУНКЦИЯ ТИП_ЛОГИКА: Поле(ПЕРЕМ ТИП_ЧИСЛО: X)", "  X = X * 2", "  Поле = ДА", "КОНЕЦ_ФУНКЦИИ",
                     "ФУНКЦИЯ ТИП_ЛОГИКА: Клон(ПЕРЕМ ТИП_СТРОКА: S)", "  К = SQL_ТЕК_РЕД_КЛОН",
                     "  S = СТР(К.ВСЕГО, 1)", "  Клон = ДА", "КОНЕЦ_ФУНКЦИИ"});
  // The answers start as the opposite of what is expected, so a handler call that never sets its
  // answer fails the test.
  struct Calls {
    std::string add, clone;
    bool addAnswer = false, allAnswer = true, noneAnswer = false, deleteAnswer = false;
    long double field = 0;
    bool fieldAnswer = false, named = false;
  } calls;
  window = [&](TDbEditWindowParams& s) {
    unsigned char v[256] = {};
    PStr start("x");
    // Copies the length byte and the characters, so b[0] + 1 bytes.
    std::memcpy(v, start.b, size_t(start.b[0]) + 1);
    EXPECT_TRUE(CallDbEditHandler(s, kDbhBeforeAdd, v, calls.addAnswer)) << Messages();
    calls.add = Text(v);
    // A logical value is one byte, 1 for true. Все negates it, so this call must answer false and
    // the one with a zero byte true.
    unsigned char yes[256] = {1};
    EXPECT_TRUE(CallDbEditHandler(s, kDbhSelectAll, yes, calls.allAnswer)) << Messages();
    unsigned char none[256] = {};
    EXPECT_TRUE(CallDbEditHandler(s, kDbhSelectAll, none, calls.noneAnswer)) << Messages();
    EXPECT_TRUE(CallDbEditHandler(s, kDbhDelete, v, calls.deleteAnswer));  // none given: true
    unsigned char n[256] = {};
    long double x = 21;
    // Numbers are handed over as ten bytes. Поле turns 21 into 42 in the same buffer, which is
    // then read back the same way.
    std::memcpy(n, &x, 10);
    EXPECT_TRUE(CallDbEditFieldHandler(s, s.Columns[0], n, calls.fieldAnswer)) << Messages();
    std::memcpy(&calls.field, n, 10);
    unsigned char c[256] = {};
    EXPECT_TRUE(CallDbEditHandler(s, kDbhEdit, c, calls.named)) << Messages();
    calls.clone = Text(c);
    EXPECT_EQ(TopEditRecord(), nullptr);  // the named values are taken off again
    // No window counts as running once a handler has returned; the clone built-in depends on this,
    // as the end of the test shows.
    EXPECT_EQ(RunningDbEditWindow(), nullptr);
    s.Row = 2;
    return TDbEditOutcome::Ok;
  };
  const std::string call =
      "Р = БД_РЕДАКТОР(Т, [\"price\":\"Цена\":10:(\"H\", \"Поле\"(ТИП_ЧИСЛО), \"П\")], 1, "
      "[Д:(\"H\", \"Доб\"), Ж:(\"H\", \"Все\"), М:(\"H\", \"Клон\"), Ъ:(\"H\", \"Доб\")]; @цвет = Л)";
  // Both engines call the same handlers alike; read from the text they keep
  // their letters, from code their kinds' numbers.
  for (bool compiled : {true, false}) {
    SCOPED_TRACE(compiled ? "code" : "text");
    // Clears the answers of the first engine, which could otherwise hide a call the second one did
    // not make.
    calls = Calls{};
    Outcome o = Run(std::string(kGoods) + call, compiled);
    ASSERT_TRUE(o.ran) << o.messages;
    EXPECT_EQ(o.vars["Р"], "3");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("cols=PRICE:Цена:10:4:h,"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find(compiled ? "handlers=_Handler_1,_Handler_9,_Handler_7,"
                                    : "handlers=_Handler_Д,_Handler_Ж,_Handler_М,"),
              std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("opt=0x47;"), std::string::npos) << seen[0];  // kind Ж adds 0x40
    EXPECT_TRUE(calls.addAnswer);
    // The "x" handed in, a colon, and the second item of Л, which "@цвет = Л" made available as
    // цвет2.
    EXPECT_EQ(calls.add, "x:синий");
    EXPECT_FALSE(calls.allAnswer);
    EXPECT_TRUE(calls.noneAnswer);
    EXPECT_TRUE(calls.deleteAnswer);
    EXPECT_TRUE(calls.fieldAnswer);
    EXPECT_EQ(calls.field, 42);
    EXPECT_TRUE(calls.named);
    EXPECT_EQ(calls.clone, "3");
  }

  // Outside a handler there is no window to clone.
  Outcome outside = Run(std::string(kGoods) + "К = SQL_ТЕК_РЕД_КЛОН", true);
  EXPECT_FALSE(outside.ran);
  EXPECT_NE(outside.messages.find("Нет доступного редактора SQL"), std::string::npos) << outside.messages;
}

// A handler that answers false leaves the window's value as it was, though it
// changed its parameter; a filter handler runs as a method of the table. Read
// from the text, every call takes a variable of a new number.
TEST_F(DbEditTest, RefusingHandlersKeepTheValueAndMethodsRunOnTheTable) {
  // Нет changes its parameter and then refuses, while Фильтр is declared with ТИП_SQL before its
  // result type, which makes it a method of a table.
  WriteLib("H.TRL", {"ФУНКЦИЯ ТИП_ЛОГИКА: Нет(ПЕРЕМ ТИП_СТРОКА: S)", "  S = \"изменено\"", "  Нет = НЕТ",
                     "КОНЕЦ_ФУНКЦИИ", "ФУНКЦИЯ ТИП_SQL ТИП_ЛОГИКА: Фильтр(ПЕРЕМ ТИП_СТРОКА: S)",
                     "  S = S + \"+\"", "  Фильтр = ДА", "КОНЕЦ_ФУНКЦИИ"});
  for (bool compiled : {true, false}) {
    SCOPED_TRACE(compiled ? "code" : "text");
    std::string kept, filtered;
    // Set against the expected answers, so that both must really be written by the calls.
    bool refused = true, filterAnswer = false;
    int32_t numbers = -1;
    window = [&](TDbEditWindowParams& s) {
      const int32_t before = LastHandlerVariableNumber();
      PStr x("x");
      unsigned char v[256] = {};
      // Two bytes are the whole value: the length 1 and the letter x.
      std::memcpy(v, x.b, 2);
      EXPECT_TRUE(CallDbEditHandler(s, kDbhDelete, v, refused)) << Messages();
      // Нет has written "изменено" to its own parameter by now; because it answered НЕТ, the
      // buffer must still hold "x".
      kept = Text(v);
      PStr title(A("Заг"));
      unsigned char t[256] = {};
      std::memcpy(t, title.b, size_t(title.b[0]) + 1);
      EXPECT_TRUE(CallDbEditHandler(s, kDbhFilter, t, filterAnswer)) << Messages();
      filtered = Text(t);
      // Two handler calls from the text use up two variable numbers, one for each, while compiled
      // code uses none.
      numbers = LastHandlerVariableNumber() - before;
      return TDbEditOutcome::Cancel;
    };
    Outcome o = Run(std::string(kGoods) + "ИСПОЛЬЗОВАТЬ(\"H\")\nР = БД_РЕДАКТОР(Т, 1, [У:(\"H\", \"Нет\"), Ф:(\"H\", \"Фильтр\")])",
                    compiled);
    ASSERT_TRUE(o.ran) << o.messages;
    EXPECT_FALSE(refused);
    EXPECT_EQ(kept, "x");
    EXPECT_TRUE(filterAnswer) << o.messages;
    EXPECT_EQ(filtered, "Заг+");
    EXPECT_EQ(numbers, compiled ? 0 : 2);
  }
}

// A named column set stands for the column list; the call names the handlers
// its columns refer to.
TEST_F(DbEditTest, ColumnSetsGiveTheColumnsAndTheirHandlers) {
  // The handler adds 1, so the value 1 given by the window below must come back as 2.
  WriteLib("H.TRL", {"ФУНКЦИЯ ТИП_ЛОГИКА: Поле(ПЕРЕМ ТИП_ЧИСЛО: X)", "  X = X + 1", "  Поле = ДА", "КОНЕЦ_ФУНКЦИИ"});
  // The set holds three columns but the window gets two: "kod", marked И, is hidden. Н makes
  // "name" the search column, which is why search=1 is expected. The last argument of "price" is
  // not a function but a name, "цена", that the editor call has to bind to one.
  const std::string sets =
      "БД_СБРОС_СТОЛБЦОВ(\"s\")\n"
      "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"s\", \"name\", \"Имя\", 10, \"Н\")\n"
      "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"s\", \"kod\", \"\", 0, \"И\")\n"
      "БД_ДОБАВИТЬ_СТОЛБЕЦ(\"s\", \"price\", \"Цена\", 8, \"ПЧ\", \"цена\")\n";
  window = [&](TDbEditWindowParams& s) {
    unsigned char n[256] = {};
    long double x = 1;
    std::memcpy(n, &x, 10);
    bool answer = false;
    // The size is tested first because the second column is read right after it.
    if (s.Columns.size() == 2 && s.Columns[1].HasHandler && !s.Columns[1].Handler.Code.empty()) {
      EXPECT_TRUE(CallDbEditFieldHandler(s, s.Columns[1], n, answer)) << Messages();
      std::memcpy(&x, n, 10);
      EXPECT_EQ(x, 2);
    }
    s.Row = 0;
    return TDbEditOutcome::Ok;
  };
  for (bool compiled : {false, true}) {
    SCOPED_TRACE(compiled ? "code" : "text");
    // The call writes "Цена" where the set says "цена": handler names are matched without regard
    // to case. For the same reason "цена" and "ЦЕНА" further down count as one name given twice.
    Outcome o = Run(std::string(kGoods) + sets +
                        "Р = БД_РЕДАКТОР(Т, [СТОЛБЦЫ(\"s\"), \"Цена\": (\"H\", \"Поле\"(ТИП_ЧИСЛО))])",
                    compiled);
    ASSERT_TRUE(o.ran) << o.messages;
    EXPECT_EQ(o.vars["Р"], "1");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("search=1;"), std::string::npos) << seen[0];
    // The flags are 5: the 4 that П gives a column with a handler, and 1 more from Ч.
    EXPECT_NE(seen[0].find("cols=NAME:Имя:10:0,PRICE:Цена:8:5:h,;"), std::string::npos) << seen[0];
    // A handler name the call does not give, and one given twice.
    Outcome missing = Run(std::string(kGoods) + sets + "Р = БД_РЕДАКТОР(Т, [СТОЛБЦЫ(\"s\"), \"другой\": (\"H\", \"Поле\"(ТИП_ЧИСЛО))])",
                          compiled);
    EXPECT_FALSE(missing.ran);
    EXPECT_NE(missing.messages.find("\"цена\": именованный обработчик не найден для поля \"price\"."),
              std::string::npos) << missing.messages;
    Outcome twice = Run(std::string(kGoods) + sets +
                            "Р = БД_РЕДАКТОР(Т, [СТОЛБЦЫ(\"s\"), \"цена\": (\"H\", \"Поле\"(ТИП_ЧИСЛО)), "
                            "\"ЦЕНА\": (\"H\", \"Поле\"(ТИП_ЧИСЛО))])",
                        compiled);
    EXPECT_FALSE(twice.ran);
    EXPECT_NE(twice.messages.find("повторяющееся имя обработчика"), std::string::npos) << twice.messages;
  }
}

// A dBASE object of the program is shown and written through the same seam.
TEST_F(DbEditTest, DbaseTablesOpenLikeSqlTables) {
  // Lives outside the window function, so the values read there can be compared after the program
  // has ended.
  std::vector<std::string> names;
  window = [&](TDbEditWindowParams& s) {
    int32_t count = 0;
    // The count is taken before the new record is added, so the loop reads just the two records
    // the program wrote.
    EXPECT_TRUE(s.Table->RowCount(count));
    for (int32_t row = 0; row < count; ++row) {
      unsigned char v[256] = {};
      uint8_t type = 0;
      // The order matters: GetField reads the row that GoToRow moved to, and && skips the read
      // when the move fails.
      EXPECT_TRUE(s.Table->GoToRow(row) && s.Table->GetField(s.Columns[0].Field, type, v)) << Messages();
      names.push_back(Text(v));
    }
    // A new record through the window.
    PStr name(A("Шкаф"));
    // A record is started, filled and then inserted; && stops at the first step that fails.
    EXPECT_TRUE(s.Table->BeginNew() && s.Table->PutField(s.Columns[0].Field, kTypeString, name.b) &&
                s.Table->Insert()) << Messages();
    s.Row = 1;
    return TDbEditOutcome::Ok;
  };
  for (bool compiled : {false, true}) {
    SCOPED_TRACE(compiled ? "code" : "text");
    // The window function only appends, so the second engine's run would otherwise find the names
    // of the first.
    names.clear();
    Outcome o = Run("Д = БД_СОЗДАТЬ(\"PEOPLE\")\nД.ЗАП_ПОЛЕ(\"NAME\", \"Стол\", 20)\nД.ЗАПИСАТЬ\n"
                    "Д.ЗАП_ПОЛЕ(\"NAME\", \"Стул\")\nД.ЗАПИСАТЬ\n"
                    "Р = БД_ВЫБОР(Д, [\"name\":\"Имя\"])\nН = Д.ВСЕГО\nД.ЗАКРЫТЬ",
                    compiled);
    ASSERT_TRUE(o.ran) << o.messages;
    EXPECT_EQ(o.vars["Р"], "2");
    // Two records written by the program and one inserted by the window, which the program's own
    // object must see after the call.
    EXPECT_EQ(o.vars["Н"], "3");
    EXPECT_EQ(names, (std::vector<std::string>{"Стол", "Стул"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("cols=NAME:Имя:20:0,;"), std::string::npos) << seen[0];
  }
}

// A handler must return a logical value and take its parameter by reference. Ч returns a number,
// Знач lacks ПЕРЕМ, and Нет does not exist in the library.
TEST_F(DbEditTest, HandlersOfTheWrongShapeDoNotCompile) {
  WriteLib("H.TRL", {"ФУНКЦИЯ ТИП_ЧИСЛО: Ч(ПЕРЕМ ТИП_СТРОКА: S)", "  Ч = 1", "КОНЕЦ_ФУНКЦИИ",
                     "ФУНКЦИЯ ТИП_ЛОГИКА: Знач(ТИП_СТРОКА: S)", "  Знач = ДА", "КОНЕЦ_ФУНКЦИИ"});
  for (const char* handlers : {"[Д:(\"H\", \"Ч\")]", "[Д:(\"H\", \"Знач\")]", "[Д:(\"H\", \"Нет\")]",
                               "[Ъ:(\"H\", \"Нет\")]"}) {
    SCOPED_TRACE(handlers);
    // Run compiled only, because the point is that the mistake is found before the program starts.
    Outcome o = Run(std::string(kGoods) + "Р = БД_РЕДАКТОР(Т, 1, " + handlers + ")", true);
    EXPECT_FALSE(o.ran);
    // rfind with position 0 can match only at the very start, so this tests that the messages
    // begin with the prefix.
    EXPECT_EQ(o.messages.rfind("compile: ", 0), 0u) << o.messages;
  }
}

}  // namespace
