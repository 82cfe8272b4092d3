// Programs that build business operations as objects and with ПРОВОДКА, store
// them through the operation dialog's write, walk the journal with a filter,
// and keep filters in filter files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "accounting/HozOpTest.h"
#include "accounting/LockDate.h"
#include "accounting/THozOpFilter.h"
#include "accwindows/HozOpChecks.h"
#include "accwindows/ProvDialog.h"
#include "blankwin/programops/ProgramHozOps.h"
#include "core/CodePage.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "database/ProgramSettings.h"
#include "formula/builtins/FilterFiles.h"
#include "formula/builtins/FilterObject.h"
#include "formula/builtins/HozOpBuiltins.h"
#include "formula/builtins/HozOpObjects.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "winframe/TUiDialog.h"

namespace {

using hozoptest::ContentOf;

// Runs short programs in the formula language against a journal table and compares what they leave
// there, in their variables and in the error list with expected values. SetUp points process-wide
// hooks and the HozOpFilter pointer at members of the fixture, so errors land in messages and a
// filter a program applies lands in filter; TearDown unhooks them again. RunProgram compiles and
// runs a text and hands back its messages and variables, after which a test reads the stored rows
// through the HozOpTest helpers. Some tests skip the compiler and call the store, the filter
// conversion or the direct interpreter themselves.
class ProgramOpsTest : public hozoptest::HozOpTest {
 protected:
  TErrorList messages;
  THozOpFilter filter;
  HWND mainWindow = nullptr;
  // Holds the process-wide journal settings as the base fixture left them, so that a change made
  // here does not reach the next test.
  uint8_t savedJournal[sizeof JournalSettingsBlock];

