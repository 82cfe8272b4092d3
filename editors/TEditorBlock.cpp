// The selection block: forming, showing, copying, deleting and pasting it, and
// the clipboard forms it travels in.
#include "editors/TEditorBlock.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/TClipboardStream.h"
#include "core/TMemBlockStream.h"
#include "core/TextLines.h"
#include "editors/TUniEditor.h"

namespace {
// A missing line (null) reads as empty text, so callers can ask for a line past the end and need
// no check of their own while they only read.
std::string LineText(TCStrObj* t) { return t ? std::string(t->Text, size_t(t->Length)) : std::string(); }

void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// Line records within the data are read bounded: a record never reaches past
// what the stream holds.
bool ReadLineRecord(TDataStream& s, std::string& out) {
  // A record is a 16-bit length n followed by n + 1 bytes, the last one the terminator. With n =
  // 5, six bytes must remain in the stream, or the record is refused before anything is allocated.
  uint16_t n = StreamReadU16(s);
  if (s.Status != 0 || s.GetSize() - s.GetPos() < int32_t(n) + 1) return false;
  out.assign(size_t(n) + 1, '\0');
  // Read takes a 16-bit count, while a record with n = 65535 has 65536 bytes, so it can need a
  // second pass.
  for (size_t done = 0; done < out.size();) {
    uint16_t part = uint16_t(std::min<size_t>(out.size() - done, 0xFFFF));
    s.Read(out.data() + done, part);
    done += part;
  }
  if (s.Status != 0) return false;
  out.resize(strnlen(out.data(), n));  // the text ends at its first zero
  return true;
}
// The block's bytes in memory: the clipboard takes and gives them in large
// pieces, and a block read from it can never be read past its end.
class TBytesStream : public TDataStream {
 public:
  std::string Bytes;
  // Stays within 0 and Bytes.size(), the size itself included. Write and Truncate rely on this
  // when they index Bytes.
  int32_t Pos = 0;
  int32_t GetPos() override { return Pos; }
  int32_t GetSize() override { return int32_t(Bytes.size()); }
  // A read is all or nothing. One that would pass the end raises the error, leaves Pos where it is
  // and fills the buffer with zeros, so callers may read several fields and test Status once
  // afterwards. The sum is made in 64 bits so that it cannot overflow.
  void Read(void* buffer, uint16_t count) override {
    if (Status == 0 && int64_t(Pos) + count <= int64_t(Bytes.size())) {
      memcpy(buffer, Bytes.data() + Pos, count);
      Pos += count;
      return;
    }
    if (Status == 0) Error(stReadError, stReadError);
    memset(buffer, 0, count);
  }
  // Overwrites from Pos and grows the string when the data goes past its end. With 10 bytes held,
  // Pos 8 and count 5, the last 2 bytes are replaced by 5 and the size becomes 13.
  void Write(const void* buffer, uint16_t count) override {
    if (Status != 0) return;
    Bytes.replace(size_t(Pos), std::min<size_t>(count, Bytes.size() - size_t(Pos)), static_cast<const char*>(buffer),
                  count);
    Pos += count;
  }
  void Seek(int32_t position) override {
    if (position < 0 || position > GetSize()) Error(stSeekError, stSeekError);
    else Pos = position;
  }
  void Truncate() override { Bytes.resize(size_t(Pos)); }
};

// Puts bytes on the clipboard in a format; false when the clipboard refused them.
bool PutOnClipboard(TUiObject* owner, uint32_t format, bool clearFirst, const std::string& bytes) {
  TClipboardStream* s = TClipboardStream::Create(owner, format, false, clearFirst);
  if (!s) return false;
  // Write takes a 16-bit count, so larger data goes in pieces of at most 65535 bytes. Status is
  // read into ok before the stream is deleted.
  for (size_t done = 0; done < bytes.size() && s->Status == 0;) {
    uint16_t n = uint16_t(std::min<size_t>(bytes.size() - done, 0xFFFF));
    s->Write(bytes.data() + done, n);
    done += n;
  }
  bool ok = s->Status == 0;
  delete s;
  return ok;
}

// The whole block of a format on the clipboard; false when it cannot be had.
bool TakeFromClipboard(TUiObject* owner, uint32_t format, std::string& bytes) {
  TClipboardStream* s = TClipboardStream::Create(owner, format, true, false);
  if (!s) return false;
  // A negative DataSize counts as an empty block. The string is resized before the reading, so
  // after a failure it may hold partial data and only the result tells whether it can be used.
  bytes.assign(size_t(std::max(0, s->DataSize)), '\0');
  for (size_t done = 0; done < bytes.size() && s->Status == 0;) {
    uint16_t n = uint16_t(std::min<size_t>(bytes.size() - done, 0xFFFF));
    s->Read(bytes.data() + done, n);
    done += n;
  }
  bool ok = s->Status == 0;
  delete s;
  return ok;
}
}  // namespace

