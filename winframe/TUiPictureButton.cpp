// The picture button and its picture holders.
#include "winframe/TUiPictureButton.h"

#include <vsstyle.h>
#include <algorithm>
#include <vector>
#include "core/AppFonts.h"
#include "core/DrawHelpers.h"
#include "core/EnvLib.h"
#include "core/PStr.h"
#include "winframe/TUiBitmapButton.h"
#include "winframe/TUiDialog.h"
#include "winframe/VisualStyles.h"

//--- picture holders

TPictureHolder::~TPictureHolder() { Release(); }

// Icons and bitmaps need different destroy calls, so IsIcon decides. Clearing Image makes a second
// release harmless; Loaded, Width and Height are left alone, so a size already worked out
// survives.
void TPictureHolder::Release() {
  if (Image) {
    if (IsIcon()) DestroyIcon(static_cast<HICON>(Image));
    else DeleteObject(Image);
  }
  Image = nullptr;
}

SIZE TPictureHolder::GetSize() {
  if (!Loaded) Load();
  return {Width, Height};
}

// Zero for both sides asks for the picture's own size. The earlier image goes first, so a reload
// does not leak a handle.
bool TPictureHolder::LoadAt(int width, int height) {
  Release();
  Image = EnvImgLoadFile(PStr(FileName), IsIcon() ? 1 : 0, width, height);
  return Image != nullptr;
}

// At its own size first; off 96 dots per inch the file is read again at the
// scaled size, an icon of a standard size snapped to the nearest standard one.
bool TPictureHolder::Load() {
  // Set before the file is read, so a failed load counts as done and is not tried again at each
  // paint.
  Loaded = true;
  if (!LoadAt(0, 0)) {
    // A picture that cannot be read still gets a size, which gives the layout room for the
    // missing-picture mark.
    Width = Height = ScaleToScreenDpi(16);
    return false;
  }
  SIZE size;
  EnvImgGetSize(Image, IsIcon() ? 1 : 0, size);
  Width = size.cx;
  Height = size.cy;
  if (ScreenDpiY() == 96) return true;
  Release();
  Width = ScaleToScreenDpi(size.cx);
  Height = ScaleToScreenDpi(size.cy);
  // The test looks at the unscaled size, while the snapping works on the scaled width and makes
  // both sides equal.
  if (IsIcon() && IsStandardIconSize(size)) Width = Height = NearestIconSize(Width);
  // If this second read fails, Width and Height keep the scaled values and Image is null, so Draw
  // reports false.
  return LoadAt(Width, Height);
}

// Returns false without touching dc when there is no image, and the button then draws its mark.
// The saved state undoes the clipping, which keeps an oversized picture inside rect.
bool TPictureHolder::Draw(HDC dc, const RECT& rect, bool disabled, bool classic) {
  if (!Loaded) Load();
  if (!Image) return false;
  int saved = SaveDC(dc);
  IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
  DrawImage(dc, rect, disabled, classic);
  RestoreDC(dc, saved);
  return true;
}

void TPictureHolder::DrawImage(HDC dc, const RECT& rect, bool disabled, bool) {
  EnvImgDraw(Image, dc, IsIcon() ? 1 : 0, disabled ? 2 : 0, rect);
}

// Of the holders here, only this one heeds classic: a disabled icon is drawn with state 1 on a
// classic button and 2 on a themed one.
void TIconHolder::DrawImage(HDC dc, const RECT& rect, bool disabled, bool classic) {
  EnvImgDraw(Image, dc, 1, disabled ? (classic ? 1 : 2) : 0, rect);
}

void TBitmapHolder::DrawImage(HDC dc, const RECT& rect, bool disabled, bool) {
  EnvImgDraw(Image, dc, 0, disabled ? 2 : 0, rect);
}

std::unique_ptr<TPictureHolder> MakePictureHolder(const std::string& fileName) {
  // Searching for separators as well as the dot keeps a dot in a folder name from starting an
  // extension: "a.b\pic" stops at the backslash and gets a bitmap holder, as does an empty name.
  size_t dot = fileName.find_last_of(".\\/:");
  std::string ext = dot != std::string::npos && fileName[dot] == '.' ? fileName.substr(dot + 1) : "";
  for (char& c : ext) c = char(toupper(static_cast<unsigned char>(c)));
  if (ext == "ICO") return std::make_unique<TIconHolder>(fileName);
  return std::make_unique<TBitmapHolder>(fileName);
}

//--- the button

TUiPictureButton::TUiPictureButton(TUiObject* parent, const RECT& rect, const char* caption, int windowId,
                                   uint16_t command)
    : TUiButton(parent, rect, caption, windowId, 0, command, 0) {
  // An owner-drawn button has its parent asked to paint it; the dialog sends that request back as
  // WmUiDrawItem, which Dispatch handles.
  Style |= BS_OWNERDRAW;
  Classic = !ThemedControlsAllowed();
}

