// The input line in a real grid dialog: texts cut and trimmed, the check only
// on OK, the keys it hands to the dialog, its side buttons and spin.
#include <functional>
#include <string>
#include <vector>
#include "ModalScript.h"
#include "WinframeTest.h"
#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/TListNode.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiThemedButton.h"

namespace {
// A field with scripted hooks: Validate upper-cases its text and refuses "bad";
// the button's picker answers "picked"; steps are counted.
class ScriptedLine : public TUiInputLine {
 public:
  using TUiInputLine::TUiInputLine;
  // One log shared by all fields, so it also shows the order in which several fields were checked.
  // SetUp clears it, or entries of an earlier test would be counted in the next.
  static inline std::vector<std::string> validated;
  int presses = 0, steps = 0, setTexts = 0;
  bool stepOk = true;
  // The text is logged as it came and replaced before the answer is given, so even a refused text
  // is corrected. The comparison minds case: "bad" is refused and becomes "BAD", and the next
  // check sees "BAD" and passes it.
  bool Validate(PStr& text) override {
    std::string seen(text.View());
    validated.push_back(seen);
    std::string upper = seen;
    // toupper is undefined for negative values other than EOF, and a Cyrillic letter in a signed
    // char is negative, hence the cast.
    for (char& c : upper) c = char(toupper(static_cast<unsigned char>(c)));
    text = PStr(upper);
    return seen != "bad";
  }
  bool ButtonPressed(PStr& text) override {
    ++presses;
    text = PStr("picked");
    return true;
  }
  // Keeps a net count, so two steps down and one up leave -1. A step is counted even when stepOk
  // makes it fail.
  bool StepValue(bool up) override {
    steps += up ? 1 : -1;
    return stepOk;
  }
  // Counts the WM_SETTEXT messages that come with Route unset. Each message still goes on to the
  // base class, so counting does not change what the field does.
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_SETTEXT) ++setTexts;
    return TUiInputLine::Dispatch(m);
  }
};

// A grid dialog built by the test, logging the keys and changes that reach it.
class LineDialog : public TUiDialog {
 public:
  std::function<void(LineDialog*)> build;
  std::vector<WPARAM> keys;
  std::vector<unsigned> changed;  // ids that reported EN_CHANGE
  explicit LineDialog(std::function<void(LineDialog*)> b) : TUiDialog(nullptr, "fields", 1), build(std::move(b)) {}
  // The fields are added before the standard buttons, so Tab from the last field passes through
  // the buttons before it comes back to the first one.
  bool BuildControls() override {
    build(this);
    return AddStdButtons(0x40 | 0x100);
  }
  void HandleKeyDown(TUiMessage& m) override {
    keys.push_back(m.WParam);
    TUiDialog::HandleKeyDown(m);
  }
  // WM_COMMAND carries the notification code in the high word and the control's id in the low one.
  // Other notifications are not logged but still reach the base class.
  void HandleCommand(TUiMessage& m) override {
    if (HIWORD(m.WParam) == EN_CHANGE) changed.push_back(LOWORD(m.WParam));
    TUiDialog::HandleCommand(m);
  }
};

// The length sits in the low bits of the options: 10 | kInputDrop masked with kInputMaxLength
// gives 10, and the whole value goes to Place as the options.
ScriptedLine* AddLine(TUiDialog* d, int row, uint16_t options, uint16_t lines = 1) {
  auto f = new ScriptedLine(d);
  EXPECT_TRUE(f->Place(2, row, options & kInputMaxLength, lines, options));
  d->AddControl(f, "");
  return f;
}

// Starts from an empty string, so a failed read gives "". A text over 299 characters would be cut
// to leave room for the closing zero.
std::string WindowText(HWND w) {
  char text[300] = "";
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// Goes straight to the window and so passes by the field's own SetText with its cutting and
// comparing.
void SetWindowTextTo(TUiInputLine* f, const char* text) { SetWindowTextA(f->Window, text); }

class InputLine : public ::testing::Test {
 protected:
  void SetUp() override {
    InitWinVersion();
    ScriptedLine::validated.clear();
  }
  // A modeless dialog with its windows made.
  LineDialog* Open(std::function<void(LineDialog*)> build) {
    // The callback has run by the time the windows exist, so the field pointers a test captures by
    // reference are filled when Open returns.
    auto d = NewUiDialog<LineDialog>(std::move(build));
    EXPECT_TRUE(d && d->CreateHandle());
    SetForegroundWindow(d->Window);
    return d;
  }
};
}  // namespace

