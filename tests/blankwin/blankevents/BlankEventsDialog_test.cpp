// The author's window for a blank's events, driven by keys: Cancel keeps the
// blank's list whatever was done, a new event with a name already bound is
// refused, the names offered leave out those bound, and "Перейти" hands back
// the handler to open.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ModalScript.h"
#include "blankwin/blankevents/BlankEventsDialog.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/handlers/BlankEvents.h"
#include "tables/FramePage.h"
#include "tables/GridFixture.h"
#include "tables/TRecordDialog.h"
#include "tables/TTableFrame.h"
#include "winframe/Shot.h"

namespace {

// Plays the author at the keyboard in the events list and in the record dialog that opens over it.
// The fixture's hook opens each dialog, brings it to the front and passes it to onList or
// onRecord; F7 pressed in onList opens the record, so onRecord runs nested inside it. Keys go to
// the window with the focus, and messages are pumped after them before the result is looked at.
// EditBlankEvents takes the list by reference and works on a copy, so the pointer and the names
// afterwards tell whether the copy was accepted.
void Pump() { PumpMessagesNow(); }

void Type(const std::string& latin) {
  TypeLatin(latin);
  Pump();
}

// The name is recoded to UTF-8 so that it compares with the plain literals of this file.
std::string NameOf(TBlankEvent* e) {
  PStr n;
  e->GetName(n);
  return trw::AnsiToUtf8(std::string(n.View()));
}

std::string Names(TBlankEventList* list) {
  std::string out;
  // Each name is closed by a semicolon, so one string shows both the contents and the order, and
  // an empty list gives an empty string.
  for (int32_t i = 0; i < list->Count; ++i) out += NameOf(list->EventAt(i)) + ";";
  return out;
}

HWND Child(HWND dialog, const char* cls, const std::string& utf8Text) {
  // An empty text is passed as null, which matches any caption and so finds the first child of the
  // class.
  return FindWindowExA(dialog, nullptr, cls, utf8Text.empty() ? nullptr : trw::Utf8ToAnsi(utf8Text).c_str());
}

class BlankEventsDialogTest : public testing::Test {
 protected:
  TModalRecorder script;
  std::function<void(TFilterSelectDialog*)> onList;
  std::function<void(TTableRecordDialog*)> onRecord;
  TBlankEventList* events = nullptr;

