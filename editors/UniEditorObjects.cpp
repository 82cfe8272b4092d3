// The universal editor's objects: the plain object and the default factory,
// the object list, the caret meeting an object, the current object with its
// tracker, moving and sizing by mouse and keys, and objects following the text.
#include <algorithm>

#include "editors/TEditorBlock.h"
#include "editors/TUniEditor.h"
#include "winframe/TStatusBarWindow.h"

namespace {
bool Held(int key) { return GetKeyState(key) < 0; }

// Converts origin and size to corners, with right and bottom just past the object: origin 3,2 and
// size 5 by 4 give 3,2,8,6. The tracker works with corners, whereas SetObjectRect and KeyTrackRect
// keep width and height in right and bottom, so the two forms must not be mixed.
RECT CornersOf(const TBlankObject& o) { return {o.X, o.Y, o.X + o.Width, o.Y + o.Height}; }
}  // namespace

//--- the list

void TUniEditor::AddObject(TBlankObject* o) {
  if (!o) return;
  o->Owner = this;
  Objects->Insert(o);
  // Reset after each change to the objects. Lines count from 1, so 0 matches none of them.
  DisplayLineOf = 0;
}

// Takes the object off the list without deleting it: DeleteEditorObject deletes it later,
// SetObjectRect puts it back. CurrentObject is cleared too, so a caller that keeps the object
// selected must set it again.
void TUniEditor::RemoveObject(TBlankObject* o) {
  int32_t i = Objects->IndexOf(o);
  if (i >= 0) Objects->AtDelete(i);
  if (o == CurrentObject) CurrentObject = nullptr;
  DisplayLineOf = 0;
}

void TUniEditor::InsertObject(TBlankObject* o) {
  AddObject(o);
  // Passing the object with how 2 selects it, whatever key was pressed last.
  EnterObject(o->X, o->Y, o, 2, false);
  RepaintLine(o->Y, o->Y + o->Height, -1);
  ExtendLinesToObjects(o);
  // An object in column 70 that is 20 wide raises the maximum to 90, which the scroller update
  // after this line needs.
  if (o->OccupiesCells()) MaxDisplayLen = std::max(MaxDisplayLen, o->X + o->Width);
  UpdateScroller();
  if (Tracker && CurrentObject == o) ShowTrackerRect({o->X, o->Y, o->Width, o->Height});
}

void TUniEditor::DeleteEditorObject(TBlankObject* o) {
  if (!o) return;
  // The position is copied first, because the caret move and the repaint use it after the object
  // has left the list.
  int32_t top = o->Y, bottom = o->Y + o->Height, right = o->X + o->Width, line = o->Y;
  if (o == CurrentObject && Tracker) Tracker->SetState(nullptr, TUiTracker::kHide);
  RemoveObject(o);
  // Direction 4 is outside the four step-out directions, so the caret goes straight to the given
  // cell: for an object in column 5 with width 3, that is column 8 of its top line.
  LeaveObject(right, line, 4);
  SetModified(true, false);
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  RepaintLine(top, bottom, -1);
  // Deleted last, when neither the list, CurrentObject nor the shown tracker refers to it any
  // more.
  delete o;
}

void TUniEditor::CreateObjectAt(int32_t col, int32_t line) {
  if (TextOnly || CurrentObject || !Factory) return;
  TBlankObject* o = Factory->NewElement(this, ChooseNewObjectType());
  // If the factory yields no object, the text stays unmodified.
  if (!o) return;
  o->MoveTo(col, line);
  InsertObject(o);
  SetModified(true, false);
}

void TUniEditor::NewObjectAtCaret() { CreateObjectAt(CaretCol, CaretLine); }

// The copy is made by the factory from the same TypeCode and then filled by Assign. It is not put
// on the list, so the caller has to insert or delete it; null comes back when there is no source,
// no factory or no new object.
TBlankObject* TUniEditor::CloneObject(TBlankObject* o) {
  if (!o || !Factory) return nullptr;
  TBlankObject* c = Factory->NewElement(this, o->TypeCode);
  if (c) c->Assign(*o);
  return c;
}