TEST_F(InputLine, SetTextCutsToTheMaximalLengthAndGetTextTrims) {
  ScriptedLine* f = nullptr;
  // Options 5 means at most five characters and no side button, so "abcdefgh" is cut to "abcde".
  LineDialog* d = Open([&](LineDialog* d) { f = AddLine(d, 2, 5); });
  struct Case { const char* set; const char* shown; const char* read; bool empty; } cases[] = {
      {"abcdefgh", "abcde", "abcde", false},
      {"ab   ", "ab   ", "ab", false},
      {"  x", "  x", "  x", false},
      {"     ", "     ", "", true},
      {"", "", "", true},
  };
  for (const Case& c : cases) {
    f->SetText(PStr(c.set));
    EXPECT_EQ(WindowText(f->Window), c.shown) << c.set;
    PStr read;
    f->GetText(read);
    // Only trailing blanks go, and only in the text read: "ab   " stays on screen with its blanks
    // but reads "ab", while "  x" keeps its leading ones. Five blanks read as "" and count as
    // empty.
    EXPECT_EQ(read.View(), c.read) << c.set;
    EXPECT_EQ(f->IsEmpty(), c.empty) << c.set;
  }
  // The window text is set only when it differs; PutData likewise.
  f->setTexts = 0;
  f->SetText(PStr("same"));
  f->SetText(PStr("same"));
  // The data form of a field: a length byte of 4, the letters, and one unused byte. That makes the
  // 6 bytes DataSize reports for a maximum of five characters.
  unsigned char buffer[6] = {4, 's', 'a', 'm', 'e', 0};
  f->PutData(buffer);
  // The field was left empty by the last case, so the first SetText changes it; the second one and
  // PutData find "same" already there and send nothing.
  EXPECT_EQ(f->setTexts, 1);
  EXPECT_EQ(f->DataSize(), 6);
  TUiObject::Free(d);
}

TEST_F(InputLine, IsPlacedOnTheGridWithItsButtonOrSpinAtItsRight) {
  TUiInputLine *text = nullptr, *wide = nullptr, *drop = nullptr, *spin = nullptr, *lng = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    text = TUiInputLine::ConstructText(d, 2, 2, 10);
    wide = TUiInputLine::ConstructText(d, 2, 4, 10 | kInputWideChars | kInputReadOnly);
    drop = TUiInputLine::ConstructText(d, 2, 6, 10 | kInputDrop);
    spin = TUiInputLine::ConstructSpin(d, 2, 8, 10 | kInputSpin | kInputAdd);
    lng = TUiInputLine::ConstructLongText(d, 2, 10, 30, 1000);
    for (TUiInputLine* f : {text, wide, drop, spin, lng}) d->AddControl(f, "");
  });
  ASSERT_TRUE(text && wide && drop && spin && lng);
  // Without a dialog there is no grid to stand on, and the result is null instead of a field.
  EXPECT_EQ(TUiInputLine::ConstructText(nullptr, 1, 1, 10), nullptr);
  ASSERT_GE(WinVersionCode, 6);  // a client edge, one pixel more on every side
  // A field of 10 characters takes 12 columns of the grid. The edge then adds a pixel on each
  // side, so the width grows by 2 and X moves left by 1.
  RECT cell = d->CellRect(2, 2, 12, 1, false), wideCell = d->CellRect(2, 4, 12, 1, true);
  EXPECT_EQ(text->W, cell.right - cell.left + 2);
  EXPECT_EQ(text->X, cell.left - 1);
  EXPECT_EQ(wide->W, wideCell.right - wideCell.left + 2);
  EXPECT_EQ(text->ExStyle & WS_EX_CLIENTEDGE, DWORD(WS_EX_CLIENTEDGE));
  EXPECT_EQ(GetWindowLongA(text->Window, GWL_STYLE) & (WS_BORDER | ES_READONLY), 0);
  EXPECT_EQ(GetWindowLongA(wide->Window, GWL_STYLE) & ES_READONLY, ES_READONLY);
  EXPECT_EQ(SendMessageA(text->Window, EM_GETLIMITTEXT, 0, 0), 10);
  EXPECT_EQ(SendMessageA(lng->Window, EM_GETLIMITTEXT, 0, 0), 1000);
  // The window accepts 1000 characters, but the exchanged data stays at a length byte plus 255
  // characters, the most one length byte can describe.
  EXPECT_EQ(lng->DataSize(), 256);
  EXPECT_EQ(text->Button, nullptr);

  int cw = d->CharWidth;
  TUiWindow* b = drop->Button;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->X, drop->X + drop->W + cw / 3);
  EXPECT_EQ(b->Y, drop->Y);
  EXPECT_GE(b->H, drop->H);
  EXPECT_GE(b->W, 9 * cw / 4);
  EXPECT_TRUE(IsWindowVisible(b->Window));
  // Apart from visibility the style is exactly WS_CHILD, so the side button's window has no border
  // and no WS_TABSTOP.
  EXPECT_EQ(GetWindowLongA(b->Window, GWL_STYLE) & ~DWORD(WS_VISIBLE), DWORD(WS_CHILD));

  ASSERT_NE(spin->Spin, nullptr);
  ASSERT_NE(spin->Button, nullptr);
  // MulDiv rounds to the nearest pixel where plain division cuts: a character width of 7 gives 3
  // here, not 2. The neighbouring cw / 3 is cut, so the two gaps must not be computed the same
  // way.
  EXPECT_EQ(spin->Spin->X, spin->X + spin->W + MulDiv(cw, 3, 8));
  EXPECT_EQ(spin->Spin->Y, spin->Y - 1);
  EXPECT_EQ(spin->Button->X, spin->Spin->X + spin->Spin->W + cw / 3);
  // The dialog's extent has to take in the side windows as well as the field, or the last button
  // could fall outside the dialog.
  EXPECT_GE(d->ExtentX, spin->Button->X + spin->Button->W);
  // The list runs in the order the windows stand, spin first and button second. Its nodes belong
  // to the caller, while the windows they point to stay with the dialog.
  TPtrNode* chain = spin->AttachedWindows();
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->Value, spin->Spin);
  ASSERT_NE(chain->Next, nullptr);
  EXPECT_EQ(static_cast<TPtrNode*>(chain->Next)->Value, spin->Button);
  EXPECT_EQ(chain->Next->Next, nullptr);
  // The second node is reachable only through the first, so it is deleted before it.
  delete chain->Next;
  delete chain;
  EXPECT_EQ(text->AttachedWindows(), nullptr);
  TUiObject::Free(d);
}