// Turns a display column (from 1) into an index into the line's text (from 0), at most length.
// Without objects the two differ by one only: column 5 is index 4, or 3 in a line of three
// characters. With objects the line's display map has to be built, because display and text
// columns may then differ.
size_t TEditorBlock::TextIndex(int32_t line, int32_t col, size_t length) {
  if (!Editor->Objects->Count) return std::min<size_t>(size_t(std::max(col, 1) - 1), length);
  unsigned char dl[256];
  Editor->BuildDisplayLine(line, nullptr, dl);
  return std::min<size_t>(size_t(TUniEditor::DisplayToTextCol(dl, col) - 1), length);
}

void TBlockData::Clear() {
  Lines.FreeAll();
  Lines.MaxLen = 0;
  // The block owns its object copies, so each is deleted before the list is emptied. Column,
  // HasFormat, Kind and Version are not reset here.
  for (int32_t i = 0; i < Objects.Count; ++i) delete Objects.Object(i);
  Objects.DeleteAll();
  Rect = {};
}

TEditorBlock::TEditorBlock(TUniEditor* editor, bool partlyInside) : PartlyInside(partlyInside), Editor(editor) {
  Format = RegisterClipFormat(kFormatName);
  Data.Block = this;
}

// Asked of the editor each time, so a block being shown follows a change of the setting. Copied
// data keeps the form it had in its own Column flag.
bool TEditorBlock::IsColumn() const { return Editor->ColumnBlocks != 0; }

//--- forming and showing

RECT TEditorBlock::FormRect() const {
  RECT r;
  if (MovingCol >= AnchorCol || (MovingLine != AnchorLine && !IsColumn())) r.left = AnchorCol, r.right = MovingCol;
  else r.left = MovingCol, r.right = AnchorCol;
  if (MovingLine < AnchorLine) {
    r.top = MovingLine, r.bottom = AnchorLine;
    if (!IsColumn()) std::swap(r.left, r.right);
  } else {
    r.top = AnchorLine, r.bottom = MovingLine;
  }
  return r;
}

void TEditorBlock::StartAt(int32_t col, int32_t line, bool display) {
  // The block is kept in display columns, so a text column is converted first.
  if (!display) {
    unsigned char dl[256];
    Editor->BuildDisplayLine(line, nullptr, dl);
    col = TUniEditor::TextToDisplayCol(dl, col);
  }
  AnchorCol = MovingCol = col;
  AnchorLine = MovingLine = line;
  // Both corners are equal, which is how the other methods recognise an empty block. Nothing is
  // drawn here.
  Rect = {col, line, col, line};
}

void TEditorBlock::ExtendTo(int32_t col, int32_t line) {
  // While no block is shown, the call only places the anchor. Shown is not set here, so it must be
  // set elsewhere before a further call can extend the block.
  if (!Shown) {
    StartAt(col, line, true);
    return;
  }
  // The right edge is exclusive, hence one column past the last. The inner max at the clamp keeps
  // its upper bound from falling below 1.
  int32_t right = kEditorMaxColumn + 1;
  if (Editor->Scroller) right = std::min(right, Editor->Scroller->XRange + Editor->Scroller->XPage + 1);
  MovingCol = std::clamp(col, 1, std::max(1, right));
  MovingLine = std::clamp(line, 1, Editor->LineCount());
  // The old rectangle is kept so that only the cells that differ are inverted. An unchanged
  // rectangle draws nothing.
  RECT old = Rect;
  Rect = FormRect();
  if (!EqualRect(&old, &Rect)) Invert(nullptr, &old);
}