TBlankObject* TUniEditor::ObjectAtAfter(int32_t col, int32_t line, TBlankObject* after) {
  // Starts behind the given object, so repeated calls walk through overlapping ones. With null, or
  // an object that is not on the list, the search begins at index 0.
  int32_t i = after ? Objects->IndexOf(after) + 1 : 0;
  for (; i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    // Relies on the list being ordered by Y: once an object begins below the line, none after it
    // can cover the cell. This is why moves must re-sort the list.
    if (o->Y > line) break;
    if (o->ContainsPoint(col, line, nullptr)) return o;
  }
  return nullptr;
}

TBlankObject* TUniEditor::ObjectAtPixel(int32_t x, int32_t y, bool setCursor) {
  for (int32_t i = 0; i < Objects->Count; ++i)
    if (Objects->Object(i)->HitTest(x, y)) {
      if (setCursor && ObjectCursor) SetCursor(ObjectCursor);
      return Objects->Object(i);
    }
  return nullptr;
}

// Does not wrap around: at either end, or for an object that is not listed, the same object is
// returned, so callers get no null for a valid argument.
TBlankObject* TUniEditor::NextObject(TBlankObject* o, bool forward) {
  int32_t i = Objects->IndexOf(o);
  if (i < 0 || Objects->Count < 2) return o;
  i += forward ? 1 : -1;
  return i < 0 || i >= Objects->Count ? o : Objects->Object(i);
}

bool TUniEditor::IsCaretCell(int32_t col, int32_t line, bool strict) {
  if (line < 1 || col < 1 || line > LineCount()) return false;
  if (!strict && line > LineCount()) return false;
  // With StopAtLineEnd the column may not exceed the line's display length: for a length of 10,
  // column 10 is allowed and 11 is not. Otherwise columns to the right of the text are accepted
  // too.
  return !StopAtLineEnd || col <= LineDisplayLength(line, nullptr);
}

//--- entering and leaving

void TUniEditor::EnterObject(int32_t col, int32_t line, TBlankObject* given, int how, bool byCaret) {
  // Either selects the object or sends the caret past it. A how of 2 selects and 1 does not; with
  // other values a caret arrival selects only if the object is a CursorStop and the last key did
  // not type, while other arrivals select.
  if (TextOnly) return;
  TBlankObject* o = given;
  if (!o) o = !byCaret && CurrentObject ? CurrentObject : ObjectAt(col, line);
  if (!o) return;
  bool typed = LastKey == VK_RETURN || LastKey == VK_BACK || (LastKey < 256 && IsCharacterKey(LastKey));
  bool select = how == 2 || (how != 1 && (!byCaret || (o->CursorStop && !typed)));
  if (select) {
    SetMode(kModeObject);
    if (Window) HideCaret(Window);
    if (Tracker) {
      // The old outline is taken off the screen before its rectangle changes, and shown again once
      // CurrentObject is the new one.
      Tracker->SetState(nullptr, TUiTracker::kHide);
      Tracker->SetRect(CornersOf(*o));
    }
    CurrentObject = o;
    if (Tracker) {
      Tracker->SetState(nullptr, TUiTracker::kShow);
      POINT p;
      GetCursorPos(&p);
      if (Window) ScreenToClient(Window, &p);
      // The pointer may already be over the new handles without moving, so its shape is brought up
      // to date here.
      Tracker->SetCursorAt(p.x, p.y);
    }
  } else {
    // Works out the four cells next to the object beforehand: left, right, up and down. The last
    // key then chooses among them.
    int32_t lc = col, ll = line, rc = col, rl = line, uc = col, ul = line, dc = col, dl = line;
    o->StepOut(lc, ll, 3);
    o->StepOut(rc, rl, 2);
    o->StepOut(uc, ul, 0);
    o->StepOut(dc, dl, 1);
    int32_t tc = col, tl = line;
    bool move = true;
    // Takes the first cell if it was found usable and otherwise the second, which is not tested
    // again.
    auto pick = [&](int32_t c1, int32_t l1, bool ok1, int32_t c2, int32_t l2) {
      if (ok1) tc = c1, tl = l1;
      else tc = c2, tl = l2;
    };
    switch (LastKey) {
      case VK_BACK:
      case VK_LEFT:
        pick(lc, ll, IsCaretCell(lc, ll, false), rc, rl);
        // The way left is blocked, so the caret leaves on the right. Changing LastKey makes a
        // further object met on the way be passed to the right as well, instead of sending the
        // caret back.
        if (how == 1 && !IsCaretCell(lc, ll, false)) LastKey = VK_RIGHT;
        break;
      case VK_RETURN: pick(rc, rl, IsCaretCell(rc, rl, false), uc, ul); break;
      case VK_UP:
        if (IsCaretCell(uc, ul, true)) tc = uc, tl = ul;
        else pick(rc, rl, IsCaretCell(rc, rl, false), dc, dl);
        break;
      case VK_DOWN:
        if (IsCaretCell(dc, dl, true)) tc = dc, tl = dl;
        else pick(rc, rl, IsCaretCell(rc, rl, false), uc, ul);
        break;
      default:
        if (LastKey == VK_TAB || LastKey == VK_RIGHT || (LastKey < 256 && IsCharacterKey(LastKey)))
          pick(rc, rl, IsCaretCell(rc, rl, false), lc, ll);
        else move = false;
        break;
    }
    if (how != 1) Mode = kModeText;
    if (move) GotoPos(tc, tl, how, false);
  }
  // Only an object named by the caller is scrolled into view; one the caret merely ran into is
  // not.
  if (given && Window) ScrollObjectIntoView(o, true);
  SetModified(Modified, true);
}