// A field given a text of wide capitals shows it whole, the first letter in
// view with the caret at the end; its side button moves along, off the field.
TEST_F(InputLine, WideCapitalsShowWholeAndTheButtonMovesAlong) {
  std::string text = trw::Utf8ToAnsi("ЖЖЖЖЖЖЖЖЖЖЖЖЖ");
  // One row for each field, in the order they are added: a length byte and 13 characters. The text
  // must not be longer than 13 bytes, or the copy would run into the next row.
  unsigned char buffer[2][14] = {};
  for (auto& b : buffer) {
    b[0] = uint8_t(text.size());
    memcpy(b + 1, text.data(), text.size());
  }
  TUiInputLine *plain = nullptr, *drop = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    plain = TUiInputLine::ConstructText(d, 2, 2, 13);
    drop = TUiInputLine::ConstructText(d, 2, 4, 13 | kInputDrop);
    for (TUiInputLine* f : {plain, drop}) d->AddControl(f, "");
    // Set while the controls are being built, before the windows exist, so the texts are put into
    // the fields as the dialog is created.
    d->ExchangeBuffer = buffer;
  });
  ASSERT_TRUE(plain && drop && drop->Button);
  for (TUiInputLine* f : {plain, drop}) {
    ASSERT_EQ(WindowText(f->Window), text);
    SetFocus(f->Window);
    // Putting the caret at the end is what would scroll a field that is too narrow and push the
    // first letter out on the left.
    f->SetSelection(int(text.size()), int(text.size()));
    // The low word is a signed x coordinate. Without the cast to short a letter at -3 would read
    // as 65533 and the check would pass.
    EXPECT_GE(short(LOWORD(SendMessageA(f->Window, EM_POSFROMCHAR, 0, 0))), 0);
  }
  RECT field, button;
  GetWindowRect(drop->Window, &field);
  GetWindowRect(drop->Button->Window, &button);
  EXPECT_GE(button.left, field.right);
  TUiObject::Free(d);
}

