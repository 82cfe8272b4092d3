#pragma once
// Buttons and options of a filled blank: a real push button or check box over
// the object's cells, a child window of the view that shows the blank. A press
// fires the button's blank event; switching the option fires its event with
// "ДА" or "НЕТ" and its state travels with the blank's archive records. The
// arrow keys, Tab and Enter move between the blank's input objects.
#include <windows.h>

#include <cstdint>
#include <string>

#include "blanks/TButtonObject.h"
#include "winframe/TUiControl.h"

class TArchiveRecord;
class TByteBlock;

// Private messages between the live controls and the view.
constexpr UINT WmLiveNextInput = 2025, WmLivePrevInput = 2026, WmLiveQuery = 2028, WmLiveFocused = 2038,
               WmLiveMouseOver = 2041, WmLivePlace = 2044, WmLiveClick = 2046, WmLiveSwitch = 2047,
               WmLiveDrawItem = 2054;
constexpr UINT WmLivePass1525 = 1525, WmLivePass1527 = 1527;

// What the controls ask of the view that holds them; the view installs these.
struct TLiveViewHooks {
  int32_t (*NextControlNumber)(TUniEditor* view) = nullptr;
  // Fires the blank's event of that name with the object's name and a text; true when a handler ran.
  bool (*FireEvent)(TUniEditor* view, const std::string& event, const std::string& name, const std::string& text) = nullptr;
  // The same for the key event of the key with Ctrl or Shift held.
  bool (*FireKeyEvent)(TUniEditor* view, WPARAM key, const std::string& name, const std::string& text) = nullptr;
  // F5: the filled blank into its archive.
  void (*SaveToArchive)(TUniEditor* view, bool withDialog) = nullptr;
  void (*AttachEditMenu)(TUniEditor* view, bool attach) = nullptr;
};
void SetLiveViewHooks(const TLiveViewHooks& hooks);
const TLiveViewHooks& LiveViewHooks();

class TButtonViewObject;
class TOptionViewObject;

// The control base both kinds share: placement, focus, keys and the messages passed to the view.
class TLiveControl : public TUiControl {
 public:
  TBlankObject* OwnerObject;  // not owned

  TLiveControl(TUiObject* parent, TBlankObject* owner, const std::string& caption, int32_t number);
  const char* ClassName() override { return "Button"; }
  bool Dispatch(TUiMessage& m) override;
  TUniEditor* View() const { return OwnerObject ? OwnerObject->Owner : nullptr; }

 protected:
  // A key with Ctrl or Shift that no other rule takes; true when an event ran.
  virtual bool FireKey(WPARAM key) = 0;
  virtual void Fire(uint16_t number) = 0;
  virtual UINT FireMessage() const = 0;
  void HandleKey(TUiMessage& m);
  void Place();
  void RepaintStatus();
};

class TButtonControl : public TLiveControl {
 public:
  uint8_t OwnerDrawn = 0, ClassicLook = 0, Tracking = 0, Hot = 0;

  TButtonControl(TUiObject* parent, uint32_t flags, TButtonViewObject* owner, const std::string& caption,
                 int32_t number);
  bool Dispatch(TUiMessage& m) override;

 protected:
  bool FireKey(WPARAM key) override;
  void Fire(uint16_t number) override;
  UINT FireMessage() const override { return WmLiveClick; }

 private:
  void Draw(const DRAWITEMSTRUCT& item);
};

class TOptionControl : public TLiveControl {
 public:
  TOptionControl(TUiObject* parent, TOptionViewObject* owner, const std::string& caption, int32_t number);

 protected:
  bool FireKey(WPARAM key) override;
  void Fire(uint16_t number) override;
  UINT FireMessage() const override { return WmLiveSwitch; }
};

class TButtonViewObject : public TButtonObject {
 public:
  int32_t ControlId = 0;
  TButtonControl* Control = nullptr;  // owned
  int32_t CreatedX = -1, CreatedY = -1;
  uint32_t CreationFlags = 0;
  HFONT BoldFont = nullptr;  // the owner's bold font, for a button without a font of its own

  TButtonViewObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height)
      : TButtonObject(owner, x, y, width, height) {}
  ~TButtonViewObject() override;
  // The control is made once the view has its window.
  bool CreateControl(TUniEditor* owner, uint32_t flags);
  bool FireKeyEvent(WPARAM key);
  void FireClick(uint16_t number);

  void RefreshControl() override;
  void SyncFromControl() override { X = CreatedX, Y = CreatedY; }
  bool Focus() override;
  bool IsInputComplete() override { return true; }
  void Paint(HDC, int) override {}
  void Print(HDC) override {}
};

class TOptionViewObject : public TOptionObject {
 public:
  int32_t ControlId = 0;
  TOptionControl* Control = nullptr;  // owned
  uint8_t Checked = 0;
  TByteBlock* ValueBlock = nullptr;
  uint8_t Modified = 0;
  int32_t CreatedX = -1, CreatedY = -1;

  TOptionViewObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height)
      : TOptionObject(owner, x, y, width, height) {}
  ~TOptionViewObject() override;
  bool CreateControl(TUniEditor* owner);
  bool IsChecked() const { return Checked != 0; }
  void SetChecked(bool on);
  std::string GetValueText();  // "ДА" or "НЕТ", the control's state taken first
  void SetValueBlock(TByteBlock* block);
  TByteBlock* GetValueBlock() const { return ValueBlock; }
  bool FireKeyEvent(WPARAM key);
  void FireChange(uint16_t number);

  void RefreshControl() override;
  void SyncFromControl() override { X = CreatedX, Y = CreatedY; }
  bool ExchangeValue(int direction, TFieldValue*& value) override;
  bool TakeArchiveValue(const TArchiveRecord& record) override;
  void SetModified(bool on) override { Modified = on ? 1 : 0; }
  bool IsModified() override { return Modified != 0; }
  bool AcceptInput() override;
  bool Focus() override;
  bool IsInputComplete() override { return true; }
  void Paint(HDC, int) override {}
  void Print(HDC) override {}
};

// The live kind of an object of a filled blank: a button or option with a control.
bool IsLiveObject(const TBlankObject* o);
// The live object whose control window that is; nil for none.
TBlankObject* LiveObjectOfWindow(HWND window);
