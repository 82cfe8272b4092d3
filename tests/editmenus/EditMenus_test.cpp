// The Edit menus of the text editors, the blank windows and the language's
// list windows, attached for a test window to the main frame's own Edit
// popup: which entries each kind adds for the menu options, which standard
// entries leave and that they come back as they were, the greyed entries of
// a read-only blank and of a user without the settings right. With TRW_SHOT_DIR set, some menus are saved
// as pictures (editmenu-*.bmp).
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/MainFrameFixture.h"
#include "core/CodePage.h"
#include "core/UiText.h"
#include "database/ProgramSettings.h"
#include "editmenus/BlankMenus.h"
#include "editmenus/EditorMenus.h"
#include "editors/LibEditor.h"
#include "shell/MenuUtils.h"
#include "tables/ListMenuExtension.h"
#include "winframe/ExtActionList.h"
#include "winframe/Shot.h"
#include "winframe/TCommandWindow.h"

namespace {

using namespace frametest;

// The blank editor's answers for its menu.
class TestWindow : public TCommandWindow, public TBlankEditState {
 public:
  explicit TestWindow(TUiObject* parent) : TCommandWindow(parent, "test") {}
  bool readOnly = false, compiled = false;
  bool BlankReadOnly() override { return readOnly; }
  bool BlankCompiled() override { return compiled; }
};

// The popup as "id" ("!id" greyed), "-" and "[caption: ...]" for a nested popup.
std::string Shape(HMENU menu) {
  std::string out;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (!out.empty()) out += ' ';
    if (HMENU sub = GetSubMenu(menu, i)) {
      out += "[" + trw::AnsiToUtf8(MenuEntryText(menu, i)) + ": " + Shape(sub) + "]";
      continue;
    }
    UINT id = GetMenuItemID(menu, i);
    if (id == 0) {
      out += "-";
      continue;
    }
    if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_GRAYED) out += "!";
    out += std::to_string(id);
  }
  return out;
}

// Every entry with its text and state, to see the standard ones come back whole.
std::string Texts(HMENU menu) {
  std::string out;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    out += std::to_string(GetMenuItemID(menu, i)) + ":" + MenuEntryText(menu, i) + ":" +
           std::to_string(GetMenuState(menu, UINT(i), MF_BYPOSITION)) + "\n";
  return out;
}

// The standard Edit popup without the four list entries after "Вставить".
const std::string kNoList = "24320 24321 24322 - 24326 172 24327 - 170 - 50011";
const std::string kStandard = "24320 24321 24322 - 130 131 24323 - 24326 172 24327 - 170 - 50011";
const std::string kRecent = " - [Недавние места: !1050 - 1042 1043 - 1040 - 1041]";

class EditMenus : public testing::Test {
 protected:
  void SetUp() override {
    BindLangLibrary();  // the menu's texts
    savedOptions = SettingsWord(OptionsBlock, kEditorMenuOptionsByte);
    frame = OpenMainFrame(app, &commands, &hotkeys, 800, 600);
    ASSERT_TRUE(frame);
    window = new TestWindow(frame);
    Pump(1);
  }
  void TearDown() override {
    for (int kind = 0; kind < kExtActionKinds; ++kind) SetExtActionList(kind, nullptr);
    CloseMainFrame(app);  // frees the test window with it
    SetEditorMenuOptions(savedOptions);
  }
  // A kind's list of one item, "A<kind>".
  void OneAction(int kind, uint16_t first) {
    auto* list = new TExtActionList(first, uint16_t(first + 50));
    list->Items.push_back({first, "A" + std::to_string(kind), "X()", "", ""});
    SetExtActionList(kind, list);
  }
  // The popup's right-click form, shown where the test window would show it, saved as a picture.
  void ShotOfPopup(HMENU popup, const char* name) {
    if (!getenv("TRW_SHOT_DIR")) return;
    static const char* shot;
    shot = name;
    SetTimer(frame->Window, 77, 400, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(MainWindowHandle(), id);
      if (HWND menu = FindWindowA("#32768", nullptr)) SaveWindowShot(shot, menu, 2);
      EndMenu();
    });
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, 200, 60, 0, frame->Window, nullptr);
    Pump(2);
  }

  FrameApp app;
  ShellCommands commands;
  THotkeyList hotkeys;
  TMainFrame* frame = nullptr;
  TestWindow* window = nullptr;
  uint16_t savedOptions = 0;
};

