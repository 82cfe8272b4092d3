// Commands and notifications travel under their private numbers to the right
// objects, in the right order, with the right fallbacks.
#include "WinframeTest.h"

class Routing : public testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    frame = new ProbeWindow("frame", nullptr, "frame");
    frame->CreateHandle();
    ASSERT_TRUE(frame->Window);
  }
  void TearDown() override { TUiObject::Free(frame); }
  ProbeWindow* frame = nullptr;
};

TEST_F(Routing, MenuCommandReachesFocusedEditThenDialogThenItsParents) {
  auto dialog = new TestDialog(frame);
  auto edit = new BoundEdit(dialog);
  ASSERT_TRUE(dialog->CreateHandle());
  ASSERT_TRUE(edit->Window);
  SetFocus(edit->Window);
  ASSERT_EQ(GetFocus(), edit->Window);
  gSeen.clear();  // the edit's own focus notification

  SendMessageA(frame->Window, WM_COMMAND, CmdCut, 0);
  std::vector<Seen> expected = {{"edit", "0xFF00"}, {"dialog", "0xFF00"}, {"frame", "0xFF00"}};
  EXPECT_EQ(gSeen, expected);

  // The first object that takes it ends the walk.
  gSeen.clear();
  edit->takes = CommandRoute(CmdCut);
  SendMessageA(frame->Window, WM_COMMAND, CmdCut, 0);
  EXPECT_EQ(gSeen, (std::vector<Seen>{{"edit", "0xFF00"}}));

  // Ids from 0x6000 up are not menu commands of ours.
  gSeen.clear();
  SendMessageA(frame->Window, WM_COMMAND, 0x6000, 0);
  EXPECT_TRUE(gSeen.empty());
}

struct ControlCase {
  const char* name;
  bool withObject;  // the control has an object of ours
  int id;
  unsigned code;
  std::vector<Seen> expected;
};

class ControlCommands : public Routing, public testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCommands, AreRoutedByIdAndCode) {
  const ControlCase& c = GetParam();
  HWND control;
  if (c.withObject) {
    auto obj = new Probe<ControlWindow>("control", frame, "Static", c.id, 0);
    ASSERT_TRUE(obj->CreateHandle());
    control = obj->Window;
  } else {
    control = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, frame->Window,
                              reinterpret_cast<HMENU>(INT_PTR(c.id)), nullptr, nullptr);
  }
  gSeen.clear();
  SendMessageA(frame->Window, WM_COMMAND, MAKEWPARAM(c.id, c.code), reinterpret_cast<LPARAM>(control));
  EXPECT_EQ(gSeen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlCommands,
    testing::Values(
        // A notification goes to the control's object first, unhandled on to its parent.
        ControlCase{"Notification", true, 5, 0x300,
                    {{"control", "0x9300"}, {"frame", "0x8005"}, {"frame", "DefaultChildCommand"}}},
        // Codes from 0x1000 up are not the control's: the parent gets a child command.
        ControlCase{"HighCode", true, 5, 0x1000, {{"frame", "0x8005"}, {"frame", "DefaultChildCommand"}}},
        ControlCase{"NoObject", false, 7, 0, {{"frame", "0x8007"}, {"frame", "DefaultChildCommand"}}},
        // Ids from 0x1000 up never become 0x8000 + id.
        ControlCase{"HighIdNoObject", false, 0x1000, 0, {{"frame", "DefaultChildCommand"}}},
        ControlCase{"HighIdWithObject", true, 0x1234, 0,
                    {{"control", "0x9000"}, {"frame", "DefaultChildCommand"}}}),
    [](const testing::TestParamInfo<ControlCase>& i) { return std::string(i.param.name); });

TEST_F(Routing, CommandWithPushButtonIdClicksIt) {
  auto button = new Probe<ControlWindow>("button", frame, "Button", 10, BS_PUSHBUTTON);
  ASSERT_TRUE(button->CreateHandle());
  SetFocus(frame->Window);

  // Without dialog keys it is an ordinary menu command.
  SendMessageA(frame->Window, WM_COMMAND, 10, 0);
  EXPECT_EQ(gSeen, (std::vector<Seen>{{"frame", "0xA00A"}}));

  gSeen.clear();
  frame->SetFlag(UiFlagDialogKeys, true);
  SendMessageA(frame->Window, WM_COMMAND, 10, 0);
  ASSERT_FALSE(gSeen.empty());
  EXPECT_EQ(gSeen[0], (Seen{"button", Hex(NotifyRoute(BN_CLICKED))}));
}

TEST_F(Routing, ScrollBarMessagesGoToTheBarOrAsChildCommand) {
  auto bar = new Probe<ControlWindow>("bar", frame, "ScrollBar", 12, SBS_VERT);
  ASSERT_TRUE(bar->CreateHandle());
  bar->takes = NotifyRoute(SB_LINEDOWN);
  SendMessageA(frame->Window, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar->Window));
  EXPECT_EQ(gSeen, (std::vector<Seen>{{"bar", "0x9001"}}));

  gSeen.clear();
  HWND plain = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_VERT, 0, 0, 10, 50, frame->Window,
                               reinterpret_cast<HMENU>(13), nullptr, nullptr);
  SendMessageA(frame->Window, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(plain));
  EXPECT_EQ(gSeen, (std::vector<Seen>{{"frame", "0x800D"}, {"frame", "DefaultChildCommand"}}));
}
