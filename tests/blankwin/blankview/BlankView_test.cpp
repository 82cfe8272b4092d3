// A blank opened for filling: its program runs over the typed values and fills
// the output fields, a recalculation keeps what was typed, invalid input stops
// the run, and the system parameters give the blank's file and section and set
// its caption.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "RuntimeFixture.h"
#include "TestFolders.h"
#include "blanks/BlankHeader.h"
#include "accwindows/ChartLib.h"
#include "blanks/TChartObject.h"
#include "formula/builtins/ChartData.h"
#include "blanks/LiveControls.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "core/CodePage.h"
#include "core/EnvLib.h"
#include "formula/compiler/Batch.h"
#include "core/Dates.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/IdeServices.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/Module.h"

namespace {

using blankfiles::TPage;

struct FieldDef {
  int32_t line, width;
  const char* name;
  uint8_t kind, type;
  const char* ident = nullptr;
};

struct EventDef {
  const char* name;
  uint16_t options;
};

bool WriteTestBlank(const std::string& file, const std::vector<FieldDef>& fields,
                    const std::vector<std::string>& formula, bool compiled, const std::vector<EventDef>& events = {},
                    const char* option = nullptr, const char* chartVariable = nullptr) {
  TPage* e = TPage::Make();
  if (!e) return false;
  const std::string page = "  Сумма:\r\n  НДС:\r\n  Всего:\r\n  Файл:\r\n  Раздел:\r\n"_ru;
  e->SetText(page.c_str(), page.size());
  for (const FieldDef& d : fields) {
    auto* f = new TFieldObject(e, 12, d.line, d.width, 1);
    f->Text = d.name, f->FieldKind = d.kind, f->InputType = d.type, f->Decimals = 2;
    if (d.kind) f->KindByteB = 0;
    if (d.ident) f->SetIdent(d.ident, 0);
    f->Normalize(false);
    e->AddObject(f);
  }
  if (chartVariable) {
    TChartObject* c = TChartObject::Make(e);
    c->MoveTo(2, 7);
    c->Data->Rename(chartVariable);
    e->AddObject(c);
  }
  if (option) {  // an option of that variable below the fields
    auto* o = new TOptionObject(e, 40, 1, 14, 1);
    o->Caption = option;
    o->SetVariable(option);
    e->AddObject(o);
  }
  TBlankHeader h(e, "Платежи"_ru, "Проверка"_ru);
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  h.SetCompiledBlank(compiled);
  TBlankFileParts parts;
  parts.Formula = formula;
  for (const EventDef& d : events) {
    TBlankEvent* ev = TBlankEvent::CreateNamed(PStr(d.name).b);
    ev->SetHandler(PStr("L").b, PStr("Событие"_ru).b, d.options);
    parts.Events.Insert(ev);
  }
  parts.Trailer = std::string(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

TFieldEditor* Field(TViewingMachine* v, const std::string& name) {
  for (int32_t i = 0; i < v->Objects->Count; ++i)
    if (auto* f = dynamic_cast<TFieldEditor*>(v->Objects->Object(i)); f && f->Text == name) return f;
  return nullptr;
}

class BlankViewWindow : public RuntimeFixture {
 protected:
  EditorTestApp app;
  std::string dir, file, savedProject, savedCode;
  const char* chartVariable = nullptr;  // a chart of that variable on the page
  TBlankViewFrame* frame = nullptr;
  TViewingMachine* view = nullptr;

  void SetUp() override {
    RuntimeFixture::SetUp();
    BindLangLibrary();
    InitDateSettings();
    InstallDirectInterpreter();
    InstallTextReader();
    InitBuiltins();
    InstallEditorTextSource();
    InstallBlankViewServices();
    TSysParamHooks params;
    InstallBlankViewParams(params);
    SetSysParamHooks(params);
    dir = trwtest::FreshTempFolder("trwblankview" + trwtest::Pid());
    file = dir + "\\PAY.BLW";
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
    savedCode = FolderSettings().codeDir;
    FolderSettings().codeDir = dir;
    // The events' handler: the event's name and its two texts into a file.
    std::string lib = "ФУНКЦИЯ Событие(ТИП_СТРОКА: И, А, Б)\r\n  СОЗДАТЬ(Ф, ТИП_ФАЙЛ)\r\n"_ru
                      "  Ф.НОВАЯ(\""_ru + dir + "\\call.txt\", \"WIN\")\r\n  Ф.ЗАПИСАТЬ(И + \"|\" + А + \"|\" + Б)\r\n"_ru
                      "  Ф.ЗАКРЫТЬ\r\nКОНЕЦ_ФУНКЦИИ\r\n"_ru;
    for (char& ch : lib) ch = char(CharWinToDos(uint8_t(ch)));
    std::ofstream(dir + "\\L.TRL", std::ios::binary) << lib;
  }
  void TearDown() override {
    FolderSettings().projectDir = savedProject;
    FolderSettings().codeDir = savedCode;
    if (frame) TUiObject::Free(frame);
    SetSysParamHooks(TSysParamHooks{});
    SetBlankServices(TBlankServices{});
    trwtest::RemoveTree(dir);
    RuntimeFixture::TearDown();
  }
  // The sum is typed; the outputs show the variables the program sets.
  void Open(const std::vector<std::string>& formula, const std::vector<const char*>& outputs,
            bool compiled = false, const std::vector<EventDef>& events = {}) {
    std::vector<FieldDef> fields{{1, 14, "СУММА"_ru, 0, kInputNumber}};
    int32_t line = 2;
    for (const char* name : outputs) fields.push_back({line++, 50, name, 1, 0});
    OpenFields(fields, formula, compiled, events);
  }
  void OpenFields(const std::vector<FieldDef>& fields, const std::vector<std::string>& formula, bool compiled = false,
                  const std::vector<EventDef>& events = {}, const char* option = nullptr) {
    ASSERT_TRUE(WriteTestBlank(file, fields, formula, compiled, events, option, chartVariable));
    bool refused = false;
    frame = static_cast<TBlankViewFrame*>(app.CreateChecked(TBlankViewFrame::Create(nullptr, false, file), refused));
    if (refused) frame = nullptr;  // freed when it refused
    ASSERT_TRUE(frame) << Errors();
    view = frame->ViewOf();
    ASSERT_TRUE(view);
  }
  // What the last handler call wrote ("" for none); the record is taken away.
  std::string LastCall() {
    std::ifstream in(dir + "\\call.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    in.close();
    DeleteFileA((dir + "\\call.txt").c_str());
    std::string text = s.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }
  // The errors reported so far, for a failure's message.
  static std::string Errors() {
    std::string out;
    for (int i = 0; list && i < list->Count(); ++i)
      out += " | " + trw::AnsiToUtf8(list->At(i)->Text) + " @" + trw::AnsiToUtf8(list->At(i)->PositionText()) + ":" +
             std::to_string(list->At(i)->Line) + ":" + std::to_string(list->At(i)->Column);
    return out;
  }
  void Pump(DWORD ms) {
    for (DWORD end = GetTickCount() + ms; GetTickCount() < end;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      Sleep(10);
    }
  }
};

TEST_F(BlankViewWindow, WaitsOnTheFirstInputAndRecalculatesKeepingTheTypedValue) {
  Open({"НДС = СУММА * 0.2"_ru, "ВСЕГО = СУММА + НДС"_ru}, {"НДС"_ru, "ВСЕГО"_ru});
  TFieldEditor* sum = Field(view, "СУММА"_ru);
  ASSERT_TRUE(sum && sum->Edit);
  EXPECT_EQ(view->Current, sum);
  EXPECT_FALSE(view->Calculated);  // only prepared: the blank waits for input
  EXPECT_EQ(Field(view, "ВСЕГО"_ru)->Shown, "");

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    if (round == 0) sum->SetEditText("1234.5");
    view->RecalcBlank();
    EXPECT_TRUE(view->Calculated);
    EXPECT_EQ(Field(view, "НДС"_ru)->Shown, "246.90");
    EXPECT_EQ(Field(view, "ВСЕГО"_ru)->Shown, "1481.40");
    EXPECT_EQ(sum->EditText(), "1234.50");  // kept, in its display form
  }
}

TEST_F(BlankViewWindow, InvalidInputStopsTheRecalculation) {
  Open({"ВСЕГО = СУММА + 1"_ru}, {"ВСЕГО"_ru});
  TFieldEditor* sum = Field(view, "СУММА"_ru);
  sum->SetEditText("12x");
  view->RecalcBlank();
  EXPECT_FALSE(view->Calculated);
  EXPECT_EQ(Field(view, "ВСЕГО"_ru)->Shown, "");
  EXPECT_EQ(view->Current, sum);
  sum->SetEditText("12");
  view->RecalcBlank();
  EXPECT_TRUE(view->Calculated);
  EXPECT_EQ(Field(view, "ВСЕГО"_ru)->Shown, "13.00");
}

// АТРИБУТ and УСТ_АТРИБУТ hand these names to the system parameters.
TEST_F(BlankViewWindow, TheSystemParametersOfTheModuleAnswerFromItsBlank) {
  Open({"ВСЕГО = СУММА"_ru}, {"ВСЕГО"_ru});
  ASSERT_TRUE(view->Module);
  PStr text;
  ASSERT_TRUE(GetModuleAttr(view->Module, PStr("файл_бланка"_ru).b, text));
  EXPECT_EQ(std::string(text.View()), file);
  ASSERT_TRUE(GetModuleAttr(view->Module, PStr("раздел"_ru).b, text));
  EXPECT_EQ(std::string(text.View()), "Платежи"_ru);
  ASSERT_TRUE(SetModuleAttr(view->Module, PStr("название"_ru).b, PStr("Новое название"_ru).b));
  char caption[256] = {};
  GetWindowTextA(frame->Window, caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "Новое название"_ru);
  EXPECT_EQ(GetViewOfWindow(frame), view);
  EXPECT_EQ(GetViewOfWindow(nullptr), nullptr);
  // A module of no blank window has no blank file.
  TModuleBase* other = CreateModuleByKind(kModuleInterpreter, nullptr, PStr("X").b, "X.TXT");
  EXPECT_FALSE(other && GetModuleAttr(other, PStr("файл_бланка"_ru).b, text));
  FreeModuleByKind(other);
}

TEST_F(BlankViewWindow, TheBlankGivesTheSamePageCompiledAndInterpreted) {
  std::vector<std::string> shown[2];
  for (int compiled = 0; compiled < 2; ++compiled) {
    SCOPED_TRACE(compiled);
    if (frame) TUiObject::Free(frame), frame = nullptr;
    file = dir + (compiled ? "\\PAYC.BLW" : "\\PAYI.BLW");
    Open({"НДС = СУММА * 0.2"_ru, "ИТОГО = СУММА + НДС"_ru, "ПРОПИСЬ = СУММАП(ИТОГО)"_ru},
         {"НДС"_ru, "ИТОГО"_ru, "ПРОПИСЬ"_ru}, compiled != 0);
    Field(view, "СУММА"_ru)->SetEditText("1234.5");
    view->RecalcBlank();
    EXPECT_TRUE(view->Calculated);
    for (const char* name : {"НДС"_ru, "ИТОГО"_ru, "ПРОПИСЬ"_ru}) shown[compiled].push_back(Field(view, name)->Shown);
  }
  EXPECT_EQ(shown[0][1], "1481.40");
  EXPECT_FALSE(shown[0][2].empty());
  EXPECT_EQ(shown[0], shown[1]);
}

// The text commands other programs send: exact upper-case words, parameters
// only where allowed, and "PRINT" refusing a bad request without printing.
TEST_F(BlankViewWindow, TextCommandsFromOtherPrograms) {
  Open({"ИТОГО = СУММА + 1"_ru}, {"ИТОГО"_ru});
  static std::vector<TPrintOptions> printed;
  printed.clear();
  SetViewPrintRequestHook([](TViewingMachine*, const TPrintOptions& r) {
    printed.push_back(r);
    return true;
  });
  const std::vector<std::string> some{"x"};
  EXPECT_FALSE(view->ExecBlankCommand("RECALC", &some));
  EXPECT_FALSE(view->Calculated);
  EXPECT_FALSE(view->ExecBlankCommand("recalc", nullptr));
  EXPECT_FALSE(view->ExecBlankCommand("NOSUCH", nullptr));
  EXPECT_TRUE(view->ExecBlankCommand("RECALC", nullptr));
  EXPECT_TRUE(view->Calculated);
  EXPECT_TRUE(view->ExecBlankCommand("REFRESH", nullptr));
  EXPECT_FALSE(view->ExecBlankCommand("REFRESH", &some));

  struct Case {
    std::vector<std::string> parameters;
    bool ok;
  } cases[] = {
      {{"copies=0"}, false},           {{"printer=A", "printer=B"}, false}, {{"copies=70000"}, false},
      {{"pages=1"}, false},            {{"printer="}, false},                {{"=A"}, false},
      {{"no equals"}, false},          {{"from=1a"}, false},
      {{" Copies = 2", "printer= P 1 ", "from=1", "to=3", "file=out.prn"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.front());
    printed.clear();
    EXPECT_EQ(view->ExecBlankCommand("PRINT", &c.parameters), c.ok);
    EXPECT_EQ(printed.size(), c.ok ? 1u : 0u);
  }
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].Copies, 2);
  EXPECT_EQ(printed[0].PrinterName, "P 1");
  EXPECT_EQ(printed[0].FirstPage, 1);
  EXPECT_EQ(printed[0].LastPage, 3);
  EXPECT_EQ(printed[0].OutputFile, "out.prn");
  printed.clear();
  EXPECT_TRUE(view->ExecBlankCommand("PRINT", nullptr));  // everything left to the printing
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].Copies, -1);
  SetViewPrintRequestHook(nullptr);
  EXPECT_FALSE(view->ExecBlankCommand("PRINT", nullptr));  // no printing installed
}

