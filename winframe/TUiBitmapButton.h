#pragma once
// A small owner-drawn push button showing one bitmap, drawn with the visual
// style when controls are themed and in the classic raised look otherwise.
// It hands the focus back to the window that had it before the click.
#include "winframe/TUiControl.h"

class TUiBitmapButton : public TUiButton {
 public:
  bool Classic = true;       // controls are not themed
  bool Tracking = false;     // a mouse-leave notification is requested
  bool Hot = false;          // the pointer is over the button
  COLORREF Transparent = 0;  // left out of the bitmap when drawn themed
  HBITMAP Bitmap = nullptr;          // owned
  HBITMAP DisabledBitmap = nullptr;  // owned; 0 when none
  HWND FocusBefore = nullptr;
  DWORD Rop = SRCCOPY;  // of the classic drawing

  // Nil (nothing made) when the bitmap is 0; otherwise the button owns it.
  // The themed variant is classic only where controls are not themed; the
  // classic variant always is.
  static TUiBitmapButton* Construct(TUiObject* parent, int id, int x, int y, int w, int h, HBITMAP bitmap,
                                    COLORREF transparent);
  static TUiBitmapButton* ConstructClassic(TUiObject* parent, int id, int x, int y, int w, int h,
                                           HBITMAP bitmap, HBITMAP disabled);

  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  void HandleLButtonDown(TUiMessage& m) override;
  virtual void DrawItem(HDC dc, const RECT& rect, UINT itemState);
  void HandleGetDlgCode(TUiMessage& m) override;
  virtual void HandleLButtonUp(TUiMessage& m);
  virtual void HandleMouseMove(TUiMessage& m);
  virtual void HandleMouseLeave(TUiMessage& m);
  virtual void HandleDoubleClick(TUiMessage& m);

 protected:
  TUiBitmapButton(TUiObject* parent, int id, int x, int y, int w, int h, HBITMAP bitmap, bool classic);

 private:
  void DrawThemed(HDC dc, const RECT& rect, UINT itemState);
  void DrawClassic(HDC dc, const RECT& rect, UINT itemState);
};

// The hover look of the themed picture buttons: the pointer entering asks for
// its leaving to be reported; both repaint the button.
void TrackHover(HWND window, bool classic, bool& tracking, bool& hot);
void EndHover(HWND window, bool& tracking, bool& hot);
// A quick second click presses the button again.
void RepeatDoubleClick(HWND window, TUiMessage& m);

// The DRAWITEMSTRUCT an owner-drawing parent got, handed to the button it names.
void DrawOwnedButton(TUiObject* parent, const DRAWITEMSTRUCT& item);
