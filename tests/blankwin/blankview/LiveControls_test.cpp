// A filled blank's button and check box as real controls of the view: a click
// fires the button's event, switching the box fires its event with "ДА" and
// "НЕТ", Tab walks from the fields onto them, and the box's value goes into an
// archive record and comes back from one.
#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "TestFolders.h"
#include "blanks/BlankArchive.h"
#include "blanks/BlankHeader.h"
#include "blanks/LiveControls.h"
#include "blankwin/blankview/BlankView.h"
#include "blankwin/blankview/ViewArchive.h"
#include <fstream>

#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "editors/IdeServices.h"
#include "formula/compiler/ModuleKinds.h"
#include "core/UiText.h"
#include "formula/builtins/Registry.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

namespace {
class TPage : public TUniEditor {
 public:
  static TPage* Make() {
    auto* e = new TPage(nullptr);
    return e->Init() ? e : nullptr;
  }
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }

 protected:
  explicit TPage(TUiObject* parent) : TUniEditor(parent) {}
};

bool WriteLiveBlank(const std::string& file) {
  TPage* e = TPage::Make();
  if (!e) return false;
  const std::string page = "  Номер:\r\n\r\n\r\n\r\n"_ru;
  e->SetText(page.c_str(), page.size());
  auto* f = new TFieldObject(e, 12, 1, 10, 1);
  f->Text = "НОМЕР"_ru, f->InputType = kInputString;
  f->Normalize(false);
  e->AddObject(f);
  auto* b = new TButtonObject(e, 3, 3, 12, 2);
  b->Caption = "Нажми"_ru, b->Name = "КНОПКА"_ru, b->EventName = "Нажатие"_ru;
  e->AddObject(b);
  auto* o = new TOptionObject(e, 20, 3, 14, 1);
  o->Caption = "Срочно"_ru, o->EventName = "Флаг"_ru;
  o->SetVariable("ФЛАГ"_ru);
  e->AddObject(o);
  TBlankHeader h(e, "Заказы"_ru, "Заказ"_ru);
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  TBlankEvent* ev = TBlankEvent::CreateNamed(PStr("Нажатие"_ru).b);
  ev->SetHandler(PStr("EVENTS").b, PStr("НаСобытие"_ru).b, 0);
  parts.Events.Insert(ev);
  parts.Formula = {"НОМЕР = НОМЕР"_ru};
  parts.Trailer = std::string(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

std::vector<std::string> gFired;
bool (*gRealFire)(TUniEditor*, const std::string&, const std::string&, const std::string&) = nullptr;

template <class T>
T* Find(TViewingMachine* v) {
  for (int32_t i = 0; i < v->Objects->Count; ++i)
    if (auto* o = dynamic_cast<T*>(v->Objects->Object(i))) return o;
  return nullptr;
}

class LiveControls : public ::testing::Test {
 protected:
  EditorTestApp app;
  std::string dir;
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
    TLiveViewHooks hooks = LiveViewHooks();
    gRealFire = hooks.FireEvent;
    hooks.FireEvent = [](TUniEditor*, const std::string& event, const std::string& name, const std::string& text) {
      gFired.push_back(event + "|" + name + "|" + text);
      return true;
    };
    SetLiveViewHooks(hooks);
    gFired.clear();
    dir = trwtest::FreshTempFolder("trwlive" + trwtest::Pid());
    std::string file = dir + "\\LIVE.BLW";
    ASSERT_TRUE(WriteLiveBlank(file));
    bool refused = false;
    frame = static_cast<TBlankViewFrame*>(app.CreateChecked(TBlankViewFrame::Create(nullptr, false, file), refused));
    ASSERT_TRUE(frame && !refused);
    view = frame->ViewOf();
    ASSERT_TRUE(view);
  }
  void TearDown() override {
    if (frame) TUiObject::Free(frame);
    SetSysParamHooks(TSysParamHooks{});
    SetBlankServices(TBlankServices{});
    trwtest::RemoveTree(dir);
  }
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
};

TEST_F(LiveControls, ClicksFireTheEventsWithTheBoxState) {
  auto* button = Find<TButtonViewObject>(view);
  auto* option = Find<TOptionViewObject>(view);
  ASSERT_TRUE(button && button->Control && button->Control->Window);
  ASSERT_TRUE(option && option->Control && option->Control->Window);
  SendMessageA(button->Control->Window, BM_CLICK, 0, 0);
  SendMessageA(option->Control->Window, BM_CLICK, 0, 0);
  SendMessageA(option->Control->Window, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(gFired, (std::vector<std::string>{"Нажатие|КНОПКА|Нажми"_ru, "Флаг|ФЛАГ|ДА"_ru, "Флаг|ФЛАГ|НЕТ"_ru}));
  EXPECT_TRUE(option->IsModified());
}

TEST_F(LiveControls, TabWalksFromTheFieldOntoTheControls) {
  auto* button = Find<TButtonViewObject>(view);
  auto* option = Find<TOptionViewObject>(view);
  Pump();
  view->NextInputObject(true, VK_TAB);
  EXPECT_EQ(GetFocus(), button->Control->Window);
  SendMessageA(button->Control->Window, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), option->Control->Window);
  SendMessageA(option->Control->Window, WM_KEYDOWN, VK_TAB, 0);
  ASSERT_TRUE(view->Current && view->Current->Edit);
  EXPECT_EQ(GetFocus(), view->Current->Edit);
  EXPECT_TRUE(gFired.empty());
}

TEST_F(LiveControls, TheBoxGoesIntoTheRecordAndBack) {
  auto* option = Find<TOptionViewObject>(view);
  option->SetChecked(true);
  std::unique_ptr<TArchiveRecord> record = CollectFieldValues(view, "ФЛАГ"_ru);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->IdentIndex, 0);
  EXPECT_EQ(record->Values[0].Type, 6);
  EXPECT_EQ(record->Values[0].Value, 1);
  option->SetChecked(false);
  ApplyFieldValues(view, *record);
  EXPECT_TRUE(option->IsChecked());
  EXPECT_EQ(SendMessageA(option->Control->Window, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The last logical value of the name decides; other types and names do not count; none clears.
  struct Case {
    std::vector<std::pair<uint8_t, int32_t>> values;  // type, value, all named ФЛАГ but the third kind
    bool checked;
  } cases[] = {{{{6, 0}, {6, 1}}, true}, {{{6, 1}, {6, 0}}, false}, {{{0, 1}}, false}, {{}, false}};
  for (const Case& c : cases) {
    option->SetChecked(!c.checked);
    TArchiveRecord r;
    for (auto [type, value] : c.values) {
      TFieldValue v;
      v.Type = type, v.Name = "ФЛАГ"_ru, v.Value = value;
      if (type == 0) v.Lines = std::vector<std::string>{"ДА"_ru};
      r.Values.push_back(v);
    }
    ApplyFieldValues(view, r);
    EXPECT_EQ(option->IsChecked(), c.checked) << c.values.size();
  }
}
}  // namespace
