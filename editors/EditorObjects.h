#pragma once
// What the universal editor keeps of the objects placed on its character grid
// (frames, fields, pictures of a blank) and of the editor's lines: the line list
// with its greatest length, the object list sorted by top line and left column,
// and the object base with the operations the editors, the viewing window and
// the file code call. The kinds come with the blanks, through the element
// factory; the default factory makes the plain object, kind 0.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/TCStrObj.h"
#include "core/TDataStream.h"
#include "core/TItemList.h"

class TUniEditor;
class TFieldValue;
class TArchiveRecord;

// The transfer data of the object options dialog: option bits (1 caret stop,
// 2 auto size, 4 auto shift), then column, row, width and height.
struct TObjectOptionsData {
  uint16_t Options = 0;
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
};
// The blank windows install the object options dialog; without it the dialog
// answers Cancel. True for OK, with the data changed.
using TObjectOptionsDialogFn = bool (*)(TUniEditor* owner, TObjectOptionsData& data);
extern TObjectOptionsDialogFn gObjectOptionsDialog;

// Kind codes of placed objects, as the records store them.
constexpr int16_t kFrameObject = 1, kFieldObject = 2, kPageBreakObject = 3, kImageObject = 4, kChartObject = 6,
                  kButtonObject = 7, kOptionObject = 8;

// An object placed on the editor's grid: a frame, field, picture, page break,
// chart, button or option of a blank; the plain object is kind 0. Cells are
// inclusive: columns X .. X + Width - 1, rows Y .. Y + Height - 1, counted from 1.
// The kinds override the virtual operations; the base answers for all.
class TBlankObject {
 public:
  int32_t X = 1, Y = 1, Width = 1, Height = 1;
  int16_t TypeCode = 0;
  uint8_t KindByteA = 0;    // the kind's: frame line width, field option bits
  uint8_t KindByteB = 0;    // the kind's: a field takes input
  uint8_t CursorStop = 0;   // the caret stops at the object and selects it
  uint8_t AutoSize = 1;     // grows and shrinks with rows and columns inserted inside
  uint8_t AutoShift = 1;    // moves with the text inserted before it
  TUniEditor* Owner = nullptr;  // not owned
  uint8_t KindVersion = 0;  // version of the kind's own record data
  uint8_t Flags = 0;        // bits 0-5 the kind's; 6-7 announce the record extension
  void* Control = nullptr;  // a view object's control window; never stored

  TBlankObject() = default;
  TBlankObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height)
      : X(x), Y(y), Width(width), Height(height), Owner(owner) {}
  TBlankObject(const TBlankObject&) = delete;
  TBlankObject& operator=(const TBlankObject&) = delete;
  virtual ~TBlankObject() = default;  // the kinds free what they hold

  // The XML form under the cursor's node; the base writes and reads "location".
  virtual bool WriteXml(const unsigned char* cursor);
  virtual bool ReadXml(const unsigned char* cursor);
  virtual void RefreshControl() {}
  virtual void SyncFromControl() {}
  // Overwrites with ch the characters of a page line (a short string) that lie
  // under the object in the row; row -1 stands for any row.
  virtual void MaskLine(unsigned char* line, int32_t row, unsigned char ch);
  // Moves a text position out of the object: 0 up, 1 down, 2 right, 3 left.
  virtual void StepOut(int32_t& col, int32_t& row, int direction);
  // Cell rectangles, bounds inclusive.
  virtual bool IntersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  virtual bool OriginInRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // With a rectangle: whether the pixel lies in it; without: whether the cell is the object's.
  virtual bool ContainsPoint(int32_t x, int32_t y, const RECT* rect);
  virtual int32_t MinWidth() { return 1; }
  virtual int32_t MinHeight() { return 1; }
  virtual int32_t MaxWidth() { return 4095; }
  virtual int32_t MaxHeight() { return 4095; }
  virtual bool CanSizeX() { return true; }
  virtual bool CanSizeY() { return true; }
  virtual bool MoveTo(int32_t col, int32_t row) {
    X = col, Y = row;
    return true;
  }
  virtual void RepaintControl() {}
  // Whether the object widens the page and enters the editor's per-line lists.
  virtual bool OccupiesCells() { return true; }
  // Direction 1: a new entered value the caller owns (nil: none); 0: a value to show.
  virtual bool ExchangeValue(int direction, TFieldValue*& value) {
    if (direction == 1) value = nullptr;
    return false;
  }
  // The other direction of the exchange: the value the object finds for
  // itself in an archive record (its default when the record has none).
  virtual bool TakeArchiveValue(const TArchiveRecord&) { return false; }
  virtual void SetModified(bool) {}
  virtual bool IsModified() { return false; }
  virtual bool AcceptInput() { return false; }
  virtual bool FormatInput(bool) { return false; }
  virtual bool PaintsLast() { return false; }
  virtual void GetScreenRect(RECT& rect);  // client pixels of the owner
  virtual bool HitTest(int32_t x, int32_t y);
  virtual void Store(TDataStream& stream);
  // The kind's options dialog; true for OK, the new column, row, width and
  // height in rect, which the caller applies.
  virtual bool EditOptions(RECT& rect);
  // Block: left first column, top first row, right end column, bottom last row.
  virtual bool InBlock(const RECT* block, bool touch, bool columnMode);
  virtual void GetRegion(HRGN region);
  virtual void Assign(const TBlankObject& source);
  virtual bool Focus() { return false; }
  virtual bool IsInputComplete() { return true; }
  virtual bool ValidateValue() { return false; }
  virtual void Paint(HDC dc, int mode) {}
  virtual void Print(HDC dc) {}
  virtual void GetKindName(std::string& text);
  // Adds how far the drawing reaches beyond the cells: left, top, right, bottom pixels.
  virtual void GetDrawMargins(RECT& offsets) {}
  virtual bool ExtendsHalfCell() { return false; }
  // Called around a printout of the owner while the object is the current one.
  virtual void BeforePrint() {}
  virtual void AfterPrint() {}

  // Reads the record; the owner is set first. False when it is refused.
  virtual bool LoadRecord(TDataStream& stream);
  void* GetControl() const { return Control; }

 protected:
  // The base part of the record.
  void StoreBase(TDataStream& stream);
  // What the rectangle-drawn kinds reach beyond their cells: half a character.
  void BlankObjectMargins(RECT& offsets);
};