void TUniEditor::LeaveObject(int32_t col, int32_t line, int direction) {
  // Directions 0 to 3 mean up, down, right and left, and StepOut replaces the given cell by the
  // one beside the object. Other values use the cell as it was passed.
  if (CurrentObject && direction >= 0 && direction <= 3) {
    CurrentObject->StepOut(col, line, direction);
    if (!IsCaretCell(col, line, direction < 2)) return;  // nowhere to go: the object stays selected
  }
  if (Tracker) Tracker->SetState(nullptr, TUiTracker::kHide);
  CurrentObject = nullptr;
  Mode = PreviousMode = kModeText;
  // ObjectKeyDown sets SkipChar for each key, but an arrow key produces no character. Left set,
  // the flag would swallow the first letter typed after leaving the object.
  SkipChar = 0;
  // With how 1 an object at the target cell is not selected in its turn.
  GotoPos(col, line, 1, false);
  // Balances the HideCaret in EnterObject; Windows counts hides, so the caret stays invisible
  // until it is shown as often.
  if (Window && GetFocus() == Window) ShowCaret(Window);
  if (Tracker) Tracker->DefaultCursor();
}

//--- tracking

bool TUniEditor::TrackerMinSize(int32_t& w, int32_t& h) {
  if (!CurrentObject) return false;
  w = CurrentObject->MinWidth();
  h = CurrentObject->MinHeight();
  return true;
}

void TUniEditor::ShowTrackerRect(const RECT& r) {
  // The argument holds origin and size, and the sums turn it into corners: 3,2,5,4 becomes
  // 3,2,8,6.
  if (Tracker) Tracker->Update({r.left, r.top, r.left + r.right, r.top + r.bottom});
}

void TUniEditor::StartKeyboardTracking(TBlankObject* o, uint8_t mode) {
  if (!o || !Tracker) return;
  // The keys change this copy in origin-and-size form. The object keeps its old place until Enter,
  // which lets Escape simply return to it.
  KeyTrackRect = {o->X, o->Y, o->Width, o->Height};
  SetMode(mode);
  Tracker->SetMovingRect(CornersOf(*o));
  Tracker->SetState(nullptr, TUiTracker::kTrack);
}

