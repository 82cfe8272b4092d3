#pragma once
// Buttons and options of a blank. A button fires a named blank event when it
// is pressed in the filled blank; an option is a check box bound to a logical
// variable that fires its event on every change. Both keep an optional font,
// a button also an optional picture beside or above its caption.
#include <cstdint>
#include <memory>
#include <string>

#include "blanks/TFieldObject.h"
#include "formula/handlers/BlankEvents.h"
#include "editors/EditorObjects.h"

class TUiObject;

// An optional font description and the font made from it on first use.
class TFontHolder {
 public:
  TFontHolder() = default;
  TFontHolder(const TFontHolder&) = delete;
  TFontHolder& operator=(const TFontHolder&) = delete;
  ~TFontHolder() { SetDesc(nullptr); }
  bool HasFont() const { return Desc != nullptr; }
  const LOGFONTA* GetDesc() const { return Desc.get(); }
  void SetDesc(const LOGFONTA* desc);  // nil removes it; the made font goes either way
  HFONT GetHandle(HFONT fallback);
  void ApplyTo(HWND window, HFONT fallback);
  void Load(TDataStream& stream);  // the 60 bytes
  void Store(TDataStream& stream) const;
  void CopyOrDefault(const LOGFONTA& defaultFont, LOGFONTA& out) const { out = Desc ? *Desc : defaultFont; }
  // Keeps no description when desc equals the reference byte for byte.
  void SetUnlessEqual(const LOGFONTA& reference, const LOGFONTA& desc);

 private:
  std::unique_ptr<LOGFONTA> Desc;
  HFONT Handle = nullptr;
};

// An optional picture file and the image loaded from it on first use.
class TButtonPicture {
 public:
  std::unique_ptr<TCStrObj> FileName;
  uint8_t Loaded = 0;
  HBITMAP BitmapHandle = nullptr;
  HICON IconHandle = nullptr;
  SIZE Size{};

  TButtonPicture() = default;
  TButtonPicture(const TButtonPicture&) = delete;
  TButtonPicture& operator=(const TButtonPicture&) = delete;
  ~TButtonPicture() { Release(); }
  bool HasFile() const { return FileName && FileName->Length > 0; }
  std::string GetFileName() const { return FileName ? FileName->Text : ""; }
  void SetFileName(const std::string& name);  // empty or blank: none
  bool Load(TDataStream& stream);
  void Store(TDataStream& stream) const;
  SIZE GetSize();
  void Draw(HDC dc, const RECT& rect);

 private:
  void LoadImage();
  void Release();
};

// The transfer data of the button and option parameters dialogs.
struct TButtonOptionsData {
  std::string Name, Caption, PictureFile, Comment, EventName;  // Name: an option's variable
  uint8_t PictureAbove = 0;  // 0 left, 1 above
  uint8_t Decl = 0;          // options: 0 default, 1 local, 2 common
  LOGFONTA Font{};
  bool JumpToHandler = false;  // "Перейти": open the handler's definition after OK
};
// The blank windows install the dialogs; without them the dialog answers
// Cancel. True for OK, with the data changed.
using TButtonOptionsDialogFn = bool (*)(TUniEditor* owner, TButtonOptionsData& data, bool option);
extern TButtonOptionsDialogFn gButtonOptionsDialog;
// The dialog itself, which the blank windows install.
bool RunButtonOptionsDialog(TUniEditor* owner, TButtonOptionsData& data, bool option);
// What the dialogs ask of the blank editor: the blank's events, the event
// binding dialog over the asking dialog (true when confirmed, the name chosen
// in eventName) and the jump to a handler's definition.
using TBlankEventsFn = TBlankEventList* (*)(TUniEditor* owner);
extern TBlankEventsFn gBlankEventsOf;
using TEditEventBindingFn = bool (*)(TUniEditor* owner, TUiObject* dialog, std::string& eventName);
extern TEditEventBindingFn gEditEventBinding;
using TJumpToHandlerFn = void (*)(TUniEditor* owner, const std::string& eventName);
extern TJumpToHandlerFn gJumpToHandler;

class TButtonObject : public TBlankObject {
 public:
  std::string Caption, EventName, Comment, Name;
  TFontHolder Font;  // no description: the owner's bold font
  TButtonPicture Image;
  uint8_t RuntimeAdded = 0;  // a program added it; never stored

  // Without an owner the button has no default name and cannot be made:
  // callers test Valid().
  TButtonObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height);
  bool Valid() const { return Owner != nullptr; }

  bool HasMultiLineCaption() const { return Caption.find('|') != std::string::npos; }
  std::string MultiLineCaption() const;
  bool HasPicture() const { return Image.HasFile(); }
  bool IsPictureAbove() const { return (Flags & 4) != 0; }
  void SetPictureAbove(bool on) { Flags = uint8_t(on ? Flags | 4 : Flags & ~4); }
  void GetPixelRect(RECT& rect);
  void LayoutPicture(const RECT& rect, RECT& picture, RECT& caption);

  bool WriteXml(const unsigned char* cursor) override;
  bool ReadXml(const unsigned char* cursor) override;
  void Store(TDataStream& stream) override;
  bool LoadRecord(TDataStream& stream) override;
  bool EditOptions(RECT& rect) override;
  void Assign(const TBlankObject& source) override;
  void Paint(HDC dc, int mode) override;
  void GetKindName(std::string& text) override;
  void GetDrawMargins(RECT& offsets) override { BlankObjectMargins(offsets); }
};

class TOptionObject : public TBlankObject {
 public:
  std::string Variable, Caption, EventName, Comment;
  uint8_t Decl = 0;  // 0 default, 1 local, 2 common
  TFontHolder Font;  // no description: the owner's normal font
  std::unique_ptr<TIdentItem> Ident;

  TOptionObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height);
  bool Valid() const { return Owner != nullptr; }

  void SetVariable(const std::string& name) {
    Variable = name;
    RebuildIdent();
  }
  void RebuildIdent() { Ident = std::make_unique<TIdentItem>(Variable, 0); }
  void GetPixelRect(RECT& rect);

  bool WriteXml(const unsigned char* cursor) override;
  bool ReadXml(const unsigned char* cursor) override;
  void Store(TDataStream& stream) override;
  bool LoadRecord(TDataStream& stream) override;
  bool EditOptions(RECT& rect) override;
  void Assign(const TBlankObject& source) override;
  void Paint(HDC dc, int mode) override;
  void GetKindName(std::string& text) override;
  void GetDrawMargins(RECT& offsets) override { BlankObjectMargins(offsets); }
};