  void SetUp() override {
    HozOpTest::SetUp();
    // The copy must come before the next line alters the block, or TearDown would put the altered
    // byte back.
    memcpy(savedJournal, JournalSettingsBlock, sizeof savedJournal);
    JournalSettingsBlock[kWorkPeriodKindByte] = 0;  // no working period: no question
    OptionsBlock[kCurrentWorkPlaceByte] = 1;
    mainWindow = CreateWindowA("STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The hook's lambda captures nothing and so reads the window from a static. The assignment is
    // separate because a static's initializer runs only once, while each test makes a new window;
    // the error list below is handled the same way.
    static HWND sMain = nullptr;
    sMain = mainWindow;
    TUiHooks ui;
    ui.MainWindow = [] { return sMain; };
    SetUiHooks(ui);
    static TErrorList* sList = nullptr;
    sList = &messages;
    TErrorWindowHooks hooks;
    // Both arguments are ignored: whichever error list is asked for, the caller gets this test's
    // one.
    hooks.Find = [](bool, bool) { return sList; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    SetErrorSettings(true, false, false);
    ASSERT_TRUE(InitBuiltins());
    InstallTextReader();
    InstallDirectInterpreter();
    InstallProgramHozOps();
    // The global now points into this fixture object, so it has to be cleared before the object
    // dies.
    HozOpFilter = &filter;
  }
  // The hooks and the filter pointer are dropped first, while the window, messages and filter they
  // refer to still exist. The settings block is restored before the base fixture closes down.
  void TearDown() override {
    HozOpFilter = nullptr;
    DoneBuiltins();
    SetErrorWindowHooks({});
    SetUiHooks({});
    DestroyWindow(mainWindow);
    memcpy(JournalSettingsBlock, savedJournal, sizeof savedJournal);
    HozOpTest::TearDown();
  }

  // Compiles and runs the program (UTF-8 lines); the messages, joined by " | ",
  // and the variables' final values by name.
  struct Run {
    bool ok = false;
    std::string messages;
    std::map<std::string, std::string> vars;
  };
  // Takes the program without its closing КОНЕЦ, which is added here. A text that does not compile
  // gives ok = false and no variables, with the reason in messages; a run that fails midway still
  // returns the variables, which tests of refused statements rely on.
  Run RunProgram(const std::string& text) {
    Run r;
    // A test may run several programs, and each result should hold only its own messages.
    messages.Clear();
    TFormulaCompiler* c = TFormulaCompiler::Create(nullptr, TFormulaCompiler::kMain);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) c->AddLine(PStr(trw::Utf8ToAnsi(line)));
    c->AddLine(PStr("КОНЕЦ"_ru));
    SetWholeTextIsFormula(c, true);
    bool compiled = CompileFormula(c);
    TFormulaProgram* program = compiled ? TFormulaProgram::Create(nullptr, c->Code) : nullptr;
    // The program has taken over the code, so the compiler lets go of it before being deleted. If
    // no program was made, the code stays with the compiler.
    if (program) c->Code = nullptr;
    delete c;
    if (program) {
      program->NoWait = 1;
      r.ok = RunModule(program);
      // Values are copied to strings here because the segments go away with the program. A segment
      // may be null, and a local variable replaces a common one of the same name in the map.
      for (TVarSegment* s : {program->CommonVars, program->LocalVars})
        for (int32_t i = 0; s && i < s->Count(); ++i) {
          auto* v = static_cast<TTypedValue*>(s->At(i));
          PStr n, t;
          v->GetName(n);
          v->DescribeText(t);
          r.vars[trw::AnsiToUtf8(std::string(n.View()))] = trw::AnsiToUtf8(std::string(t.View()));
        }
      delete program;
    }
    for (int i = 0; i < messages.Count(); ++i)
      r.messages += (i ? " | " : "") + trw::AnsiToUtf8(messages.At(i)->Text ? messages.At(i)->Text : "");
    return r;
  }

  static std::string Utf8(const std::string& ansi) { return trw::AnsiToUtf8(ansi); }
  static std::string Content(const THozOpRec* op) { return Utf8(ContentOf(op)); }
};

TEST_F(ProgramOpsTest, OperationObjectWithEntriesIsStoredInTheJournal) {
  TModalRecorder boxes;
  // One entry object serves twice: ЗАП_ПРОВ puts its present values into the operation, so
  // changing П afterwards leaves the first entry at 60 and 1500.25. The second entry keeps the
  // credit 51 set earlier. Operations and entries count from 1, so ПРОВ_ДЕБ(1, 2) is the second
  // entry's debit.
  Run r = RunProgram(
      "СОЗДАТЬ(ОП, ТИП_ОПЕРАЦИЯ)\n"
      "СОЗДАТЬ(П, ТИП_ПРОВОДКА)\n"
      "ОП.дата = 12.03.2026\n"
      "ОП.название = \"Оплата поставщику\"\n"
      "ОП.документ = \"ПП 7\"\n"
      "П.дебет = \"60\"\n"
      "П.кредит = \"51\"\n"
      "П.сумма = 1500.25\n"
      "ОП.ЗАП_ПРОВ(П)\n"
      "П.дебет = \"10\"\n"
      "П.сумма = 20\n"
      "ОП.ЗАП_ПРОВ(П)\n"
      "ОП.ДОБАВИТЬ\n"
      "К = ОП.КОЛ_ПРОВ\n"
      "И = ОП.ИДЕНТ\n"
      "Н = ОПЕР_ВСЕГО\n"
      "Д = ПРОВ_ДЕБ(1, 2)\n"
      "С = ПРОВ_СУМ(1, 1)\n");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.vars["К"], "2");
  EXPECT_EQ(r.vars["Н"], "1");
  EXPECT_EQ(r.vars["Д"], "10");
  EXPECT_EQ(r.vars["С"], "1500.25");
  EXPECT_EQ(r.vars["И"].size(), 32u) << r.vars["И"];
  ASSERT_EQ(OpCount(), 1u);
  std::vector<hozoptest::TProvRow> rows = ProvRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].debit, "60");
  EXPECT_EQ(rows[0].credit, "51");
  // Stored sums are in kopecks: 1500.25 roubles become 150025.
  EXPECT_EQ(rows[0].sum, 150025);
  EXPECT_EQ(rows[1].debit, "10");
  // П was never given a date; the row carries the operation's 12 March.
  EXPECT_EQ(rows[1].date, Day(12));
  auto op = Read(rows[0].operNumb);
  EXPECT_EQ(Content(op.get()), "Оплата поставщику");
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ProgramOpsTest, ReadChangeAndWriteBackKeepsOneOperation) {
  Append(Day(3), {{"01", "50", 1000}}, "first");
  // The second argument of ЗАП_ПРОВ names the entry to replace, so the changed copy goes back over
  // entry 1 instead of becoming a second one. ЗАПИСАТЬ then updates the operation that was read,
  // where ДОБАВИТЬ in the test above adds a new one.
  Run r = RunProgram(
      "СОЗДАТЬ(ОП, ТИП_ОПЕРАЦИЯ)\n"
      "ОП.СЧИТАТЬ(1)\n"
      "ОП.название = \"changed\"\n"
      "СОЗДАТЬ(П, ТИП_ПРОВОДКА)\n"
      "П.СЧИТАТЬ(ОП, 1)\n"
      "П.сумма = 25\n"
      "ОП.ЗАП_ПРОВ(П, 1)\n"
      "ОП.ЗАПИСАТЬ\n");
  ASSERT_TRUE(r.ok) << r.messages;
  ASSERT_EQ(OpCount(), 1u);
  EXPECT_EQ(Journal()[0].first, "changed");
  // The sum went in as 1000 kopecks and comes back as 25 roubles, that is 2500.
  EXPECT_EQ(ProvRows()[0].sum, 2500);
}