bool IsFieldObject(const TBlankObject* o);
bool IsImageObject(const TBlankObject* o);
bool IsChartObject(const TBlankObject* o);
bool IsButtonObject(const TBlankObject* o);
bool IsOptionObject(const TBlankObject* o);

// Makes objects by kind for an editor: new ones, and stored ones read back. The
// base makes the plain object: from any record, and new for kind 0 only.
class TElementFactory {
 public:
  virtual ~TElementFactory() = default;
  // Nil for a kind the factory does not make.
  virtual TBlankObject* NewElement(TUniEditor* editor, uint16_t type, uint8_t viewFlag = 0);
  // Reads the kind, steps back and lets the object read its whole record; nil
  // when the record cannot be read. The caller owns the object.
  virtual TBlankObject* LoadElement(TUniEditor* editor, TDataStream& stream, bool viewFlag);
  // Whether a page read with the view flag keeps the object read (a view's
  // live controls are left out of a page added to it).
  virtual bool KeepsLoaded(const TBlankObject*, bool viewFlag) { return true; }

 protected:
  // An empty object of the kind for a record to fill; nil for a kind not made.
  virtual TBlankObject* MakeForRecord(TUniEditor* editor, int16_t type, uint8_t viewFlag);
};

// The editor's text: owned TCStrObj lines, at least one while the editor lives.
class TLineList : public TItemList {
 public:
  int32_t MaxLen = 0;  // greatest line length in characters; raised, never lowered

  TLineList() : TItemList(256, 256) {}
  ~TLineList() override { FreeAll(); }
  void FreeItem(void* item) override { delete static_cast<TCStrObj*>(item); }
  TCStrObj* Line(int32_t number) const {  // 1-based; nil beyond the text
    return number >= 1 && number <= Count ? static_cast<TCStrObj*>(Items[number - 1]) : nullptr;
  }
  bool InsertAt(int32_t index, TCStrObj* line);  // 0-based index
};
// Adds a line at the 0-based index, or at the end when the index is -1 or
// beyond the list; tabs expanded when asked (core/TextLines.h). False when
// memory runs out.
bool AddTextLine(std::string_view line, TLineList& list, int32_t index, bool expandTabs);

// The editor's objects, ordered by top line, then left column; equal keys keep
// the order of insertion. The list owns nothing: the editor frees what it owns.
// Objects come in by Insert and are put back in order by Reorder after moving
// or sizing in place, so the tallest height seen bounds every member's rows.
class TPosList : public TItemList {
 public:
  TPosList() : TItemList(256, 256) {}
  ~TPosList() override { DeleteAll(); }
  TBlankObject* Object(int32_t index) const { return static_cast<TBlankObject*>(Items[index]); }
  bool Insert(void* item) override;
  int32_t IndexOf(void* item) override;
  // After objects were moved or sized in place: the order and the tallest again.
  void Reorder();
  // The first object whose rows can reach the row or any below it: every
  // object before it ends above the row.
  int32_t FirstReaching(int32_t row) const;

 private:
  int32_t tallest_ = 1;  // rows of the tallest object inserted; an object takes at least one
};
