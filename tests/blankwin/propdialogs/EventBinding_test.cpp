// A button's event bound through the blank editor's events window: the event
// asked for starts selected and its name comes back on OK; Cancel binds
// nothing; neither changes the blank.
#include <gtest/gtest.h>

#include "BlankFixtureFiles.h"
#include "EditorFixture.h"
#include "ModalScript.h"
#include "TestFolders.h"
#include "blanks/TButtonObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "core/Text1251.h"
#include "core/UiText.h"

// Opens a blank from a temporary file, gives it two events by hand, and runs the events window
// once per case through the installed gEditEventBinding. The confirmed case asks for "расчет" and
// expects "Расчет", so the match ignores case and the blank's own spelling comes back.
TEST(EventBinding, TheChosenEventOfTheBlankComesBack) {
  BindLangLibrary();
  EditorTestApp app;
  const std::string dir = trwtest::FreshTempFolder("trwbinding" + trwtest::Pid()), file = dir + "\\ACT.BLW";
  ASSERT_TRUE(blankfiles::WriteBlank(file, "Акт"_ru, {"Строка"_ru}));
  bool refused = false;
  auto* frame = static_cast<TBlankEditorFrame*>(app.CreateChecked(TBlankEditorFrame::Construct(nullptr, file), refused));
  ASSERT_TRUE(frame && frame->Editor());
  TBlankEditor* e = frame->Editor();
  // The events go straight into Parts.Events, so the blank still counts as unmodified when the
  // window is opened.
  for (const std::string& name : {"Печать"_ru, "Расчет"_ru}) {
    TBlankEvent* ev = TBlankEvent::CreateNamed(PStr(name).b);
    ev->SetHandler(PStr("LIB").b, PStr("F").b, 0);
    e->Parts.Events.Insert(ev);
  }
  InstallBlankPropertyDialogs();
  struct Case {
    int answer;
    std::string asked, bound;
    bool confirmed;
  } cases[] = {{IDOK, "расчет"_ru, "Расчет"_ru, true}, {IDCANCEL, "Печать"_ru, "Печать"_ru, false}};
  for (const Case& c : cases) {
    // A new recorder for each case makes the count of shown windows start at zero, hence the
    // expected 1.
    TModalRecorder script({c.answer});
    std::string name = c.asked;
    EXPECT_EQ(gEditEventBinding(e, nullptr, name), c.confirmed) << c.asked;
    EXPECT_EQ(name, c.confirmed ? c.bound : c.asked);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().caption, "События бланка"_ru);
  }
  // Both cases ran on the same editor, so an event added by either would show here.
  EXPECT_EQ(e->Parts.Events.Count, 2);
  EXPECT_FALSE(e->Modified);
  TUiObject::Free(frame);
  trwtest::RemoveTree(dir);
}
