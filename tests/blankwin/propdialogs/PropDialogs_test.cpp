// The property dialogs of blank objects run on the screen and filled as a
// user would: values offered, controls enabled by the field's kind and input
// type, what OK gives back, and the used identifier refused. With
// TRW_SHOT_DIR set each dialog is kept as a picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogKeys.h"
#include "ModalScript.h"
#include "blankwin/blankview/BlankTransfers.h"
#include "blanks/BoxDrawing.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "winframe/Shot.h"
#include "winframe/TUiDialog.h"

namespace {
using dialogkeys::Text;

using dialogkeys::ChildrenOf;
// The child showing the text (blanks after it aside).
HWND WithText(HWND dialog, const std::string& text) {
  // Looks at direct children only, and the first match wins, so a text shown twice gives the
  // earlier control.
  for (HWND w = GetWindow(dialog, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    std::string shown = Text(w);
    // For a text of blanks only, find_last_not_of gives npos and npos + 1 wraps to 0, so the whole
    // text goes. For "Font  " the last other character is at 3 and the erase starts at 4.
    shown.erase(shown.find_last_not_of(' ') + 1);
    if (shown == text) return w;
  }
  return nullptr;
}
// CB_SETCURSEL moves the selection without notifying the parent, so the CBN_SELCHANGE a user's
// choice would cause is sent by hand. Without it the dialog would not update the controls that
// depend on the combo.
void Select(HWND dialog, HWND combo, int index) {
  SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), LPARAM(combo));
}
// SendMessage returns only after the click has been handled, so the caller can check the result on
// the next line.
void Click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }
int Selected(HWND combo) { return int(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }
void Shot(const char* name, HWND dialog) {
  if (!getenv("TRW_SHOT_DIR")) return;
  dialogkeys::Shown(dialog);
  dialogkeys::Pump(dialog);
  SaveWindowShot(name, dialog);
}
// Gives null when the request carries no dialog or its window does not open, which callers turn
// into a failed assertion. The cast is unchecked: pass only requests whose dialog is a TUiDialog,
// so message boxes have to be sorted out first.
TUiDialog* Opened(const TModalRequest& r) {
  auto* d = static_cast<TUiDialog*>(r.dialog);
  return d && d->OpenForScript() ? d : nullptr;
}

// The language library is bound before each test because titles and captions are looked up by
// their UiText numbers.
struct PropDialogs : testing::Test {
  void SetUp() override { BindLangLibrary(); }
};
}  // namespace

// The enabling rules of the field parameters dialog on a table of cases.
TEST(FieldDialogEnabling, FollowsKindInputTypeAndTicks) {
  using O = uint16_t;
  // A row is the dialog's state followed by the ten switches and the option mask expected from it.
  // In the state, the first number is 0 for an input field and 1 for an output one, followed by
  // the input type and the options already ticked.
  struct Case {
    const char* name;
    TFieldDialogState s;
    bool type, rotation, font, jump, lines, decimals, source, param, choose, tick;
    O options;
  } cases[] = {
      {"output", {1, kListNumber, 0, 0, false, false}, false, true, true, false, false, true, false, false, false, true,
       O(kOptPrinted | kOptBold)},
      {"string", {0, kListString, 0, 0, false, false}, true, false, false, false, true, false, false, false, false, true,
       O(kOptPrinted | kOptBold)},
      {"number", {0, kListNumber, 0, 0, false, false}, true, false, false, false, false, true, false, false, false, true,
       O(kOptPrinted | kOptBold | kOptNullPad | kOptNoValidation | kOptButtonAlways)},
      {"account", {0, kListAccount, 0, 0, false, false}, true, false, false, false, false, false, false, false, false,
       true, O(kOptPrinted | kOptBold | kOptLastLevel | kOptCommentAsTitle | kOptNoValidation | kOptButtonAlways)},
      {"dbf keeps manual as set", {0, kListDbf, 0, 0, false, false}, true, false, false, false, false, false, true,
       false, false, false, O(kOptPrinted | kOptBold | kOptButtonAlways)},
      {"function, string parameter", {0, kListFunction, 0, 0, true, false}, true, false, false, true, false, false,
       true, true, true, false, O(kOptPrinted | kOptBold | kOptRefresh | kOptReread | kOptButtonAlways)},
      {"function, number by hand, refresh ticked", {0, kListFunction, kOptRefresh, 1, true, false}, true, false, false,
       true, false, false, true, true, true, false,
       O(kOptPrinted | kOptBold | kOptRefresh | kOptReload | kOptNoValidation | kOptButtonAlways)},
      {"function, date not by hand", {0, kListFunction, 0, 2, false, false}, true, false, false, true, false, false,
       true, true, true, false, O(kOptPrinted | kOptBold | kOptRefresh | kOptReread | kOptButtonAlways)},
      {"custom font", {1, kListString, 0, 0, false, true}, false, true, true, false, false, true, false, false, false,
       true, O(kOptPrinted)},
  };
  for (const Case& c : cases) {
    TFieldDialogEnabling e = FieldDialogEnabling(c.s);
    // Ten expected values cover fourteen results, because some go in pairs: Decl follows the input
    // type, Colors follows Font, Manual follows Source, and ResetInputType is the opposite of the
    // input type being enabled.
    EXPECT_EQ(std::vector<bool>({e.InputType, e.Decl, e.Rotation, e.Font, e.Colors, e.Jump, e.Lines, e.Decimals,
                                 e.Source, e.Manual, e.Param, e.Choose, e.TickManual, e.ResetInputType}),
              std::vector<bool>({c.type, c.type, c.rotation, c.font, c.font, c.jump, c.lines, c.decimals, c.source,
                                 c.source, c.param, c.choose, c.tick, !c.type}))
        << c.name;
    // The mask must match exactly, so an option enabled by mistake fails as well. The row with
    // kOptRefresh ticked expects kOptReload where the other two function rows expect kOptReread,
    // and the custom font row loses kOptBold.
    EXPECT_EQ(e.Options, c.options) << c.name;
  }
}