  void SetUp() override {
    BindLangLibrary();
    events = new TBlankEventList;
    // Both events share one handler, which lets the cases tell them apart by name alone.
    for (const char* name : {"Recalc", "Timer:1000"}) {
      TBlankEvent* e = TBlankEvent::CreateNamed(PStr(name).b);
      e->SetHandler(PStr("L").b, PStr("F").b, kEventRefresh);
      events->Insert(e);
    }
    script.onShow = [this](const TModalRequest& r) {
      auto* o = static_cast<TUiObject*>(r.dialog);
      if (auto d = dynamic_cast<TTableRecordDialog*>(o)) {
        ASSERT_TRUE(d->OpenForScript());
        SetForegroundWindow(d->Window);
        Pump();
        if (onRecord) onRecord(d);
      } else if (auto d = dynamic_cast<TFilterSelectDialog*>(o)) {
        ASSERT_TRUE(d->OpenForScript());
        SetForegroundWindow(d->Window);
        // The list's keys are meant for its grid, so the focus is put there before the case
        // presses anything.
        if (d->Frame && d->Frame->Grid) SetFocus(d->Frame->Grid->Window);
        Pump();
        if (onList) onList(d);
      }
    };
  }
  // An accepted edit puts another list into this pointer, so what is deleted is whichever list is
  // current at the end.
  void TearDown() override { delete events; }
};

TEST_F(BlankEventsDialogTest, CancelKeepsTheListWhateverWasDone) {
  onRecord = [](TTableRecordDialog* d) {
    // Tab leads from the name to the library and then to the function.
    Type("Recalc2");
    PressKeys({VK_TAB});
    Type("L");
    PressKeys({VK_TAB});
    Type("G");
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    Pump();
  };
  int32_t rows = 0;
  onList = [&](TFilterSelectDialog* d) {
    // Home makes sure that the first row, Recalc, is the one deleted.
    PressKeys({VK_HOME});
    PressKeys({VK_DELETE});  // no question: only the copy changes
    Pump();
    PressKeys({VK_F7});
    Pump();
    rows = d->Frame->Grid->RowCount();
    TTaggedStrNode* status = d->Frame->Grid->GetStatusTexts();
    ASSERT_TRUE(status);
    PStr pane;
    // The text is copied before ListFreeAll, since the caller frees the status list and its
    // strings must not be used afterwards.
    PStrFromHeap(status->Text, pane);
    ListFreeAll(status);
    EXPECT_EQ(trw::AnsiToUtf8(std::string(pane.View())), "Изменено 2/2");
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  TBlankEventList* before = events;
  int32_t index = 1;
  // The index goes in as 1 and must come back as -1, together with the same list pointer and the
  // two old names.
  EXPECT_FALSE(EditBlankEvents(nullptr, {}, false, index, events));
  EXPECT_EQ(rows, 2) << "one deleted, one added";
  EXPECT_EQ(events, before);
  EXPECT_EQ(Names(events), "Recalc;Timer:1000;");
  EXPECT_EQ(index, -1);
}

TEST_F(BlankEventsDialogTest, ANewEventNeedsANameNotBoundAndAHandler) {
  std::vector<std::string> offered, enabled;
  bool stayed = false;
  onRecord = [&](TTableRecordDialog* d) {
    HWND combo = Child(d->Window, "ComboBox", "");
    ASSERT_TRUE(combo);
    // The offered names are collected before anything is typed into the box.
    for (int i = 0, n = int(SendMessageA(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
      char text[64] = {};
      SendMessageA(combo, CB_GETLBTEXT, i, LPARAM(text));
      offered.push_back(text);
    }
    for (const char* item : {"Очистка бланка", "Считывание граф ввода"}) {
      HWND box = Child(d->Window, "Button", item);
      // A check box that is not found is also noted as off.
      enabled.push_back(std::string(item) + (box && IsWindowEnabled(box) ? " on" : " off"));
    }
    // The blanks around the name are deliberate: it must still be recognised as the bound Recalc.
    Type(" Recalc ");
    RECT r{};
    GetWindowRect(d->Window, &r);
    SaveScreenShot("blank_event", r);
    PressKeys({VK_TAB});
    Type("Lib");
    PressKeys({VK_TAB});
    Type("Fn");
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);  // the name is bound: refused
    Pump();
    stayed = IsWindow(d->Window) && IsWindowVisible(d->Window);
    SetFocus(combo);
    // Just the name is replaced; the library and function typed before the refusal are still in
    // the dialog and go into the new event.
    SetWindowTextA(combo, "Shift+F3");
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
    Pump();
  };
  onList = [&](TFilterSelectDialog* d) {
    PressKeys({VK_F7});
    Pump();
    SendMessageA(d->Window, WM_COMMAND, IDOK, 0);
  };
  TBlankEventList* before = events;
  int32_t index = -1;
  EXPECT_TRUE(EditBlankEvents(nullptr, {"Кнопка1"_ru}, true, index, events));
  EXPECT_TRUE(stayed);
  EXPECT_NE(events, before) << "the copy took the list's place";
  EXPECT_EQ(Names(events), "Recalc;Timer:1000;Shift+F3;");
  // The function is a Pascal string: byte 0 is its length and the text starts at byte 1.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(events->EventAt(2)->GetFunction() + 1),
                        events->EventAt(2)->GetFunction()[0]),
            "Fn");
  // The new event is third in the list, and the index points at it.
  EXPECT_EQ(index, 2);
  ASSERT_FALSE(offered.empty());
  // The name passed in by the caller comes ahead of the built-in ones.
  EXPECT_EQ(trw::AnsiToUtf8(offered[0]), "Кнопка1");
  auto has = [&](const std::string& n) { return std::find(offered.begin(), offered.end(), n) != offered.end(); };
  EXPECT_FALSE(has("Timer:1000"));
  EXPECT_FALSE(has("Recalc"));
  // Other timer periods stay on offer, so a bound Timer:1000 takes out its own entry and not the
  // whole kind.
  EXPECT_TRUE(has("Timer:100") && has("Timer:10000") && has("Alt+Click"));
  // A new record has no refresh option: reread is offered, clearing is not.
  EXPECT_EQ(enabled, (std::vector<std::string>{"Очистка бланка off", "Считывание граф ввода on"}));
}

TEST_F(BlankEventsDialogTest, GoToHandsBackTheCurrentHandler) {
  onList = [&](TFilterSelectDialog* d) {
    PressKeys({VK_DOWN});
    Pump();
    TUiButton* go = d->ButtonOfCommand(1019);
    ASSERT_TRUE(go);
    // BM_CLICK makes the button act as if clicked, so the command takes the same way as a user's
    // press.
    SendMessageA(go->Window, BM_CLICK, 0, 0);
    Pump();
  };
  int32_t index = 0;
  TBlankEventJump jump;
  // The result speaks of changes to the list and is false here, though a jump was asked for. A
  // caller has to look at the jump record itself; the index follows the current row, moved by Down
  // from 0 to 1.
  EXPECT_FALSE(EditBlankEvents(nullptr, {}, false, index, events, &jump)) << "nothing changed";
  EXPECT_EQ(index, 1);
  EXPECT_EQ(jump.Library, "L");
  EXPECT_EQ(jump.Function, "F");
}

}  // namespace
