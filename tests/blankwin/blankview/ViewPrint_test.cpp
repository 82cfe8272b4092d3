// A filled blank going out of its window: the print command file the printing
// program is given (checked by a stand-in that records it), the page exported
// as a table by the office-export library, ЭКСПОРТ_БЛАНКА from the blank's own
// program, and the print settings the blank language reads and sets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "RuntimeFixture.h"
#include "TestFolders.h"
#include "blanks/BlankHeader.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blankwin/blankview/BlankTransfers.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/blankview/ViewPrint.h"
#include "blankwin/usersettings/BlankUserSettings.h"
#include "bridges/BlankExport.h"
#include "bridges/Bridges.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/OfficeExport.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "editors/BlankFileOp.h"
#include "formula/runtime/Module.h"
#include "core/FileUtils.h"
#include "core/ModalSeam.h"
#include "core/Text1251.h"
#include "editors/IdeServices.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/RunItems.h"

namespace {

using blankfiles::TPage;

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A quote in the title; a frame round lines 2 to 4 and a thicker one apart; a typed sum,
// its bold double, an output field not printed, a page break; the program also
// exports its own page with ЭКСПОРТ_БЛАНКА.
bool WriteInvoice(const std::string& file) {
  TPage* e = TPage::Make();
  if (!e) return false;
  const std::string page = "  Счет на оплату\r\n  Сумма:\r\n\r\n  Итого:\r\n\r\n   Конец \"счета\"\r\n"_ru;
  e->SetText(page.c_str(), page.size());
  e->AddObject(new TFrameObject(e, 1, 2, 30, 3));
  auto* thick = new TFrameObject(e, 35, 1, 10, 3);
  thick->SetLineWidth(2);
  e->AddObject(thick);
  e->AddObject(new TPageBreakObject(e, 5));
  struct Field {
    int32_t x, y;
    const char* name;
    uint8_t kind;
    bool bold, printed;
  } fields[] = {{12, 2, "СУММА", 0, false, true},      {12, 4, "ИТОГО", 1, true, true},
                {30, 4, "СЛУЖЕБНОЕ", 1, false, false}, {30, 5, "ВЫГРУЗКА", 1, false, false},
                {40, 5, "ПЛОХО", 1, false, false}};
  for (const Field& d : fields) {
    auto* f = new TFieldObject(e, d.x, d.y, 10, 1);
    f->Text = trw::Utf8ToAnsi(d.name), f->FieldKind = d.kind, f->InputType = kInputNumber, f->Decimals = 2;
    if (d.kind) f->KindByteB = 0;
    f->SetBit(kFieldBold, d.bold);
    f->SetPrinted(d.printed);
    f->Normalize(false);
    e->AddObject(f);
  }
  TBlankHeader h(e, "Платежи"_ru, "Счет \"Альфа\""_ru);
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Formula = {"ИТОГО = СУММА * 2"_ru, "СЛУЖЕБНОЕ = 1"_ru, "ВЫГРУЗКА = ЭКСПОРТ_БЛАНКА(\"XML\", \"own.xml\")"_ru,
                   "ПЛОХО = ЭКСПОРТ_БЛАНКА(\"NOSUCH\", \"\")"_ru};
  TBlankEvent* ev = TBlankEvent::CreateNamed(PStr("Export:Spreadsheet").b);
  ev->SetHandler(PStr("L").b, PStr("Выгрузка"_ru).b, 0);
  parts.Events.Insert(ev);
  parts.Trailer = std::string(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

std::vector<std::string> Utf8(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(trw::AnsiToUtf8(l));
  return out;
}

class ViewPrint : public RuntimeFixture {
 protected:
  EditorTestApp app;
  std::string dir, file, cwd, savedProject;
  TBlankViewFrame* frame = nullptr;
  TViewingMachine* view = nullptr;

  void SetUp() override {
    RuntimeFixture::SetUp();
    BindLangLibrary();
    InitDateSettings();
    InstallDirectInterpreter();
    InstallTextReader();
    InstallBridges();
    InitBuiltins();
    InstallEditorTextSource();
    InstallBlankViewServices();
    InstallBlankTransfers();
    bridges::SetBlankTableExport(ExportModuleView);
    dir = trwtest::FreshTempFolder("trwviewprint" + trwtest::Pid());
    char here[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, here);
    cwd = here;
    SetCurrentDirectoryA(dir.c_str());
    file = dir + "\\INVOICE.BLW";
    ASSERT_TRUE(WriteInvoice(file));
    // The export event's handler notes its event and application and, for
    // one application, asks for the program's own export after it.
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
    std::string lib = "ФУНКЦИЯ Выгрузка(ТИП_СТРОКА: И, А, Б)\r\n  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\r\n"_ru
                      "  Ф.НОВАЯ(\"call.txt\", \"WIN\")\r\n  Ф.ЗАПИСАТЬ(И + \"|\" + А)\r\n  Ф.ЗАКРЫТЬ\r\n"_ru
                      "  ЕСЛИ А = \"NOSUCH\" ТО\r\n    УСТ_АТРИБУТ(\"continue_export\", \"ДА\")\r\n  КОНЕЦ_ЕСЛИ\r\n"_ru
                      "КОНЕЦ_ФУНКЦИИ\r\n"_ru;
    for (char& ch : lib) ch = char(CharWinToDos(uint8_t(ch)));
    std::ofstream(dir + "\\L.TRL", std::ios::binary) << lib;
    bool refused = false;
    frame = static_cast<TBlankViewFrame*>(app.CreateChecked(TBlankViewFrame::Create(nullptr, false, file), refused));
    if (refused) frame = nullptr;
    ASSERT_TRUE(frame);
    view = frame->ViewOf();
    ASSERT_TRUE(view);
    for (TFieldEditor* f : view->InputFields()) f->SetEditText("5");
    view->RecalcBlank();
    ASSERT_TRUE(view->Calculated);
  }
  void TearDown() override {
    SetModalScript({});
    if (frame) TUiObject::Free(frame);
    SetViewPrintHooks({});
    bridges::SetBlankTableExport(nullptr);
    SetBlankServices(TBlankServices{});
    gBlankTransfer = nullptr;
    SetCurrentDirectoryA(cwd.c_str());
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    RuntimeFixture::TearDown();
  }
  std::string Shown(const char* name) {
    for (int32_t i = 0; i < view->Objects->Count; ++i)
      if (auto* f = dynamic_cast<TFieldEditor*>(view->Objects->Object(i)); f && f->Text == trw::Utf8ToAnsi(name))
        return f->Shown;
    return "?";
  }
};

TEST_F(ViewPrint, ThePrintCommandFileIsAProgramOfThePage) {
  std::vector<std::string> expected = {
      "ФУНКЦИЯ ПЕЧАТЬ",
      "",
      "Description = \"Счет \"\"Альфа\"\"\"",
      "Landscape = НЕТ",
      "",
      "ВЫВЕСТИ(3,1,\"Счет на оплату\")",
      // The frame's column is a blank before the text, as the window shows it.
      "ВЫВЕСТИ(4,2,\"Сумма:\")",
      "ВЫВЕСТИ(4,4,\"Итого:\")",
      "ВЫВЕСТИ(4,6,\"Конец \"\"счета\"\"\")",
      "",
      // The objects in the page's order.
      "ВСТАВИТЬ_РАМКУ(35,1,9,3,2)",
      "ВСТАВИТЬ_РАМКУ(1,2,29,3)",
      "ВЫВЕСТИ(12,2,\"5.00\")",
      "ВЫВЕСТИ(12,4,\"10.00\",ДА)",
      "КОНЕЦ_СТРАНИЦЫ(5)",
      "",
      "КОНЕЦ_ФУНКЦИИ",
  };
  view->Header->Page = TPageSetup{16, 0, 0, 0, 0, 100, 0};
  EXPECT_EQ(Utf8(PrintCommandLines(*view)), expected);

  // Margins, scale and landscape come in after "Landscape", margins in millimetres.
  struct Case {
    TPageSetup setup;
    std::vector<std::string> lines;
  } cases[] = {
      {{16, 15, 0, 0, 20, 100, kPageLandscape}, {"Landscape = ДА", "LeftMargin = 15", "BottomMargin = 20"}},
      {{16, 0, 10, 12, 0, 80, 0}, {"Landscape = НЕТ", "TopMargin = 10", "RightMargin = 12", "DrawScale = 0.8"}},
  };
  for (const Case& c : cases) {
    view->Header->Page = c.setup;
    std::vector<std::string> lines = Utf8(PrintCommandLines(*view));
    std::vector<std::string> head(lines.begin() + 3, lines.begin() + 3 + int(c.lines.size()));
    EXPECT_EQ(head, c.lines);
    EXPECT_EQ(lines[3 + c.lines.size()], "");
  }
}

// The printing program gets "TRPRINT.TXT" and the application in quotes; a
// command file the blank's program left is handed on as it is.
TEST_F(ViewPrint, ThePrintingProgramIsGivenItsFileAndCommandLine) {
  TViewPrintHooks hooks;
  hooks.PrintProgramPresent = [] { return true; };
  SetViewPrintHooks(hooks);
  PrintThroughProgram(view, kExportWord);
  std::string log;
  for (int i = 0; i < 100 && (log = ReadAll("TRPRINT.LOG")).find("--") == std::string::npos; ++i) Sleep(100);
  std::string written = ReadAll("TRPRINT.TXT"), expected;
  for (const std::string& line : PrintCommandLines(*view)) expected += line + "\r\n";
  EXPECT_EQ(written, expected);
  ASSERT_NE(log.find("--\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("TRPRINT.TXT \"Microsoft Word\""), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find("--\r\n") + 4), expected);

  DeleteFileA("TRPRINT.LOG");
  {
    std::ofstream own("TRPRINT.TXT", std::ios::binary);
    own << "own program\r\n";
  }
  PrintThroughProgram(view, kExportExcel);
  for (int i = 0; i < 100 && (log = ReadAll("TRPRINT.LOG")).find("--") == std::string::npos; ++i) Sleep(100);
  EXPECT_NE(log.find("TRPRINT.TXT \"Microsoft Excel\""), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.find("--\r\n") + 4), "own program\r\n");
}

TEST_F(ViewPrint, ThePageGoesToTheOfficeLibraryAsATable) {
  const std::string xml = dir + "\\page.xml";
  ASSERT_EQ(ExportViewTable(view, "XML", xml), 0);
  std::string text = ReadAll(xml);  // UTF-8
  for (const char* want : {"Счет &quot;Альфа&quot;", ">Счет на оплату<", ">Сумма:<", ">5.00<", ">10.00<"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(text.find(">1.00<"), std::string::npos) << "a field not printed is not exported";
  EXPECT_EQ(ExportViewTable(view, "NOSUCH", dir + "\\x.xml"), kOexpUnknownApp);
  EXPECT_TRUE(ExportViewTableFailed(view, "NOSUCH", dir + "\\x.xml"));
  EXPECT_FALSE(ExportViewTableFailed(view, "EXCEL", dir + "\\page.xlsx"));
  EXPECT_TRUE(PathExists(dir + "\\page.xlsx"));
}

// ЭКСПОРТ_БЛАНКА from the blank's own program: true when the library wrote the
// page, false for an application it does not know.
TEST_F(ViewPrint, TheBlanksProgramExportsItsOwnPage) {
  EXPECT_EQ(trw::AnsiToUtf8(Shown("ВЫГРУЗКА")), "ДА");
  EXPECT_EQ(trw::AnsiToUtf8(Shown("ПЛОХО")), "НЕТ");
  EXPECT_TRUE(PathExists(dir + "\\own.xml"));
  bridges::SetBlankTableExport(nullptr);  // no blank windows: false
  view->RecalcBlank();
  EXPECT_EQ(trw::AnsiToUtf8(Shown("ВЫГРУЗКА")), "НЕТ");
}

// The blank's help: its own file and topic when its header names them, with
// the blank file as the topic text; the language's help of the module the same.
TEST_F(ViewPrint, TheBlanksHelpGoesToTheHelpRouting) {
  static std::vector<std::string> shown;
  shown.clear();
  TViewPrintHooks hooks;
  hooks.ShowHelp = [](const std::string& f, const std::string& text, int topic) {
    shown.push_back(f + "|" + FileNamePart(text) + "|" + std::to_string(topic));
    return true;
  };
  SetViewPrintHooks(hooks);
  EXPECT_TRUE(ShowBlankHelp(view, 0));
  view->Header->HelpFile = "forms.chm", view->Header->HelpTopic = 7;
  view->Header->SetOption(kHdrHelp, true);
  EXPECT_TRUE(view->Module->ShowHelp(0));
  EXPECT_EQ(shown, (std::vector<std::string>{"|INVOICE.BLW|0", "forms.chm|INVOICE.BLW|7"}));
}

// The export event runs its handler with the application in place of the
// program's export; a handler that sets continue_export has it run after.
TEST_F(ViewPrint, TheExportEventComesFirst) {
  std::vector<std::string> boxes;
  SetModalScript([&](const TModalRequest& r) {
    boxes.push_back(r.text);
    return IDOK;
  });
  EXPECT_FALSE(FireExportEvent(view, 0, "WORD"));  // no "Export:Text"
  EXPECT_FALSE(PathExists("call.txt"));
  ASSERT_TRUE(FireExportEvent(view, 1, "NOSUCH"));
  EXPECT_EQ(trw::AnsiToUtf8(ReadAll("call.txt")).substr(0, 25), "Export:Spreadsheet|NOSUCH");
  EXPECT_EQ(boxes, std::vector<std::string>{"Export error: 1"});  // the program's own export ran after it
  EXPECT_FALSE(GetContinueExport());
  // The menu's Calc export offers the event the same way, and no export follows it.
  DeleteFileA("call.txt");
  boxes.clear();
  EXPECT_TRUE(HandleViewPrintCommand(view, 50020));
  EXPECT_EQ(trw::AnsiToUtf8(ReadAll("call.txt")).substr(0, 34), "Export:Spreadsheet|OPENOFFICE CALC");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ViewPrint, TheBlankLanguageReadsAndSetsThePrintSettings) {
  view->Header->Page = TPageSetup{16, 10, 11, 12, 13, 100, kPageShowPages};
  auto texts = [](TStrCollection& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count; ++i) {
      const unsigned char* t = list.ItemAt(i)->Text;
      out.push_back(trw::AnsiToUtf8(t ? std::string(reinterpret_cast<const char*>(t + 1), t[0]) : ""));
    }
    return out;
  };
  auto list = [](std::initializer_list<const char*> items) {
    auto* l = new TStrCollection(10, 10);
    for (const char* s : items) l->Insert(TStrItem::Create(PStr(trw::Utf8ToAnsi(s)).b));
    return std::unique_ptr<TStrCollection>(l);
  };
  // As "настройки печати" reaches them: through the frame the program runs for.
  TSysParamHooks params;
  InstallViewPrintParams(params);
  auto got = list({});
  ASSERT_TRUE(params.GetPrintSettings(frame, got.get()));
  std::vector<std::string> all = texts(*got);
  ASSERT_GE(all.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 7),
            (std::vector<std::string>{"FieldL=10", "FieldR=12", "FieldT=11", "FieldB=13", "Scale=100",
                                      "Horizontal=НЕТ", "ShowPages=ДА"}));

  // Known keys change, unknown keys and unreadable values are skipped.
  auto set = list({"FieldL=25", "Scale=90", "Horizontal=ДА", "ShowPages=НЕТ", "FieldT=x", "Bogus=1", "FieldB",
                   "FieldR=70000"});
  ASSERT_TRUE(params.SetPrintSettings(frame, set.get()));
  const TPageSetup& s = view->Header->Page;
  EXPECT_EQ(s.Left, 25);
  EXPECT_EQ(s.Top, 11);
  EXPECT_EQ(s.Right, 12);
  EXPECT_EQ(s.Bottom, 13);
  EXPECT_EQ(s.Scale, 90);
  EXPECT_EQ(s.Flags, kPageLandscape);
  TPageSetup stored{};
  EXPECT_FALSE(ReadBlankPrintSettings(file, stored));  // not asked to keep them

  auto keep = list({"FieldL=30", "SaveCustom=ДА"});
  SetViewPrintSettings(view, keep.get());
  ASSERT_TRUE(ReadBlankPrintSettings(file, stored));
  EXPECT_EQ(stored.Left, 30);
  DeleteBlankPrintSettings(file);
}

}  // namespace
