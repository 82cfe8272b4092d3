// The parameters dialogs of buttons and options, run on the screen and filled
// as a user would: the handler box follows the event name, and OK gives the
// object what the controls hold. With TRW_SHOT_DIR set each dialog is kept as
// a picture.
#include <gtest/gtest.h>

#include <vector>

#include "BlankFixture.h"
#include "ModalScript.h"
#include "blanks/TButtonObject.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/Shot.h"
#include "winframe/TUiDialog.h"

namespace {
// Borrowed pointer to the list the running fixture owns. The hook set in SetUp is a lambda without
// captures, so it can reach the list only through a variable at this level.
TBlankEventList* gEvents = nullptr;

// Walks the direct children only, from the top of the Z order down. The tests pick controls by
// their index in this result, so a control added to or moved in the dialog shifts those indexes.
std::vector<HWND> Children(HWND parent, const char* className) {
  std::vector<HWND> out;
  for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[32];
    GetClassNameA(w, name, sizeof name);
    if (!_stricmp(name, className)) out.push_back(w);
  }
  return out;
}
// Text longer than 255 characters comes back cut to the buffer.
std::string TextOf(HWND w) {
  char b[256] = {};
  GetWindowTextA(w, b, sizeof b);
  return b;
}
// The dialog painted, with its controls, before its picture is taken.
void ShotOf(const char* name, HWND dialog) {
  // Without the variable the function returns here, so ordinary runs do not pay for the wait
  // below.
  if (!getenv("TRW_SHOT_DIR")) return;
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Thirty rounds of 10 ms give the dialog about 300 ms to finish painting. The null filter takes
  // the messages of every window of this thread.
  for (int i = 0; i < 30; ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(10);
  }
  SaveWindowShot(name, dialog);
}

// The whole text must match, and the first such button wins. Null when there is none, which the
// caller has to check.
HWND ButtonWithText(HWND dialog, const std::string& text) {
  for (HWND b : Children(dialog, "Button"))
    if (TextOf(b) == text) return b;
  return nullptr;
}

struct DialogTest : testing::Test {
  void SetUp() override {
    BindLangLibrary();
    editor = TBlankTestEditor::Make(nullptr);
    events = std::make_unique<TBlankEventList>();
    TBlankEvent* e = TBlankEvent::CreateNamed(PStr("Кнопка1"_ru));
    // The button test expects this handler in the box, as ["LIB"].НАЖАТИЕ, before it types another
    // event name.
    e->SetHandler(PStr("LIB"), PStr("НАЖАТИЕ"_ru), 0);
    events->Insert(e);
    gEvents = events.get();
    gBlankEventsOf = [](TUniEditor*) { return gEvents; };
    gButtonOptionsDialog = &RunButtonOptionsDialog;
  }
  void TearDown() override {
    // The event list dies with the fixture, after TearDown, so the hook that hands it out must be
    // gone by then.
    gBlankEventsOf = nullptr;
    gButtonOptionsDialog = nullptr;
    TUiObject::Free(editor);
  }
  TUniEditor* editor = nullptr;
  std::unique_ptr<TBlankEventList> events;
};
}  // namespace