TEST_F(ProgramOpsTest, LockDateRefusesAsTheDialogDoes) {
  SetLockDate(true, Day(10));
  // What the operation dialog shows for that date.
  std::string dialogText;
  {
    // This recorder lives only inside the braces, so its box is not counted with those of the
    // programs below.
    TModalRecorder dialog;
    EXPECT_FALSE(CheckHozOpDate(nullptr, Day(5)));
    ASSERT_EQ(dialog.Shown().size(), 1u);
    dialogText = dialog.Last().text;
  }
  // Both ways of making an operation are tried, the objects and the ПРОВОДКА statement. Each dates
  // it 5 March, before the lock date of the 10th, and must give one box with the dialog's own
  // text, one failed run and an empty journal.
  for (const char* program : {
           "СОЗДАТЬ(ОП, ТИП_ОПЕРАЦИЯ)\nСОЗДАТЬ(П, ТИП_ПРОВОДКА)\nОП.дата = 05.03.2026\n"
           "П.дебет = \"01\"\nП.кредит = \"50\"\nП.сумма = 1\nОП.ЗАП_ПРОВ(П)\nОП.ДОБАВИТЬ\n",
           "ПРОВОДКА(\"01\", \"50\", 10, 05.03.2026)\nЗАП_ОПЕР !\n"}) {
    SCOPED_TRACE(program);
    TModalRecorder boxes;
    Run r = RunProgram(program);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.messages.find("Ошибка записи хоз. операции"), std::string::npos) << "[" << r.messages << "]";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().text, dialogText);
    EXPECT_EQ(OpCount(), 0u);
  }
}

TEST_F(ProgramOpsTest, EntryStatementsBuildAndStoreOperations) {
  // The operation a new date ends goes to the operation dialog; here it
  // stores as its OK would.
  static int dialogs = 0;
  // The counter is static so that the captureless hook can reach it, and it is therefore reset for
  // a repeated run.
  dialogs = 0;
  // Starts from the installed hooks and swaps one of them, so that Store keeps working and can be
  // called from the replacement.
  TProgramHozOpHooks hooks = ProgramHozOpHooks();
  hooks.NewOpDialog = [](TUiObject* owner, THozOpRec* op, bool, bool& failed, bool&) {
    ++dialogs;
    failed = false;
    AssignHozOpUuid(op);
    return ProgramHozOpHooks().Store(owner, op, true);
  };
  SetProgramHozOpHooks(hooks);
  // The entry of 100 opens an operation on 4 March, the one with sum 0 is not kept, and 7.5 joins
  // the first without naming a date. After ЗАП_ОПЕР the entry of 5 March opens the second
  // operation; the next one has another date, so the second is ended through the dialog hook and a
  // third begins. That makes three operations, four entries and one dialog.
  Run r = RunProgram(
      "ПРОВОДКА(\"01\", \"50\", 100, \"АКТ-1\", 04.03.2026, \"Покупка основного средства\")\n"
      "ПРОВОДКА(\"10\", \"60\", 0)\n"
      "ПРОВОДКА(\"10\", \"60\", 7.5)\n"
      "ЗАП_ОПЕР !\n"
      "ПРОВОДКА(\"62\", \"51\", 3, 05.03.2026)\n"
      "ПРОВОДКА(\"62\", \"51\", 4, 06.03.2026)\n"
      "ЗАП_ОПЕР !\n"
      "Н = ОПЕР_ВСЕГО\n"
      "П = ОПЕР_ПРОВ(1)\n"
      "Д = ОПЕР_ДОК(1)\n"
      "Т = ОПЕР_СОД(1, 1)\n"
      "Ч = ОПЕР_ОТ(05.03.2026)\n");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(r.vars["Н"], "3");
  EXPECT_EQ(r.vars["П"], "2");
  EXPECT_EQ(r.vars["Д"], "АКТ-1");
  EXPECT_EQ(r.vars["Т"], "Покупка основного средства");
  EXPECT_EQ(r.vars["Ч"], "2");
  std::vector<hozoptest::TProvRow> rows = ProvRows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].sum, 750);
  EXPECT_EQ(rows[2].date, Day(5));
  EXPECT_EQ(rows[3].date, Day(6));
  EXPECT_EQ(rows[3].sum, 400);
}