TUiPictureButton* TUiPictureButton::Construct(TUiObject* parent, const RECT& rect, const char* caption,
                                              int windowId, uint16_t command, const char* pictureFile,
                                              bool pictureAbove) {
  if (!parent) return nullptr;
  auto b = new TUiPictureButton(parent, rect, caption ? caption : "", windowId, command);
  // The holder is only made here; the file is read at the first GetSize or Draw. DrawContent uses
  // Picture unchecked, so it must be set before the button paints.
  b->Picture = MakePictureHolder(pictureFile ? pictureFile : "");
  b->PictureAbove = pictureAbove;
  return b;
}

// Splits at carriage returns and drops empty lines: "A\r\rB" gives two lines, an empty caption
// none.
static std::vector<std::string> CaptionLines(const std::string& caption) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t cr; (cr = caption.find('\r', from)) != std::string::npos; from = cr + 1)
    if (cr > from) lines.push_back(caption.substr(from, cr - from));
  if (from < caption.size()) lines.push_back(caption.substr(from));
  return lines;
}

TUiPictureButton* TUiPictureButton::ConstructOnGrid(TUiDialog* parent, int column, int row, int windowId,
                                                    uint16_t command, const char* caption,
                                                    const char* pictureFile, bool pictureAbove) {
  if (!parent) return nullptr;
  std::string text = caption ? caption : "";
  std::vector<std::string> lines = CaptionLines(text);
  int chars = 0;
  for (const std::string& l : lines) chars = std::max(chars, int(l.size()));
  if (!text.empty()) chars += 4;
  RECT r = parent->CellRect(column, row, chars, 1, false);
  // Replaces the grid's one-row height with a line for each caption line plus one spare, so
  // "Save\rAll" gets three character heights.
  r.bottom = r.top + (int(lines.size()) + 1) * parent->CharHeight;
  TUiPictureButton* b = Construct(parent, r, text.c_str(), windowId, command, pictureFile, pictureAbove);
  if (!b) return nullptr;
  SIZE picture = b->Picture->GetSize();
  int neededW = 2 * parent->CharWidth + picture.cx + parent->MarginX;
  int neededH = parent->CharHeight + picture.cy + 2 * parent->MarginY;
  if (pictureAbove) {
    // The caption also needs the picture's margin and the gaps around it, or
    // its second line is cut.
    int room = ScaleToScreenDpi(6) + 2 * ScaleToScreenDpi(4);
    b->W = std::max(b->W, neededW);
    // With one caption line, CharHeight 16, a picture 32 high and 96 dots per inch, H goes from 32
    // to 32 + 32 + 14 = 78.
    b->H = text.empty() ? neededH : b->H + picture.cy + room;
  } else {
    // Beside the caption the roles swap: the picture adds to the width and only sets a minimum for
    // the height.
    b->W = text.empty() ? neededW : b->W + picture.cx;
    b->H = std::max(b->H, neededH);
  }
  return b;
}

bool TUiPictureButton::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    switch (m.Msg) {
      case WM_MOUSEMOVE: MouseMove(m); return true;
      case WM_MOUSELEAVE: MouseLeave(m); return true;
      case WM_LBUTTONDBLCLK: DoubleClick(m); return true;
      case WmUiDrawItem: {  // reflected by the dialog
        auto item = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
        DrawItem(item->hDC, item->rcItem, item->itemState);
        m.Result = 1;
        return true;
      }
    }
  }
  return TUiButton::Dispatch(m);
}

// Dispatch reports the message as taken, so default processing has to be called here. Hot, kept by
// the hover helpers, picks the themed look in DrawItem.
void TUiPictureButton::MouseMove(TUiMessage& m) {
  TrackHover(Window, Classic, Tracking, Hot);
  DefaultProc(m);
}

void TUiPictureButton::MouseLeave(TUiMessage& m) {
  EndHover(Window, Tracking, Hot);
  DefaultProc(m);
}

void TUiPictureButton::DoubleClick(TUiMessage& m) { RepeatDoubleClick(Window, m); }