// The field's values shown, the switch to output resetting the input type,
// the used identifier refused with the message until another is typed, and
// what OK gives back.
TEST_F(PropDialogs, FieldParametersGoInAndComeBack) {
  TFieldOptionsData d;
  d.Text = "СУММА"_ru, d.Decl = 1, d.Comment = "к оплате"_ru, d.IdentName = "ИД"_ru;
  // DecimalsPlus1 is also the position in the decimals combo, so 3 is expected there as selection
  // 3. The number type is what makes the null padding tick available.
  d.FieldKind = 0, d.InputIndex = kListNumber, d.Width = 12, d.Height = 1, d.DecimalsPlus1 = 3;
  d.Options = kOptPrinted | kOptNullPad, d.Editable = true;
  d.OtherNames = {"ЗАНЯТ"_ru};
  TModalRecorder script;
  std::vector<std::string> boxes;
  bool shownRight = false, outputRight = false;
  std::string focusAfterRefusal;
  // Runs for every modal request, also for the box raised while the dialog is still handling its
  // OK click, so this lambda is entered again from inside itself. A failed ASSERT leaves only the
  // lambda; the flags then stay false and the checks after the run fail too.
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) {
      boxes.push_back(r.text);
      return;
    }
    TUiDialog* dialog = Opened(r);
    ASSERT_TRUE(dialog);
    HWND w = dialog->Window;
    EXPECT_EQ(dialog->GetTitle(), trw::UiText(10049));
    // Controls are picked by their position among children of the same class, so a control added
    // or moved in the dialog shifts these indexes.
    std::vector<HWND> edits = ChildrenOf(w, "Edit"), combos = ChildrenOf(w, "ComboBox");
    ASSERT_GE(edits.size(), 7u);   // variable, comment, identifier, characters, lines, file, name
    ASSERT_EQ(combos.size(), 6u);  // declare, kind, type, rotation, decimals, parameter
    HWND font = WithText(w, trw::UiText(15097)), nullPad = WithText(w, trw::UiText(10318));
    ASSERT_TRUE(font && nullPad);
    // An input field has rotation and font disabled. The lines edit is disabled too, since the
    // number type does not use it.
    shownRight = Text(edits[0]) == "СУММА"_ru && Text(edits[2]) == "ИД"_ru && Selected(combos[0]) == 1 &&
                 Selected(combos[2]) == kListNumber && Selected(combos[4]) == 3 && !IsWindowEnabled(combos[3]) &&
                 !IsWindowEnabled(font) && IsWindowEnabled(nullPad) && !IsWindowEnabled(edits[4]);
    Shot("propdialogs-field-input", w);
    SetWindowTextA(edits[2], "ЗАНЯТ"_ru);
    // The identifier is in OtherNames, so this OK raises the box and leaves the dialog open; the
    // steps below go on with the same handles.
    Click(GetDlgItem(w, IDOK));
    // The focused control is recognised by its text: only the identifier edit holds the refused
    // name at this point.
    focusAfterRefusal = Text(GetFocus());
    SetWindowTextA(edits[2], "НОВЫЙ"_ru);
    Select(w, combos[1], 1);  // output
    // Choosing output must move the type from number back to string and lock it, while rotation
    // and font open and null padding closes.
    outputRight = Selected(combos[2]) == kListString && !IsWindowEnabled(combos[2]) && IsWindowEnabled(combos[3]) &&
                  IsWindowEnabled(font) && !IsWindowEnabled(nullPad);
    Select(w, combos[3], 2);  // 180
    Shot("propdialogs-field-output", w);
    Click(GetDlgItem(w, IDOK));
  };
  ASSERT_TRUE(RunFieldParamsDialog(nullptr, d));
  EXPECT_TRUE(shownRight);
  EXPECT_EQ(boxes, std::vector<std::string>{"ЗАНЯТ: идентификатор уже используется."_ru});
  EXPECT_EQ(focusAfterRefusal, "ЗАНЯТ"_ru);
  EXPECT_TRUE(outputRight);
  // Decl, the decimals and the width were not touched in the dialog and must survive the switch to
  // output; the orientation is the combo position 2.
  EXPECT_EQ(std::tuple(d.Text, int(d.Decl), d.IdentName, int(d.FieldKind), int(d.InputIndex), int(d.Orientation),
                       d.DecimalsPlus1, d.Width),
            std::tuple("СУММА"_ru, 1, "НОВЫЙ"_ru, 1, int(kListString), 2, 3, 12));

  // No onShow here: the scripted IDCANCEL ends the dialog, and d has to keep what the first run
  // stored.
  TModalRecorder cancel({IDCANCEL});
  EXPECT_FALSE(RunFieldParamsDialog(nullptr, d));
  EXPECT_EQ(d.IdentName, "НОВЫЙ"_ru);
}