// A field may be named like a method of the language's objects.
TEST_F(BlankViewWindow, AFieldNamedLikeAMethodCompiles) {
  std::string shown[2];
  for (int compiled = 0; compiled < 2; ++compiled) {
    SCOPED_TRACE(compiled);
    if (frame) TUiObject::Free(frame), frame = nullptr;
    file = dir + (compiled ? "\\TOTC.BLW" : "\\TOTI.BLW");
    Open({"ВСЕГО = СУММА + 1"_ru}, {"ВСЕГО"_ru}, compiled != 0);
    Field(view, "СУММА"_ru)->SetEditText("10");
    view->RecalcBlank();
    EXPECT_TRUE(view->Calculated) << Errors();
    shown[compiled] = Field(view, "ВСЕГО"_ru)->Shown;
  }
  EXPECT_EQ(shown[0], "11.00");
  EXPECT_EQ(shown[0], shown[1]);
}

// The chart's data goes into the program's variable of its name and comes
// back with what the program added, for the chart to show.
TEST_F(BlankViewWindow, TheChartShowsWhatTheProgramPutIntoItsVariable) {
  chartVariable = "ГР"_ru;
  for (int compiled = 0; compiled < 2; ++compiled) {
    SCOPED_TRACE(compiled);
    if (frame) TUiObject::Free(frame), frame = nullptr;
    file = dir + (compiled ? "\\CHARTC.BLW" : "\\CHARTI.BLW");
    Open({"ГР.сброс_значений"_ru, "ГР.добавить_значение(СУММА)"_ru, "ГР.добавить_значение(2, 1)"_ru,
          "ГР.иксовое_значение(\"янв\")"_ru},
         {}, compiled != 0);
    TChartViewObject* chart = nullptr;
    for (int32_t i = 0; i < view->Objects->Count && !chart; ++i)
      chart = dynamic_cast<TChartViewObject*>(view->Objects->Object(i));
    ASSERT_TRUE(chart);
    for (int run = 0; run < 2; ++run) {
      Field(view, "СУММА"_ru)->SetEditText("7");
      view->RecalcBlank();
      EXPECT_TRUE(view->Calculated) << Errors();
      ASSERT_EQ(chart->Data->SeriesCount(), 2) << Errors();
      EXPECT_EQ(chart->Data->Series[0], std::vector<float>{7});
      EXPECT_EQ(chart->Data->Series[1], std::vector<float>{2});
      EXPECT_EQ(chart->Data->XTexts, std::vector<std::string>{"янв"_ru});
      EXPECT_TRUE(chart->Chart);  // the library's chart was set from the data
    }
  }
  chartVariable = nullptr;
}

