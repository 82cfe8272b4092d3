// Message boxes through the modal seam: styles, captions, owner and focus rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "ModalScript.h"
#include "core/Text1251.h"
#include "core/MessageBox.h"
#include "core/UiHooks.h"

namespace {

// Stands in for a framework object: the hooks below reach its window.
struct FakeObject {
  // Handed out by FakeObjectWindow without any check, so a test can leave a destroyed handle here
  // on purpose.
  HWND window = nullptr;
};
// Only the address travels as a TUiObject*. FakeObjectWindow casts it back, so nothing may
// dereference it as a real TUiObject.
TUiObject* AsOwner(FakeObject* o) { return reinterpret_cast<TUiObject*>(o); }

// Globals, because the hooks are free functions and cannot reach the fixture. TearDown resets
// both.
FakeObject* gMain = nullptr;
std::string gAppTitle;

bool FakeObjectWindow(TUiObject* object, HWND* window) {
  *window = reinterpret_cast<FakeObject*>(object)->window;
  return true;
}
TUiObject* FakeMainObject() { return gMain ? AsOwner(gMain) : nullptr; }
HWND FakeMainWindow() { return gMain ? gMain->window : nullptr; }
// An empty title is reported as "no title", so tests that leave gAppTitle alone run without an
// application title.
bool FakeAppTitle(std::string* title) {
  *title = gAppTitle;
  return !gAppTitle.empty();
}

// Top-level windows stay hidden unless a test needs the focus: showing one
// under Xvfb costs seconds.
HWND MakeWindow(const std::string& title, const char* cls = "STATIC", HWND parent = nullptr,
                bool visible = false) {
  // A child is visible whatever the visible argument says; a top-level window is shown only on
  // request.
  DWORD style = parent ? (WS_CHILD | WS_VISIBLE | WS_TABSTOP) : WS_OVERLAPPEDWINDOW;
  if (visible) style |= WS_VISIBLE;
  return CreateWindowExA(0, cls, title.c_str(), style, 10, 10, 200, 100, parent, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// Installs the fake hooks around each test and destroys the windows that were created through
// Window().
class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    SetUiHooks({FakeObjectWindow, FakeMainObject, FakeMainWindow, FakeAppTitle});
  }
  void TearDown() override {
    SetUiHooks({});
    // gMain may point at this fixture's own member main, so it must not outlive the test.
    gMain = nullptr;
    gAppTitle.clear();
    for (HWND w : windows) DestroyWindow(w);
  }
  // Windows made with MakeWindow directly are not recorded here: the test destroys them itself or
  // lets them go with their parent.
  HWND Window(const std::string& title, bool visible = false) {
    HWND w = MakeWindow(title, "STATIC", nullptr, visible);
    windows.push_back(w);
    return w;
  }
  std::vector<HWND> windows;
  FakeObject main;  // the main window when a test makes one
};

// The kind word is read in parts: the low two bits pick icon and caption, the next hex digit the
// buttons, 0x200 the second default button. For example 0x51 is 1 (error) plus 0x50, which gives
// the hand icon with Abort, Retry and Ignore.
TEST_F(MessageBoxTest, KindWordGivesStyleAndCaption) {
  struct Case {
    uint16_t kind;
    unsigned style;
    const char* caption;
  } cases[] = {
      {0x00, MB_ICONEXCLAMATION | MB_OK, "Внимание !"_ru},
      {0x21, MB_ICONHAND | MB_YESNO, "Ошибка"_ru},
      {0x12, MB_ICONINFORMATION | MB_OKCANCEL, "Информация"_ru},
      {0x3 | 0x20 | 0x200, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2, "Подтвердите"_ru},
      {0x33, MB_ICONQUESTION | MB_YESNOCANCEL, "Подтвердите"_ru},
      {0x41, MB_ICONHAND | MB_RETRYCANCEL, "Ошибка"_ru},
      {0x51, MB_ICONHAND | MB_ABORTRETRYIGNORE, "Ошибка"_ru},
      {0x400 | 0x02, MB_ICONINFORMATION | MB_OK, "Информация"_ru},  // 0x400 changes nothing
  };
  for (const Case& c : cases) {
    // IDRETRY is scripted even for boxes without a Retry button, which shows that the answer comes
    // back unaltered.
    TModalRecorder boxes{IDRETRY};
    EXPECT_EQ(ShowMessageBox(nullptr, "text", c.kind), IDRETRY);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().style, c.style) << std::hex << c.kind;
    EXPECT_EQ(boxes.Last().caption, std::string(c.caption)) << std::hex << c.kind;
    EXPECT_EQ(boxes.Last().text, "text");
    EXPECT_EQ(boxes.Last().owner, nullptr);
  }
}