void TUiPictureButton::DrawItem(HDC dc, const RECT& rect, UINT itemState) {
  const bool selected = itemState & ODS_SELECTED, focused = itemState & ODS_FOCUS,
             disabled = itemState & ODS_DISABLED;
  RECT content = rect;
  // A null theme, whether from Classic or a failed open, leads to the classic drawing below.
  HTHEME theme = Classic ? nullptr : OpenThemeDataSafe(Window, L"BUTTON");
  if (!theme) {
    RECT frame = rect;
    if (focused) InflateRect(&frame, -1, -1);
    // DFCS_ADJUSTRECT shrinks frame to the area inside the edges, so the focus rectangle and
    // content taken from it stay clear of the border.
    DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (selected ? DFCS_PUSHED : 0));
    content = frame;
    if (focused) {
      RECT focus = frame;
      InflateRect(&focus, -1, -1);
      DrawFocusRect(dc, &focus);
    }
    if (selected) OffsetRect(&content, ScaleToScreenDpi(1), ScaleToScreenDpi(1));
  } else {
    // The first match wins: disabled beats pressed, pressed beats hot, and hot beats focused.
    int state = disabled ? PBS_DISABLED : selected ? PBS_PRESSED : Hot ? PBS_HOT : focused ? PBS_DEFAULTED : PBS_NORMAL;
    // The parent's background must be painted first, as it shows through the transparent parts of
    // the themed button.
    if (IsThemeBackgroundPartiallyTransparentSafe(theme, BP_PUSHBUTTON, state))
      DrawThemeParentBackgroundSafe(Window, dc, &rect);
    DrawThemeBackgroundSafe(theme, dc, BP_PUSHBUTTON, state, &rect, nullptr);
    GetThemeBackgroundContentRectSafe(theme, dc, BP_PUSHBUTTON, state, &rect, &content);
    CloseThemeDataSafe(theme);
    if (focused) DrawFocusRect(dc, &content);
  }
  DrawContent(dc, content, disabled);
}

// Places the picture, then gives the caption the rest. At 96 dots per inch, a 100 by 60 content
// with a captioned 32 by 32 picture above puts the picture at 34,6 to 66,38 and the caption at
// 4,42 to 96,56.
void TUiPictureButton::DrawContent(HDC dc, const RECT& content, bool disabled) {
  const int margin = ScaleToScreenDpi(6), gap = ScaleToScreenDpi(4);
  RECT pic = content;
  InflateRect(&pic, -margin, -margin);
  SIZE size = Picture->GetSize();
  char text[256] = "";
  if (Window) GetWindowTextA(Window, text, sizeof text);
  const bool hasCaption = text[0] != 0;
  RECT caption = content;
  if (PictureAbove) {
    if (size.cx < pic.right - pic.left) {
      pic.left += (pic.right - pic.left - size.cx) / 2;
      pic.right = pic.left + size.cx;
    }
    if (!hasCaption && size.cy < pic.bottom - pic.top) pic.top += (pic.bottom - pic.top - size.cy) / 2;
    // The minimum keeps a picture taller than the inset area from pushing the rectangle past it.
    if (hasCaption || size.cy < pic.bottom - pic.top) pic.bottom = pic.top + std::min<int>(size.cy, pic.bottom - pic.top);
    caption = {content.left + gap, pic.bottom + gap, content.right - gap, content.bottom - gap};
  } else {
    if (size.cy < pic.bottom - pic.top) {
      pic.top += (pic.bottom - pic.top - size.cy) / 2;
      pic.bottom = pic.top + size.cy;
    }
    if (!hasCaption && size.cx < pic.right - pic.left) pic.left += (pic.right - pic.left - size.cx) / 2;
    if (hasCaption || size.cx < pic.right - pic.left) pic.right = pic.left + std::min<int>(size.cx, pic.right - pic.left);
    caption = {pic.right + gap, content.top + gap, content.right - gap, content.bottom - gap};
  }
  if (hasCaption) {
    HWND parent = Window ? GetParent(Window) : nullptr;
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0)));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    // DT_VCENTER works only with DT_SINGLELINE, so a caption with line breaks starts at the top of
    // its rectangle. DT_NOPREFIX shows an ampersand as it is.
    UINT format = strchr(text, '\r') ? (DT_CENTER | DT_NOPREFIX) : (DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (disabled && Classic) DrawDisabledText(dc, text, format, caption);
    else DrawTextA(dc, text, -1, &caption, format);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
  }
  if (Picture->Draw(dc, pic, disabled, Classic)) return;
  // The missing-picture mark: the outline and both diagonals.
  HPEN pen = CreatePen(PS_SOLID, 1, disabled ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The right and bottom edges lie outside the rectangle, hence the minus one. Polyline does not
  // close a figure, so the first point is repeated.
  POINT outline[] = {{pic.left, pic.top}, {pic.right - 1, pic.top}, {pic.right - 1, pic.bottom - 1},
                     {pic.left, pic.bottom - 1}, {pic.left, pic.top}};
  Polyline(dc, outline, 5);
  MoveToEx(dc, pic.left, pic.top, nullptr);
  LineTo(dc, pic.right - 1, pic.bottom - 1);
  MoveToEx(dc, pic.right - 1, pic.top, nullptr);
  LineTo(dc, pic.left, pic.bottom - 1);
  // The pen must be out of dc before it is deleted.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