HRGN TEditorBlock::Region(const RECT& b) {
  // The caller owns the returned region and must delete it.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (b.left == b.right && b.top == b.bottom) return rgn;
  auto add = [&](int32_t c0, int32_t l0, int32_t c1, int32_t l1) {  // cells [c0, c1) of lines [l0, l1]
    if (c1 <= c0 || l1 < l0) return;
    int32_t x0 = c0, y0 = l0, x1 = c1, y1 = l1 + 1;
    Editor->TextToClient(x0, y0);
    Editor->TextToClient(x1, y1);
    // Both edges move up by the same spacing, so the height is still that of whole lines. A region
    // leaves out its right edge, so the added 1 takes in the pixel column at x1.
    HRGN part = CreateRectRgn(x0, y0 - Editor->LineSpacingPx, x1 + 1, y1 - Editor->LineSpacingPx);
    CombineRgn(rgn, rgn, part, RGN_OR);
    DeleteObject(part);
  };
  if (IsColumn()) {
    add(b.left, b.top, b.right, b.bottom);
  } else if (b.top == b.bottom) {
    add(b.left, b.top, b.right, b.top);
  } else {
    // The first line runs from left to the last column, the last line from column 1 to right. For
    // a block of two lines the middle call has its end above its start and add ignores it.
    add(b.left, b.top, kEditorMaxColumn + 1, b.top);
    add(1, b.top + 1, kEditorMaxColumn + 1, b.bottom - 1);
    add(1, b.bottom, b.right, b.bottom);
  }
  for (int32_t i = 0; i < Editor->Objects->Count; ++i) {
    TBlankObject* o = Editor->Objects->Object(i);
    // Stopping here is right only while the editor's objects are ordered by Y.
    if (o->Y > b.bottom) break;
    RECT r;
    o->GetScreenRect(r);
    HRGN part = CreateRectRgnIndirect(&r);
    // An object that belongs to the block is added whole and any other is cut out, even where the
    // cells cover it. The test takes the same arguments as in CopyToData and DeleteArea, so what
    // is highlighted matches what they take.
    CombineRgn(rgn, rgn, part, o->InBlock(&b, PartlyInside, IsColumn()) ? RGN_OR : RGN_DIFF);
    DeleteObject(part);
  }
  return rgn;
}

// Inverting the same region twice restores the picture, so one method both shows and hides the
// block. It must therefore be called exactly once for each change of what is shown.
void TEditorBlock::Invert(HDC paintDc, const RECT* old) {
  HWND w = Editor->Window;
  if (!w || !Editor->Scroller) return;
  HDC dc = paintDc ? paintDc : GetDC(w);
  if (!paintDc) {
    // Only a DC obtained here is clipped to the tracker area and released at the end; a paint DC
    // stays as its caller prepared it.
    RECT area = Editor->TrackerClip();
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  }
  HRGN rgn = Region(Rect);
  if (old) {
    HRGN before = Region(*old);
    // XOR leaves just the cells that are in one of the two blocks. Those in both are already
    // inverted and must not be touched.
    CombineRgn(rgn, rgn, before, RGN_XOR);
    DeleteObject(before);
  }
  // The caret is drawn by inversion too, so it is hidden meanwhile, or it would leave a mark
  // behind. Each HideCaret needs its ShowCaret, because Windows counts them.
  bool caret = GetFocus() == w;
  if (caret) HideCaret(w);
  InvertRgn(dc, rgn);
  if (caret) ShowCaret(w);
  DeleteObject(rgn);
  if (!paintDc) ReleaseDC(w, dc);
}

void TEditorBlock::Drop() {
  // Must come before StartAt, because Invert takes the cells to restore from Rect.
  if (Shown && !Empty()) Invert(nullptr, nullptr);
  Shown = 0;
  MouseSelecting = 0;
  StartAt(Editor->CaretCol, Editor->CaretLine, true);
}

//--- copying, deleting and pasting

bool TEditorBlock::CopyToData(TBlockData* d, const RECT* rect, TBlankObject* object) {
  // Returns true when the rectangle is empty and there is nothing to copy, leaving the previous
  // data as it was; false means the data was filled.
  TBlockData& data = d ? *d : Data;
  RECT b = rect ? *rect : Rect;
  if (!object && b.left == b.right && b.top == b.bottom) return true;
  data.Clear();
  data.Column = IsColumn();
  uint16_t kind = 0, version = 0;
  data.HasFormat = Editor->GetDocumentFormat(kind, version);
  data.Kind = kind, data.Version = version;
  // A single object gets an empty rectangle at its own place, from which PasteAt works out how far
  // to move it.
  data.Rect = object ? RECT{object->X, object->Y, object->X, object->Y} : b;
  if (!object) {
    data.Lines.SetLimit(std::max<int32_t>(256, b.bottom - b.top + 1));
    for (int32_t line = b.top; line <= b.bottom; ++line) {
      TCStrObj* t = Editor->Lines->Line(line);
      if (!data.Column && line != b.top && line != b.bottom && t) {  // a whole line
        data.Lines.InsertAt(data.Lines.Count, TCStrObj::Create(t->Text));
        continue;
      }
      std::string s = LineText(t);
      auto textCol = [&](int32_t col) { return TextIndex(line, col, s.size()); };
      std::string part;
      if (data.Column) {
        // Columns 3 to 7 of "abcdefgh" without objects give a = 2 and e = 6, so "cdef". Where the
        // line is shorter than the block both indexes stop at its end and the piece is empty;
        // pieces are not padded here.
        size_t a = textCol(b.left), e = textCol(b.right);
        part = s.substr(a, e > a ? e - a : 0);
      } else if (line == b.top) {
        size_t a = textCol(b.left);
        size_t e = b.top == b.bottom ? textCol(b.right) : s.size();
        part = s.substr(a, e > a ? e - a : 0);
      } else if (line == b.bottom) {
        part = s.substr(0, textCol(b.right));
      } else {
        part = s;
      }
      data.Lines.InsertAt(data.Lines.Count, TCStrObj::Create(part.c_str()));
    }
    for (int32_t i = 0; i < Editor->Objects->Count; ++i) {
      TBlankObject* o = Editor->Objects->Object(i);
      if (o->InBlock(&b, PartlyInside, data.Column))
        if (TBlankObject* c = Editor->CloneObject(o)) data.Objects.Insert(c);
    }
  } else if (TBlankObject* c = Editor->CloneObject(object)) {
    data.Objects.Insert(c);
  }
  Editor->Normalize();
  return false;
}

