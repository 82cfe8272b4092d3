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
#include "winframe/TUiHintWindow.h"
#include "winframe/TUiMdiFrame.h"
#include "winframe/UiTimer.h"

namespace {
// The tests write a blank with one field, one button and one check box, open it in a view frame
// and drive its real windows with messages. TPage serves only as the page that blank is written
// from. SetUp installs the services and hooks before it opens the frame, and its FireEvent hook
// puts events into gFired as text instead of running them. BlankHints places the same view in an
// MDI main window, notes timer requests in gTimerAsks and sends the ticks itself, so no test waits
// for a clock.
class TPage : public TUniEditor {
 public:
  // Init runs after the constructor has finished, so a virtual call made in it reaches TPage's own
  // overrides.
  static TPage* Make() {
    auto* e = new TPage(nullptr);
    return e->Init() ? e : nullptr;
  }
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }

 protected:
  explicit TPage(TUiObject* parent) : TUniEditor(parent) {}
};

// The tests lean on these values: the bar in the field's comment has to become a line break in the
// hint, the box has no comment and so no hint, and ФЛАГ is both the name its event reports and its
// name in the archive record.
bool WriteLiveBlank(const std::string& file) {
  TPage* e = TPage::Make();
  if (!e) return false;
  const std::string page = "  Номер:\r\n\r\n\r\n\r\n"_ru;
  e->SetText(page.c_str(), page.size());
  auto* f = new TFieldObject(e, 12, 1, 10, 1);
  f->Text = "НОМЕР"_ru, f->InputType = kInputString, f->Comment = "Номер|заказа"_ru;
  f->Normalize(false);
  e->AddObject(f);
  auto* b = new TButtonObject(e, 3, 3, 12, 2);
  b->Caption = "Нажми"_ru, b->Name = "КНОПКА"_ru, b->EventName = "Нажатие"_ru, b->Comment = "Отправить"_ru;
  e->AddObject(b);
  auto* o = new TOptionObject(e, 20, 3, 14, 1);
  o->Caption = "Срочно"_ru, o->EventName = "Флаг"_ru;
  o->SetVariable("ФЛАГ"_ru);
  e->AddObject(o);
  TBlankHeader h(e, "Заказы"_ru, "Заказ"_ru);
  h.SetCurrentVersion();
  h.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  // Only the button's event gets a handler entry. The box's event has none and still reaches the
  // replaced FireEvent.
  TBlankEvent* ev = TBlankEvent::CreateNamed(PStr("Нажатие"_ru).b);
  ev->SetHandler(PStr("EVENTS").b, PStr("НаСобытие"_ru).b, 0);
  parts.Events.Insert(ev);
  parts.Formula = {"НОМЕР = НОМЕР"_ru};
  parts.Trailer = std::string(20, '\0');
  bool ok = WriteBlankFile(file, h, *e, parts);
  TUiObject::Free(e);
  return ok;
}

// One entry for each event, as event|name|text. It is global because the hook is a plain function
// pointer, and a lambda turned into one cannot capture the fixture.
std::vector<std::string> gFired;
bool (*gRealFire)(TUniEditor*, const std::string&, const std::string&, const std::string&) = nullptr;