// Gives the object a new origin and size and redraws the tracker around it. Unless force is set,
// an identical rectangle leaves the list and the modified flag untouched; newMode 0 keeps the
// current mode.
void TUniEditor::SetObjectRect(TBlankObject* o, const RECT& r, bool force, uint8_t newMode) {
  if (!o) return;
  if (Tracker) Tracker->SetState(nullptr, TUiTracker::kHide);
  bool changed = o->X != r.left || o->Y != r.top || o->Width != r.right || o->Height != r.bottom;
  int32_t oldTop = o->Y, oldBottom = o->Y + o->Height;
  if (changed) {
    CaretCol = r.left;
    CaretLine = r.top;
  }
  o->X = r.left, o->Y = r.top, o->Width = r.right, o->Height = r.bottom;
  if (force || changed) {
    // The list is ordered by position, so the object is taken out and inserted afresh.
    // RemoveObject also clears CurrentObject, hence the assignment after the insertion.
    RemoveObject(o);
    Objects->Insert(o);
    CurrentObject = o;
    DisplayLineOf = 0;
    if (Window) {
      RECT client;
      GetClientRect(Window, &client);
      // Both the old and the new place are invalidated, over the full width of the window, because
      // the text beside the object can shift as well.
      for (auto [top, bottom] : {std::pair{oldTop, oldBottom + 1}, std::pair{o->Y, o->Y + o->Height + 1}}) {
        int32_t x = 1, y0 = top, x1 = 1, y1 = bottom;
        TextToClient(x, y0);
        TextToClient(x1, y1);
        RECT area{0, y0 - CellHeight(), client.right, y1};
        InvalidateRect(Window, &area, TRUE);
      }
    }
    ExtendLinesToObjects(o);
    if (o->OccupiesCells()) MaxDisplayLen = std::max(MaxDisplayLen, o->X + o->Width);
    SetModified(true, false);
    if (Window) UpdateWindow(Window);
  }
  if (newMode) Mode = newMode;
  if (Tracker) {
    Tracker->SetRect(CornersOf(*o));
    Tracker->SetState(nullptr, TUiTracker::kShow);
  }
  SetModified(Modified, true);
}

void TUniEditor::ApplyObjectRect(const RECT& r, TBlankObject* o) {
  // Forced, since the options may have changed the object's look while its rectangle stayed the
  // same.
  SetObjectRect(o, r, true, 0);
  CaretCol = r.left;
  CaretLine = r.top;
  ShowTrackerRect(r);
}

// Ends a mouse drag: with null the outline's last position is adopted, otherwise the given origin
// and size. The mode is swapped back before the early return, so tracking mode does not linger
// when the object is gone.
void TUniEditor::EndObjectTracking(const RECT* given) {
  SwapMode();
  ObjectDragging = 0;
  if (!Tracker || !CurrentObject) return;
  RECT t = Tracker->MovingRect;  // corners
  // An outline pushed past the first column is shifted back without changing its size: left -2 and
  // right 3 become 1 and 6.
  if (t.left < 1) t.right += 1 - t.left, t.left = 1;
  if (t.top < 1) t.bottom += 1 - t.top, t.top = 1;
  RECT r = given ? *given : RECT{t.left, t.top, t.right - t.left, t.bottom - t.top};
  int32_t zone = Tracker->Zones.HitIndex;
  // The hit zone's cursor is set before HitIndex is reset to -1, as the index is needed to find
  // it.
  if (zone >= 0) SetCursor(Tracker->Zones.Zones[size_t(zone)]->SecondCursor);
  Tracker->SetState(nullptr, TUiTracker::kHide);
  Tracker->Zones.HitIndex = -1;
  ClipCursor(nullptr);
  SetObjectRect(CurrentObject, r, false, 0);
  Tracker->Update(CornersOf(*CurrentObject));
}