bool TEditorBlock::DeleteArea(TBlockData*, const RECT* rect, bool pasteClearing, TBlankObject* object,
                              bool keepRect) {
  // A copy of the rectangle, since the loop over the objects may widen it. The result is true only
  // when there was no block to delete.
  RECT b = rect ? *rect : Rect;
  TUniEditor* e = Editor;
  if (pasteClearing) {
    if (e->PasteClearing) ClearObjectsUnder(b);
    return false;
  }
  if (object) {
    e->RemoveObject(object);
    delete object;
    e->SetModified(true, false);
    return false;
  }
  if (b.left == b.right && b.top == b.bottom) return true;
  // Backwards, because removing an object moves the later ones down in the list.
  for (int32_t i = e->Objects->Count - 1; i >= 0; --i) {
    TBlankObject* o = e->Objects->Object(i);
    if (!o->InBlock(&b, PartlyInside, IsColumn())) continue;
    if (!keepRect) {
      // The area grows to cover each object taken, so the text cut also spans its cells: an object
      // at X 8 of width 6 moves a right edge of 10 to 14. The objects tested after it are judged
      // against the grown area.
      b.left = std::min<LONG>(b.left, o->X), b.top = std::min<LONG>(b.top, o->Y);
      b.bottom = std::max<LONG>(b.bottom, o->Y + o->Height - 1);
      b.right = std::max<LONG>(b.right, o->X + o->Width);
    }
    e->RemoveObject(o);
    delete o;
  }
  auto textCol = [&](int32_t line, int32_t col, size_t size) { return TextIndex(line, col, size); };
  if (IsColumn()) {
    for (int32_t line = b.top; line <= b.bottom && line <= e->LineCount(); ++line) {
      TCStrObj* t = e->Lines->Line(line);
      std::string s = LineText(t);
      size_t a = textCol(line, b.left, s.size()), z = textCol(line, b.right, s.size());
      // Lines that end left of the block have nothing to cut. A missing line leaves here as well,
      // its text being empty, so t is not null below.
      if (z <= a) continue;
      s.erase(a, z - a);
      // In overwrite mode the text right of the block keeps its columns.
      if (!e->InsertMode && a < s.size()) s.insert(a, z - a, ' ');
      t->Assign(s.c_str());
      e->TextChanged(line);
    }
  } else {
    int32_t removed = 0;
    int32_t line = b.top, last = std::min<int32_t>(b.bottom, e->LineCount());
    TCStrObj* first = e->Lines->Line(line);
    std::string s = LineText(first);
    size_t a = textCol(line, b.left, s.size());
    if (b.top == b.bottom) {
      size_t z = textCol(line, b.right, s.size());
      if (z > a) s.erase(a, z - a);
      first->Assign(s.c_str());
    } else {
      // The first line keeps its text left of the block and the last line its text right of it.
      // The two stay separate lines and are not joined.
      s.erase(a);
      TrimRight(s);
      first->Assign(s.c_str());
      // The lines strictly inside go in one cut.
      int32_t inner = std::max<int32_t>(0, last - b.top - 1);
      // The index stays the same because the list closes up after each removal; the 0-based index
      // b.top is line b.top + 1.
      for (int32_t k = 0; k < inner; ++k) e->Lines->AtFree(b.top);
      if (inner) e->LinesRemoved(b.top + 1, inner);
      removed += inner;
      if (inner) e->ShiftObjects(1, b.top + 1 + inner, 0, -inner, 0, 0, 0);
      int32_t lastLine = b.top + 1;
      if (last > b.top) {
        TCStrObj* t = e->Lines->Line(lastLine);
        std::string ls = LineText(t);
        size_t z = textCol(lastLine, b.right, ls.size());
        ls.erase(0, z);
        TrimRight(ls);
        t->Assign(ls.c_str());
        e->TextChanged(lastLine);
      }
      // A first line left empty is dropped, unless it is the only line of the document. AtFree
      // releases it, so first must not be used after this.
      if (first->Length == 0 && e->LineCount() > 1) {
        e->Lines->AtFree(b.top - 1);
        e->LinesRemoved(b.top, 1);
        e->ShiftObjects(1, b.top + 1, 0, -1, 0, 0, 0);
        ++removed;
      }
    }
    e->TextChanged(b.top);
    (void)removed;
  }
  // Lines count from 1, so 0 leaves DisplayLineOf naming no line once the text has changed.
  e->DisplayLineOf = 0;
  e->SetModified(true, false);
  e->Normalize();
  return false;
}