// The colours: the switches come back, and a colour only with its switch on.
TEST_F(PropDialogs, FieldColorsKeepAColourOnlyWithItsSwitch) {
  TFieldColors c{true, false, RGB(200, 0, 0), 0};
  TModalRecorder script;
  bool sampleOff = false;
  script.onShow = [&](const TModalRequest& r) {
    TUiDialog* dialog = Opened(r);
    ASSERT_TRUE(dialog);
    HWND w = dialog->Window;
    EXPECT_EQ(dialog->GetTitle(), trw::UiText(10476));
    // Both choose buttons have the same caption, so they are told apart by order: text colour
    // first, background second.
    std::vector<HWND> choose;
    for (HWND b : ChildrenOf(w, "Button"))
      if (Text(b) == trw::UiText(10462)) choose.push_back(b);
    ASSERT_EQ(choose.size(), 2u);
    // Must be read before the clicks below, which turn both switches over.
    sampleOff = IsWindowEnabled(choose[0]) && !IsWindowEnabled(choose[1]);
    Shot("propdialogs-field-colors", w);
    Click(WithText(w, trw::UiText(10477)));  // text colour off
    Click(WithText(w, trw::UiText(10478)));  // background on
    Click(GetDlgItem(w, IDOK));
  };
  ASSERT_TRUE(RunFieldColorsDialog(nullptr, c));
  EXPECT_TRUE(sampleOff);
  EXPECT_FALSE(c.HasText);
  EXPECT_TRUE(c.HasBack);
  // No background was chosen, only its switch turned on, so the button face colour is expected and
  // not the 0 passed in.
  EXPECT_EQ(c.Back, GetSysColor(COLOR_BTNFACE));
}