namespace {
// Pixels a paint of the object changed on a white page of the view's device
// (the test's view has no size of its own).
int PaintedPixels(TViewingMachine* view, TBlankObject* o) {
  RECT client{0, 0, 800, 600};
  HDC screen = GetDC(view->Window);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  o->Paint(dc, 0);
  int changed = 0;
  for (int y = 0; y < client.bottom; y += 2)
    for (int x = 0; x < client.right; x += 2) changed += GetPixel(dc, x, y) != RGB(255, 255, 255);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(view->Window, screen);
  return changed;
}
}  // namespace

// A chart without values paints nothing; the title gaps grow by a character
// height for the right, the main and the bottom title.
TEST_F(BlankViewWindow, TheChartPaintsOnlyWithValuesAndMakesRoomForItsTitles) {
  chartVariable = "ГР"_ru;
  Open({"ГР.сброс_значений"_ru}, {});
  chartVariable = nullptr;
  TChartViewObject* chart = nullptr;
  for (int32_t i = 0; i < view->Objects->Count && !chart; ++i)
    chart = dynamic_cast<TChartViewObject*>(view->Objects->Object(i));
  ASSERT_TRUE(chart);
  Field(view, "СУММА"_ru)->SetEditText("7");
  view->RecalcBlank();
  ASSERT_TRUE(chart->Chart);
  EXPECT_EQ(PaintedPixels(view, chart), 0);
  chart->Data->AddValue(0, 5);
  chart->Data->AddValue(0, 8);
  ASSERT_TRUE(chart->Prepare());
  EXPECT_GT(PaintedPixels(view, chart), 100);

  auto gaps = [&] {
    std::vector<int32_t> v;
    for (int p : {9, 10, 21, 22}) {
      int32_t x = 0;
      EXPECT_TRUE(ElemChartGetProp(chart->Chart, p, &x)) << p;
      v.push_back(x);
    }
    return v;
  };
  std::vector<int32_t> blank = gaps();
  const int32_t line = blank[3] - blank[2];  // one character height under the plot
  EXPECT_GT(line, 0);
  EXPECT_EQ(blank[0], blank[2]);
  EXPECT_EQ(blank[1], blank[2]);
  chart->Data->SetTitle("Итоги"_ru, kTitleMain);
  chart->Data->SetTitle("месяц"_ru, kTitleBottom);
  chart->Data->SetTitle("руб."_ru, kTitleRight);
  ASSERT_TRUE(chart->Prepare());
  EXPECT_EQ(gaps(), (std::vector<int32_t>{blank[0] + line, blank[1] + line, blank[2] + line, blank[3] + line}));
}