void TEditorBlock::ClearObjectsUnder(const RECT& area) {
  TUniEditor* e = Editor;
  for (int32_t i = e->Objects->Count - 1; i >= 0; --i) {
    TBlankObject* o = e->Objects->Object(i);
    // PasteClearing 1 removes every object that touches the area, while its other nonzero values
    // remove those that InBlock accepts with partial overlap off. IntersectsRect is given an
    // inclusive right column, hence the minus 1.
    bool hit = e->PasteClearing == 1 ? o->IntersectsRect(area.left, area.top, area.right - 1, area.bottom)
                                     : o->InBlock(&area, false, true);
    if (!hit) continue;
    e->RemoveObject(o);
    delete o;
  }
}

bool TEditorBlock::CanPasteInto(const TBlockData& data, TUniEditor* editor) const {
  // Data without a format goes anywhere. Data with one needs an editor that has a format too, of
  // the same kind unless the data's kind is 0. The version is not compared.
  if (!data.HasFormat) return true;
  uint16_t kind = 0, version = 0;
  if (!editor->GetDocumentFormat(kind, version)) return false;
  return data.Kind == 0 || data.Kind == kind;
}

bool TEditorBlock::PasteAt(TBlockData* d, int32_t col, int32_t line, RECT* out) {
  TBlockData& data = d ? *d : Data;
  TUniEditor* e = Editor;
  // The one case that returns false, and it comes before the document is changed.
  if (!CanPasteInto(data, e)) return false;
  int32_t height = std::max(0, data.Lines.Count - 1), width = data.Rect.right - data.Rect.left;
  RECT target{col, line, col + width, line + height};
  int32_t added = 0, lastTarget = line;
  bool limited = e->PageLimit && e->Scroller;
  // No limit by length here: the index may lie past the end of the text, and the gap is then
  // filled with blanks.
  auto textCol = [&](int32_t ln, int32_t c) { return TextIndex(ln, c, SIZE_MAX); };
  // Putting "XY" at index 2 of "abcdef" gives "abXYcdef" in insert mode and "abXYef" in overwrite
  // mode. Overwriting past the end lengthens the line.
  auto put = [&](std::string& s, size_t at, const std::string& what) {
    if (s.size() < at) s.append(at - s.size(), ' ');
    if (e->InsertMode) s.insert(at, what);
    else s.replace(at, std::min(what.size(), s.size() - at), what);
  };
  std::string rest;  // a stream block's tail of the first target line
  int32_t restLine = 0;
  e->Lines->SetLimit(std::max(e->Lines->Limit, e->Lines->Count + data.Lines.Count + 1));
  for (int32_t j = 0, i = line; i <= target.bottom && i <= kLastPasteLine && j < data.Lines.Count; ++i, ++j) {
    std::string piece = LineText(data.Lines.Line(j + 1));
    lastTarget = i;
    // With a page limit no lines are added. Stream blocks too go in piece by piece at col, the
    // paste stops at the first missing line, and added stays 0, so no objects are shifted.
    if (limited) {
      int32_t bottomLine = e->Scroller->YPage + 1, right = e->Scroller->XPage + 1;
      if (e->NoLinesBeyondPage && i > bottomLine) {
        --target.bottom;
        break;
      }
      TCStrObj* t = e->Lines->Line(i);
      if (!t) break;
      std::string s = LineText(t);
      size_t at = textCol(i, col);
      // With XPage 80 and col 71 the room is 10, which is columns 71 to 80.
      int32_t room = std::max(0, right - col);
      piece.resize(std::min<size_t>(piece.size(), size_t(room)));
      put(s, at, piece);
      // Text pushed past the page edge by the insertion is cut off, but never the piece just put
      // in.
      if (int32_t(s.size()) > right - 1 && e->InsertMode) s.resize(size_t(std::max(int32_t(at + piece.size()), right - 1)));
      t->Assign(s.c_str());
      e->TextChanged(i);
      continue;
    }
    if (data.Column) {
      while (e->LineCount() < i) {
        e->Lines->InsertAt(e->Lines->Count, TCStrObj::Create(""));
        e->LinesInserted(e->Lines->Count, 1);
      }
      TCStrObj* t = e->Lines->Line(i);
      std::string s = LineText(t);
      put(s, textCol(i, col), piece);
      t->Assign(s.c_str());
      e->TextChanged(i);
      e->Lines->MaxLen = std::max(e->Lines->MaxLen, t->Length);
      continue;
    }
    // A stream block.
    if (j == 0) {
      while (e->LineCount() < i) {
        e->Lines->InsertAt(e->Lines->Count, TCStrObj::Create(""));
        e->LinesInserted(e->Lines->Count, 1);
      }
      TCStrObj* t = e->Lines->Line(i);
      std::string s = LineText(t);
      size_t at = textCol(i, col);
      if (s.size() < at) s.append(at - s.size(), ' ');
      // A block of several lines splits the target line at the caret. In insert mode "X", "Y", "Z"
      // pasted at column 3 of "abcd" give "abX", "Y" and "Zcd".
      if (data.Lines.Count > 1) {
        rest = s.substr(at);
        s.erase(at);
        restLine = i;
        s += piece;
      } else {
        put(s, at, piece);
      }
      t->Assign(s.c_str());
      e->TextChanged(i);
      e->Lines->MaxLen = std::max(e->Lines->MaxLen, t->Length);
      if (data.Lines.Count > 1) {
        e->Lines->InsertAt(i, TCStrObj::Create(rest.c_str()));  // the tail, the last data line's target
        e->LinesInserted(i + 1, 1);
        ++added;
      }
    } else if (j < data.Lines.Count - 1) {
      // Inner lines go in above the tail, so the tail is always the next line when the last piece
      // comes to be put before it.
      e->Lines->InsertAt(i - 1, TCStrObj::Create(piece.c_str()));
      e->Lines->MaxLen = std::max<int32_t>(e->Lines->MaxLen, int32_t(piece.size()));
      ++added;
    } else {
      TCStrObj* t = e->Lines->Line(i);
      std::string s = LineText(t);
      put(s, 0, piece);
      t->Assign(s.c_str());
      e->Lines->MaxLen = std::max(e->Lines->MaxLen, t->Length);
    }
  }
  // The tail's line was reported when it was inserted, so only the inner lines are left to report,
  // in one call.
  if (!data.Column && added > 1) e->LinesInserted(line + 1, added - 1);
  if (!data.Column && added) {
    // Objects below follow the added lines, and those right of the caret on the first line.
    e->ShiftObjects(1, line + 1, 0, added, 0, 0, 0);
    // The objects below have to move first. In the other order those sent down from the first line
    // would be moved a second time.
    e->ShiftObjects(col, line, 0, added, 0, line, 0);
  }
  (void)restLine;
  target.bottom = std::min<LONG>(target.bottom, lastTarget);
  e->SetModified(true, false);
  if (!e->TextOnly) {
    // Must come before the copies are added, or it would remove the objects just pasted.
    if (!e->InsertMode) DeleteArea(&data, &target, true, nullptr, false);
    int32_t dy = line - data.Rect.top, dx = col - data.Rect.left;
    // One hook for the whole paste: it learns the names there before it.
    std::unique_ptr<TPasteHook> hook(data.Objects.Count ? e->CreatePasteHook() : nullptr);
    for (int32_t k = 0; k < data.Objects.Count; ++k) {
      TBlankObject* src = data.Objects.Object(k);
      // The editor gets a copy and the source stays with the data, so the same block can be pasted
      // again.
      TBlankObject* c = e->CloneObject(src);
      if (!c) continue;
      c->Y += dy;
      // The inner lines of a stream block are pasted whole from column 1, so objects starting on
      // them keep their columns.
      if (data.Column || src->Y == data.Rect.top || src->Y == data.Rect.bottom) c->X += dx;
      if (c->X < 1 || c->Y < 1) {
        delete c;
        continue;
      }
      if (hook) hook->ObjectPasted(c);
      e->AddObject(c);
    }
  }
  e->DisplayLineOf = 0;
  e->Normalize();
  if (out) *out = target;
  return true;
}