TEST_F(InputLine, ValidateRunsOnlyOnOkAndTheFirstRefusalKeepsTheDialogOpen) {
  ScriptedLine* f[3] = {};
  // Made without Open, since RunDialog creates the windows itself and fills them from the buffer
  // it is given.
  auto d = NewUiDialog<LineDialog>([&](LineDialog* d) {
    for (int i = 0; i < 3; ++i) f[i] = AddLine(d, 2 + 2 * i, 10);
  });
  unsigned char buffer[3][11] = {{3, 'o', 'n', 'e'}, {3, 'b', 'a', 'd'}, {5, 't', 'h', 'r', 'e', 'e'}};
  TModalRecorder script;
  std::vector<std::string> afterTab, afterFirstOk;
  bool stayedOpen = false, focusOnRefusal = false, correctedShown = false;
  // The script works while RunDialog is still going on. What it sees is stored in locals and
  // compared after the dialog has ended.
  script.onShow = [&](const TModalRequest&) {
    ASSERT_TRUE(d->OpenForScript());
    EXPECT_EQ(WindowText(f[1]->Window), "bad");  // the buffer went into the fields
    d->EnableControl(f[2], false);
    SetFocus(f[0]->Window);
    // Posted, not sent, so that the key passes through the message loop, where Tab is turned into
    // a move of the focus. Sent directly it would reach only the field.
    PostMessageA(f[0]->Window, WM_KEYDOWN, VK_TAB, 0);
    DrainDialog(d->Window);
    EXPECT_EQ(GetFocus(), f[1]->Window);
    SetFocus(f[0]->Window);  // as a mouse click does
    // A copy taken before OK is pressed. It must stay empty, which proves that leaving a field, by
    // Tab or otherwise, runs no check.
    afterTab = ScriptedLine::validated;
    HWND ok = GetDlgItem(d->Window, IDOK);
    SendMessageA(ok, BM_CLICK, 0, 0);
    afterFirstOk = ScriptedLine::validated;
    stayedOpen = IsWindow(d->Window);
    focusOnRefusal = GetFocus() == f[1]->Window;
    correctedShown = WindowText(f[1]->Window) == "BAD";  // written back though refused
    ScriptedLine::validated.clear();
    // The fields now hold "ONE" and "BAD". Neither equals "bad", so this second press is accepted
    // and ends the dialog.
    SendMessageA(ok, BM_CLICK, 0, 0);
  };
  EXPECT_EQ(RunDialog(d, buffer), IDOK);
  EXPECT_TRUE(afterTab.empty());
  EXPECT_EQ(afterFirstOk, (std::vector<std::string>{"one", "bad"}));
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(focusOnRefusal);
  EXPECT_TRUE(correctedShown);
  EXPECT_EQ(ScriptedLine::validated, (std::vector<std::string>{"ONE", "BAD"}));  // the disabled one is not checked
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer[0] + 1), buffer[0][0]), "ONE");
  // The disabled field skips the check but not the exchange: its text comes back as it was, not in
  // upper case.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer[2] + 1), buffer[2][0]), "three");
  TUiObject::Free(d);
}

TEST_F(InputLine, KeysGoToTheDialogOrOpenThePicker) {
  ScriptedLine *plain = nullptr, *drop = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    plain = AddLine(d, 2, 10);
    drop = AddLine(d, 4, 10 | kInputDrop);
  });
  struct Case { const char* name; ScriptedLine* field; WPARAM key; bool toDialog; int presses; } cases[] = {
      {"PageDown", plain, VK_NEXT, true, 0},   {"PageUp", plain, VK_PRIOR, true, 0},
      {"Up", plain, VK_UP, true, 0},           {"Down", plain, VK_DOWN, true, 0},
      {"F2", plain, VK_F2, false, 0},          {"PageDown, button", drop, VK_NEXT, true, 0},
      {"Up, button", drop, VK_UP, true, 0},    {"Down, button", drop, VK_DOWN, false, 1},
      {"F2, button", drop, VK_F2, false, 1},
  };
  for (const Case& c : cases) {
    d->keys.clear();
    c.field->presses = 0;
    // The focus is set anew for every key, since the key before may have moved it, either through
    // the dialog or after the picker answered.
    SetFocus(c.field->Window);
    SendMessageA(c.field->Window, WM_KEYDOWN, c.key, 0);
    // Equality with a one-element list also catches a key that reached the dialog twice.
    EXPECT_EQ(d->keys == std::vector<WPARAM>{c.key}, c.toDialog) << c.name;
    EXPECT_EQ(c.field->presses, c.presses) << c.name;
    DrainDialog(d->Window);
  }
  TUiObject::Free(d);
}

