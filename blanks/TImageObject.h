#pragma once
// The two simple kinds that look the same in the blank editor and in the
// window of a filled blank: a picture from the blank images folder, and a
// page break above a text row.
#include <string>

#include "editors/EditorObjects.h"

class TUiDib;
class TByteBlock;

// A device-independent bitmap inside the object's cells, with an optional
// frame, centring, scaling and rotation by quarter turns.
class TImageObject : public TBlankObject {
 public:
  TCStrObj* ShownFile = nullptr;   // what is shown; a program may replace it
  TCStrObj* StoredFile = nullptr;  // what the blank stores
  uint8_t Framed = 0;
  uint8_t Centered = 1;
  uint8_t PrintOnly = 0;
  uint8_t Stretched = 0;
  uint8_t Unused = 0;
  uint8_t Rotation = 0;            // quarter turns: 0 none, 1 90, 2 180, 3 270 degrees
  TUiDib* Picture = nullptr;
  TByteBlock* DataBlock = nullptr;  // the language services' block, not read here

  // A new picture, 10 columns by 3 rows at the cell; its file is read at once.
  TImageObject(TUniEditor* owner, int32_t col, int32_t row);
  ~TImageObject() override;

  // Reads ShownFile from the blank images folder; true when a bitmap was read.
  bool LoadPicture();
  void SetShownFile(const char* name);  // a non-empty name; not reloaded here
  void SetDataBlock(TByteBlock* block);
  TByteBlock* GetDataBlock() const { return DataBlock; }

  bool WriteXml(const unsigned char* cursor) override;
  bool ReadXml(const unsigned char* cursor) override;
  void RefreshControl() override { LoadPicture(); }
  void Store(TDataStream& stream) override;
  bool LoadRecord(TDataStream& stream) override;
  bool EditOptions(RECT& rect) override;
  void Assign(const TBlankObject& source) override;
  void Paint(HDC dc, int mode) override;
  void Print(HDC dc) override;
  void GetKindName(std::string& text) override;
  void GetDrawMargins(RECT& offsets) override { BlankObjectMargins(offsets); }

 private:
  void Draw(HDC dc, bool page);
  void SetBothFiles(const char* name);
};

// StoredFile as a short string.
void GetImageFileName(const TImageObject& image, PStr& name);

// A dashed line across the page above its row, where a new printed page
// starts. Always at column 1, 250 columns wide, no rows high.
class TPageBreakObject : public TBlankObject {
 public:
  TPageBreakObject(TUniEditor* owner, int32_t row);

  bool WriteXml(const unsigned char* cursor) override;
  bool ReadXml(const unsigned char* cursor) override;
  int32_t MinWidth() override { return 250; }
  int32_t MaxWidth() override { return 250; }
  int32_t MinHeight() override { return 0; }
  int32_t MaxHeight() override { return 0; }
  bool CanSizeX() override { return false; }
  bool CanSizeY() override { return true; }
  bool MoveTo(int32_t col, int32_t row) override;
  bool OccupiesCells() override { return false; }
  bool HitTest(int32_t x, int32_t y) override;
  bool EditOptions(RECT&) override { return false; }
  void Paint(HDC dc, int mode) override;
  void GetKindName(std::string& text) override;

 private:
  int32_t LinePixelY();  // the height of the line on the screen
};

// Whether the picture file of the name exists in the blank images folder.
bool BlankImageExists(const char* name);

// The picture dialog (title, file field with its file choice, options and
// rotation). Tests and scripts drive it through this hook when it is set;
// otherwise the real dialog runs.
struct TImageOptionsData {
  std::string File;
  uint16_t Options = 0;  // bit 0 framed, 1 centred, 2 print only, 3 stretched
  uint16_t Rotation = 0;
};
using TImageOptionsDialogFn = bool (*)(TUniEditor* owner, TImageOptionsData& data);
extern TImageOptionsDialogFn gImageOptionsDialog;
bool RunImageOptionsDialog(TUniEditor* owner, TImageOptionsData& data);
// The file choice of pictures: a path relative to the blank images folder; false when cancelled.
bool ChooseImageFile(HWND owner, std::string& file);