TEST_F(MessageBoxTest, HelpersShowTheirKindAndJudgeTheAnswer) {
  // Answers are used up in call order, one for each box. The first IDOK goes to ShowWarningBox,
  // whose result is not looked at, and IDCANCEL meets the second AskOkCancel.
  TModalRecorder boxes{IDOK, IDOK, IDOK, IDOK, IDCANCEL, IDYES, IDNO, 0};
  ShowWarningBox(nullptr, "Осторожно"_ru);
  EXPECT_EQ(ShowErrorBox(nullptr, "Сбой"_ru), IDOK);
  EXPECT_EQ(ShowInfoBox(nullptr, "Готово"_ru), IDOK);
  EXPECT_TRUE(AskOkCancel(nullptr, "Продолжить"_ru));
  EXPECT_FALSE(AskOkCancel(nullptr, "Продолжить"_ru));
  EXPECT_TRUE(AskSure(nullptr));
  EXPECT_FALSE(AskYesNo(nullptr, "Удалить"_ru, kMbError));
  EXPECT_FALSE(AskYesNo(nullptr, "Удалить"_ru, kMbConfirm));  // a failed box is no Yes

  const auto& shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0].style, unsigned(MB_ICONEXCLAMATION | MB_OK));
  EXPECT_EQ(shown[0].caption, "Внимание !"_ru);
  EXPECT_EQ(shown[1].caption, "Ошибка"_ru);
  EXPECT_EQ(shown[2].caption, "Информация"_ru);
  EXPECT_EQ(shown[3].style, unsigned(MB_ICONEXCLAMATION | MB_OKCANCEL));
  // Index 5 is the AskSure call, which brings its own text.
  EXPECT_EQ(shown[5].text, "Вы уверены ?"_ru);
  EXPECT_EQ(shown[5].caption, "Подтвердите"_ru);
  EXPECT_EQ(shown[5].style, unsigned(MB_ICONQUESTION | MB_YESNO));
  EXPECT_EQ(shown[6].style, unsigned(MB_ICONHAND | MB_YESNO));
}

// " ?" is appended unless the last non-blank character is already a question mark. Trailing blanks
// are kept, so two blanks become three before the added mark, and an empty text becomes " ?".
TEST_F(MessageBoxTest, QuestionGetsItsQuestionMarkOnce) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Удалить"_ru, "Удалить ?"_ru},   {"Удалить?"_ru, "Удалить?"_ru}, {"Удалить?  "_ru, "Удалить?  "_ru},
      {"Удалить  "_ru, "Удалить   ?"_ru}, {"", " ?"},
  };
  for (const Case& c : cases) {
    // Without a script the recorder answers Yes here, while the kMbDefButton2 question in the next
    // test gets No, as if the default button had been pressed.
    TModalRecorder boxes;
    EXPECT_TRUE(AskYesNo(nullptr, std::string(c.text), kMbConfirm | kMbOkCancel));  // buttons become Yes/No
    EXPECT_EQ(boxes.Last().text, std::string(c.shown)) << c.text;
    EXPECT_EQ(boxes.Last().style, unsigned(MB_ICONQUESTION | MB_YESNO));
  }
}

TEST_F(MessageBoxTest, Character3IsRemovedAndTextCutAsShortString) {
  TModalRecorder boxes;
  // A writable array is needed, since ShowMessageBoxZ removes the characters in the caller's
  // buffer too.
  char text[] = "a\3b\3\3c";
  ShowMessageBoxZ(nullptr, text, kMbInfo);
  EXPECT_EQ(boxes.Last().text, "abc");
  EXPECT_STREQ(text, "abc");
  // A long text loses its middle, never its end: a question stays whole.
  ShowMessageBox(nullptr, std::string(150, 'a') + std::string(150, 'z'), kMbInfo);
  // 300 characters are cut to 255: 126 from the front, three dots, 126 from the end.
  EXPECT_EQ(boxes.Last().text, std::string(126, 'a') + "..." + std::string(126, 'z'));
  // 304 characters plus " ?" make 306. The mark is added before the cut, so it survives with the
  // kept tail.
  EXPECT_FALSE(AskYesNo(nullptr, std::string(300, 'x') + " end", kMbConfirm | kMbDefButton2));
  std::string asked = boxes.Last().text;
  EXPECT_EQ(asked.size(), 255u);
  EXPECT_EQ(asked.substr(asked.size() - 8), "xx end ?");
}

// The cases fit a limit of the message length, but at least 20. A 30-character title over a
// 25-character message is cut to 25 plus dots, a 40-character one over 10 to 20 plus dots, and one
// of 18 over a message of 2 stays whole.
TEST_F(MessageBoxTest, OwnerTitleReplacesCaptionCutToTheMessage) {
  struct Case {
    size_t title, message;
    std::string caption;
  } cases[] = {
      {30, 25, std::string(25, 'T') + "..."},
      {30, 40, std::string(30, 'T')},
      {18, 2, std::string(18, 'T')},
      {40, 10, std::string(20, 'T') + "..."},
  };
  for (const Case& c : cases) {
    FakeObject owner{Window(std::string(c.title, 'T'))};
    TModalRecorder boxes;
    ShowMessageBox(AsOwner(&owner), std::string(c.message, 'm'), kMbError | kMbOwnerTitle);
    EXPECT_EQ(boxes.Last().caption, c.caption) << c.title << "/" << c.message;
    EXPECT_EQ(boxes.Last().owner, owner.window);
    // The mask drops the button bits, leaving the icon alone to be compared.
    EXPECT_EQ(boxes.Last().style & MB_ICONMASK, unsigned(MB_ICONHAND));
  }
  FakeObject owner{Window("Owner")};
  TModalRecorder boxes;
  ShowMessageBox(AsOwner(&owner), "m", kMbError);  // without 0x100 the kind's caption stays
  EXPECT_EQ(boxes.Last().caption, "Ошибка"_ru);
}

