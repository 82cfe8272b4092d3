// A blank opened for filling: its program runs over the typed values and fills
// the output fields, a recalculation keeps what was typed, invalid input stops
// the run, and the system parameters give the blank's file and section and set
// its caption.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TestFolders.h"
#include "blanks/BlankHeader.h"
#include "blankwin/blankview/BlankView.h"
#include "core/Dates.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/IdeServices.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/Module.h"

namespace {

class TPage : public TUniEditor {
 public:
  static TPage* Make() {
    auto* e = new TPage(nullptr);
    if (!e->Init()) return nullptr;
    return e;
  }
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }

 protected:
  explicit TPage(TUiObject* parent) : TUniEditor(parent) {}
};

struct FieldDef {
  int32_t line, width;
  const char* name;
  uint8_t kind, type;
};

bool WriteTestBlank(const std::string& file, const std::vector<FieldDef>& fields,
                    const std::vector<std::string>& formula, bool compiled) {
  TPage* e = TPage::Make();
  if (!e) return false;
  const std::string page = "  Сумма:\r\n  НДС:\r\n  Всего:\r\n  Файл:\r\n  Раздел:\r\n"_ru;
  e->SetText(page.c_str(), page.size());
  for (const FieldDef& d : fields) {
    auto* f = new TFieldObject(e, 12, d.line, d.width, 1);
    f->Text = d.name, f->FieldKind = d.kind, f->InputType = d.type, f->Decimals = 2;
    if (d.kind) f->KindByteB = 0;
    f->Normalize(false);
    e->AddObject(f);
  }
  TBlankHeader h(e, "Платежи"_ru, "Проверка"_ru);
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  h.SetCompiledBlank(compiled);
  TBlankFileParts parts;
  parts.Formula = formula;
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

class BlankViewWindow : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir, file;
  TBlankViewFrame* frame = nullptr;
  TViewingMachine* view = nullptr;

  void SetUp() override {
    BindLangLibrary();
    InitDateSettings();
    InstallDirectInterpreter();
    InitBuiltins();
    InstallEditorTextSource();
    InstallBlankViewServices();
    TSysParamHooks params;
    InstallBlankViewParams(params);
    SetSysParamHooks(params);
    dir = trwtest::FreshTempFolder("trwblankview" + trwtest::Pid());
    file = dir + "\\PAY.BLW";
  }
  void TearDown() override {
    if (frame) TUiObject::Free(frame);
    SetSysParamHooks(TSysParamHooks{});
    SetBlankServices(TBlankServices{});
    trwtest::RemoveTree(dir);
  }
  // The sum is typed; the outputs show the variables the program sets.
  void Open(const std::vector<std::string>& formula, const std::vector<const char*>& outputs,
            bool compiled = false) {
    std::vector<FieldDef> fields{{1, 14, "СУММА"_ru, 0, kInputNumber}};
    int32_t line = 2;
    for (const char* name : outputs) fields.push_back({line++, 50, name, 1, 0});
    ASSERT_TRUE(WriteTestBlank(file, fields, formula, compiled));
    bool refused = false;
    frame = static_cast<TBlankViewFrame*>(app.CreateChecked(TBlankViewFrame::Create(nullptr, false, file), refused));
    if (refused) frame = nullptr;  // freed when it refused
    ASSERT_TRUE(frame);
    view = frame->ViewOf();
    ASSERT_TRUE(view);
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

}  // namespace
