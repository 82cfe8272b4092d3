// Grid dialogs: layout from the measured font, the standard button row, the
// modal run through the seam, and OK with a field that refuses its text.
#include "WinframeTest.h"

#include <cstdlib>
#include <cstring>

#include "FreedMemory.h"
#include "ModalScript.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "winframe/TUiDialog.h"

TEST(Dialog, GridExtentFollowsTheMeasuredFont) {
  auto d = new TUiDialog(nullptr, 30, 5, "grid", 0);
  ASSERT_GT(d->CharWidth, 0);
  EXPECT_EQ(d->ExtentX, d->MarginX + 30 * d->CharWidth);
  EXPECT_EQ(d->ExtentY, d->MarginY + 5 * d->LineHeight());
  RECT second = d->CellRect(2, 2, 10, 1, false);
  EXPECT_EQ(second.left, 2 * d->CharWidth);
  EXPECT_EQ(second.top, d->LineHeight() + d->LineSpacing + d->MarginY);

  // A 40-character field on line 3 widens and lengthens the grid to hold it.
  RECT r = d->CellRect(1, 3, 40, 1, false);
  auto edit = new TUiEdit(d, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 41, false);
  EXPECT_TRUE(d->AddControl(edit, ""));
  EXPECT_EQ(d->ExtentX, r.right + d->CharWidth + d->CharWidth / 2);
  EXPECT_EQ(edit->Id, 301);
  EXPECT_EQ(d->FirstControlId, 301);
  TUiObject::Free(d);
}

TEST(Dialog, StandardButtonsComeInTableOrderWithTheirIdsAndTexts) {
  struct Case {
    uint32_t flags;
    std::vector<int> ids;
    std::vector<const char*> texts;  // UTF-8
  } cases[] = {
      {0x40 | 0x100, {IDOK, IDCANCEL}, {"ОК", "Отмена"}},
      {0x1000 | 0x20 | 0x10, {IDYES, IDNO, CmdHelp}, {"&Да", "&Нет", "? Справка"}},
  };
  for (const Case& c : cases) {
    auto d = new TUiDialog(nullptr, 30, 5, "buttons", 1);
    int rowTop = d->ExtentY - d->CharHeight / 2 - d->ButtonHeight();
    ASSERT_TRUE(d->AddStdButtons(c.flags));
    ASSERT_EQ(d->Buttons.size(), c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      TUiButton* b = d->Buttons[i];
      EXPECT_EQ(b->Id, c.ids[i]);
      EXPECT_EQ(b->Command, c.ids[i]);
      EXPECT_EQ(b->Title, trw::Utf8ToAnsi(c.texts[i]));
      EXPECT_EQ(b->IsDefault != 0, c.ids[i] == IDOK && i == 0) << i;
      EXPECT_EQ(b->Y, rowTop);
      if (i) EXPECT_EQ(b->X, d->Buttons[i - 1]->X + d->Buttons[i - 1]->W + d->CharWidth);
    }
    // The row is centred in the grown dialog.
    int left = d->Buttons.front()->X, right = d->ExtentX - (d->Buttons.back()->X + d->Buttons.back()->W);
    EXPECT_LE(std::abs(left - right), d->CharWidth + 1);
    TUiObject::Free(d);
  }
}

// Counts its destruction, so freeing can be seen.
class CountedDialog : public TUiDialog {
 public:
  explicit CountedDialog(int* freed) : TUiDialog(nullptr, "counted", 1), freed_(freed) {}

 protected:
  ~CountedDialog() override { ++*freed_; }

 private:
  int* freed_;
};

TEST(Dialog, RunDialogAndFreeIsTrueForOkAndYesOnly) {
  struct Case { int answer; bool expected; } cases[] = {{IDOK, true}, {IDYES, true}, {IDNO, false}, {IDCANCEL, false}};
  for (const Case& c : cases) {
    TModalRecorder script{c.answer};
    int freed = 0;
    EXPECT_EQ(RunDialogAndFree(new CountedDialog(&freed), nullptr), c.expected) << c.answer;
    EXPECT_EQ(freed, 1);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().kind, TModalKind::Dialog);
    EXPECT_EQ(script.Last().caption, "counted");
  }
  // A dialog that failed before it ran is freed once and answers Cancel.
  TModalRecorder script;
  int freed = 0;
  auto broken = new CountedDialog(&freed);
  broken->Status = UiStatusChildFailed;
  EXPECT_FALSE(RunDialogAndFree(broken, nullptr));
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(script.Shown().empty());
}