TEST_F(MessageBoxTest, DeadOwnerGivesOwnerlessBoxWithKindCaption) {
  gAppTitle = "App";
  // MakeWindow instead of Window, because the test destroys this window itself and TearDown must
  // not do it again.
  FakeObject owner{MakeWindow("Gone")};
  DestroyWindow(owner.window);
  TModalRecorder boxes;
  ShowMessageBox(AsOwner(&owner), "m", kMbInfo | kMbOwnerTitle);
  EXPECT_EQ(boxes.Last().owner, nullptr);
  // Neither the dead window's title nor the application title is used, although kMbOwnerTitle is
  // set and gAppTitle is filled.
  EXPECT_EQ(boxes.Last().caption, "Информация"_ru);
}

TEST_F(MessageBoxTest, MainWindowOrNoOwnerGivesApplicationTitle) {
  gAppTitle = "Бухгалтерия"_ru;
  main.window = Window("Main frame");
  gMain = &main;
  // The cast is needed because | yields an int, while the braced list must have a single element
  // type. With kMbOwnerTitle the window's own "Main frame" still must not appear.
  for (uint16_t kind : {kMbWarning, kMbError, uint16_t(kMbConfirm | kMbOwnerTitle)}) {
    TModalRecorder boxes;
    ShowMessageBox(nullptr, "m", kind);
    // Naming the main object explicitly has to give the same box as passing no owner.
    ShowMessageBox(AsOwner(&main), "m", kind);
    for (const TModalRequest& r : boxes.Shown()) {
      EXPECT_EQ(r.caption, gAppTitle);
      EXPECT_EQ(r.owner, main.window);
      EXPECT_EQ(r.style & MB_ICONMASK, (kind & 3) == 1   ? unsigned(MB_ICONHAND)
                                       : (kind & 3) == 3 ? unsigned(MB_ICONQUESTION)
                                                         : unsigned(MB_ICONEXCLAMATION));
    }
  }
}

TEST_F(MessageBoxTest, FocusReturnsAfterBoxWithoutOwner) {
  main.window = Window("Main", true);
  gMain = &main;
  // Both edit controls are children of the main window and are destroyed with it, so they are not
  // recorded.
  HWND first = MakeWindow("", "EDIT", main.window);
  HWND second = MakeWindow("", "EDIT", main.window);
  SetForegroundWindow(main.window);
  SetFocus(first);
  ASSERT_EQ(GetFocus(), first);
  // The unary plus turns each lambda into a plain function pointer; otherwise the two would have
  // different types and could not share a list.
  for (auto show : {+[] { ShowErrorBox(nullptr, "m"); },
                    +[] { ShowMessageBoxCaption(nullptr, "m", "c", MB_OK); }}) {
    TModalRecorder boxes;
    // Moves the focus away while the box counts as open, so finding it on first again proves that
    // the call restored it.
    boxes.onShow = [&](const TModalRequest&) { SetFocus(second); };
    show();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().owner, main.window);
    EXPECT_EQ(GetFocus(), first);
  }
}

TEST_F(MessageBoxTest, ExplicitCaptionAndStyleGoAsGiven) {
  FakeObject owner{Window("Owner")};
  TModalRecorder boxes{IDNO};
  // The style is given in MB_ flags here, not as a kind word, and no caption is derived from it.
  EXPECT_EQ(ShowMessageBoxCaption(AsOwner(&owner), "t", "c", MB_YESNO | MB_ICONHAND), IDNO);
  EXPECT_EQ(boxes.Last().owner, owner.window);
  EXPECT_EQ(boxes.Last().caption, "c");
  EXPECT_EQ(boxes.Last().style, unsigned(MB_YESNO | MB_ICONHAND));
}

TEST(ModalSeam, UnscriptedBoxUnderTestsIsAnsweredWithoutShowing) {
  // An assertion, not an expectation: without this variable the calls below could open a real box
  // and block the run. There is no recorder here, so the answer is 0, which AskSure takes as a
  // refusal.
  ASSERT_NE(std::getenv("TRW_NO_MODAL_UI"), nullptr);
  EXPECT_EQ(ShowErrorBox(nullptr, "never shown"), 0);
  EXPECT_FALSE(AskSure(nullptr));
}

}  // namespace