TEST_F(DialogTest, ButtonDialogShowsTheHandlerAndTakesTheControlsBack) {
  TButtonObject b(editor, 3, 4, 12, 2);
  // With no picture file the position combo has to start disabled; the script enables it later by
  // typing a file name.
  b.Image.SetFileName("");
  TModalRecorder script({IDOK});
  std::string handler, afterChange;
  // Each flag starts at the wrong answer, so a script that never runs, or leaves early on a failed
  // ASSERT, still fails the checks after the dialog.
  bool jumpBound = false, jumpFree = true, positionWithoutPicture = true;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = static_cast<TUiDialog*>(r.dialog);
    ASSERT_TRUE(d->OpenForScript());
    EXPECT_EQ(d->GetTitle(), trw::UiText(10419));
    std::vector<HWND> edits = Children(d->Window, "Edit");
    ASSERT_EQ(edits.size(), 6u);  // name, caption, picture, comment, event, handler
    HWND jump = ButtonWithText(d->Window, trw::UiText(15262));
    ASSERT_TRUE(jump);
    handler = TextOf(edits[5]);
    jumpBound = IsWindowEnabled(jump);
    HWND combo = Children(d->Window, "ComboBox").at(0);
    positionWithoutPicture = IsWindowEnabled(combo);
    ShotOf("blank-button-dialog", d->Window);
    // The handler box and the jump button are read straight after this call, so the dialog must
    // update both while the text is being set, not on a later message.
    SetWindowTextA(edits[4], "Другое"_ru);
    afterChange = TextOf(edits[5]);
    jumpFree = IsWindowEnabled(jump);
    SetWindowTextA(edits[1], "Печать|акта"_ru);
    SetWindowTextA(edits[2], "print.ico");
    EXPECT_TRUE(IsWindowEnabled(combo));
    // CB_SETCURSEL sends the dialog no selection notice, so the choice reaches the button only if
    // OK reads it from the combo.
    SendMessageA(combo, CB_SETCURSEL, 1, 0);  // above
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  RECT rect{};
  ASSERT_TRUE(b.EditOptions(rect));
  EXPECT_EQ(handler, "[\"LIB\"].НАЖАТИЕ"_ru);
  EXPECT_TRUE(jumpBound);
  EXPECT_FALSE(positionWithoutPicture);
  EXPECT_EQ(afterChange, trw::UiText(10417));
  EXPECT_FALSE(jumpFree);
  EXPECT_EQ(std::tuple(b.EventName, b.Caption, b.Image.GetFileName(), b.IsPictureAbove()),
            std::tuple("Другое"_ru, "Печать|акта"_ru, "print.ico", true));
  EXPECT_FALSE(b.Font.HasFont());  // the owner's bold font chosen: none of its own
  // The rectangle carries column, row, width and height: right is 12, the width, not the edge 3 +
  // 12 = 15.
  EXPECT_EQ(std::tuple(rect.left, rect.top, rect.right, rect.bottom), std::tuple(3, 4, 12, 2));
}

TEST_F(DialogTest, OptionDialogTakesTheDeclarationAndRenamesTheIdentifier) {
  TOptionObject o(editor, 3, 4, 12, 1);
  TModalRecorder script({IDOK});
  script.onShow = [&](const TModalRequest& r) {
    auto* d = static_cast<TUiDialog*>(r.dialog);
    ASSERT_TRUE(d->OpenForScript());
    EXPECT_EQ(d->GetTitle(), trw::UiText(10422));
    std::vector<HWND> edits = Children(d->Window, "Edit");
    ASSERT_EQ(edits.size(), 5u);  // variable, caption, comment, event, handler
    // No event is bound for this option, so the handler box shows the same text the button dialog
    // shows after an unknown event name.
    EXPECT_EQ(TextOf(edits[4]), trw::UiText(10417));
    ShotOf("blank-option-dialog", d->Window);
    SetWindowTextA(edits[0], "СВЕРХ"_ru);
    SendMessageA(Children(d->Window, "ComboBox").at(0), CB_SETCURSEL, 2, 0);  // common
    SendMessageA(GetDlgItem(d->Window, IDOK), BM_CLICK, 0, 0);
  };
  RECT rect{};
  ASSERT_TRUE(o.EditOptions(rect));
  // The name typed once must reach both the variable and the identifier object, and combo index 2
  // becomes declaration kind 2.
  EXPECT_EQ(std::tuple(o.Variable, o.Ident->Name, int(o.Decl)), std::tuple("СВЕРХ"_ru, "СВЕРХ"_ru, 2));
  // Cancelled, nothing changes.
  TModalRecorder cancel({IDCANCEL});
  // The second run uses the object already changed by the first, so the name must still be the one
  // taken on OK.
  EXPECT_FALSE(o.EditOptions(rect));
  EXPECT_EQ(o.Variable, "СВЕРХ"_ru);
}
