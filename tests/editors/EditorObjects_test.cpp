// Objects on the universal editor's grid, driven by real keys and the mouse:
// the caret meeting them, selection and the tracker, moving and sizing them,
// and objects following the text.
#include <gtest/gtest.h>

#include "ObjectFixture.h"
#include "core/TClipboardStream.h"
#include "editors/TEditorBlock.h"
#include "winframe/TUiMessage.h"

namespace {
TUniEditor* MakeObjectEditor(TUiObject* parent) { return TObjectEditor::Make(parent); }

struct ObjectHost : EditorHost {
  explicit ObjectHost(const std::string& text)
      : EditorHost(text, [](TUniEditor*) {}, &MakeObjectEditor) {}
  TBlankObject* Add(TBlankObject* o) {
    e->AddObject(o);
    e->ExtendLinesToObjects(o);
    InvalidateRect(e->Window, nullptr, TRUE);
    Settle();
    return o;
  }
  void Command(unsigned id) {
    SendMessageA(e->Window, WM_COMMAND, id, 0);
    Settle();
  }
};
}  // namespace

TEST(EditorObjects, TheCaretStepsAroundAnObjectThatDoesNotStopIt) {
  {
  ObjectHost h("abcdefghij\nabcdefghij\nabcdefghij");
  h.Add(MakeObject(4, 2, 3, 1));
  h.Goto(3, 2);
  h.Keys({VK_RIGHT});
  EXPECT_EQ(h.Caret().x, 7);  // right of it
  EXPECT_EQ(h.e->GetMode(), kModeText);
  h.Keys({VK_LEFT});
  EXPECT_EQ(h.Caret().x, 3);  // left of it
  }
  ObjectHost edge("abc\nabc");
  edge.Add(MakeObject(1, 2, 2, 1));
  edge.Goto(3, 2);
  edge.Keys({VK_LEFT});  // column 0 is no caret cell: it goes right instead
  EXPECT_EQ(edge.Caret().x, 3);
  EXPECT_EQ(edge.Caret().y, 2);
}

TEST(EditorObjects, UpIntoAnObjectOnTheFirstLineGoesToItsRight) {
  ObjectHost h("abcdefgh\nabcdefgh");
  h.Add(MakeObject(2, 1, 3, 1));
  h.Goto(3, 2);
  h.Keys({VK_UP});
  EXPECT_EQ(h.Caret().x, 5);
  EXPECT_EQ(h.Caret().y, 1);
}

TEST(EditorObjects, AnObjectThatStopsTheCaretIsSelectedByArrowsAndSteppedAroundByTyping) {
  ObjectHost h("abcdefgh\nabcdefgh");
  TBlankObject* o = h.Add(MakeObject(4, 1, 2, 1, 1, 1));
  h.Goto(3, 1);
  h.Keys({VK_RIGHT});
  EXPECT_EQ(h.e->GetMode(), kModeObject);
  EXPECT_EQ(h.e->CurrentObject, o);
  EXPECT_EQ(h.e->Tracker->State, TUiTracker::kShown);
  h.Shot("object_selected");
  h.Keys({VK_LEFT});  // leaves it to the left
  EXPECT_EQ(h.e->CurrentObject, nullptr);
  EXPECT_EQ(h.Caret().x, 3);
  h.Type("X");  // typed before it: the caret lands on it and steps around
  EXPECT_EQ(h.e->CurrentObject, nullptr);
  EXPECT_EQ(h.Caret().x, 6);
}

TEST(EditorObjects, TabWalksTheObjectsAndStopsAtEitherEnd) {
  ObjectHost h("abcdefghij\nabcdefghij\nabcdefghij");
  TBlankObject* a = h.Add(MakeObject(2, 1, 2, 1));
  TBlankObject* b = h.Add(MakeObject(5, 2, 2, 1));
  h.Click(h.CellPoint(2, 1));
  ASSERT_EQ(h.e->CurrentObject, a);
  h.Keys({VK_SHIFT, VK_TAB});
  EXPECT_EQ(h.e->CurrentObject, a);
  h.Keys({VK_TAB});
  EXPECT_EQ(h.e->CurrentObject, b);
  h.Keys({VK_TAB});
  EXPECT_EQ(h.e->CurrentObject, b);
}

TEST(EditorObjects, ObjectsFollowInsertedAndRemovedLinesByTheirOption) {
  ObjectHost h("one\ntwo\nthree\nfour\nfive");
  TBlankObject* moving = h.Add(MakeObject(2, 3, 2, 1, 1, 0, 1));
  TBlankObject* staying = h.Add(MakeObject(6, 4, 2, 1, 1, 0, 0));
  TBlankObject* growing = h.Add(MakeObject(8, 2, 2, 3, 1, 0, 0, 1));
  h.Goto(1, 1);
  h.Keys({VK_RETURN});
  EXPECT_EQ(moving->Y, 4);
  EXPECT_EQ(staying->Y, 4);  // the text moves under it
  EXPECT_EQ(growing->Y, 2);
  h.Goto(1, 3);  // a line through the growing object, below its top
  h.Keys({VK_RETURN});
  EXPECT_EQ(growing->Height, 4);
  EXPECT_EQ(moving->Y, 5);
  h.Goto(1, 1);
  h.Keys({VK_CONTROL, 'Y'});  // the first line goes
  EXPECT_EQ(moving->Y, 4);
  EXPECT_EQ(staying->Y, 4);
  // A block deleted over two lines: the objects below move up with them.
  h.Goto(1, 1);
  h.Keys({VK_SHIFT, VK_DOWN});
  h.Keys({VK_SHIFT, VK_DOWN});
  h.Keys({VK_DELETE});
  EXPECT_EQ(moving->Y, 2);
  EXPECT_EQ(h.Line(moving->Y), "three");
  // Lines pasted above it push it down again.
  ASSERT_TRUE(ClipboardPutText(h.e, "x\ny\nz"));
  h.Goto(1, 1);
  h.Keys({VK_SHIFT, VK_INSERT});
  EXPECT_EQ(moving->Y, 4);
  EXPECT_EQ(h.Line(moving->Y), "three");
}