void TEditorBlock::DeleteData(const RECT* rect, bool pasteClearing, TBlankObject* object) {
  // Data is emptied and does not receive what is deleted. It is cleared before rect is read, so
  // neither rect nor object may belong to Data.
  Data.Clear();
  DeleteArea(&Data, rect ? rect : &Rect, pasteClearing, object, false);
}

//--- the clipboard

void TEditorBlock::WriteBlock(TDataStream& s, const TBlockData& d) {
  // The order and widths of the fields must match ReadBlock. Coordinates and counts are cut to 16
  // bits, and 16 bytes come before the first line record.
  for (LONG v : {d.Rect.left, d.Rect.top, d.Rect.right, d.Rect.bottom}) StreamWriteU16(s, uint16_t(v));
  StreamWriteU8(s, d.Column ? 1 : 0);
  StreamWriteU8(s, d.HasFormat ? 1 : 0);
  StreamWriteU16(s, d.Kind);
  StreamWriteU16(s, d.Version);
  StreamWriteU16(s, uint16_t(d.Lines.Count));
  for (int32_t i = 1; i <= d.Lines.Count; ++i) d.Lines.Line(i)->WriteTo(s);
  StreamWriteU16(s, uint16_t(d.Objects.Count));
  for (int32_t i = 0; i < d.Objects.Count; ++i) d.Objects.Object(i)->Store(s);
}