// Gives the first object of the type in list order, or null; the blank holds one button and one
// box, so the order does not matter here.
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
  TUiMdiFrame* main = nullptr;  // only where a test needs the view as the active MDI child
  std::string file;

  // OpenFrame asks this for the parent, which lets BlankHints put the frame into an MDI client
  // without repeating SetUp.
  virtual TUiObject* FrameParent() { return nullptr; }
  // A refused creation is reported through the flag, so the flag and not the pointer decides
  // whether the frame may be used.
  TBlankViewFrame* OpenFrame() {
    bool refused = false;
    auto* made = static_cast<TBlankViewFrame*>(app.CreateChecked(TBlankViewFrame::Create(FrameParent(), false, file), refused));
    return refused ? nullptr : made;
  }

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
    // Starts from the full set of hooks and swaps a single one, so the view keeps its normal
    // behaviour in the rest.
    TLiveViewHooks hooks = LiveViewHooks();
    gRealFire = hooks.FireEvent;
    hooks.FireEvent = [](TUniEditor*, const std::string& event, const std::string& name, const std::string& text) {
      gFired.push_back(event + "|" + name + "|" + text);
      return true;
    };
    SetLiveViewHooks(hooks);
    // Cleared before the frame opens, so an event fired by the opening itself would also show up
    // in the lists the tests compare.
    gFired.clear();
    dir = trwtest::FreshTempFolder("trwlive" + trwtest::Pid());
    file = dir + "\\LIVE.BLW";
    ASSERT_TRUE(WriteLiveBlank(file));
    frame = OpenFrame();
    ASSERT_TRUE(frame);
    view = frame->ViewOf();
    ASSERT_TRUE(view);
  }
  // The frame goes before the main window whose client is its parent, and app.MainWindow is
  // cleared first so that it does not point at a freed window.
  void TearDown() override {
    if (frame) TUiObject::Free(frame);
    if (main) {
      app.MainWindow = nullptr;
      TUiObject::Free(main);
    }
    SetSysParamHooks(TSysParamHooks{});
    SetBlankServices(TBlankServices{});
    trwtest::RemoveTree(dir);
  }
  // Handles what is already in the queue and returns when it is empty, without waiting; the tests
  // have no message loop to deliver posted messages.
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
  // Two clicks switch the box on and off again, giving ДА and then НЕТ. It ends as it began and
  // still counts as modified.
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
  // The walk goes field, button, box and back to the field. The later steps send the key to the
  // control's own window, so the controls themselves have to pass Tab on to the view.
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
  // The second argument names the key, and IdentIndex then points at the value of that name among
  // all those collected.
  std::unique_ptr<TArchiveRecord> record = CollectFieldValues(view, "ФЛАГ"_ru);
  ASSERT_TRUE(record);
  // The input field gives its value too: the box's is the one the key names.
  ASSERT_GE(record->IdentIndex, 0);
  const TFieldValue& box = record->Values[size_t(record->IdentIndex)];
  EXPECT_EQ(box.Name, "ФЛАГ"_ru);
  EXPECT_EQ(box.Type, 6);
  EXPECT_EQ(box.Value, 1);
  // Switched off first, so the check that follows can only pass if the record turns it on again,
  // in the object and in the real control.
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
    // Starts from the opposite state, so a call that did nothing would fail. With the empty list
    // the box begins checked and has to end cleared.
    option->SetChecked(!c.checked);
    TArchiveRecord r;
    for (auto [type, value] : c.values) {
      TFieldValue v;
      v.Type = type, v.Name = "ФЛАГ"_ru, v.Value = value;
      // The text says ДА, yet the box has to stay off, since a value of type 0 does not count.
      if (type == 0) v.Lines = std::vector<std::string>{"ДА"_ru};
      r.Values.push_back(v);
    }
    ApplyFieldValues(view, r);
    EXPECT_EQ(option->IsChecked(), c.checked) << c.values.size();
  }
}

// The view as the active child of an MDI main window; its timers run by hand.
std::vector<std::pair<UINT_PTR, UINT>> gTimerAsks;

class BlankHints : public LiveControls {
 protected:
  TUiObject* FrameParent() override {
    // The main window is made at the first call only, so a second OpenFrame puts its frame beside
    // the first one, under the same client.
    if (!main) {
      main = new TUiMdiFrame("main", nullptr);
      bool refused = false;
      app.CreateChecked(main, refused);
      app.MainWindow = main;
      ShowWindow(main->Window, SW_SHOW);
      SetForegroundWindow(main->Window);
    }
    return main->ClientWindow();
  }
  void SetUp() override {
    gTimerAsks.clear();
    // Only notes the request and reports success; no timer is started here. An interval of 0 is
    // the request to stop.
    SetUiTimerHook([](HWND, UINT_PTR id, UINT ms) {
      gTimerAsks.push_back({id, ms});
      return true;
    });
    // The hook has to be in place before the base opens the view, and TearDown removes it only
    // after the view is freed.
    LiveControls::SetUp();
  }
  void TearDown() override {
    LiveControls::TearDown();
    SetUiTimerHook(nullptr);
  }
  // The mouse rests on the object's middle cell, and the hint timer ticks.
  void RestOn(TBlankObject* o) {
    // The cell is in the object's top row: an X of 3 with a Width of 12 gives 9. TextToClient
    // turns cells into pixels in place, and the 2 added moves the point inside the cell.
    int32_t x = o->X + o->Width / 2, y = o->Y;
    view->TextToClient(x, y);
    POINT p{x + 2, y + 2};
    ClientToScreen(view->Window, &p);
    // Moves the real cursor, because the tick goes by where the mouse is at that moment and not by
    // the last mouse message.
    SetCursorPos(p.x, p.y);
    SendMessageA(view->Window, WM_TIMER, TBlankHintTimer::kTimerId, 0);
  }
  // A hint window that exists but is hidden counts as no hint.
  std::string Shown() const {
    TUiHintWindow* w = view->Hint.Window();
    return w && w->Window && IsWindowVisible(w->Window) ? w->Title : "<none>";
  }
};