TEST_F(ProgramOpsTest, DocumentReferenceAndCommentFromTheTitle) {
  // The reference is built from the initials of the module's title in lower case. The one-letter
  // word "о" adds nothing, so "Акт о приемке" gives "ап", and "Я и ты" gives no reference at all.
  struct Case {
    const char* title;
    const char* expectedDoc;
  } cases[] = {{"Приходный кассовый ордер", "пко"}, {"Акт о приемке", "ап"}, {"Я и ты", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The journal is made anew for each title, so that the count of 1 and the first row below
    // belong to this pass.
    FreeObjNil(HozOpDb);
    HozOpDb = trw::ConstructObj<THozOpTable>([](THozOpTable&) { return true; }, db, uint16_t(tfQuietCreate));
    ASSERT_TRUE(HozOpDb->ClearNoAsk());
    TFormulaModule* m = TFormulaModule::Create(nullptr, PStr(trw::Utf8ToAnsi(c.title)), 0, nullptr);
    // The run state is created by hand because no program is run here, and the operation under
    // construction hangs on it.
    ASSERT_TRUE(m && CreateRunState(m));
    m->RunState->currentOp = NewHozOpRec(Day(2));
    TProvRec* e = NewProvRec();
    e->Debit = PStr("01");
    e->Credit = PStr("50");
    e->Sum = 100;
    m->RunState->currentOp->Entries->Insert(e);
    uint8_t result = 0;
    StoreProgramHozOp(m, true, result, false);
    // Storing ends the operation under construction: the pointer is cleared and the written mark
    // set, so a following entry would not join a stored operation.
    EXPECT_EQ(m->RunState->currentOp, nullptr);
    EXPECT_EQ(m->RunState->opWritten, 1);
    ASSERT_EQ(OpCount(), 1u);
    auto op = Read(ProvRows()[0].operNumb);
    PStr doc;
    GetDocumentText(op.get(), doc);
    EXPECT_EQ(Utf8(std::string(doc.View())), c.expectedDoc);
    PStr id;
    LastStoredHozOpIdText(id);
    EXPECT_EQ(id.Len(), 32);
    delete m;
  }
}

TEST_F(ProgramOpsTest, WalkTheJournalWithAFilterAndSumAnAccount) {
  // Odd days get debit 01 with 1, 3 and 5 roubles, even days debit 10. Each operation also holds a
  // 62/51 entry of one kopeck, which must not get into the sum.
  for (int d = 1; d <= 6; ++d)
    Append(Day(d), {{d % 2 ? "01" : "10", "50", d * 100}, {"62", "51", 1}}, d % 2 ? "odd" : "even");
  // ПРИМЕНИТЬ hands the object's members to the journal's filter and ВКЛ_ФИЛЬТР turns it on.
  // Numbers then count only the operations that pass, so operation 2 is that of 3 March. The inner
  // loop checks the debit of each entry itself, because the filter selects whole operations.
  Run r = RunProgram(
      "СОЗДАТЬ(Ф, ТИП_ФИЛЬТР)\n"
      "Ф.дебет = \"01\"\n"
      "Ф.действ_отч = ДА\n"
      "Ф.ПРИМЕНИТЬ\n"
      "ВКЛ_ФИЛЬТР\n"
      "ВКЛ = ФИЛЬТР_ВКЛ\n"
      "Ч = ОПЕР_ВСЕГО\n"
      "Т = ОПЕР_ДАТА(2)\n"
      "С = 0\n"
      "Н = ОПЕР_ВСЕГО\n"
      "ЦИКЛ ДЛЯ (И = 1, Н)\n"
      "  ЦИКЛ ДЛЯ (К = 1, ОПЕР_ПРОВ(И))\n"
      "    ЕСЛИ ПРОВ_ДЕБ(И, К) = \"01\" ТО С = С + ПРОВ_СУМ(И, К) КОНЕЦ_ЕСЛИ\n"
      "  КОНЕЦ_ЦИКЛА\n"
      "КОНЕЦ_ЦИКЛА\n"
      "ВЫКЛ_ФИЛЬТР\n"
      "В = ОПЕР_ВСЕГО\n");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.vars["ВКЛ"], "ДА");
  EXPECT_EQ(r.vars["Ч"], "3");  // the operations of account 01 only
  EXPECT_EQ(r.vars["Т"], "03.03.2026");
  EXPECT_EQ(r.vars["С"], "9");  // 1 + 3 + 5 roubles
  EXPECT_EQ(r.vars["В"], "6");
  // Turning the filter off leaves its pattern in place.
  EXPECT_EQ(std::string(filter.DebitPattern.View()), "01");
  EXPECT_FALSE(filter.IsEnabled());
}