// Clicks with modifiers on an output field, keys with Ctrl or Shift,
// "Recalc" after a full run and the timers call the blank's handlers; none
// starts inside another.
TEST_F(BlankViewWindow, TheViewFiresTheBlankEvents) {
  Open({"ВСЕГО = СУММА + 1"_ru}, {"ВСЕГО"_ru}, false,
       {{"Recalc", 0}, {"Ctrl+Shift+Click", kEventRefresh}, {"Shift+F5", 0}, {"Timer:100", 0}, {"Timer:0", 0},
        {"Timer:x", 0}});
  EXPECT_EQ(view->Timers.Count(), 1);  // 0 and letters start no timer
  TFieldEditor* sum = Field(view, "СУММА"_ru);
  sum->SetEditText("5");
  view->Handler = true;  // a tick inside a handler is dropped
  Pump(400);
  EXPECT_EQ(LastCall(), "");
  view->Handler = false;
  KillTimer(view->Window, 10000);  // the timer is looked at last

  view->RecalcBlank();
  EXPECT_EQ(LastCall(), "");  // "Recalc" follows the run, posted
  Pump(100);
  EXPECT_EQ(LastCall(), "Recalc||") << Errors();

  TFieldEditor* total = Field(view, "ВСЕГО"_ru);
  ASSERT_EQ(total->Shown, "6.00");
  RECT r;
  total->GetScreenRect(r);
  LPARAM at = MAKELPARAM(r.left + 2, r.top + 2);
  SendMessageA(view->Window, WM_LBUTTONDOWN, MK_CONTROL | MK_SHIFT, at);
  EXPECT_EQ(LastCall(), "Ctrl+Shift+Click|ВСЕГО|6.00"_ru);
  SendMessageA(view->Window, WM_LBUTTONDOWN, MK_SHIFT, at);  // the blank has no "Shift+Click"
  EXPECT_EQ(LastCall(), "");

  view->Running = true;  // no handler while the program runs
  EXPECT_FALSE(view->FireBlankEvent("Recalc", "", false, ""));
  view->Running = false;
  EXPECT_EQ(LastCall(), "");
  EXPECT_FALSE(view->FireBlankEvent("Shift+F6", "", false, ""));
  EXPECT_TRUE(view->FireBlankEvent(" shift+f5 ", "a", false, "b"));
  EXPECT_EQ(LastCall(), "Shift+F5|a|b");
  EXPECT_EQ(sum->EditText(), "5.00");  // a handler keeps what was typed

  SetTimer(view->Window, 10000, 100, nullptr);
  Pump(400);
  EXPECT_EQ(LastCall(), "Timer:100||");

  // Without its library the handler fails: reported once, the timer stopped.
  DeleteFileA((dir + "\\L.TRL").c_str());
  int32_t before = list ? list->Count() : 0;
  Pump(300);
  int32_t once = list ? list->Count() : 0;
  EXPECT_GT(once, before);
  Pump(500);
  EXPECT_EQ(list ? list->Count() : 0, once) << Errors();
}