bool TEditorBlock::ReadBlock(TDataStream& s, TBlockData& d) {
  d.Clear();
  int32_t v[4];
  // Coordinates are signed: a stored 0xFFFF is read back as -1.
  for (int32_t& x : v) x = int16_t(StreamReadU16(s));
  d.Rect = {v[0], v[1], v[2], v[3]};
  uint8_t column = StreamReadU8(s), hasFormat = StreamReadU8(s);
  d.Kind = StreamReadU16(s);
  d.Version = StreamReadU16(s);
  d.Column = column != 0, d.HasFormat = hasFormat != 0;
  // The flags are written as 0 or 1, so anything greater means the data is not a block of this
  // form. Each failure clears d, so the caller is never left with half a block.
  if (s.Status != 0 || column > 1 || hasFormat > 1) {
    d.Clear();
    return false;
  }
  // Refused before the lines and objects are read, so that no elements of an unsuitable document
  // are loaded.
  if (!CanPasteInto(d, Editor)) {
    d.Clear();
    return false;
  }
  uint16_t lines = StreamReadU16(s);
  // Each line record takes three bytes at least: a count beyond the block is damage.
  if (s.Status != 0 || int64_t(lines) * 3 > s.GetSize() - s.GetPos()) {
    d.Clear();
    return false;
  }
  d.Lines.SetLimit(std::max<int32_t>(256, lines));
  std::string text;
  for (int32_t i = 0; i < lines; ++i) {
    if (!ReadLineRecord(s, text)) {
      d.Clear();
      return false;
    }
    d.Lines.InsertAt(d.Lines.Count, TCStrObj::Create(text.c_str()));
    Editor->MaxDisplayLen = std::max<int32_t>(Editor->MaxDisplayLen, std::min<int32_t>(int32_t(text.size()) + 1, kEditorMaxColumn + 1));
  }
  uint16_t objects = StreamReadU16(s);
  if (s.Status != 0 || int64_t(objects) * 2 > s.GetSize() - s.GetPos() || (objects && !Editor->Factory)) {
    d.Clear();
    return false;
  }
  // The elements are loaded with the block's format at hand. The editor holds a pointer to this
  // local, so it must be reset before the method returns.
  TPasteFormat format{d.Kind, d.Version};
  Editor->PasteFormat = &format;
  bool ok = true;
  for (int32_t i = 0; i < objects && ok; ++i) {
    // After an element that cannot be loaded the start of the next one is unknown, so the loop
    // ends and the whole block is dropped.
    TBlankObject* o = Editor->Factory->LoadElement(Editor, s, false);
    if (o) d.Objects.Insert(o);
    else ok = false;
  }
  Editor->PasteFormat = nullptr;
  if (!ok || s.Status != 0) {
    d.Clear();
    return false;
  }
  return true;
}

std::string TEditorBlock::LineWithObjectGaps(const TBlockData& d, int32_t index) {
  std::string s = LineText(d.Lines.Line(index + 1));
  // Objects are matched by their own place in the document against the line's
  // place in the source rectangle, and their cells become blanks.
  int32_t docLine = d.Rect.top + index;
  // Only the first line of a stream block starts at the left edge of the rectangle; the later ones
  // start at column 1.
  int32_t startCol = d.Column || index == 0 ? d.Rect.left : 1;
  std::vector<std::pair<int32_t, int32_t>> gaps;  // display column, width
  for (int32_t i = 0; i < d.Objects.Count; ++i) {
    TBlankObject* o = d.Objects.Object(i);
    if (docLine >= o->Y && docLine < o->Y + o->Height) gaps.push_back({o->X, o->Width});
  }
  if (gaps.empty()) return s;
  // The walk below goes from left to right and needs the gaps in order of column. With "abcdef"
  // starting at column 1 and an object at column 3 of width 2, it takes "ab", adds two blanks and
  // ends with "cdef".
  std::sort(gaps.begin(), gaps.end());
  std::string out;
  size_t used = 0;
  int32_t col = startCol;
  for (auto [x, w] : gaps) {
    if (x + w <= col) continue;
    size_t take = size_t(std::max(0, x - col));
    take = std::min(take, s.size() - used);
    out.append(s, used, take);
    used += take;
    col += int32_t(take);
    if (x > col) continue;  // the text ended before the object
    // Where objects overlap, only the cells not yet passed become blanks.
    int32_t blanks = x + w - std::max(x, col);
    out.append(size_t(blanks), ' ');
    col += blanks;
  }
  out.append(s, used, std::string::npos);
  return out;
}