TEST_F(ProgramOpsTest, FilterFilesAreWrittenAndReadBack) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string file = std::string(temp) + "prog_ops.flt";
  // Г is filled only from the file Ф wrote. In "Р = Ф = Г" the first sign assigns and the second
  // compares, so Р is ДА when the two filters agree.
  Run r = RunProgram(
      "СОЗДАТЬ(Ф, ТИП_ФИЛЬТР)\n"
      "СОЗДАТЬ(Г, ТИП_ФИЛЬТР)\n"
      "Ф.дебет = \"01;10\"\n"
      "Ф.содержание = \"опл*\"\n"
      "Ф.номер1 = 0\n"
      "Ф.номер2 = 40\n"
      "Ф.сумма1 = 0\n"
      "Ф.сумма2 = 0\n"
      "Ф.реж_выкл = 7\n"
      "Ф.исключать = ДА\n"
      "Ф.дата1 = 02.03.2026\n"
      "Ф.ЗАПИСАТЬ(\"" + file + "\")\n"
      "Г.СЧИТАТЬ(\"" + file + "\")\n"
      "Р = Ф = Г\n"
      "Д = Г.дебет\n"
      "Н = Г.номер2\n");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.vars["Д"], "01;10");
  EXPECT_EQ(r.vars["Н"], "40");
  EXPECT_EQ(r.vars["Р"], "ДА");
  // Binary mode keeps the line ends as written, so that the search below can ask for the carriage
  // return too.
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The member's name is left out of the search because the file is not in the Windows code page;
  // the part from the equals sign on is plain ASCII and reads the same in both.
  EXPECT_NE(text.find("=\"01;10\"\r\n"), std::string::npos) << text;

  // Files a user edited: an unknown name is skipped, a bad logical value and
  // an expression in place of a value are refused, a bad date reads today.
  struct Case {
    const char* line;
    bool loads;
  } cases[] = {{"неизвестное=5", true}, {"разл_регистр=2", false},
               {"дебет=ФАЙЛ_УДАЛИТЬ(\"x\")", false}, {"дата1=99.99.9999", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream out(file, std::ios::binary);
    std::string line = trw::Utf8ToAnsi(c.line);
    // Filter files are in the DOS code page, so a line has to be converted or its member name
    // would not be recognised.
    for (char& ch : line) ch = char(CharWinToDos(uint8_t(ch)));
    out << line << "\r\n";
    // Closing writes the line out before the reader opens the same file.
    out.close();
    std::unique_ptr<TFormulaObject> f(CreateFormulaObject(PStr("Ф"), kTypeFilter));
    messages.Clear();
    EXPECT_EQ(ReadFilterObjectFile(f.get(), file), c.loads);
    // A refused file leaves exactly one message; a skipped name or a bad date leaves none.
    EXPECT_EQ(messages.Count(), c.loads ? 0 : 1);
  }
  std::remove(file.c_str());
  std::unique_ptr<TFormulaObject> f(CreateFormulaObject(PStr("Ф"), kTypeFilter));
  messages.Clear();
  EXPECT_FALSE(ReadFilterObjectFile(f.get(), file));
  EXPECT_EQ(messages.Count(), 0);  // a missing file is no error message
}