void TUniEditor::ScrollObjectIntoView(TBlankObject* o, bool keepCorner) {
  if (!o || !Scroller) return;
  int32_t top = Scroller->YPos + 1, page = Scroller->YPage, left = Scroller->XPos + 1, width = Scroller->XPage;
  int32_t dy = 0, dx = 0;
  int32_t bottom = o->Y + o->Height - 1, right = o->X + o->Width - 1;
  if (keepCorner) {
    if (bottom > top + page - 1) dy = std::min(bottom - (top + page - 1), o->Y - top);
    else if (o->Y < top) dy = std::max(o->Y - top, bottom - (top + page - 1));
    if (right > left + width - 1) dx = std::min(right - (left + width - 1), o->X - left);
    else if (o->X < left) dx = std::max(o->X - left, right - (left + width - 1));
  } else {
    // Here the left and top edges come first: if they are out of view they are brought to the
    // window's edge whatever the object's size.
    if (o->X < left) dx = o->X - left;
    else if (right > left + width - 1) dx = std::min(right - (left + width - 1), o->X - left);
    if (o->Y < top) dy = o->Y - top;
    else if (bottom > top + page - 1) dy = std::min(bottom - (top + page - 1), o->Y - top);
  }
  if (dx || dy) Scroller->ScrollBy(dx, dy);
}

bool TUniEditor::GetEditorDocumentFormat(TBlankObject* o, uint16_t& kind, uint16_t& version) {
  if (!o || !o->Owner) return false;
  // A set PasteFormat takes precedence over the format of the document itself.
  if (PasteFormat) {
    kind = PasteFormat->Kind;
    version = PasteFormat->Version;
    return true;
  }
  return GetDocumentFormat(kind, version);
}

//--- objects following the text

void TUniEditor::ShiftObjects(int32_t col, int32_t line, int mode, int32_t lineDelta, int32_t colDelta,
                              int32_t lastLine, int32_t lastCol) {
  if (TextOnly || !Objects->Count) return;
  // A limit of 0 means none: the area then reaches to the end of the text or of the line.
  int32_t ll = lastLine ? lastLine : INT32_MAX, lc = lastCol ? lastCol : INT32_MAX;
  bool moved = false;
  for (int32_t i = 0; i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    // Mode 0 only shifts objects, mode 7 only stretches them, and other modes do both. An object
    // whose origin lies in the area but has AutoShift off is neither shifted nor stretched.
    if (mode != 7 && o->OriginInRect(col, line, lc, ll)) {
      if (o->AutoShift) {
        // Each axis is checked by itself, and a step that would lead below 1 is left out entirely:
        // X 3 with a delta of -3 stays 3.
        if (o->X + colDelta > 0) o->X += colDelta;
        if (o->Y + lineDelta > 0) o->Y += lineDelta;
        moved = true;
      }
    } else if (mode != 0 && o->AutoSize && o->IntersectsRect(col, line, INT32_MAX, line)) {
      // Shrinking stops at the minimum: height 4 with a delta of -3 and a minimum of 2 gives 2.
      o->Height = std::max(o->MinHeight(), o->Height + lineDelta);
      o->Width = std::max(o->MinWidth(), o->Width + colDelta);
      moved = true;
    }
  }
  if (!moved) return;
  // Keep the list in order: moved objects may have passed ones that stayed.
  Objects->Reorder();
  DisplayLineOf = 0;
  if (CurrentObject && Tracker) Tracker->Update(CornersOf(*CurrentObject));
}

//--- keys and mouse with an object selected