TEST_F(EditMenus, EachKindAddsItsEntriesForTheOptionsAndPutsTheStandardOnesBack) {
  OneAction(kExtActionsBlankEdit, 47450);
  OneAction(kExtActionsSource, 47501);
  OneAction(kExtActionsLogView, 47450);
  auto programMenu = std::make_unique<TExtActionList>(47552, 47600);
  programMenu->Items.push_back({47552, "P", "X()", "", ""});
  using Make = std::function<TMenuExtension*(TUiObject*)>;
  struct Case {
    const char* what;
    uint16_t options;
    Make make;
    std::string shape;
    const char* shot;
  };
  const std::string undo = "24325 171 - ";
  const Case cases[] = {
      {"program text, every group at the top", 0,
       [](TUiObject* o) { return TMenuExtension::Create<TProgramTextMenuExt>(o, true, true); },
       undo + kNoList + " - 1012 1017 - 1013 1016 1019 1027 - [Инструменты: 3543 - 1022 - 1020 - 1023]" + kRecent +
           " - 47501",
       "editmenu-program"},
      // No separator for the empty top-level group.
      {"program text, every group inside", 0x1E,
       [](TUiObject* o) { return TMenuExtension::Create<TProgramTextMenuExt>(o, true, true); },
       undo + kNoList + " - [Инструменты: 3543 - 1012 1017 1022 - 1020 - 1013 1016 1023 1019 1027]" + kRecent +
           " - 47501",
       "editmenu-program-1E"},
      {"program text without undo or recent places, contents inside", 0x05,
       [](TUiObject* o) { return TMenuExtension::Create<TProgramTextMenuExt>(o, false, true); },
       kNoList + " - 1012 1017 - 1016 1019 1027 - [Инструменты: 1022 - 1020 - 1013 1023] - 47501", nullptr},
      {"library, at the top", 0x01,
       [](TUiObject* o) { return TMenuExtension::Create<TLibraryMenuExt>(o, true); },
       undo + kNoList + " - 1012 - 1013 1016 1019 1027 - [Инструменты: 3543 - 1025 - 1020 - 1023] - 47501", nullptr},
      {"library, inside", 0x1E, [](TUiObject* o) { return TMenuExtension::Create<TLibraryMenuExt>(o, true); },
       undo + kNoList + " - [Инструменты: 3543 - 1025 - 1012 - 1020 - 1013 1016 1023 1019 1027]" + kRecent +
           " - 47501",
       nullptr},
      {"short editor", 0x01, [](TUiObject* o) { return TMenuExtension::Create<TShortEditorMenuExt>(o, true); },
       undo + kNoList + " - 3543 - 1020 - 47501", nullptr},
      {"log, at the top", 0,
       [](TUiObject* o) { return TMenuExtension::Create<TLogMenuExt>(o, true); },
       undo + "24320 24321 24322 - 24323 - 24326 172 24327 - 170 - 50011 - 1016 1019 - [Инструменты: 3543 - 1020 - 1023]" +
           kRecent + " - 47450",
       nullptr},
      {"log, inside", 0x19, [](TUiObject* o) { return TMenuExtension::Create<TLogMenuExt>(o, false); },
       "24320 24321 24322 - 24323 - 24326 172 24327 - 170 - 50011 - [Инструменты: 1020 - 1016 1023 1019] - 47450",
       nullptr},
      {"source, not compiled", 0,
       [](TUiObject* o) { return TMenuExtension::Create<TSourceMenuExt>(o, true, false); },
       undo + kNoList + " - !1012 - 1016 1019 1027 - [Инструменты: 3543 - 1025 - 1009 !1022 - 1020 - 1023]" + kRecent +
           " - 47501",
       "editmenu-source"},
      {"formula section, inside", 0x1F,
       [](TUiObject* o) { return TMenuExtension::Create<TFormulaSectionMenuExt>(o, true, true); },
       undo + kNoList + " - [Инструменты: 3543 - 1009 1012 1022 - 1020 - 1016 1023 1019 1027] - 47450 - 47501",
       nullptr},
      {"blank chooser", 0, [](TUiObject* o) { return TMenuExtension::Create<TBlankListMenuExt>(o); },
       kStandard + " - 1026 - 1014 1021 1015", nullptr},
      // Nobody is logged in: no right to the settings.
      {"filled blank, no right 4", 0, [](TUiObject* o) { return TMenuExtension::Create<TBlankViewMenuExt>(o); },
       kStandard + " !1011", "editmenu-blank-view"},
      {"blank editor", 0, [](TUiObject* o) { return TMenuExtension::Create<TBlankEditMenuExt>(o); },
       kStandard + " - 1001 1005 45008 14614 1018 1024 - 1009 !1012 !1022 - 1020 - 47450", nullptr},
      // Find in files, replace and recount leave; the list's entries follow "select all".
      {"record list", 0,
       [&](TUiObject* o) { return TMenuExtension::Create<TRecordListMenuExt>(o, true, true, programMenu.get()); },
       "24320 24321 24322 - 130 131 24323 - 24326 - 170 173 - 174 - 47552", nullptr},
      {"record list, selection mode alone", 0,
       [&](TUiObject* o) { return TMenuExtension::Create<TRecordListMenuExt>(o, false, true, nullptr); },
       "24320 24321 24322 - 130 131 24323 - 24326 - 170 - 174", nullptr},
      // "Select all" leaves too.
      {"list choice", 0,
       [&](TUiObject* o) { return TMenuExtension::Create<TChoiceListMenuExt>(o, programMenu.get()); },
       "24320 24321 24322 - 130 131 24323 - 24326 - 47552", nullptr},
  };
  HMENU edit = FindMainMenuPopup(24320);
  ASSERT_TRUE(edit);
  const std::string before = Texts(edit);
  ASSERT_EQ(Shape(edit), kStandard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetEditorMenuOptions(c.options);
    std::unique_ptr<TMenuExtension> ext(c.make(window));
    ASSERT_TRUE(ext);
    ext->Attach();
    EXPECT_EQ(Shape(edit), c.shape);
    ext.reset();  // as its window goes: detached, the standard entries back
    EXPECT_EQ(Texts(edit), before);
  }
  // Pictures last: the frame greys what no window takes when a menu shows.
  for (const Case& c : cases) {
    if (!c.shot) continue;
    SetEditorMenuOptions(c.options);
    std::unique_ptr<TMenuExtension> ext(c.make(window));
    ext->Attach();
    ShotOfPopup(edit, c.shot);
  }
}