TEST_F(ProgramOpsTest, EntryNumbersAndMembersOfTheObjects) {
  // ЗАП_ПРОВ(П, 1) replaces the only entry, which is why entry 1 reads as 10 and one УДАЛИТЬ
  // leaves none. НАЗВ1 to НАЗВ3 are the lines of the content, split at the CR LF pair, and a line
  // past the end is empty. Entry numbers start at 1, so the closing ПРОВ(0) stops the run with an
  // error after the other variables have been set.
  Run r = RunProgram(
      "СОЗДАТЬ(ОП, ТИП_ОПЕРАЦИЯ)\n"
      "СОЗДАТЬ(П, ТИП_ПРОВОДКА)\n"
      "В = ОП.ОПЕР_ВЫКЛ\n"
      "П.дебет = \"01\"\n"
      "ОП.ЗАП_ПРОВ(П)\n"
      "П.дебет = \"10\"\n"
      "ОП.ЗАП_ПРОВ(П, 1)\n"
      "П.СЧИТАТЬ(ОП, 1)\n"
      "Д = П.дебет\n"
      "ОП.название = \"один\" + СИМВ(13) + СИМВ(10) + \"два\"\n"
      "Н1 = ОП.НАЗВ1\n"
      "Н2 = ОП.НАЗВ2\n"
      "Н3 = ОП.НАЗВ3\n"
      "ОП.УДАЛИТЬ(1)\n"
      "К = ОП.КОЛ_ПРОВ\n"
      "ОП.ПРОВ(0)\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.vars["В"], "НЕТ");
  EXPECT_EQ(r.vars["Д"], "10");
  EXPECT_EQ(r.vars["Н1"], "один");
  EXPECT_EQ(r.vars["Н2"], "два");
  EXPECT_EQ(r.vars["Н3"], "");
  EXPECT_EQ(r.vars["К"], "0");
  EXPECT_NE(r.messages.find("Ошибочный номер проводки"), std::string::npos) << r.messages;
}

}  // namespace

