// Binding of windows to objects over their whole life, re-creation with the
// parent, freeing inside a handler, the child ring and data exchange.
#include "WinframeTest.h"

// Remembers the first and last message its window sent it.
class LifeWindow : public TUiWindow {
 public:
  LifeWindow(TUiObject* parent, const char* title) : TUiWindow(parent, title) { Style |= WS_CHILD; }
  UINT first = 0, last = 0;
  int messages = 0;
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route) {
      // The count is still zero only for the first message, so later ones leave first alone while
      // last is overwritten each time.
      if (!messages++) first = m.Msg;
      last = m.Msg;
    }
    return TUiWindow::Dispatch(m);
  }
};

TEST(Lifecycle, ThousandObjectsEachGetTheirWholeMessageLife) {
  auto parent = new TUiWindow(nullptr, "parent");
  std::vector<LifeWindow*> kids;
  for (int i = 0; i < 1000; ++i) kids.push_back(new LifeWindow(parent, "kid"));
  ASSERT_TRUE(parent->CreateHandle());
  // The handles are copied because each object's Window is cleared on destruction, and the test
  // still has to ask the system about the old ones.
  std::vector<HWND> windows;
  for (LifeWindow* k : kids) {
    ASSERT_TRUE(k->Window);
    // WM_NCCREATE arrives before CreateWindowEx returns, so the object must be bound during
    // creation. Binding it to the returned handle would lose this message.
    EXPECT_EQ(k->first, UINT(WM_NCCREATE));
    EXPECT_EQ(ObjectFromHandle(k->Window), k);
    windows.push_back(k->Window);
  }
  parent->DestroyHandle();
  for (size_t i = 0; i < kids.size(); ++i) {
    // The binding has to last until WM_NCDESTROY, the final message of a window. Released at
    // WM_DESTROY, the object would miss the end.
    EXPECT_EQ(kids[i]->last, UINT(WM_NCDESTROY));
    EXPECT_EQ(kids[i]->Window, nullptr);
    EXPECT_FALSE(IsWindow(windows[i]));
  }
  TUiObject::Free(parent);
}

TEST(Lifecycle, ChildDestroyedWithItsParentIsCreatedAgainWithIt) {
  auto parent = new TUiWindow(nullptr, "parent");
  auto child = new TUiWindow(parent, "child");
  child->Style |= WS_CHILD;
  auto later = new TUiWindow(parent, "made on demand");
  later->SetCreateWithParent(false);
  ASSERT_TRUE(parent->CreateHandle());
  ASSERT_TRUE(child->Window);
  // The flag is cleared while the child has its window and set again when the child goes down with
  // its parent. That is how the next creation knows to bring it back.
  EXPECT_FALSE(child->HasFlag(UiFlagCreateWithParent));
  EXPECT_EQ(later->Window, nullptr);

  parent->DestroyHandle();
  EXPECT_EQ(child->Window, nullptr);
  EXPECT_TRUE(child->HasFlag(UiFlagCreateWithParent));
  ASSERT_TRUE(parent->CreateHandle());
  EXPECT_TRUE(child->Window);
  EXPECT_EQ(GetParent(child->Window), parent->Window);
  // A window to be made on demand never had the flag, so the second creation of the parent leaves
  // it out too.
  EXPECT_EQ(later->Window, nullptr);
  TUiObject::Free(parent);
}

TEST(Lifecycle, ObjectFromHandleAnswersNilForWindowsNotOurs) {
  auto dialog = new TestDialog(nullptr);
  ASSERT_TRUE(dialog->CreateHandle());
  HWND plain = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND forged = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Zeroed memory of the right size can be read without trouble, so the lookup has to compare the
  // contents with the window and not just test the pointer.
  static char junk[sizeof(TUiWindow)] = {};
  SetPropA(forged, "OW32", junk);          // readable, but no object of this window
  HWND stale = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Addresses this low are never mapped in a Windows process, so the lookup must survive a pointer
  // that cannot be read at all.
  SetPropA(stale, "OW32", reinterpret_cast<HANDLE>(0x10));  // not memory at all

  struct Case { const char* what; HWND window; } cases[] = {
      {"dialog", dialog->Window}, {"zero", nullptr}, {"plain", plain}, {"forged", forged},
      {"stale", stale}, {"desktop", GetDesktopWindow()}};
  // The first case is a live dialog of our own, and even for that handle the expected answer is
  // null.
  for (const Case& c : cases) EXPECT_EQ(ObjectFromHandle(c.window), nullptr) << c.what;

  for (HWND w : {plain, forged, stale}) DestroyWindow(w);
  TUiObject::Free(dialog);
}

// Closes itself from its own WM_CLOSE and counts its destruction.
class ClosingWindow : public TUiWindow {
 public:
  // The counter lives in the test, outside the object, because it is read after the object has
  // been freed.
  ClosingWindow(TUiObject* parent, int* destroyed) : TUiWindow(parent, "closing"), destroyed_(destroyed) {}
  bool refuse = false;
  bool QueryClose() override { return !refuse && TUiWindow::QueryClose(); }