// Accepts only the text "good".
class GoodOnly : public TUiEditCheck {
 public:
  int errors = 0;
  void ShowError() override { ++errors; }
  bool CheckTyping(PStr&, bool) override { return true; }
  bool CheckFinal(PStr& text) override { return text.View() == "good"; }
  uint16_t Exchange(PStr&, void*, uint16_t) override { return 0; }
};

class FieldDialog : public TUiDialog {
 public:
  FieldDialog() : TUiDialog(nullptr, "field", 1) {}
  TUiEdit* field = nullptr;
  GoodOnly* check = nullptr;
  bool BuildControls() override {
    RECT r = CellRect(1, 2, 20, 1, false);
    field = new TUiEdit(this, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 10, false);
    field->EnableExchange();
    field->SetCheck(check = new GoodOnly);
    return AddControl(field, "~Поле"_ru) && AddStdButtons(0x40 | 0x100);
  }
};

TEST(Dialog, OkWithARefusingFieldKeepsTheDialogOpenWithTheFocusThere) {
  auto d = NewUiDialog<FieldDialog>();
  ASSERT_TRUE(d);
  char buffer[10] = "bad";
  TModalRecorder script;
  bool stayedOpen = false, focusKept = false;
  script.onShow = [&](const TModalRequest& r) {
    auto dialog = static_cast<FieldDialog*>(r.dialog);
    ASSERT_TRUE(dialog->OpenForScript());
    char shown[10] = "";
    GetWindowTextA(dialog->field->Window, shown, sizeof shown);
    EXPECT_STREQ(shown, "bad");  // the buffer was written into the field
    HWND ok = GetDlgItem(dialog->Window, IDOK);
    SendMessageA(ok, BM_CLICK, 0, 0);
    stayedOpen = IsWindow(dialog->Window);
    focusKept = GetFocus() == dialog->field->Window;
    SetWindowTextA(dialog->field->Window, "good");
    SendMessageA(ok, BM_CLICK, 0, 0);
  };
  EXPECT_EQ(RunDialog(d, buffer), IDOK);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(focusKept);
  EXPECT_EQ(d->check->errors, 1);
  EXPECT_STREQ(buffer, "good");  // read back on acceptance
  EXPECT_EQ(d->Window, nullptr);
  TUiObject::Free(d);
}

class TwoFields : public TUiDialog {
 public:
  TwoFields() : TUiDialog(nullptr, "two", 1) {}
  TUiEdit* fields[2] = {};
  bool BuildControls() override {
    for (int i = 0; i < 2; ++i) {
      RECT r = CellRect(1, 2 + 2 * i, 10, 1, false);
      fields[i] = new TUiEdit(this, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 10, false);
      AddControl(fields[i], "");
    }
    return AddStdButtons(0x40 | 0x100);
  }
};

TEST(Dialog, EnterMovesToTheNextFieldAndAcceptsInTheLastOne) {
  EnterMovesFocusOption = true;
  auto d = NewUiDialog<TwoFields>();
  TModalRecorder script;
  bool focusMoved = false, openAfterFirstEnter = false;
  script.onShow = [&](const TModalRequest&) {
    ASSERT_TRUE(d->OpenForScript());
    SetFocus(d->fields[0]->Window);
    SendMessageA(d->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(d->Window, IDOK)));
    Drain();
    openAfterFirstEnter = IsWindow(d->Window);
    focusMoved = GetFocus() == d->fields[1]->Window;
    SendMessageA(d->Window, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(d->Window, IDOK)));
  };
  EXPECT_EQ(RunDialog(d, nullptr), IDOK);
  EXPECT_TRUE(openAfterFirstEnter);
  EXPECT_TRUE(focusMoved);
  EnterMovesFocusOption = false;
  TUiObject::Free(d);
}