namespace {

// The filter's members as the journal filter takes them.
TEST_F(ProgramOpsTest, FilterMembersBecomeTheJournalFilter) {
  std::unique_ptr<TFormulaObject> f(CreateFormulaObject(PStr("Ф"), kTypeFilter));
  ASSERT_TRUE(f);
  // Numeric members are passed as the bytes of an extended number. A failed ASSERT in here leaves
  // only the lambda, and the test goes on.
  auto setNum = [&](const char* utf8, long double x) {
    unsigned char v[16] = {};
    trw::ExtendedToBytes(x, v);
    ASSERT_TRUE(f->SetField(PStr(trw::Utf8ToAnsi(utf8)), v));
  };
  // A zero sum means "no bound" only when both sums are zero: 1.5 and 0 give 150 and 0, while 0
  // and 10 give 0 and 1000 kopecks. A lower number of 0 or -4 sets no lower bound, and an upper
  // one of 2.5 is cut to 2. The states 7 and -1 fall back to 0, while 5 is kept.
  struct Case {
    long double number1, number2, sum1, sum2, state;
    int32_t from, to;
    Kopecks sumFrom, sumTo;
    uint8_t entryState;
  } cases[] = {
      {0, 0, 0, 0, 7, kHozNumNoFrom, 0, kHozSumNoFrom, kHozSumNoTo, 0},
      {3, 9, 1.5, 0, 5, 3, 9, 150, 0, 5},
      {-4, 2.5, 0, 10, -1, kHozNumNoFrom, 2, 0, 1000, 0},
  };
  // The object f is reused, so each pass sets all five members and nothing is carried over from
  // the case before.
  for (const Case& c : cases) {
    setNum("номер1", c.number1);
    setNum("номер2", c.number2);
    setNum("сумма1", c.sum1);
    setNum("сумма2", c.sum2);
    setNum("реж_выкл", c.state);
    THozOpFilter out;
    ObjectToHozOpFilter(f.get(), out);
    EXPECT_EQ(out.NumberFrom, c.from);
    EXPECT_EQ(out.NumberTo, c.to);
    EXPECT_EQ(out.SumFrom, c.sumFrom);
    EXPECT_EQ(out.SumTo, c.sumTo);
    EXPECT_EQ(out.EntryState, c.entryState);
    // Back: no bounds read as 0.
    std::unique_ptr<TFormulaObject> g(CreateFormulaObject(PStr("Г"), kTypeFilter));
    HozOpFilterToObject(out, g.get());
    THozOpFilter again;
    ObjectToHozOpFilter(g.get(), again);
    EXPECT_EQ(again.SumFrom, out.SumFrom);
    EXPECT_EQ(again.NumberFrom, out.NumberFrom);
  }
  // "разл_регистр" is the inverse of the ignore-case bit; the enabled bit is never touched.
  THozOpFilter on;
  on.Flags = hfEnabled | hfIgnoreCase;
  HozOpFilterToObject(on, f.get());
  THozOpFilter back;
  // Starts enabled but without the ignore-case bit: that bit can then come only from the object,
  // and the enabled one has to survive the conversion.
  back.Flags = hfEnabled;
  ObjectToHozOpFilter(f.get(), back);
  EXPECT_EQ(back.Flags, uint8_t(hfEnabled | hfIgnoreCase));
}

// Under the prohibition "Смена фильтра" a program's filter object does not
// become the journal's filter, as the filter command is refused.
TEST_F(ProgramOpsTest, TheFilterProhibitionKeepsAProgramsFilterFromTheJournal) {
  AddUser("Кассир"_ru, "", urNoFilterChange);
  Become("Кассир"_ru);
  // A copy of the pattern, since the filter itself is what the program tries to change.
  std::string before(filter.DebitPattern.View());
  Run r = RunProgram("СОЗДАТЬ(Ф, ТИП_ФИЛЬТР)\nФ.дебет = \"01\"\nФ.ПРИМЕНИТЬ\n");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.messages.find("Закрыт доступ к \"Смена фильтра\""), std::string::npos) << r.messages;
  EXPECT_EQ(std::string(filter.DebitPattern.View()), before);
}