TEST_F(BlankHints, TheCommentShowsUnderTheObjectAfterTheMouseRests) {
  Pump();
  auto* field = view->InputFields().front();
  auto* button = Find<TButtonViewObject>(view);
  auto* option = Find<TOptionViewObject>(view);
  ASSERT_TRUE(field->Edit && button->Control && option->Control);
  // The hint shows only in the active MDI child, so this is made certain before anything else is
  // tested.
  ASSERT_EQ(HWND(SendMessageA(main->ClientWindow()->Window, WM_MDIGETACTIVE, 0, 0)), frame->Window);

  SendMessageA(field->Edit, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(view->Hint.Object(), field);
  ASSERT_FALSE(gTimerAsks.empty());
  EXPECT_EQ(gTimerAsks.back(), (std::pair<UINT_PTR, UINT>{666, 1000}));
  RestOn(field);
  EXPECT_EQ(Shown(), "Номер\rзаказа"_ru) << "every | a line break";
  RECT r{};
  GetWindowRect(view->Hint.Window()->Window, &r);
  // The row just below the field, taken to screen pixels, has to be the hint's top left corner.
  int32_t x = field->X, y = field->Y + field->Height;
  view->TextToClient(x, y);
  POINT under{x, y};
  ClientToScreen(view->Window, &under);
  EXPECT_EQ(r.left, under.x);
  EXPECT_EQ(r.top, under.y);
  EXPECT_NE(GetActiveWindow(), view->Hint.Window()->Window) << "the hint takes no activation";
  TUiHintWindow* first = view->Hint.Window();
  SendMessageA(field->Edit, WM_MOUSEMOVE, 0, 0);
  RestOn(field);
  EXPECT_EQ(view->Hint.Window(), first) << "the same object keeps its open hint";

  // Off the fields onto the page: the hint goes and the timer stops.
  gTimerAsks.clear();
  SendMessageA(view->Window, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(view->Hint.Object(), nullptr);
  EXPECT_EQ(Shown(), "<none>");
  EXPECT_EQ(gTimerAsks, (std::vector<std::pair<UINT_PTR, UINT>>{{666, 0}}));

  SendMessageA(button->Control->Window, WM_MOUSEMOVE, 0, 0);
  RestOn(button);
  EXPECT_EQ(Shown(), "Отправить"_ru);
  // The mouse left the object before the tick, and an option without a comment: nothing shows.
  RestOn(field);
  EXPECT_EQ(Shown(), "<none>");
  EXPECT_EQ(view->Hint.Object(), nullptr);
  // An object without a comment is still taken up by the mouse move; the tick is what finds
  // nothing to show and lets it go.
  SendMessageA(option->Control->Window, WM_MOUSEMOVE, 0, 0);
  EXPECT_EQ(view->Hint.Object(), option);
  RestOn(option);
  EXPECT_EQ(Shown(), "<none>");
  EXPECT_EQ(view->Hint.Object(), nullptr);
}

TEST_F(BlankHints, NoHintWhileTheProgramRunsOrAnotherWindowIsActive) {
  Pump();
  auto* field = view->InputFields().front();
  SendMessageA(field->Edit, WM_MOUSEMOVE, 0, 0);
  // While Running is set the tick keeps the object, so the next tick can still show the hint. In
  // an inactive window the tick drops the object instead.
  view->Running = true;
  RestOn(field);
  view->Running = false;
  EXPECT_EQ(Shown(), "<none>");
  EXPECT_EQ(view->Hint.Object(), field) << "a tick while the program runs is skipped, not the end";
  RestOn(field);
  EXPECT_EQ(Shown(), "Номер\rзаказа"_ru);

  // A second window of the blank becomes the active child.
  TBlankViewFrame* other = OpenFrame();
  ASSERT_TRUE(other);
  Pump();
  ASSERT_EQ(HWND(SendMessageA(main->ClientWindow()->Window, WM_MDIGETACTIVE, 0, 0)), other->Window);
  RestOn(field);
  EXPECT_EQ(Shown(), "<none>");
  EXPECT_EQ(view->Hint.Object(), nullptr);
  // TearDown frees only the fixture's own frame, so the second one is freed here, before the main
  // window goes.
  TUiObject::Free(other);
}
}  // namespace