void TEditorBlock::WriteText(const TBlockData& d, TDataStream& s) {
  bool omitLast = Editor->OmitLastLineBreak();
  std::string buffer;
  for (int32_t i = 0; i < d.Lines.Count; ++i) {
    buffer += LineWithObjectGaps(d, i);
    if (i + 1 < d.Lines.Count || !omitLast) buffer += "\r\n";
  }
  // CF_TEXT ends at a zero byte, so the text has to carry its own terminator.
  buffer.append(4, '\0');
  for (size_t done = 0; done < buffer.size();) {
    uint16_t n = uint16_t(std::min<size_t>(buffer.size() - done, 0xFFFF));
    s.Write(buffer.data() + done, n);
    done += n;
  }
}

void TEditorBlock::CopyToClipboard(TBlockData* d) {
  TBlockData& data = d ? *d : Data;
  if (Format) {
    TBytesStream block;
    // The block's own form goes first and clears the clipboard; the other forms are added to it.
    // Without a registered format the locale is first and does the clearing.
    WriteBlock(block, data);
    PutOnClipboard(Editor, Format, true, block.Bytes);
  }
  // Windows uses CF_LOCALE to choose the code page when another program asks for the CF_TEXT data
  // as Unicode.
  uint32_t lcid = GetThreadLocale();
  PutOnClipboard(Editor, CF_LOCALE, !Format, std::string(reinterpret_cast<const char*>(&lcid), 4));
  TBytesStream text;
  WriteText(data, text);
  PutOnClipboard(Editor, CF_TEXT, false, text.Bytes);
}

void TEditorBlock::ReadText(TBlockData& d, const char* text, size_t length) {
  d.Clear();
  d.Column = IsColumn();
  int32_t longest = 0;
  std::string_view all(text, length), line;
  size_t at = 0;
  // A final line end ends the last line; an empty text is one empty line.
  while (CutTextLine(all, at, line)) AddTextLine(line, d.Lines, -1, true);
  if (d.Lines.Count == 0) AddTextLine("", d.Lines, -1, false);
  for (int32_t i = 1; i <= d.Lines.Count; ++i) longest = std::max(longest, d.Lines.Line(i)->Length);
  if (d.Column)
    for (int32_t i = 1; i <= d.Lines.Count; ++i) {
      TCStrObj* t = d.Lines.Line(i);
      // The lines of a column block are made equally long, so that each covers the block's full
      // width when pasted: next to "abcd", "ab" gets two blanks.
      if (t->Length < longest) t->Assign((LineText(t) + std::string(size_t(longest - t->Length), ' ')).c_str());
    }
  // Text has no place in a document, so the rectangle starts at 0 and gives only the size.
  d.Rect = {0, 0, longest, d.Lines.Count - 1};
}

bool TEditorBlock::PasteFromClipboard(TBlockData* dp) {
  TBlockData& d = dp ? *dp : Data;
  // Returns true when nothing could be taken and false when d is filled; placing it is left to
  // PasteAt. If the block's own form is present but cannot be read or does not suit the editor,
  // the text form is not tried.
  if (Format && IsClipboardFormatReady(Format)) {
    TBytesStream block;
    if (!TakeFromClipboard(Editor, Format, block.Bytes)) return true;
    return !ReadBlock(block, d);
  }
  // Windows also offers this format when a program has put only CF_TEXT there.
  if (!IsClipboardFormatReady(CF_UNICODETEXT)) return true;
  TClipboardStream* s = TClipboardStream::Create(Editor, CF_UNICODETEXT, true, false);
  if (!s) return true;
  std::wstring wide(size_t(s->DataSize / 2), L'\0');
  for (size_t done = 0; done < wide.size();) {
    // 0x7FFF characters are 65534 bytes, the largest whole number of characters that a 16-bit
    // count can hold.
    size_t part = std::min<size_t>(wide.size() - done, 0x7FFF);
    s->Read(wide.data() + done, uint16_t(part * 2));
    done += part;
  }
  bool ok = s->Status == 0;
  delete s;
  if (!ok) return true;
  // The memory block may be larger than the text, which ends at its first zero.
  wide.resize(wcsnlen(wide.c_str(), wide.size()));
  // The first call only measures, the second converts to code page 1251. An empty text gives 0 and
  // becomes one empty line in ReadText.
  int n = WideCharToMultiByte(1251, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(1251, 0, wide.data(), int(wide.size()), text.data(), n, nullptr, nullptr);
  ReadText(d, text.data(), text.size());
  return false;
}
