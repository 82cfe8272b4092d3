// The tables of the settings pages "Меню" and "События": the menu item
// dialog's kinds and its question before a submenu goes, and the hooks'
// columns of a handler that does not split.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ModalScript.h"
#include "blankwin/appevents/AppEventTable.h"
#include "core/UiText.h"
#include "shell/MenuEditor.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiInputLine.h"

namespace {

std::string Text(TUiInputLine* field) {
  char text[256] = "";
  GetWindowTextA(field->Window, text, sizeof text);
  return text;
}

TEST(SettingsTables, ASeparatorLosesItsTextAndCommandAtOnce) {
  TUserMenuItem item;
  item.Kind = kActBlank;
  item.Text = "Calc";
  item.Command = "TEST.BLN";
  bool cleared = false, textOff = false;
  TModalRecorder script;
  script.onShow = [&](const TModalRequest& r) {
    auto* d = dynamic_cast<TMenuItemDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    d->Kind->SetData(kActSeparator);
    d->Refresh();
    cleared = Text(d->Text).empty() && Text(d->Command).empty();
    textOff = !IsWindowEnabled(d->Text->Window) && !IsWindowEnabled(d->Command->Window);
    SendMessageA(d->Window, WM_COMMAND, IDOK, LPARAM(GetDlgItem(d->Window, IDOK)));
  };
  TUserMenuItem edited;
  EXPECT_TRUE(RunDialogTaking(NewUiDialog<TMenuItemDialog>(nullptr, item, false),
                              [&](TMenuItemDialog* d) { edited = d->Item; }));
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(textOff);
  EXPECT_EQ(edited.Kind, kActSeparator);
  EXPECT_TRUE(edited.Text.empty() && edited.Command.empty());
}

TEST(SettingsTables, ASubmenuMadeABlankAsksAndNoKeepsTheDialog) {
  TUserMenuItem item;
  item.Kind = kActSubmenu;
  item.Text = "Sub";
  item.Items.resize(2);
  bool stayed = false;
  std::string asked;
  TModalRecorder script({IDCANCEL, IDNO});
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind == TModalKind::Box) {
      asked = r.text;
      return;
    }
    auto* d = dynamic_cast<TMenuItemDialog*>(static_cast<TUiObject*>(r.dialog));
    ASSERT_TRUE(d && d->OpenForScript());
    d->Kind->SetData(kActBlank);
    d->Refresh();
    SendMessageA(d->Window, WM_COMMAND, IDOK, LPARAM(GetDlgItem(d->Window, IDOK)));
    stayed = d->Window && IsWindow(d->Window);
    SendMessageA(d->Window, WM_COMMAND, IDCANCEL, 0);
  };
  EXPECT_FALSE(RunDialogTaking(NewUiDialog<TMenuItemDialog>(nullptr, item, false), [](TMenuItemDialog*) {}));
  EXPECT_TRUE(stayed) << "No closed the dialog";
  EXPECT_EQ(asked.rfind(DeleteSubmenuQuestion("Sub"), 0), 0u) << asked;
  EXPECT_EQ(DeleteSubmenuQuestion("Sub"), trw::UiText(14873) + " \"Sub\" " + trw::UiText(14874));
}

TEST(SettingsTables, HookColumnsOfHandlers) {
  struct TCase {
    const char* handler;
    const char* library;
    const char* function;
  } cases[] = {
      {"", "-", "-"},
      {"[\"EVENTS\"].Added", "EVENTS", "Added"},
      {"[EVENTS].Added", "?", "Added"},  // the library not in quotes
      {"EVENTS.Added", "?", "?"},
  };
  for (const TCase& c : cases) {
    std::string library, function;
    AppHookColumns(c.handler, library, function);
    EXPECT_EQ(library, c.library) << c.handler;
    EXPECT_EQ(function, c.function) << c.handler;
  }
}

}  // namespace