// A compiled blank calls its handlers through the calls its compilation kept,
// without the library's text; an interpreted one keeps none and needs the text.
TEST_F(BlankViewWindow, ACompiledBlankCallsItsHandlersThroughTheCompiledCall) {
  const std::string lib = dir + "\\L.TRL";
  for (int compiled = 0; compiled < 2; ++compiled) {
    SCOPED_TRACE(compiled);
    if (frame) TUiObject::Free(frame), frame = nullptr;
    std::string text = "ФУНКЦИЯ Событие(ТИП_СТРОКА: И, А, Б)\r\nКОНЕЦ_ФУНКЦИИ\r\n"_ru;
    for (char& ch : text) ch = char(CharWinToDos(uint8_t(ch)));
    std::ofstream(lib, std::ios::binary) << text;
    file = dir + (compiled ? "\\EVC.BLW" : "\\EVI.BLW");
    Open({"ИТОГО = СУММА + 1"_ru}, {"ИТОГО"_ru}, compiled != 0, {{"Shift+F5", 0}, {"Recalc", 0}});
    for (const char* name : {"Shift+F5", "Recalc"}) {
      TBlankEvent* e = FindBlankEvent(PStr(name).b, &view->Parts.Events);
      ASSERT_TRUE(e);
      EXPECT_EQ(e->GetCallCode() != nullptr, compiled != 0) << name;
    }
    EXPECT_TRUE(view->FireBlankEvent("Shift+F5", "a", false, "b")) << Errors();
    ASSERT_TRUE(DeleteFileA(lib.c_str()));
    EXPECT_EQ(view->FireBlankEvent("Shift+F5", "a", false, "b"), compiled != 0) << Errors();
    // A handler the compilation did not see stops compiled code at its start.
    TBlankEvent* added = TBlankEvent::CreateNamed(PStr("F9").b);
    added->SetHandler(PStr("L").b, PStr("Событие"_ru).b, 0);
    view->Parts.Events.Insert(added);
    list->Clear();
    EXPECT_EQ(view->RunBlankProgram(true), compiled == 0) << Errors();
    EXPECT_EQ(Errors().find("_M:F9 : обработчик события не найден") != std::string::npos, compiled != 0)
        << Errors();
  }
}