void TUniEditor::ObjectKeyDown(TUiMessage& m) {
  WPARAM key = m.WParam;
  bool shift = Held(VK_SHIFT), ctrl = Held(VK_CONTROL), alt = Held(VK_MENU);
  // Characters of keys pressed on a selected object must not end up in the text.
  SkipChar = 1;
  TBlankObject* o = CurrentObject;
  // Object mode without an object cannot go on, so the key is treated as in text mode.
  if (!o) {
    Mode = kModeText;
    TextKeyDown(m);
    return;
  }
  switch (key) {
    case VK_TAB: {
      TBlankObject* next = NextObject(o, !shift);
      CaretCol = next->X, CaretLine = next->Y;
      EnterObject(next->X, next->Y, next, 2, false);
      break;
    }
    case VK_RETURN:
      if (ReadOnly) break;
      if (shift) {
        StartKeyboardTracking(o, kModeTracking);
      } else {
        RECT r{o->X, o->Y, o->Width, o->Height};
        // The options work on a copy of the rectangle, which is applied only when EditOptions
        // returns true.
        if (o->EditOptions(r)) ApplyObjectRect(r, o);
      }
      break;
    case VK_UP: LeaveObject(CaretCol, CaretLine, 0); break;
    case VK_DOWN: LeaveObject(CaretCol, CaretLine, 1); break;
    case VK_RIGHT: LeaveObject(CaretCol, CaretLine, 2); break;
    case VK_LEFT: LeaveObject(CaretCol, CaretLine, 3); break;
    case VK_INSERT: TextKeyDown(m); break;
    case VK_DELETE:
      if (shift || ctrl || alt || ReadOnly) TextKeyDown(m);
      else DeleteEditorObject(o);
      break;
  }
  // The object may have been deleted by the switch, so nothing below may use it; only the key is
  // passed on. Page keys leave the object here.
  HandlePageKeys(key);
  HandleEditKeys(key);
}

void TUniEditor::ObjectMoveKeyDown(TUiMessage& m) {
  WPARAM key = m.WParam;
  SkipChar = 1;
  TBlankObject* o = CurrentObject;
  if (!o) return;
  // A reference, so each key press builds on the one before. In this form right and bottom are
  // width and height.
  RECT& r = KeyTrackRect;  // X, Y, W, H
  bool shift = Held(VK_SHIFT);
  switch (key) {
    case VK_LEFT:
      if (shift) { if (r.right > o->MinWidth()) --r.right; }
      else if (r.left > 1 && o->CanSizeX()) --r.left;
      break;
    case VK_UP:
      if (shift) { if (r.bottom > o->MinHeight()) --r.bottom; }
      else if (r.top > 1 && o->CanSizeY()) --r.top;
      break;
    case VK_RIGHT:
      if (shift) { if (r.right < o->MaxWidth()) ++r.right; }
      else if (o->CanSizeX()) ++r.left;
      break;
    case VK_DOWN:
      if (shift) { if (r.bottom < o->MaxHeight()) ++r.bottom; }
      else if (o->CanSizeY()) ++r.top;
      break;
    case VK_RETURN: SetObjectRect(o, r, false, kModeObject); return;
    // Passing the object's own rectangle changes nothing in the document, but brings back the
    // normal tracker and object mode.
    case VK_ESCAPE: SetObjectRect(o, {o->X, o->Y, o->Width, o->Height}, false, kModeObject); return;
  }
  if (Tracker) {
    // The outline is removed at its old place before the rectangle changes, then drawn at the new
    // one.
    Tracker->SetState(nullptr, TUiTracker::kHideForMove);
    Tracker->SetMovingRect({r.left, r.top, r.left + r.right, r.top + r.bottom});
    Tracker->SetState(nullptr, TUiTracker::kTrack);
  }
  HandlePageKeys(key);
  HandleEditKeys(key);
}

bool TUniEditor::PressOnTracker(POINT p) {
  TUniEditor* e = this;
  if (!e->CurrentObject || !e->Tracker || e->ReadOnly) return false;
  if (e->Tracker->State != TUiTracker::kShown || !e->Tracker->HitZone(p.x, p.y)) return false;
  e->SetMode(kModeTracking);
  // ObjectMouseMove computes each position from this starting rectangle and not from the previous
  // one, so rejected steps do not add up.
  e->TrackStartRect = e->Tracker->ObjectRect;
  e->Tracker->SetState(nullptr, TUiTracker::kTrackMouse);
  SetCursor(e->Tracker->Zones.Zones[size_t(e->Tracker->Zones.HitIndex)]->SecondCursor);
  e->ObjectDragging = 1;
  if (e->Tracker->Zones.HitIndex == kZoneMove) {
    int32_t col = p.x, line = p.y;
    e->ClientToText(col, line);
    // Remembers in cells where the object was gripped: a press in column 7 on an object in column
    // 5 gives 2, and moving to column 12 then puts its left edge at 10.
    e->DragOffset = {col - e->TrackStartRect.left, line - e->TrackStartRect.top};
  }
  return true;
}