TEST_F(InputLine, DownInAMultiLineFieldMovesTheCaretUntilTheLastLine) {
  TUiInputLine* f = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    f = TUiInputLine::ConstructMultiLine(d, 2, 2, 20, 3, 60);
    d->AddControl(f, "");
  });
  ASSERT_TRUE(f->IsMultiLine());
  SetWindowTextTo(f, "one\r\ntwo\r\nthree");
  SetFocus(f->Window);
  f->SetCaret(0);
  std::vector<size_t> reached;
  for (int i = 0; i < 3; ++i) {
    SendMessageA(f->Window, WM_KEYDOWN, VK_DOWN, 0);
    reached.push_back(d->keys.size());
  }
  // From the first line two presses move the caret to "two" and "three" and the dialog hears
  // nothing. The third finds no line below and is handed over.
  EXPECT_EQ(reached, (std::vector<size_t>{0, 0, 1}));
  SendMessageA(f->Window, WM_KEYDOWN, VK_UP, 0);  // from the last line: an ordinary key
  EXPECT_EQ(d->keys.size(), 1u);
  TUiObject::Free(d);
}

// A long text without line breaks is seen whole on the field's lines, not
// scrolled sideways out of sight.
TEST_F(InputLine, AMultiLineFieldWrapsALongText) {
  TUiInputLine* f = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    f = TUiInputLine::ConstructMultiLine(d, 2, 2, 20, 3, 60);
    d->AddControl(f, "");
  });
  SetWindowTextTo(f, "payment to the supplier for the materials of the invoice");
  // The text has 56 characters and no line break, and the field is 20 wide. The count includes
  // wrapped lines, so it would be 1 if the field scrolled sideways.
  EXPECT_GE(SendMessageA(f->Window, EM_GETLINECOUNT, 0, 0), 2);
  TUiObject::Free(d);
}

TEST_F(InputLine, TheButtonReplacesTheTextAndMovesOnUnlessItAdds) {
  ScriptedLine *drop = nullptr, *next = nullptr, *add = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    drop = AddLine(d, 2, 10 | kInputDrop);
    next = AddLine(d, 4, 10);
    add = AddLine(d, 6, 10 | kInputAdd);
  });
  ASSERT_NE(add->Button, nullptr);
  SetFocus(drop->Window);
  // The field's Button is a host window; the button that can be clicked is the host's own child,
  // so the click goes there.
  auto host = static_cast<TUiButtonHost*>(drop->Button);
  SendMessageA(host->Button->Window, BM_CLICK, 0, 0);
  DrainDialog(d->Window);
  EXPECT_EQ(drop->presses, 1);
  EXPECT_EQ(WindowText(drop->Window), "picked");
  EXPECT_EQ(GetFocus(), next->Window);
  ASSERT_FALSE(d->changed.empty());
  // The change is reported under the field's id, as if the user had typed it, so the dialog needs
  // no special case for the picker.
  for (unsigned id : d->changed) EXPECT_EQ(id, unsigned(drop->Id));
  EXPECT_TRUE(SendMessageA(drop->Window, EM_GETMODIFY, 0, 0));

  SetFocus(add->Window);
  SendMessageA(add->Window, WM_KEYDOWN, VK_F2, 0);
  DrainDialog(d->Window);
  EXPECT_EQ(add->presses, 1);
  EXPECT_EQ(GetFocus(), add->Window);
  // With kInputAdd the focus stays in the field, and the caret stands behind the six letters of
  // "picked", ready for more typing.
  EXPECT_EQ(add->CaretPos(), 6);
  TUiObject::Free(d);
}

TEST_F(InputLine, TheButtonComesAndGoesWithTheField) {
  TUiInputLine *f = nullptr, *early = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    f = TUiInputLine::ConstructText(d, 2, 2, 10 | kInputAdd);
    early = TUiInputLine::ConstructText(d, 2, 4, 10 | kInputDrop);
    d->AddControl(f, "");
    d->AddControl(early, "");
    d->EnableControl(early, false);  // before the windows exist
  });
  EXPECT_FALSE(IsWindowVisible(early->Button->Window));
  HWND button = f->Button->Window;
  // The steps build on one another and must run in this order. Hiding the field hides its button
  // but leaves it enabled, while disabling the field both hides and disables the button.
  struct Step { std::function<void()> act; bool visible, enabled; } steps[] = {
      {[&] { d->EnableControl(f, false); }, false, false},
      {[&] { d->EnableControl(f, true); }, true, true},
      {[&] { ShowWindow(f->Window, SW_HIDE); }, false, true},
      {[&] { ShowWindow(f->Window, SW_SHOW); }, true, true},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].act();
    EXPECT_EQ(IsWindowVisible(button) != 0, steps[i].visible) << i;
    EXPECT_EQ(IsWindowEnabled(button) != 0, steps[i].enabled) << i;
  }
  TUiObject::Free(d);
}