// "Компиляция всех бланков" over a folder of good and bad blanks: the blanks
// set to compiled mode are compiled, each in a view that never shows.
TEST_F(BlankViewWindow, AllBlanksCompileWithExactCounts) {
  ASSERT_TRUE(LoadEnvLibrary());
  std::string saved = GetBlankDirList();
  SetBlankDirList(dir);
  RebuildDirLists();
  FreeBlankListCache();
  InstallBlankBatch();
  std::vector<FieldDef> fields{{1, 14, "СУММА"_ru, 0, kInputNumber}, {2, 20, "ИТОГО"_ru, 1, 0}};
  const std::vector<std::string> good{"ИТОГО = СУММА * 2"_ru}, bad{"ИТОГО = СУММА * (2"_ru};
  ASSERT_TRUE(WriteTestBlank(dir + "\\G1.BLW", fields, good, true));
  ASSERT_TRUE(WriteTestBlank(dir + "\\G2.BLW", fields, good, true));
  ASSERT_TRUE(WriteTestBlank(dir + "\\B1.BLW", fields, bad, true));
  ASSERT_TRUE(WriteTestBlank(dir + "\\PLAIN.BLW", fields, bad, false));  // interpreted: not compiled
  const uint16_t flags = kBatchNoProgress | kBatchInner;
  CompileAllBlanks(flags);
  EXPECT_EQ(GetBatchSuccess(), 2) << Errors();
  EXPECT_EQ(GetBatchErrors(), 1);
  EXPECT_EQ(GetBatchSkipped(), 0);
  // Minimal: only what is out of date; the failed one is tried again. (The
  // blanks are made an hour older than their code.)
  for (const char* name : {"G1", "G2", "B1", "PLAIN"}) {
    HANDLE h = CreateFileA((dir + "\\" + name + ".BLW").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    ULARGE_INTEGER u{{t.dwLowDateTime, t.dwHighDateTime}};
    u.QuadPart -= 36000000000ull;
    t = {u.LowPart, u.HighPart};
    SetFileTime(h, nullptr, nullptr, &t);
    CloseHandle(h);
  }
  CompileAllBlanks(flags | kBatchMinimal);
  EXPECT_EQ(GetBatchSuccess(), 2);
  EXPECT_EQ(GetBatchErrors(), 1);
  EXPECT_EQ(GetBatchSkipped(), 2);
  SetBatchDocumentHooks({});
  FreeBlankListCache();
  SetBlankDirList(saved);
  RebuildDirLists();
  FreeEnvLibrary();
}

}  // namespace

namespace {

// The page's fields as "name@line" (output fields placed by the program have no name).
int32_t CountFields(TViewingMachine* v) {
  int32_t n = 0;
  for (int32_t i = 0; i < v->Objects->Count; ++i) n += dynamic_cast<TFieldEditor*>(v->Objects->Object(i)) ? 1 : 0;
  return n;
}

}  // namespace