// The small dialogs: what they offer and what OK gives back.
TEST_F(PropDialogs, SmallDialogsGiveTheirValuesBack) {
  TModalRecorder script;
  std::vector<std::string> titles;
  // One onShow serves all the dialogs below; fill is replaced before each run and does the part
  // that differs, then OK is clicked for it.
  std::function<void(HWND)> fill;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) return;
    TUiDialog* dialog = Opened(r);
    ASSERT_TRUE(dialog);
    titles.push_back(dialog->GetTitle());
    fill(dialog->Window);
    Click(GetDlgItem(dialog->Window, IDOK));
  };

  fill = [](HWND w) {
    std::vector<HWND> edits = ChildrenOf(w, "Edit");
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(Text(edits[0]), "5");
    SetWindowTextA(edits[2], "40");
    Click(WithText(w, trw::UiText(10024)));  // auto shift off
    Shot("propdialogs-object-options", w);
  };
  TObjectOptionsData o{7, 5, 6, 10, 2};
  ASSERT_TRUE(RunObjectOptionsDialog(nullptr, o));
  // Unticking auto shift clears bit 4, so options 7 become 3. Only the third edit was changed,
  // which turns width 10 into 40 and leaves the rest.
  EXPECT_EQ(std::tuple(o.Options, o.X, o.Y, o.Width, o.Height), std::tuple(3, 5, 6, 40, 2));

  fill = [](HWND w) { SetWindowTextA(ChildrenOf(w, "Edit").at(0), "3"); };
  TFrameOptionsData f{1, 1};
  ASSERT_TRUE(RunFrameParamsDialog(nullptr, f));
  EXPECT_EQ(std::tuple(f.Options, f.LineWidth), std::tuple(1, 3));

  fill = [](HWND w) { Select(w, ChildrenOf(w, "ComboBox").at(0), 4); };
  // Position 4 in the list of elements stands for the button; the dialog returns the object kind,
  // not the position.
  EXPECT_EQ(RunNewElementDialog(nullptr), kButtonObject);

  fill = [](HWND w) { SetWindowTextA(ChildrenOf(w, "Edit").at(0), "Отчеты:Квартал"_ru); };
  std::string section = "Отчеты"_ru;
  ASSERT_TRUE(RunSectionNameDialog(nullptr, section));
  EXPECT_EQ(section, "Отчеты:Квартал"_ru);

  fill = [](HWND w) { Click(WithText(w, trw::UiText(10145))); };
  TGraphicsConversionData g;
  g.Mode = kFrameCharsPlain;
  ASSERT_TRUE(RunGraphicsConversionDialog(nullptr, g));
  EXPECT_EQ(g.Mode, kFrameCharsNone);

  // The exact list proves that each dialog opened once and in this order.
  EXPECT_EQ(titles, (std::vector<std::string>{trw::UiText(10021), trw::UiText(10030), trw::UiText(10019),
                                              trw::UiText(10036), trw::UiText(10142)}));
}

// A picture export of a three-page blank asks for pages 1 to 3: a fourth is
// refused and the dialog stays; the depth and resolution come back.
TEST_F(PropDialogs, PictureExportOffersThePagesOfTheBlank) {
  TPictureExportData d;
  // The page count sets both the range in the label and the highest page accepted.
  d.PageCount = 3;
  TModalRecorder script;
  int boxes = 0;
  bool label = false;
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) {
      ++boxes;
      return;
    }
    TUiDialog* dialog = Opened(r);
    ASSERT_TRUE(dialog);
    HWND w = dialog->Window;
    label = dialogkeys::HasStatic(w, "Номер страницы от 1 до 3"_ru);
    HWND page = ChildrenOf(w, "Edit").at(0);
    // Page 4 is beyond 3, so OK brings one box and the dialog stays open; the same edit is then
    // corrected to 3.
    SetWindowTextA(page, "4");
    Click(GetDlgItem(w, IDOK));
    SetWindowTextA(page, "3");
    Click(WithText(w, trw::UiText(10336)));
    Select(w, ChildrenOf(w, "ComboBox").at(0), 3);
    Shot("propdialogs-picture-export", w);
    Click(GetDlgItem(w, IDOK));
  };
  ASSERT_TRUE(RunPictureExportDialog(nullptr, d));
  EXPECT_TRUE(label);
  EXPECT_EQ(boxes, 1);
  // The resolution comes back as the position chosen in the combo, 3.
  EXPECT_EQ(std::tuple(int(d.Page), d.Colour, d.Resolution), std::tuple(3, true, 3));
}