 protected:
  ~ClosingWindow() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(Lifecycle, ObjectClosedInsideItsOwnHandlerIsFreedAfterIt) {
  int destroyed = 0;
  auto w = new ClosingWindow(nullptr, &destroyed);
  auto kid = new ClosingWindow(w, &destroyed);
  ASSERT_TRUE(w->CreateHandle());
  // Kept apart from the object: after the second WM_CLOSE w no longer exists, and only the handle
  // may still be used.
  HWND window = w->Window;

  kid->refuse = true;  // any child that refuses keeps the window open
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(destroyed, 0);

  kid->refuse = false;
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  // The window and its child were both freed by the close, so the test must not free them again.
  EXPECT_EQ(destroyed, 2);
}

// Refuses its creation quietly, or fails in its class.
class RefusingWindow : public TUiWindow {
 public:
  using TUiWindow::TUiWindow;
  bool badClass = false;
  // An empty class name together with the refused registration makes the creation itself fail, so
  // AfterCreate's refusal plays no part in that case.
  const char* ClassName() override { return badClass ? "" : TUiWindow::ClassName(); }
  void AfterCreate() override {
    TUiWindow::AfterCreate();
    // Set after the base class has finished. The window already exists here, so this is a refusal
    // and not a failure to create.
    Status = UiStatusRefused;
  }
  bool RegisterClassOnce() override { return !badClass && TUiWindow::RegisterClassOnce(); }
};

class CountingApp : public TUiApp {
 public:
  CountingApp() : TUiApp("test") {}
  std::vector<int32_t> reported;
  void CreateMainWindow() override {}
  // Collects the codes so that a test can check both which errors were reported and that none
  // were.
  void ReportError(int32_t status) override { reported.push_back(status); }
};

TEST(Lifecycle, CreateCheckedReportsFailuresButNotRefusals) {
  CountingApp app;
  bool refused = false;
  auto quiet = new RefusingWindow(nullptr, "no");
  EXPECT_EQ(app.CreateChecked(quiet, refused), nullptr);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(app.reported.empty());

  auto broken = new RefusingWindow(nullptr, "no");
  broken->badClass = true;
  EXPECT_EQ(app.CreateChecked(broken, refused), nullptr);
  EXPECT_FALSE(refused);
  EXPECT_EQ(app.reported, std::vector<int32_t>{UiStatusNotCreated});

  // A parent whose child fails is reported with -4.
  auto parent = new TUiWindow(nullptr, "parent");
  (new RefusingWindow(parent, "kid"))->badClass = true;
  EXPECT_EQ(app.CreateChecked(parent, refused), nullptr);
  // The list still holds the report of the broken window above, so only its newest entry is looked
  // at.
  EXPECT_EQ(app.reported.back(), UiStatusChildFailed);
}

TEST(Lifecycle, ChildRingKeepsOrderThroughRemovals) {
  auto parent = new TUiWindow(nullptr, "ring");
  std::vector<TUiWindow*> kids;
  for (int i = 0; i < 4; ++i) {
    kids.push_back(new TUiWindow(parent, ""));
    kids.back()->Id = 10 + i;
  }
  // The parent keeps its last child and the ring leads from there to the first: index 0 is
  // kids[3], and one step on is kids[0].
  EXPECT_EQ(parent->ChildAt(0), kids[3]);  // index 0 is the last child
  EXPECT_EQ(parent->ChildAt(1), kids[0]);
  EXPECT_EQ(parent->ChildWithId(12), kids[2]);
  EXPECT_EQ(parent->ChildWithId(99), nullptr);

  parent->RemoveChild(kids[3]);  // the last one
  parent->RemoveChild(kids[0]);  // the first one
  parent->RemoveChild(kids[0]);  // no longer there
  std::vector<TUiObject*> order;
  parent->ForEachChild([&](TUiObject* c) { order.push_back(c); });
  EXPECT_EQ(order, (std::vector<TUiObject*>{kids[1], kids[2]}));
  // Children taken out of the ring are no longer freed with the parent, so the test frees them
  // itself.
  TUiObject::Free(kids[0]);
  TUiObject::Free(kids[3]);

  // Freeing children while walking the ring empties it safely.
  parent->ForEachChild([](TUiObject* c) { TUiObject::Free(c); });
  EXPECT_EQ(parent->LastChild, nullptr);
  TUiObject::Free(parent);
}

// Owns `size` bytes of the exchange buffer and fills them with its mark.
class Slice : public TUiWindow {
 public:
  Slice(TUiObject* parent, uint16_t size, uint8_t mark) : TUiWindow(parent, ""), size_(size), mark_(mark) {
    EnableExchange();
  }
  // The size is returned in either direction, written or not, since the parent needs it to find
  // where the next child's slice begins.
  uint16_t ExchangeData(void* buffer, uint16_t direction) override {
    if (direction == UiExchangeWrite) memset(buffer, mark_, size_);
    return size_;
  }

 private:
  uint16_t size_;
  uint8_t mark_;
};

TEST(Lifecycle, ExchangeGivesEachFlaggedChildTheNextSlice) {
  auto parent = new TUiWindow(nullptr, "exchange");
  new Slice(parent, 4, 0xA1);
  (new Slice(parent, 8, 0xEE))->ExcludeFromExchange();
  new Slice(parent, 2, 0xB2);
  uint8_t buffer[8] = {};
  parent->ExchangeChildren(UiExchangeWrite);  // no buffer: nothing moves
  EXPECT_EQ(buffer[0], 0);
  parent->ExchangeBuffer = buffer;
  ASSERT_TRUE(parent->CreateHandle());  // created children receive the buffer
  // Four bytes of the first child, then directly two of the third; the excluded one leaves no gap.
  // Had it taken part, 4 + 8 + 2 = 14 bytes would have overrun the buffer of 8.
  const uint8_t expected[8] = {0xA1, 0xA1, 0xA1, 0xA1, 0xB2, 0xB2, 0, 0};
  EXPECT_EQ(memcmp(buffer, expected, 8), 0);
  TUiObject::Free(parent);
}