// Lines go in and out of the page with the objects below them; fields the
// program places size themselves by their value and extend the page; a
// recalculation starts from the page of the file again.
TEST_F(BlankViewWindow, ProgramsChangeThePageOfTheRunOnly) {
  for (int compiled = 0; compiled < 2; ++compiled) {
    SCOPED_TRACE(compiled);
    if (frame) TUiObject::Free(frame), frame = nullptr;
    file = dir + (compiled ? "\\PGC.BLW" : "\\PGI.BLW");
    view = nullptr;
    OpenFields({{1, 14, "СУММА"_ru, 0, kInputNumber}, {3, 14, "ИТОГ"_ru, 1, 0}},
               {"ИТОГ = СУММА"_ru, "ВСТАВИТЬ_СТРОКУ(2, 2)"_ru, "ВЫВЕСТИ(5, 40, 12.5)"_ru,
                "ВЫВЕСТИ(30, 1, \"abc\", 20, 3)"_ru, "ВСТАВИТЬ_РАМКУ(1, 1, 0, 0)"_ru},
               compiled != 0);
    ASSERT_TRUE(view);
    const int32_t fileLines = view->LineCount(), fileObjects = view->Objects->Count;
    EXPECT_TRUE(view->InsertPageLine(fileLines + 5));  // past the end: one line appended
    EXPECT_EQ(view->LineCount(), fileLines + 1);
    EXPECT_FALSE(view->InsertPageLine(0));
    EXPECT_FALSE(view->DeletePageLine(view->LineCount() + 1));
    EXPECT_TRUE(view->DeletePageLine(view->LineCount()));
    Field(view, "СУММА"_ru)->SetEditText("7");
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      view->RecalcBlank();
      ASSERT_TRUE(view->Calculated) << Errors();
      // The two lines moved the output below them; the sum above stays.
      EXPECT_EQ(Field(view, "ИТОГ"_ru)->Y, 5);
      EXPECT_EQ(Field(view, "СУММА"_ru)->Y, 1);
      EXPECT_EQ(Field(view, "СУММА"_ru)->EditText(), "7.00");
      EXPECT_EQ(Field(view, "ИТОГ"_ru)->Shown, "7.00");
      EXPECT_GE(view->LineCount(), 40);  // reaches the field placed at line 40
      EXPECT_EQ(view->Objects->Count, fileObjects + 3);  // not one more on the second run
      auto* number = dynamic_cast<TFieldEditor*>(view->ObjectAt(5, 40));
      ASSERT_TRUE(number);
      EXPECT_EQ(number->Shown, "12.5");
      EXPECT_EQ(number->Width, 4);
      EXPECT_EQ(number->Height, 1);
      auto* text = dynamic_cast<TFieldEditor*>(view->ObjectAt(30, 1));
      ASSERT_TRUE(text);
      EXPECT_EQ(text->Width, 20);
      EXPECT_EQ(text->Height, 3);
      EXPECT_EQ(text->Shown, "abc");
    }
    EXPECT_EQ(CountFields(view), 4);
  }
}

// КОПИРОВАТЬ_БЛАНК numbers the identified fields of each copy; СЧИТАТЬ_ГРАФУ
// and ЗАП_ГРАФУ reach them by name and number; the same numbers copied again
// are reported once each.
TEST_F(BlankViewWindow, CopiedLinesNumberTheirFields) {
  OpenFields({{1, 14, "СУММА"_ru, 0, kInputNumber}, {2, 10, ""_ru, 1, 0, "Ст"_ru}, {3, 10, ""_ru, 1, 0, "Цн"_ru},
              {5, 10, "ИТОГ"_ru, 1, 0}},
             {"КОПИРОВАТЬ_БЛАНК(\"\", 2, 2, 0, 5)"_ru, "КОПИРОВАТЬ_БЛАНК(\"\", 2, 2, 3, 5)"_ru,
              "ЗАП_ГРАФУ(\"второй\", \"Ст\", 3)"_ru, "ЗАП_ГРАФУ(42, \"Цн\", 4)"_ru,
              "ИТОГ = СЧИТАТЬ_ГРАФУ(\"Ст\", 3) + \"/\" + СЧИТАТЬ_ГРАФУ(\"Цн\", 4) + \"/\" + "
              "СЧИТАТЬ_ГРАФУ(\"Нет\", 2) + \"/\""_ru});
  const int32_t lines = view->LineCount();
  Field(view, "СУММА"_ru)->SetEditText("1");
  view->RecalcBlank();
  ASSERT_TRUE(view->Calculated) << Errors();
  EXPECT_EQ(view->LineCount(), lines + 6);  // three copies of two lines, one after the other
  for (int32_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    TBlankObject* st = view->ObjectByIdent("Ст"_ru, n);
    TBlankObject* cn = view->ObjectByIdent("Цн"_ru, n);
    ASSERT_TRUE(st && cn);
    EXPECT_EQ(st->Y, 6 + 2 * (n - 1));
    EXPECT_EQ(cn->Y, 7 + 2 * (n - 1));
  }
  EXPECT_EQ(Field(view, "ИТОГ"_ru)->Y, 5);  // above the copies' place
  EXPECT_EQ(Field(view, "ИТОГ"_ru)->Shown, "второй/42.00//"_ru);
  EXPECT_EQ(static_cast<TFieldEditor*>(view->ObjectByIdent("Ст"_ru, 2))->Shown, "второй"_ru);
  EXPECT_EQ(Errors().find("повторяющийся"_ru), std::string::npos) << Errors();

  // The same numbers again: each reported once as a duplicate.
  EXPECT_TRUE(view->CopyFragment(nullptr, 2, 2, 1, 2, view->LineCount()));
  int duplicates = 0;
  for (int i = 0; list && i < list->Count(); ++i) {
    std::string text = list->At(i)->Text;
    if (text.find("повторяющийся идентификатор графы"_ru) != std::string::npos) ++duplicates;
  }
  EXPECT_EQ(duplicates, 4) << Errors();
  EXPECT_NE(Errors().find("Ст #1: повторяющийся идентификатор графы"), std::string::npos) << Errors();

  // Lines of another blank, read without a window; a blank that is not there changes nothing.
  const std::string other = dir + "\\OTHER.BLW";
  ASSERT_TRUE(WriteTestBlank(other, {{2, 10, ""_ru, 1, 0, "Др"_ru}}, {}, false));
  const int32_t before = view->LineCount();
  EXPECT_TRUE(view->CopyBlankLines(other, 2, 1, 5, 2, 1));
  EXPECT_EQ(view->LineCount(), before + 2);
  ASSERT_TRUE(view->ObjectByIdent("Др"_ru, 6));
  EXPECT_EQ(view->ObjectByIdent("Др"_ru, 5)->Y, 2);
  EXPECT_EQ(view->Lines->Line(2)->Text, std::string("  НДС:"_ru));
  EXPECT_FALSE(view->CopyBlankLines(dir + "\\NONE.BLW", 1, 1, 1, 1, 1));
  EXPECT_EQ(view->LineCount(), before + 2);
}