// Another work place than the user's own takes the user-list right, as the
// operation dialog's work-place field opens with it.
TEST_F(ProgramOpsTest, AnotherWorkPlaceTakesTheUserListRight) {
  // SetUp made 1 the current work place, so 5 is another one and needs the right.
  const char* program = "СОЗДАТЬ(ОП, ТИП_ОПЕРАЦИЯ)\nСОЗДАТЬ(П, ТИП_ПРОВОДКА)\nОП.место = 5\nОП.дата = 05.03.2026\n"
                        "П.дебет = \"01\"\nП.кредит = \"50\"\nП.сумма = 1\nОП.ЗАП_ПРОВ(П)\nОП.ДОБАВИТЬ\n";
  struct Case {
    const char* user;
    uint32_t rights;
    bool stored;
  } cases[] = {{"Кадры", urUserList, true}, {"Сервис", urMaintenance, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    AddUser(trw::Utf8ToAnsi(c.user).c_str(), "", c.rights);
    Become(trw::Utf8ToAnsi(c.user).c_str());
    TModalRecorder boxes;
    // The journal is not emptied between the users, so the operation stored for the first is still
    // there when the second one tries.
    size_t before = OpCount();
    Run r = RunProgram(program);
    EXPECT_EQ(OpCount(), before + (c.stored ? 1 : 0)) << r.messages;
    if (!c.stored) {
      // Checked first because the next line reads the last box and needs one to exist.
      ASSERT_FALSE(boxes.Shown().empty());
      EXPECT_EQ(boxes.Last().text, "Закрыт доступ к Рабочее место 5"_ru);
    }
  }
}

// The direct interpreter takes the same arguments from the text.
TEST_F(ProgramOpsTest, EntryStatementsInTheDirectInterpreter) {
  // The lines go straight into a module, without the compiler and so without RunProgram, which is
  // why messages is cleared by hand below.
  TFormulaModule* m = TFormulaModule::Create(nullptr, PStr("T"), 0, nullptr);
  ASSERT_TRUE(m);
  for (const char* line : {"ПРОВОДКА(\"01\", \"50\", 12.5, 2, 07.03.2026, 3, \"текст\", \"комментарий\")",
                           "ЗАП_ОПЕР !"})
    m->AddLine(PStr(trw::Utf8ToAnsi(line)));
  // Matches the 3 after the date in the statement, so the operation is for the user's own work
  // place and asks for no further right.
  OptionsBlock[kCurrentWorkPlaceByte] = 3;  // the user's work place
  messages.Clear();
  EXPECT_TRUE(RunModule(m)) << (messages.Count() ? Utf8(messages.At(0)->Text) : "");
  delete m;
  ASSERT_EQ(OpCount(), 1u);
  std::vector<hozoptest::TProvRow> rows = ProvRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].sum, 1250);
  EXPECT_EQ(rows[0].date, Day(7));
  auto op = Read(rows[0].operNumb);
  EXPECT_EQ(op->WorkPlace, 3);
  // The text and the comment become one content, parted by a lone carriage return.
  EXPECT_EQ(Content(op.get()), "текст\rкомментарий");
}

}  // namespace

// The entry object's РЕДАКТИРОВАТЬ opens the entry dialog on the entry; what
// the dialog keeps comes back into the object, and nothing is stored.
TEST_F(ProgramOpsTest, EntryEditOpensTheEntryDialogOnTheEntry) {
  const std::string program =
      "СОЗДАТЬ(П, ТИП_ПРОВОДКА)\n"
      "П.дебет = \"01\"\nП.кредит = \"50\"\nП.сумма = 12.5\n"
      "Р = П.РЕДАКТИРОВАТЬ\n"
      "Д = П.дебет\nС = П.сумма\n";
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "OK" : "Cancel");
    // The scripted answer closes the dialog; onShow runs before that, while the dialog object and
    // its entry still exist.
    TModalRecorder dialogs({accept ? IDOK : IDCANCEL});
    std::string shown;
    dialogs.onShow = [&](const TModalRequest& request) {
      // The request carries an untyped pointer, so it is first cast to a class from which
      // dynamic_cast can then check the real type.
      auto* dialog = dynamic_cast<TProvDialog*>(static_cast<TUiTemplateDialog*>(request.dialog));
      ASSERT_TRUE(dialog && dialog->Op && dialog->Op->Entries->Count == 1);
      TProvRec* e = dialog->Op->Entries->Entry(dialog->Index);
      shown = std::string(e->Debit.View()) + ">" + std::string(e->Credit.View()) + ":" + std::to_string(e->Sum);
      // On Cancel the entry is left alone, and the object must keep 01 and 12.5.
      if (!accept) return;
      // What the dialog's OK writes into its entry.
      e->Debit = PStr("10");
      e->Sum = 9900;
      dialog->Saved = true;
    };
    Run r = RunProgram(program);
    ASSERT_TRUE(r.ok) << r.messages;
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Last().kind, TModalKind::Dialog);
    // The dialog sees kopecks where the program wrote roubles: 12.5 shows as 1250, and the 9900
    // set above comes back as 99.
    EXPECT_EQ(shown, "01>50:1250");
    EXPECT_EQ(r.vars["Р"], accept ? "ДА" : "НЕТ");
    EXPECT_EQ(r.vars["Д"], accept ? "10" : "01");
    EXPECT_EQ(r.vars["С"], accept ? "99" : "12.5");
    EXPECT_EQ(OpCount(), 0u);
  }
}
