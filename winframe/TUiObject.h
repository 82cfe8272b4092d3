#pragma once
// Root of every window, dialog and control: binds a window handle to its
// object, routes messages to virtual operations, keeps the child list, data
// exchange, the closing protocol and the font metrics of the object.
#include <windows.h>
#include <cstdint>
#include "winframe/TUiMessage.h"

class TUiObject {
 public:
  int32_t Status = 0;
  HWND Window = nullptr;
  TUiObject* Parent = nullptr;
  TUiObject* LastChild = nullptr;  // children form a ring through Next; the first is LastChild->Next
  void* ExchangeBuffer = nullptr;
  uint8_t Flags = 0;
  int32_t CharWidth = 0, CharHeight = 0, MaxCharWidth = 0;
  int32_t MarginX = 0, MarginY = 0;
  int32_t DpiX = 96, DpiY = 96;
  int32_t LineSpacing = 0;
  TUiObject* Next = nullptr;

  explicit TUiObject(TUiObject* parent);
  TUiObject(const TUiObject&) = delete;
  TUiObject& operator=(const TUiObject&) = delete;

  // Destroys the object and frees it. While the object is held (inside one of
  // its own handlers, a modal run or a pump, see TUiHold) the window and
  // children go at once and the memory when the last hold ends, so a handler
  // may close its own object or an ancestor. Freeing a freed object does nothing.
  static void Free(TUiObject* object);
  // Free has run; the memory stays only while the object is held.
  bool IsFreed() const { return freed_; }

  // Operations in the order of the framework.
  virtual void Destruct();
  virtual void DefaultProc(TUiMessage& m);
  virtual void DefaultCommand(TUiMessage& m);
  virtual void DefaultChildCommand(TUiMessage& m);
  virtual void DefaultNotify(TUiMessage& m);
  virtual bool Dispatch(TUiMessage& m);
  virtual bool RegisterClassOnce();
  virtual bool CreateHandle() = 0;
  virtual void DestroyHandle();
  virtual int GetControlId();
  virtual const char* ClassName();
  virtual TUiObject* ClientWindow();
  virtual void FillClassInfo(WNDCLASSEXA& wc);
  virtual void AfterCreate();
  virtual bool QueryClose();
  virtual uint16_t ExchangeData(void* buffer, uint16_t direction);
  virtual void ExchangeChildren(uint16_t direction);
  virtual void RouteScroll(TUiMessage& m);
  virtual bool IsValid();
  virtual void HandleVScroll(TUiMessage& m);
  virtual void HandleHScroll(TUiMessage& m);
  virtual void HandleCommand(TUiMessage& m);
  virtual void HandleClose(TUiMessage& m);
  virtual void HandleDestroy(TUiMessage& m);
  virtual void HandleNcDestroy(TUiMessage& m);
  virtual void HandleActivate(TUiMessage& m);
  virtual void HandleQueryEndSession(TUiMessage& m);
  virtual void HandleExitCommand(TUiMessage& m);
  virtual HFONT GetFont();
  virtual void ExtendToFit(TUiObject* child, bool grow);
  virtual void AssignControlId(TUiObject* child);
  virtual bool IsMdiClient();

  // Child list.
  void AddChild(TUiObject* child);
  void RemoveChild(TUiObject* child);
  template <class Test> TUiObject* FirstChildThat(Test test);
  template <class Action> void ForEachChild(Action action);
  TUiObject* ChildWithId(int id);
  TUiObject* ChildAt(int index);

  void SetFlag(uint8_t bits, bool on);
  bool HasFlag(uint8_t bits) const { return (Flags & bits) == bits; }
  void ExcludeFromExchange() { SetFlag(UiFlagExchange, false); }
  void EnableExchange() { SetFlag(UiFlagExchange, true); }
  void EnableDialogKeys() { SetFlag(UiFlagDialogKeys, true); }
  void SetCreateWithParent(bool on) { SetFlag(UiFlagCreateWithParent, on); }

  void Show(int cmd);
  void Focus();
  void Enable();
  void Disable();
  void CloseWindow();
  bool CreateChildren();
  void MeasureFont();
  void CharSize(int32_t& width, int32_t& height) const;
  SIZE TextExtent(const char* text);  // its width is DrawnTextWidth's

  // Binding. A framework window keeps its object in its extra bytes; a
  // system control is subclassed with the object as reference data; a dialog
  // keeps it in DWLP_USER. The object to bind is taken at the window's first
  // message from UiCreatingObject.
  static LRESULT CALLBACK CreationHook(HWND window, UINT msg, WPARAM wp, LPARAM lp);
  static INT_PTR CALLBACK DialogHook(HWND window, UINT msg, WPARAM wp, LPARAM lp);
  bool SubclassControl();  // binds an existing window of a system class
  bool IsSubclassed() const { return subclassed_; }

 protected:
  virtual ~TUiObject();

 private:
  friend class TUiHold;
  static LRESULT CALLBACK SubclassHook(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
  static LRESULT RunMessage(TUiObject* o, HWND window, UINT msg, WPARAM wp, LPARAM lp, bool* handled = nullptr);

  int holds_ = 0;
  bool freed_ = false;  // Destruct has run; the memory goes with the last hold
  bool subclassed_ = false;
};

// Keeps an object's memory while held: the framework holds an object across
// each of its messages, its modal run and the pumps that may free it, and so
// may anyone who uses an object after running a loop. Freed meanwhile, the
// object is deleted when the last hold ends; Alive tells whether it was.
class TUiHold {
 public:
  TUiHold() = default;
  explicit TUiHold(TUiObject* object) { Reset(object); }
  ~TUiHold() { Reset(); }
  TUiHold(const TUiHold&) = delete;
  TUiHold& operator=(const TUiHold&) = delete;

  void Reset(TUiObject* object = nullptr);
  TUiObject* Get() const { return object_; }
  bool Alive() const { return object_ && !object_->freed_; }

 private:
  TUiObject* object_ = nullptr;
};

// The object whose window is being created; taken by the new window's first message.
extern thread_local TUiObject* UiCreatingObject;

// Dispatch, and default processing when no handler took the message.
void HandleMessage(TUiObject* object, TUiMessage& m);
// Kinds of DispatchAs fallbacks.
enum class UiRouteKind { Command = 0, ChildCommand = 1, Notify = 2 };
void DispatchAs(TUiObject* target, TUiMessage& m, uint16_t number, UiRouteKind kind);
void AttachObject(HWND window, TUiObject* object);
// WM_ACTIVATE or WM_MDIACTIVATE that activates the record's window.
bool IsActivationMessage(const TUiMessage& m);
TUiObject* ObjectFromHandle(HWND window);

template <class Test>
TUiObject* TUiObject::FirstChildThat(Test test) {
  if (!LastChild) return nullptr;
  TUiObject* c = LastChild->Next;
  for (;;) {
    TUiObject* last = LastChild;
    TUiObject* next = c->Next;  // the test may unlink c
    if (test(c)) return c;
    if (!LastChild || c == last) return nullptr;  // list emptied, or the end was reached
    c = next;
  }
}

template <class Action>
void TUiObject::ForEachChild(Action action) {
  if (!LastChild) return;
  TUiObject* c = LastChild->Next;
  for (;;) {
    TUiObject* last = LastChild;
    TUiObject* next = c->Next;
    action(c);
    if (!LastChild || c == last) return;
    c = next;
  }
}

// The width a text takes when it is drawn in the font selected into dc: its
// advance width and room for the ink that letters draw past their advance.
// Every layout that fits a control or a column to its text measures here.
int DrawnTextWidth(HDC dc, const char* text, int length);