// ЗАП_ГРАФУ takes a field from its own expression and sets an option from a
// logical or its text; ФОКУС moves the cursor to an input field by its variable.
TEST_F(BlankViewWindow, FieldsAndOptionsByIdentifierAndTheFocus) {
  OpenFields({{1, 14, "СУММА"_ru, 0, kInputNumber}, {2, 14, "ДАТА"_ru, 0, kInputDate}, {3, 20, "ИТОГ"_ru, 1, 0, "Ит"_ru}},
             {"ИТОГ = СУММА"_ru, "ЗАП_ГРАФУ(\"ДА\", \"СРОЧНО\")"_ru, "ЗАП_ГРАФУ(\"может\", \"СРОЧНО\")"_ru,
              "ЗАП_ГРАФУ(\"вручную\", \"Ит\")"_ru, "ФОКУС(\"ДАТА\")"_ru},
             false, {}, "СРОЧНО"_ru);
  Field(view, "СУММА"_ru)->SetEditText("5");
  view->RecalcBlank();
  ASSERT_TRUE(view->Calculated) << Errors();
  auto* option = dynamic_cast<TOptionViewObject*>(view->ObjectByIdent("СРОЧНО"_ru, 0));
  ASSERT_TRUE(option);
  EXPECT_TRUE(option->IsChecked());  // "ДА" checks it; an unreadable text leaves it
  std::string text;
  ASSERT_TRUE(view->GetFieldValueByIdent("СРОЧНО"_ru, 0, text));
  EXPECT_EQ(text, "ДА"_ru);
  auto* total = dynamic_cast<TFieldEditor*>(view->ObjectByIdent("Ит"_ru, 0));
  ASSERT_TRUE(total);
  EXPECT_EQ(total->Text, "");  // its variable is gone: the program's value stays
  EXPECT_EQ(total->Shown, "вручную"_ru);
  EXPECT_FALSE(view->SetFieldValueByIdent("СРОЧНО"_ru, 0, kTypeString, PStr("может"_ru).b));
  EXPECT_FALSE(view->GetFieldValueByIdent("Нет"_ru, 0, text));
  EXPECT_EQ(view->Current, Field(view, "ДАТА"_ru));
}

// РАЗМЕР_ТЕКСТА measures in the view's cells: an empty text is one digit wide,
// and a font of 24 points is taller than a line. (Compiled: the direct
// interpreter does not make a font object with СОЗДАТЬ in a blank's program.)
TEST_F(BlankViewWindow, TextIsMeasuredInCells) {
  OpenFields({{1, 14, "СУММА"_ru, 0, kInputNumber}, {2, 14, "ИТОГ"_ru, 1, 0}, {3, 14, "ВЫС"_ru, 1, 0}},
             {"СОЗДАТЬ(Ш, ТИП_ШРИФТ)"_ru, "Ш.размер = 24"_ru, "РАЗМЕР_ТЕКСТА(Ш, \"\", А)"_ru,
              "РАЗМЕР_ТЕКСТА(Ш, \"0\", Б, В)"_ru, "ИТОГ = А / Б"_ru, "ВЫС = ?(В > 1, 1, 0)"_ru},
             true);
  view->RecalcBlank();
  ASSERT_TRUE(view->Calculated) << Errors();
  EXPECT_EQ(Field(view, "ИТОГ"_ru)->Shown, "1.00");
  EXPECT_EQ(Field(view, "ВЫС"_ru)->Shown, "1.00");
}