TEST(EditorObjects, KeyboardTrackingKeepsTheSmallestSizeAndTheFirstColumn) {
  ObjectHost h("abcdefgh\nabcdefgh\nabcdefgh");
  TBlankObject* o = h.Add(MakeObject(1, 2, 1, 1));
  h.Click(h.CellPoint(1, 2));
  ASSERT_EQ(h.e->CurrentObject, o);
  h.Keys({VK_SHIFT, VK_RETURN});
  EXPECT_EQ(h.e->GetMode(), kModeTracking);
  EXPECT_EQ(h.e->Tracker->State, TUiTracker::kTracking);
  h.Keys({VK_SHIFT, VK_LEFT});  // width 1 stays
  h.Keys({VK_LEFT});            // column 1 stays
  EXPECT_EQ(h.e->KeyTrackRect.left, 1);
  EXPECT_EQ(h.e->KeyTrackRect.right, 1);
  h.Keys({VK_SHIFT, VK_RIGHT});
  h.Keys({VK_SHIFT, VK_RIGHT});
  h.Keys({VK_DOWN});
  h.Shot("object_keyboard_tracking");
  h.Keys({VK_RETURN});
  EXPECT_EQ(h.e->GetMode(), kModeObject);
  EXPECT_EQ(o->X, 1);
  EXPECT_EQ(o->Y, 3);
  EXPECT_EQ(o->Width, 3);
  EXPECT_TRUE(h.e->Modified);
}

TEST(EditorObjects, AMouseDragShowsTheRubberBandAndMovesTheObject) {
  ObjectHost h("abcdefghijklmnop\nabcdefghijklmnop\nabcdefghijklmnop\nabcdefghijklmnop\nabcdefghijklmnop");
  TBlankObject* o = h.Add(MakeObject(3, 2, 4, 2));
  h.Click(h.CellPoint(4, 2));
  ASSERT_EQ(h.e->CurrentObject, o);
  h.Shot("tracker_shown");
  uint8_t modeHeld = 0, stateHeld = 0;
  RECT band{};
  h.Drag(h.CellPoint(4, 3), {h.CellPoint(8, 4), h.CellPoint(9, 4)}, [&] {  // pressed inside: the move zone
    modeHeld = h.e->GetMode();
    stateHeld = h.e->Tracker->State;
    band = h.e->Tracker->MovingRect;
    h.Shot("tracker_rubber_band");
  });
  EXPECT_EQ(modeHeld, kModeTracking);
  EXPECT_EQ(stateHeld, TUiTracker::kTracking);
  EXPECT_EQ(band.left, 8);
  EXPECT_EQ(band.top, 3);
  EXPECT_EQ(o->X, 8);
  EXPECT_EQ(o->Y, 3);
  EXPECT_EQ(o->Width, 4);
  EXPECT_EQ(o->Height, 2);
  EXPECT_EQ(h.e->Tracker->State, TUiTracker::kShown);
  EXPECT_EQ(h.e->GetMode(), kModeObject);
  h.Shot("tracker_moved");

  // The bottom-right handle sizes it; dragged above the first line it lands on line 1 with its height.
  RECT handle = h.e->Tracker->Zones.Zones[kZoneBottomRight]->Rect;
  POINT grip{(handle.left + handle.right) / 2, (handle.top + handle.bottom) / 2};
  h.Drag(grip, {h.CellPoint(13, 5)}, [&] { h.Shot("tracker_sizing"); });
  EXPECT_EQ(o->Width, 5);  // the edge at the pointer's column
  EXPECT_EQ(o->Height, 3);  // and at the nearest line
  POINT above = h.CellPoint(9, 1);
  above.y -= 2 * h.e->CellHeight();
  h.Drag(h.CellPoint(9, 4), {h.CellPoint(9, 2), above}, [] {});
  EXPECT_EQ(o->Y, 1);
  EXPECT_EQ(o->Height, 3);
  EXPECT_EQ(o->X, 8);
}

TEST(EditorObjects, ObjectsTravelThroughThePrivateClipboardFormat) {
  ObjectHost h("abcdefghij\nabcdefghij\nabcdefghij\n");
  h.Add(MakeObject(3, 2, 2, 1, 4));
  h.Command(CmdEditorSelectAll);
  h.Keys({VK_CONTROL, VK_INSERT});
  ASSERT_TRUE(IsClipboardFormatAvailable(h.e->Block->Format));
  h.Keys({VK_CONTROL, VK_NEXT});
  h.Keys({VK_SHIFT, VK_INSERT});
  ASSERT_EQ(h.e->Objects->Count, 2);
  TBlankObject* copy = h.e->Objects->Object(1);
  EXPECT_EQ(copy->TypeCode, 4);
  EXPECT_EQ(copy->X, 3);
  EXPECT_EQ(copy->Y, 5);
  EXPECT_EQ(copy->Width, 2);
  EXPECT_EQ(h.Line(5), "abcdefghij");
  h.Shot("objects_pasted");
}
