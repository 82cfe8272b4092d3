#pragma once
// What the universal editor keeps of the objects placed on its character grid
// (frames, fields, pictures of a blank) and of the editor's lines: the line list
// with its greatest length, the object list sorted by top line and left column,
// and the object base with the operations the editor and its printout call.
// The concrete objects come with the blanks, through the element factory; the
// default factory makes the plain object, kind 0.
#include <windows.h>

#include <cstdint>

#include "core/TCStrObj.h"
#include "core/TDataStream.h"
#include "core/TItemList.h"

class TUniEditor;

// An object of a blank on the editor's grid: left column X, top line Y, width W
// and height H in cells (W and H at least 1).
class TBlankObject {
 public:
  int32_t X = 1, Y = 1, W = 1, H = 1;
  uint16_t TypeCode = 0;  // 3: page break
  uint8_t StopsCaret = 0;     // option 1: the caret stops at the object
  uint8_t GrowsWithText = 0;  // option 2
  uint8_t MovesWithText = 0;  // option 4
  TUniEditor* Owner = nullptr;

  TBlankObject() = default;
  TBlankObject(const TBlankObject&) = delete;
  TBlankObject& operator=(const TBlankObject&) = delete;
  virtual ~TBlankObject() = default;

  // Paints itself; the second argument is the printout when printing, else nil.
  virtual void Paint(HDC dc, void* printout);
  virtual bool PaintLast() { return false; }
  // Whether the object widens the lines it lies on.
  virtual bool TakesRoom() { return true; }
  virtual void BeforePrint() {}
  virtual void AfterPrint() {}
  // Whether the object's cells meet the columns [first, end) of lines [top, bottom].
  virtual bool Meets(int32_t firstCol, int32_t top, int32_t bottom, int32_t endCol) {
    return X < endCol && X + W > firstCol && Y <= bottom && Y + H > top;
  }
  bool Covers(int32_t col, int32_t line) const { return col >= X && col < X + W && line >= Y && line < Y + H; }
  bool CornerIn(int32_t firstCol, int32_t firstLine, int32_t lastLine, int32_t lastCol) const {
    return X >= firstCol && X <= lastCol && Y >= firstLine && Y <= lastLine;
  }
  virtual int32_t MinWidth() { return 1; }
  virtual int32_t MinHeight() { return 1; }
  virtual int32_t MaxWidth() { return 4095; }
  virtual int32_t MaxHeight() { return 4095; }
  virtual bool CanSizeX() { return true; }
  virtual bool CanSizeY() { return true; }
  virtual void SetPosition(int32_t col, int32_t line) { X = col, Y = line; }
  // The cell next to the object: direction 0 up, 1 down, 2 right, 3 left.
  void StepOut(int32_t& col, int32_t& line, int direction) const;
  // Whether the object belongs to a block: rectangle left = first column,
  // top = first line, right = end column, bottom = last line.
  virtual bool InBlock(const RECT& block, bool partly, bool column);
  virtual void ClientRect(RECT& r);  // pixels in the owner's window
  virtual bool HitTest(int32_t x, int32_t y);
  virtual void GetInsets(RECT& r) { r = {0, 0, 0, 0}; }
  virtual bool EditOptions(RECT&) { return false; }
  // Takes position, size, kind and options of another object.
  virtual void Assign(const TBlankObject& other);
  // The record: 16-bit kind first, then left, top, width, height (16 bits each)
  // and the option bits.
  virtual void Store(TDataStream& stream);
  // False when the record is cut short or out of range.
  virtual bool Load(TDataStream& stream);
};

// Makes objects by kind for an editor: new ones, and stored ones read back.
class TElementFactory {
 public:
  virtual ~TElementFactory() = default;
  // Nil for a kind the factory does not make; the default factory makes kind 0.
  virtual TBlankObject* NewElement(TUniEditor* editor, uint16_t type);
  // Reads the kind, steps back and lets the object read its record; nil when
  // the kind is not made or the record cannot be read.
  virtual TBlankObject* LoadElement(TUniEditor* editor, TDataStream& stream, bool keep);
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

// The editor's objects, ordered by top line, then left column; equal keys keep
// the order of insertion. The list owns nothing: the editor frees what it owns.
class TPosList : public TItemList {
 public:
  TPosList() : TItemList(256, 256) {}
  ~TPosList() override { DeleteAll(); }
  TBlankObject* Object(int32_t index) const { return static_cast<TBlankObject*>(Items[index]); }
  bool Insert(void* item) override;
  int32_t IndexOf(void* item) override;
};