// A dialog answers a sent message through DWLP_MSGRESULT: its procedure's
// return value only says whether it took the message.
TEST(Dialog, AnswersToSentMessagesReachTheSender) {
  struct Case {
    const char* what;
    UINT msg;
    const char* fieldText;
    LRESULT expected;
  } cases[] = {
      {"help context", WmUiGetHelpContext, "good", 77},
      {"session may end", WM_QUERYENDSESSION, "good", TRUE},
      {"a field refuses the end of the session", WM_QUERYENDSESSION, "bad", FALSE},
  };
  for (const Case& c : cases) {
    auto d = NewUiDialog<FieldDialog>();
    ASSERT_TRUE(d);
    d->HelpContext = 77;
    ASSERT_TRUE(d->CreateHandle());
    SetWindowTextA(d->field->Window, c.fieldText);
    EXPECT_EQ(SendMessageA(d->Window, c.msg, 0, 0), c.expected) << c.what;
    TUiObject::Free(d);
  }
}

// Two fields, the first of which refuses every text but "good".
class CheckedFields : public TUiDialog {
 public:
  CheckedFields() : TUiDialog(nullptr, "checked", 1) {}
  TUiEdit* fields[2] = {};
  GoodOnly* check = nullptr;
  bool BuildControls() override {
    for (int i = 0; i < 2; ++i) {
      RECT r = CellRect(1, 2 + 2 * i, 10, 1, false);
      fields[i] = new TUiEdit(this, -1, "", r.left, r.top, r.right - r.left, r.bottom - r.top, 10, false);
      AddControl(fields[i], "");
    }
    fields[0]->SetCheck(check = new GoodOnly);
    return AddStdButtons(0x40 | 0x100);
  }
};

// Leaving a refused field gives it the focus back with its error; what one
// dialog or window did to the guard must not switch that off for the next.
TEST(Dialog, ARefusedFieldTakesTheFocusBackWhateverCameBefore) {
  enum class Before { Nothing, DialogClosedFirst, FieldOutsideADialog };
  for (Before before : {Before::Nothing, Before::DialogClosedFirst, Before::FieldOutsideADialog}) {
    if (before == Before::DialogClosedFirst) {
      auto gone = NewUiDialog<CheckedFields>();
      ASSERT_TRUE(gone->CreateHandle());
      SetFocus(gone->fields[0]->Window);
      SetFocus(gone->fields[1]->Window);  // the refusal is posted ...
      TUiObject::Free(gone);              // ... and its dialog closes before it arrives
    } else if (before == Before::FieldOutsideADialog) {
      auto window = new TUiWindow(nullptr, "fields");
      window->Style |= WS_VISIBLE;
      TUiEdit* edits[2];
      for (int i = 0; i < 2; ++i) edits[i] = new TUiEdit(window, 100 + i, "", 10, 10 + 30 * i, 80, 20, 10, false);
      auto check = new GoodOnly;
      edits[0]->SetCheck(check);
      ASSERT_TRUE(window->CreateHandle());
      SetFocus(edits[0]->Window);
      SetFocus(edits[1]->Window);
      Drain();
      EXPECT_EQ(check->errors, 0);  // no dialog gives the focus back
      TUiObject::Free(window);
    }
    Drain();
    auto d = NewUiDialog<CheckedFields>();
    ASSERT_TRUE(d->CreateHandle());
    SetFocus(d->fields[0]->Window);
    SetFocus(d->fields[1]->Window);
    Drain();
    EXPECT_EQ(GetFocus(), d->fields[0]->Window) << int(before);
    EXPECT_EQ(d->check->errors, 1) << int(before);
    TUiObject::Free(d);
  }
}

namespace {
enum class Closer { MainClosedFromOutside, HandlerFreesTheDialog, HandlerFreesTheMainWindow };

// A dialog of the main window that, once shown, has itself or the main window
// freed, and counts its destruction.
class FreedWhileRunning : public TUiDialog {
 public:
  FreedWhileRunning(Closer closer, int* destroyed)
      : TUiDialog(nullptr, "running", 1), closer_(closer), destroyed_(destroyed) {}
  bool BuildControls() override { return AddStdButtons(0x40 | 0x100); }
  void AfterShow() override { PostMessageA(Window, WM_APP, 0, 0); }
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_APP) {
      if (closer_ == Closer::HandlerFreesTheDialog) Free(this);
      if (closer_ == Closer::HandlerFreesTheMainWindow) Free(UiApplication->MainWindow);
      return true;
    }
    return TUiDialog::Dispatch(m);
  }

 protected:
  ~FreedWhileRunning() override { ++*destroyed_; }

 private:
  Closer closer_;
  int* destroyed_;
};