// Windows take turns: the one attached last has the popup to itself, even
// when the one before never got to detach; the standard entries come back whole.
TEST_F(EditMenus, TheLastAttachedWindowAloneHasItsEntries) {
  HMENU edit = FindMainMenuPopup(24320);
  ASSERT_TRUE(edit);
  const std::string before = Texts(edit);
  SetEditorMenuOptions(0);
  std::unique_ptr<TMenuExtension> library(TMenuExtension::Create<TLibraryMenuExt>(window, true));
  std::unique_ptr<TMenuExtension> source(TMenuExtension::Create<TSourceMenuExt>(window, true, true));
  std::unique_ptr<TMenuExtension> log(TMenuExtension::Create<TLogMenuExt>(window, true));
  ASSERT_TRUE(library && source && log);
  std::string shape[3];
  TMenuExtension* exts[3] = {library.get(), source.get(), log.get()};
  for (int i = 0; i < 3; ++i) {
    exts[i]->Attach();
    shape[i] = Shape(edit);
    exts[i]->Detach();
  }
  ASSERT_NE(shape[0], shape[1]);
  for (int i : {0, 1, 2, 1, 0, 2, 0}) {
    exts[i]->Attach();
    EXPECT_EQ(Shape(edit), shape[i]) << i;
    for (int j = 0; j < 3; ++j) EXPECT_EQ(exts[j]->IsAttached(), i == j);
  }
  source.reset();  // not the attached one: nothing changes
  EXPECT_EQ(Shape(edit), shape[0]);
  library.reset();
  EXPECT_EQ(Texts(edit), before);
}

// The library editor's entries are those of what it shows: a source program's
// (with publishing), not a library's.
TEST_F(EditMenus, TheLibraryEditorsEntriesAreThoseOfItsDocument) {
  for (bool source : {false, true}) {
    TLibEditorView* view = TLibEditorView::Construct(nullptr, "", source, "t");
    ASSERT_TRUE(view);
    EXPECT_EQ(dynamic_cast<TSourceMenuExt*>(view->MenuExt) != nullptr, source);
    EXPECT_EQ(dynamic_cast<TLibraryMenuExt*>(view->MenuExt) != nullptr, !source);
    TUiObject::Free(view);
  }
}

TEST_F(EditMenus, AReadOnlyBlankGreysWhatWouldChangeIt) {
  window->readOnly = true;
  window->compiled = true;
  std::unique_ptr<TMenuExtension> ext(TMenuExtension::Create<TBlankEditMenuExt>(window));
  ASSERT_TRUE(ext);
  ext->Attach();
  HMENU edit = ext->Menu();
  EXPECT_EQ(Shape(edit), kStandard + " - !1001 1005 !45008 !14614 !1018 1024 - !1009 1012 1022 - 1020");
  char text[128] = {};
  GetMenuStringA(edit, 1012, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(trw::AnsiToUtf8(text), "Компилировать\tCtrl+F9");
  GetMenuStringA(edit, 1001, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(trw::AnsiToUtf8(text), "Параметры бланка\tCtrl+F5");
  ShotOfPopup(edit, "editmenu-blank-readonly");
}

TEST(EditorMenuOptionsTest, BitsAndGroups) {
  const uint16_t saved = EditorMenuOptions();
  SetEditorMenuOptions(0x1E);
  EXPECT_EQ(SettingsWord(OptionsBlock, 16), 0x1E);
  EXPECT_TRUE(EditorMenuBitSet(0x02));
  EXPECT_FALSE(EditorMenuBitSet(0x01));
  EXPECT_FALSE(EditorMenuGroupNotAll(0x1C));
  EXPECT_TRUE(EditorMenuGroupNotAll(0x1D));
  SetEditorMenuOptions(saved);
}

}  // namespace
