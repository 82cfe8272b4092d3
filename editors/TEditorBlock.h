#pragma once
// The editor's selection: a stream of text from one cell to another or, with
// column blocks on, a rectangle of columns; its copied content; and the
// clipboard forms it travels in: the private format "QelCFTRW" with text and
// objects, and plain text for other programs.
//
// Private format (little-endian), read checked: a damaged block is refused
// and nothing is read past the block's end.
//   OFFSET  SIZE  DESCRIPTION
//      0     2    first column of the source rectangle (signed)
//      2     2    first line
//      4     2    end column
//      6     2    last line
//      8     1    column block (0 or 1)
//      9     1    has document format (0 or 1)
//     10     2    format kind
//     12     2    format version
//     14     2    line count N
//     16     ...  N line records: length n (16 bits), n characters, a zero byte
//   then     2    object count M
//   then     ...  M object records, each beginning with its 16-bit kind
#include <windows.h>

#include <cstdint>
#include <string>

#include "editors/EditorObjects.h"

class TUniEditor;
class TEditorBlock;

// The copied or pasted content.
class TBlockData {
 public:
  RECT Rect{};  // first column, first line, end column, last line of the source
  uint8_t Column = 0;
  uint8_t HasFormat = 0;
  uint16_t Kind = 0, Version = 0;
  TEditorBlock* Block = nullptr;
  TLineList Lines;
  TPosList Objects;  // copies, freed with the data

  TBlockData() = default;
  ~TBlockData() { Clear(); }
  TBlockData(const TBlockData&) = delete;
  TBlockData& operator=(const TBlockData&) = delete;
  void Clear();
};

class TEditorBlock {
 public:
  static constexpr const char* kFormatName = "QelCFTRW";
  static constexpr int32_t kLastPasteLine = 16379;

  uint32_t Format = 0;
  RECT Rect{};  // first column, first line, end column, last line
  int32_t AnchorCol = 1, AnchorLine = 1, MovingCol = 1, MovingLine = 1;
  uint8_t Shown = 0;
  uint8_t DeletionConsumed = 0;
  uint8_t PartlyInside = 0;
  uint8_t MouseSelecting = 0;
  TBlockData Data;
  TUniEditor* Editor;

  TEditorBlock(TUniEditor* editor, bool partlyInside);
  TEditorBlock(const TEditorBlock&) = delete;
  TEditorBlock& operator=(const TEditorBlock&) = delete;

  bool Empty() const { return Rect.left == Rect.right && Rect.top == Rect.bottom; }
  bool IsColumn() const;
  void StartAt(int32_t col, int32_t line, bool display);
  void ExtendTo(int32_t col, int32_t line);
  void Invert(HDC paintDc, const RECT* old);
  // Hides the block's inversion and collapses it at the caret.
  void Drop();

  bool CopyToData(TBlockData* data, const RECT* rect, TBlankObject* object);  // true: nothing copied
  bool DeleteArea(TBlockData* data, const RECT* rect, bool pasteClearing, TBlankObject* object, bool keepRect);
  bool PasteAt(TBlockData* data, int32_t col, int32_t line, RECT* out);  // false: nothing pasted
  bool CanPasteInto(const TBlockData& data, TUniEditor* editor) const;
  void DeleteData(const RECT* rect, bool pasteClearing, TBlankObject* object);

  void CopyToClipboard(TBlockData* data);
  bool PasteFromClipboard(TBlockData* data);  // true: failure
  void WriteBlock(TDataStream& stream, const TBlockData& data);
  bool ReadBlock(TDataStream& stream, TBlockData& data);  // false: refused
  void WriteText(const TBlockData& data, TDataStream& stream);
  void ReadText(TBlockData& data, const char* text, size_t length);

 private:
  RECT FormRect() const;
  HRGN Region(const RECT& rect);
  // A line of the data with the cells of the copied objects given as blanks.
  std::string LineWithObjectGaps(const TBlockData& data, int32_t index);
  void ClearObjectsUnder(const RECT& area);
  // The index in a line's text of a display column, at most length.
  size_t TextIndex(int32_t line, int32_t col, size_t length);
};
