#pragma once
// What the universal editor keeps of the objects placed on its character grid
// (frames, fields, pictures of a blank) and of the editor's lines: the line list
// with its greatest length, the object list sorted by top line and left column,
// and the object base with the operations the editor and its printout call.
// The concrete objects, their factory and their tracker come with the blanks.
#include <windows.h>

#include <cstdint>

#include "core/TCStrObj.h"
#include "core/TItemList.h"

// An object of a blank on the editor's grid: left column X, top line Y, width W
// and height H in cells (W and H at least 1).
class TBlankObject {
 public:
  int32_t X = 1, Y = 1, W = 1, H = 1;
  uint16_t TypeCode = 0;  // 3: page break

  TBlankObject() = default;
  TBlankObject(const TBlankObject&) = delete;
  TBlankObject& operator=(const TBlankObject&) = delete;
  virtual ~TBlankObject() = default;

  // Paints itself; the second argument is the printout when printing, else nil.
  virtual void Paint(HDC dc, void* printout) {}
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