void TUniEditor::ObjectMouseMove(TUiMessage& m) {
  TBlankObject* o = CurrentObject;
  if (!o || !ObjectDragging || ReadOnly || !Tracker) return;
  int32_t zone = Tracker->Zones.HitIndex;
  int32_t x = short(LOWORD(m.LParam)), y = short(HIWORD(m.LParam));
  RECT r = TrackStartRect;
  if (zone == kZoneMove) {
    ClientToText(x, y);
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (o->CanSizeX()) r.left = x - DragOffset.x, r.right = r.left + w;
    if (o->CanSizeY()) r.top = y - DragOffset.y, r.bottom = r.top + h;
  } else if (zone >= 0) {
    RECT in{0, 0, 0, 0};  // the drawing's reach: left and top negative
    o->GetDrawMargins(in);
    bool left = zone == kZoneTopLeft || zone == kZoneLeft || zone == kZoneBottomLeft;
    bool right = zone == kZoneTopRight || zone == kZoneRight || zone == kZoneBottomRight;
    // These comparisons depend on the order of the zone constants: the top handles come first and
    // the bottom ones last.
    bool top = zone <= kZoneTopRight, bottom = zone >= kZoneBottomLeft;
    constexpr int32_t half = TUiTracker::kHandle / 2;
    // The pointer is on the handle, not on the edge itself, so half a handle and the drawing's
    // margin are taken off before converting to cells.
    if (left) x -= half + in.left;
    if (right) x += half - in.right;
    if (top) y -= half + in.top;
    if (bottom) y += half - in.bottom;
    y += CellHeight() / 2;
    ClientToText(x, y);
    auto fits = [](int32_t size, int32_t lo, int32_t hi) { return size >= lo && size <= hi; };
    if (o->CanSizeX()) {
      // An edge moves only if the resulting size is allowed; otherwise it stays where the drag
      // began. With left 5, right 15 and a minimum width of 4, column 12 would leave 3 and is
      // ignored.
      if (left && fits(r.right - x, o->MinWidth(), o->MaxWidth())) r.left = x;
      if (right && fits(x - r.left, o->MinWidth(), o->MaxWidth())) r.right = x;
    }
    if (o->CanSizeY()) {
      if (top && fits(r.bottom - y, o->MinHeight(), o->MaxHeight())) r.top = y;
      if (bottom && fits(y - r.top, o->MinHeight(), o->MaxHeight())) r.bottom = y;
    }
  }
  // Many mouse moves stay within one cell; redrawing only on a real change avoids flicker.
  if (!EqualRect(&r, &Tracker->MovingRect)) {
    Tracker->SetState(nullptr, TUiTracker::kHideForMove);
    Tracker->SetMovingRect(r);
    Tracker->SetState(nullptr, TUiTracker::kTrackMouse);
  }
}

void TUniEditor::ObjectMouseButton(TUiMessage& m) {
  if (m.Msg == WM_LBUTTONUP || m.Msg == WM_KEYDOWN) {
    if (m.Msg == WM_KEYDOWN && CurrentObject) {
      // In origin-and-size form, as EndObjectTracking expects. Being the object's present
      // rectangle, it cancels the drag without marking the text as modified.
      RECT own{CurrentObject->X, CurrentObject->Y, CurrentObject->Width, CurrentObject->Height};
      EndObjectTracking(&own);
    } else {
      EndObjectTracking(nullptr);
    }
  }
}