TEST_F(InputLine, RefusedCharactersAreDroppedAndControlCharactersAlwaysPass) {
  ScriptedLine* f = nullptr;
  LineDialog* d = Open([&](LineDialog* d) { f = AddLine(d, 2, 10); });
  SetFocus(f->Window);
  // With false the set names the characters to refuse: the digits are dropped, and the two
  // letters, one of them above 127, get through.
  f->SetAllowedChars(MakeCharSet("0123456789"), false);
  for (WPARAM c : {WPARAM('5'), WPARAM('a'), WPARAM(0xE0) /* 1251 а */, WPARAM('7')})
    SendMessageA(f->Window, WM_CHAR, c, 1);
  EXPECT_EQ(WindowText(f->Window), "a\xE0");
  // Refusing exactly what is still accepted empties the accepted set. Backspace also arrives as
  // WM_CHAR, so if it were filtered too, nothing could be deleted.
  f->SetAllowedChars(f->Accepted, false);  // nothing accepted
  SendMessageA(f->Window, WM_CHAR, 8, 1);  // Backspace
  EXPECT_EQ(WindowText(f->Window), "a");
  TUiObject::Free(d);
}

TEST_F(InputLine, TheCaretRuleHoldsWhenTheFieldIsEnteredWithTab) {
  ScriptedLine* f[3] = {};
  LineDialog* d = Open([&](LineDialog* d) {
    f[0] = AddLine(d, 2, 10);
    f[1] = AddLine(d, 4, 10 | kInputCaretEnd);
    f[2] = AddLine(d, 6, 10 | kInputCaretStart);
  });
  // Each row is from, to and the expected selection in "hello": 0,0 for the caret at the start,
  // 5,5 for the end, and 0,5, everything selected, for a field with neither option.
  struct Case { int from, to, start, end; } cases[] = {{1, 2, 0, 0}, {0, 1, 5, 5}, {2, 0, 0, 5}};
  for (const Case& c : cases) {
    SetWindowTextTo(f[c.to], "hello");
    SetFocus(f[c.from]->Window);
    PostMessageA(f[c.from]->Window, WM_KEYDOWN, VK_TAB, 0);
    DrainDialog(d->Window);
    // Needed for the step from the last field to the first, which leads over the standard buttons.
    // A lost focus ends the loop, and the assertion below then fails instead of the test hanging.
    while (GetFocus() != f[c.to]->Window && GetFocus()) {  // past the buttons
      PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
      DrainDialog(d->Window);
    }
    ASSERT_EQ(GetFocus(), f[c.to]->Window) << c.to;
    int start, end;
    f[c.to]->GetSelection(start, end);
    EXPECT_EQ(start, c.start) << c.to;
    EXPECT_EQ(end, c.end) << c.to;
  }
  TUiObject::Free(d);
}

TEST_F(InputLine, TheSpinStepsTheFieldAndReturnsToTheMiddle) {
  ScriptedLine* f = nullptr;
  LineDialog* d = Open([&](LineDialog* d) {
    f = new ScriptedLine(d);
    f->Place(2, 2, 10, 1, 10 | kInputSpin);
    f->AddSpin();
    d->AddControl(f, "");
  });
  HWND spin = f->Spin->Window;
  // Position 1 is the resting place. Each step must come back to it, so that there is always room
  // to move either way.
  EXPECT_EQ(GetScrollPos(spin, SB_VERT), 1);
  for (WPARAM code : {SB_LINEDOWN, SB_PAGEDOWN, SB_LINEUP, SB_THUMBTRACK}) SendMessageA(spin, WM_VSCROLL, code, 0);
  EXPECT_EQ(f->steps, -1);  // down, down, up; the thumb only resets
  EXPECT_EQ(GetScrollPos(spin, SB_VERT), 1);
  DrainDialog(d->Window);
  // Two steps down and one up report a change each; the thumb message reports none.
  EXPECT_EQ(d->changed.size(), 3u);
  f->stepOk = false;
  EXPECT_FALSE(f->Step(true));
  TUiObject::Free(d);
}