// Lets real modal loops run for one test.
class RealModalLoops {
 public:
  RealModalLoops() { _putenv("TRW_NO_MODAL_UI="); }
  ~RealModalLoops() { _putenv("TRW_NO_MODAL_UI=1"); }
};
}  // namespace

// Freeing a running modal dialog, or an ancestor of it, ends its run: the
// answer is Cancel, the dialog is freed once, the owner is enabled again and
// nothing freed is touched; in the system's dialog loop and in a script's.
TEST(Dialog, FreeingARunningModalDialogEndsIt) {
  PlainApp app;
  for (bool real : {false, true}) {
    for (Closer closer : {Closer::MainClosedFromOutside, Closer::HandlerFreesTheDialog,
                          Closer::HandlerFreesTheMainWindow}) {
      SCOPED_TRACE(std::string(real ? "dialog loop, " : "script, ") + std::to_string(int(closer)));
      if (!app.MainWindow) app.StartInstance();
      HWND main = MainWindowHandle();
      ASSERT_TRUE(main);
      TFreedMemoryWatch watch;
      int destroyed = 0;
      auto d = NewUiDialog<FreedWhileRunning>(closer, &destroyed);
      ASSERT_TRUE(d);
      ASSERT_EQ(d->Parent, app.MainWindow);
      if (closer == Closer::MainClosedFromOutside) PostMessageA(main, WM_CLOSE, 0, 0);
      bool answer;
      if (real) {
        RealModalLoops loops;
        answer = RunDialogAndFree(d, nullptr);
      } else {
        TModalRecorder script{IDOK};
        script.onShow = [](const TModalRequest& r) {
          ASSERT_TRUE(static_cast<FreedWhileRunning*>(r.dialog)->OpenForScript());
          Drain();
        };
        answer = RunDialogAndFree(d, nullptr);
      }
      EXPECT_FALSE(answer);
      EXPECT_EQ(destroyed, 1);
      bool mainStays = closer == Closer::HandlerFreesTheDialog;
      EXPECT_EQ(IsWindow(main) != FALSE, mainStays);
      if (mainStays) EXPECT_TRUE(IsWindowEnabled(main));
      EXPECT_EQ(app.DialogKeysWindow, nullptr);
      EXPECT_EQ(watch.Written(), 0u);
      MSG quit;
      PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by the main window's end
    }
  }
  FreeMainWindow(app);
}

// Texts that controls cut at their last letter (the menu "Установка", the
// question's "?"): a text measured for a control holds all the ink the font
// draws, in every size of the dialog font.
TEST(Dialog, AMeasuredTextHoldsAllTheInkItsLettersDraw) {
  const char* texts[] = {"Установка", "Ввести субсчета к счету 60 ?", "Суммов", "Свернутое сальдо субсчетов",
                         "В проводках счета непоследнего уровня"};
  HDC screen = GetDC(nullptr);
  for (int points : {8, 10, 12}) {
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    lf.lfCharSet = RUSSIAN_CHARSET;
    strcpy(lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirectA(&lf);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 80);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap), oldFont = SelectObject(dc, font);
    for (const char* utf8 : texts) {
      std::string text = trw::Utf8ToAnsi(utf8);
      RECT all{0, 0, 800, 80};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      TextOutA(dc, 0, 10, text.c_str(), int(text.size()));
      int ink = 0;
      for (int x = 799; x >= 0 && !ink; --x)
        for (int y = 0; y < 80; ++y)
          if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
            ink = x + 1;
            break;
          }
      EXPECT_GE(DrawnTextWidth(dc, text.c_str(), int(text.size())), ink) << utf8 << " at " << points << " pt";
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, screen);
}
