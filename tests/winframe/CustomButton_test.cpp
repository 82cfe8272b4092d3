// The self-drawn button base: construction, its four messages, its faces.
#include "WinframeTest.h"
#include "winframe/TUiCustomButton.h"

// Checks the button base through a subclass whose handlers just log the message. Two logs separate
// the paths: the button's own list shows what its handlers took, and this one shows what fell
// through to the saved window procedure. It is shared by the file, so a test empties it before
// sending. Buttons are freed through their top window.
static std::vector<UINT> gDefault;  // messages that reached default processing

static LRESULT CALLBACK RecordingProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  gDefault.push_back(msg);
  return DefWindowProcA(w, msg, wp, lp);
}

class TestButton : public TUiCustomButton {
 public:
  using TUiCustomButton::TUiCustomButton;
  std::vector<UINT> handled;
  void HandleLButtonUp(TUiMessage& m) override { handled.push_back(m.Msg); }
  void HandleMouseMove(TUiMessage& m) override { handled.push_back(m.Msg); }
  void HandleEnable(TUiMessage& m) override { handled.push_back(m.Msg); }
  void HandleLButtonDown(TUiMessage& m) override { handled.push_back(m.Msg); }
};

TEST(CustomButton, IsAVisibleChildWithItsIdWhateverTheParent) {
  auto top = new TUiWindow(nullptr, "top");
  auto inner = new TUiWindow(top, "inner");
  // The casts give the list one element type, as the loop needs.
  for (TUiObject* parent : {static_cast<TUiObject*>(top), static_cast<TUiObject*>(inner)}) {
    auto b = new TestButton(parent, 77);
    // This is WS_CHILD (0x40000000) plus WS_VISIBLE (0x10000000).
    EXPECT_EQ(b->Style, 0x50000000u);
    EXPECT_EQ(b->GetControlId(), 77);
    EXPECT_EQ(b->Faces, nullptr);
    EXPECT_EQ(b->NextInGroup, nullptr);
    EXPECT_EQ(b->Latched | b->ShownDown | b->Tracking | b->PointerOutside | b->InGroupWalk, 0);
  }
  TUiObject::Free(top);
}

TEST(CustomButton, TakesItsFourMessagesWithoutDefaultProcessing) {
  auto top = new TUiWindow(nullptr, "top");
  auto b = new TestButton(top, 5);
  ASSERT_TRUE(top->CreateHandle());
  // Swapped in after creation, so messages from creating the window are not counted.
  b->SavedProc = RecordingProc;
  gDefault.clear();
  for (UINT m : {UINT(WM_ENABLE), UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_LBUTTONUP)})
    SendMessageA(b->Window, m, 0, 0);
  EXPECT_EQ(b->handled, (std::vector<UINT>{WM_ENABLE, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_TRUE(gDefault.empty());

  TUiMessage unknown;
  unknown.Msg = WM_USER + 5;
  // False means not handled; the same message sent through the window must then reach default
  // processing once.
  EXPECT_FALSE(b->Dispatch(unknown));
  SendMessageA(b->Window, WM_USER + 5, 0, 0);
  EXPECT_EQ(gDefault, std::vector<UINT>{WM_USER + 5});
  TUiObject::Free(top);
}

TEST(CustomButton, DestructionDeletesTheFacesItHolds) {
  auto top = new TUiWindow(nullptr, "top");
  auto held = new TestButton(top, 1);
  new TestButton(top, 2);  // never built its faces
  HDC screen = GetDC(nullptr);
  held->Faces = CreateCompatibleBitmap(screen, 21, 10);
  ReleaseDC(nullptr, screen);
  // The handle is copied because the button holding it is gone after the free.
  HBITMAP faces = held->Faces;
  ASSERT_EQ(GetObjectType(faces), DWORD(OBJ_BITMAP));
  TUiObject::Free(top);
  // GetObjectType returns 0 for a handle that is no longer valid, which shows the bitmap was
  // deleted.
  EXPECT_EQ(GetObjectType(faces), 0u);
}
