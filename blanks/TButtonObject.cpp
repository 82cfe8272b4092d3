// Buttons and options: the font and picture holders, their records, their
// parameters dialogs' transfer and their drawing in the blank editor.
//
// Button record after the common part (version 1):
//   stored texts     caption, event name, comment; name (version 1)
//   60               font, LOGFONTA (version 1, flags bit 0)
//   stored text      picture file (flags bit 1)
// Option record after the common part (version 1; flags bit 1 local, bit 2 common):
//   stored texts     variable, caption, event name, comment
//   60               font (version 1, flags bit 0)
#include "blanks/TButtonObject.h"

#include <algorithm>
#include <cstring>

#include "blanks/BlankDevice.h"
#include "blanks/BlankRecordIo.h"
#include "core/AppFonts.h"
#include "core/DrawHelpers.h"
#include "core/EnvLib.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"

// Moves buttons and options between three forms: fields in memory, bytes in a blank's record and a
// drawing on the page. Storing first folds the presence of optional parts into Flags, and loading
// reads those parts by the same bits, so both sides must change together. Painting turns cells
// into pixels, lays out a button's picture, then draws the caption in the object's own font or a
// page font made for that call. Font handles and images are built on first use and dropped when
// their description or file name changes. An edit copies fields out to a dialog hook and back only
// when it returns true.
TButtonOptionsDialogFn gButtonOptionsDialog = nullptr;
TJumpToHandlerFn gJumpToHandler = nullptr;

//--- font holder

void TFontHolder::SetDesc(const LOGFONTA* desc) {
  // The copy is made before the old description goes, so desc may point at the holder's own one.
  if (desc) Desc = std::make_unique<LOGFONTA>(*desc);
  else Desc.reset();
  // The cached handle belongs to the old description; clearing it makes GetHandle build a new one
  // on the next request.
  if (Handle) DeleteObject(Handle);
  Handle = nullptr;
}

// The holder keeps ownership of its own handle, so callers delete only a fallback they made. The
// fallback also serves when the font cannot be created.
HFONT TFontHolder::GetHandle(HFONT fallback) {
  if (!Desc) return fallback;
  if (!Handle) Handle = MakeScreenFont(*Desc);
  return Handle ? Handle : fallback;
}

// WM_SETFONT does not copy the font, so a window must be given the new handle after SetDesc
// replaces the description.
void TFontHolder::ApplyTo(HWND window, HFONT fallback) {
  SendMessageA(window, WM_SETFONT, WPARAM(GetHandle(fallback)), TRUE);
}

void TFontHolder::Load(TDataStream& s) {
  LOGFONTA f{};
  s.Read(&f, sizeof f);
  SetDesc(&f);
}

// Without a description this still writes a full, zeroed LOGFONTA. Both Store methods therefore
// call it only when flag bit 0 is set.
void TFontHolder::Store(TDataStream& s) const {
  LOGFONTA f{};
  if (Desc) f = *Desc;
  s.Write(&f, sizeof f);
}

// A font equal to the reference is stored as none, so the object goes on following the page font
// and its record carries no font. The comparison covers all bytes, including those after the face
// name's end, so desc should start as a copy of the reference.
void TFontHolder::SetUnlessEqual(const LOGFONTA& reference, const LOGFONTA& desc) {
  SetDesc(memcmp(&reference, &desc, sizeof desc) == 0 ? nullptr : &desc);
}

//--- picture holder

void TButtonPicture::Release() {
  if (BitmapHandle) DeleteObject(BitmapHandle);
  if (IconHandle) DestroyIcon(IconHandle);
  BitmapHandle = nullptr, IconHandle = nullptr;
}

// An empty name or one of spaces alone means no picture. The image itself is read later, by the
// first GetSize or Draw.
void TButtonPicture::SetFileName(const std::string& name) {
  Release();
  Loaded = 0, Size = {};
  if (name.find_first_not_of(' ') == std::string::npos) FileName.reset();
  else FileName.reset(TCStrObj::Create(name.c_str()));
}

// The name goes into a local first, so a failed read leaves the present picture untouched.
bool TButtonPicture::Load(TDataStream& s) {
  std::string name;
  if (!ReadCountedText(s, name, true)) return false;
  Release();
  Loaded = 0, Size = {};
  FileName.reset(TCStrObj::Create(name.c_str()));
  return FileName != nullptr;
}

void TButtonPicture::Store(TDataStream& s) const { WriteCountedText(s, GetFileName(), true); }

void TButtonPicture::LoadImage() {
  // Set before the attempt, so a missing or unreadable file is tried once and not at every
  // repaint; a new file name clears it.
  Loaded = 1;
  if (!HasFile()) return;
  std::string path = BlankImagePath(FileName->Text);
  // The last four characters pick the loader: "logo.ico" gives ".ICO" and an icon, anything else
  // is loaded as a bitmap.
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : ext) c = char(toupper(static_cast<unsigned char>(c)));
  const int icon = ext == ".ICO" ? 1 : 0;
  PStr name{std::string_view(path)};
  HANDLE h = EnvImgLoadFile(name.b, icon, 0, 0);
  if (h) {
    EnvImgGetSize(h, icon, Size);
    // Away from 96 dpi the first load serves only to learn the natural size; the image is then
    // loaded again at the scaled size.
    if (ScreenDpiY() != 96) {
      LONG w = Size.cx, ht = Size.cy;
      ScaleSizeToScreen(ht, w);
      if (icon && Size.cx == Size.cy) w = ht = NearestIconSize(int(w));
      // The first handle must be released here, before the second load overwrites it.
      icon ? (void)DestroyIcon(HICON(h)) : (void)DeleteObject(h);
      h = EnvImgLoadFile(name.b, icon, int(w), int(ht));
      Size = {w, ht};
    }
  }
  // Reached when either load fails. The scaled 16 by 16 size reserves room for the crossed box
  // that Draw shows instead.
  if (!h) {
    LONG w = 16, ht = 16;
    ScaleSizeToScreen(ht, w);
    Size = {w, ht};
    return;
  }
  if (icon) IconHandle = HICON(h);
  else BitmapHandle = HBITMAP(h);
}

SIZE TButtonPicture::GetSize() {
  if (!Loaded) LoadImage();
  return Size;
}

void TButtonPicture::Draw(HDC dc, const RECT& r) {
  if (!Loaded) LoadImage();
  if (!BitmapHandle && !IconHandle) {
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    POINT box[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                    {r.left, r.top}};
    Polyline(dc, box, 5);
    // LineTo leaves out its end pixel, but the outline has already drawn that corner.
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right - 1, r.bottom - 1);
    MoveToEx(dc, r.right - 1, r.top, nullptr);
    LineTo(dc, r.left, r.bottom - 1);
    SelectObject(dc, old);
    return;
  }
  int saved = SaveDC(dc);
  // Keeps an image larger than the rectangle off the rest of the button; RestoreDC lifts the
  // clipping again.
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  if (IconHandle) EnvImgDraw(IconHandle, dc, 1, 0, r);
  else EnvImgDraw(BitmapHandle, dc, 0, 0, r);
  RestoreDC(dc, saved);
}

//--- what buttons and options share

namespace {
constexpr uint8_t kButtonVersion = 1;

// The rectangle stays empty when the device is unusable, which is how Paint knows to draw nothing.
// With a row gap of 4, cells at (100, 50) measuring 96 by 32 give left 101, top 47, right 196,
// bottom 86.
void ControlPixelRect(TBlankObject& o, RECT& r) {
  TBlankDevice d{o.Owner, false};
  r = {};
  if (!d.Usable()) return;
  const int32_t g = d.RowGap();
  POINT p0 = d.Cell(o.X, o.Y);
  SIZE size = d.Cells(o.Width, o.Height);
  r = {p0.x + 1, p0.y - g / 2 - 1, p0.x + size.cx, p0.y + size.cy + g / 2 + 2};
}

// The list order is the record order. A failure stops at once, with the earlier texts already
// replaced.
bool ReadTexts(TDataStream& s, std::initializer_list<std::string*> texts) {
  for (std::string* t : texts)
    if (!ReadCountedText(s, *t, true)) return false;
  return true;
}

void WriteTexts(TDataStream& s, std::initializer_list<const std::string*> texts) {
  for (const std::string* t : texts) WriteCountedText(s, *t, true);
}

// "Кнопка   12x2" and the like.
std::string KindWithSize(int textNumber, const TBlankObject& o) {
  return trw::UiText(textNumber) + "   " + std::to_string(o.Width) + "x" + std::to_string(o.Height);
}

// Counts bytes. EditOptions applies it both on the way to the dialog and on the way back.
std::string Cut50(const std::string& t) { return t.substr(0, 50); }

// The caption in the system window-text colour, transparent, with the font given.
void DrawCaption(HDC dc, const std::string& text, RECT r, HFONT font, UINT format) {
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // DT_VCENTER works only for single lines, so the text is measured and the top moved down: 26
  // pixels of text in a height of 60 start 17 lower. Text taller than the rectangle starts at its
  // top.
  if (format & DT_WORDBREAK) {  // several lines, centred as a block
    RECT calc = r;
    int h = DrawTextA(dc, text.c_str(), int(text.size()), &calc, format | DT_CALCRECT);
    r.top += std::max(0L, (r.bottom - r.top - h) / 2);
  }
  DrawTextA(dc, text.c_str(), int(text.size()), &r, format | DT_NOPREFIX);
  SelectObject(dc, old);
}

// A font of the owner page that the caller deletes.
HFONT OwnerFont(TUniEditor* owner, bool bold) {
  LOGFONTA f;
  PageFontDesc(owner, bold, f);
  return MakeScreenFont(f);
}
}  // namespace

//--- button

TButtonObject::TButtonObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height)
    : TBlankObject(owner, x, y, width, height) {
  TypeCode = kButtonObject;
  CursorStop = 1, KindByteB = 1, AutoShift = 1, AutoSize = 0, KindVersion = kButtonVersion;
  // An object made for a record also advances the counter when it has an owner; LoadRecord then
  // replaces these texts. Without an owner they stay empty.
  if (owner) Caption = EventName = Name = trw::UiText(10418) + std::to_string(++owner->ButtonCounter);
}

std::string TButtonObject::MultiLineCaption() const {
  std::string t = Caption;
  std::replace(t.begin(), t.end(), '|', '\r');
  return t;
}

void TButtonObject::Store(TDataStream& s) {
  KindVersion = kButtonVersion;
  // Must precede StoreBase, because LoadRecord tests these bits right after the common part. Other
  // bits are kept: Flags 12 with a font and no picture becomes 13.
  Flags = uint8_t((Flags & ~3) | (Font.HasFont() ? 1 : 0) | (Image.HasFile() ? 2 : 0));
  StoreBase(s);
  WriteTexts(s, {&Caption, &EventName, &Comment, &Name});
  if (Flags & 1) Font.Store(s);
  if (Flags & 2) Image.Store(s);
}

bool TButtonObject::LoadRecord(TDataStream& s) {
  if (!TBlankObject::LoadRecord(s)) return false;
  if (!ReadTexts(s, {&Caption, &EventName, &Comment})) return false;
  Name.clear();
  Font.SetDesc(nullptr);
  // A version 0 record has neither name nor font, but its picture is still read by bit 1.
  if (KindVersion >= 1) {
    if (!ReadCountedText(s, Name, true)) return false;
    if (Flags & 1) Font.Load(s);
  }
  // An old record brings no font, so the bit must not claim one.
  if (KindVersion < 1) Flags &= uint8_t(~1);
  // Drops the picture of an object that is loaded again, in case the new record has none.
  Image.SetFileName("");
  if ((Flags & 2) && !Image.Load(s)) return false;
  KindVersion = kButtonVersion;
  return s.Status == 0;
}

void TButtonObject::GetPixelRect(RECT& r) { ControlPixelRect(*this, r); }

namespace {
// A side of the picture rectangle narrowed to the picture, centred or kept at its start.
void FitSpan(LONG& lo, LONG& hi, LONG size, bool centre) {
  // A span of 6 to 106 and a size of 40 give 36 to 76 when centred, else 6 to 46. A picture that
  // is too large leaves the span whole.
  if (size >= hi - lo) return;
  if (centre) lo += (hi - lo - size) / 2;
  hi = lo + size;
}
}  // namespace

// For a 120 by 60 button with a caption and a 16 by 16 picture beside it, p becomes 6, 22, 22, 38
// and c becomes 26, 4, 116, 56. Without a caption the picture is centred both ways.
void TButtonObject::LayoutPicture(const RECT& r, RECT& p, RECT& c) {
  SIZE pic = Image.GetSize();
  p = {r.left + 6, r.top + 6, r.right - 6, r.bottom - 6};
  const bool noCaption = Caption.empty();
  if (IsPictureAbove()) {
    FitSpan(p.left, p.right, pic.cx, true);
    FitSpan(p.top, p.bottom, pic.cy, noCaption);
    c = {r.left + 4, p.bottom + 4, r.right - 4, r.bottom - 4};
  } else {
    FitSpan(p.top, p.bottom, pic.cy, true);
    FitSpan(p.left, p.right, pic.cx, noCaption);
    c = {p.right + 4, r.top + 4, r.right - 4, r.bottom - 4};
  }
}

void TButtonObject::Paint(HDC dc, int) {
  RECT r;
  GetPixelRect(r);
  if (!dc || IsRectEmpty(&r)) return;
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
  RECT caption = r;
  if (HasPicture()) {
    RECT pic;
    LayoutPicture(r, pic, caption);
    Image.Draw(dc, pic);
  }
  // Only a page font made here is deleted below; the button's own handle stays with its holder.
  HFONT made = Font.HasFont() ? nullptr : OwnerFont(Owner, true);
  HFONT font = Font.GetHandle(made);
  if (HasMultiLineCaption()) DrawCaption(dc, MultiLineCaption(), caption, font, DT_CENTER | DT_WORDBREAK);
  else DrawCaption(dc, Caption, caption, font, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (made) DeleteObject(made);
}

void TButtonObject::GetKindName(std::string& text) { text = KindWithSize(10418, *this); }

void TButtonObject::Assign(const TBlankObject& source) {
  TBlankObject::Assign(source);
  // The cast below holds only for another button; from other kinds just the common part is taken.
  // Handles are not shared: each object builds its own from the copied description and file name.
  if (!IsButtonObject(&source) || &source == this) return;
  auto& b = static_cast<const TButtonObject&>(source);
  Caption = b.Caption, EventName = b.EventName, Comment = b.Comment, Name = b.Name;
  Font.SetDesc(b.Font.GetDesc());
  Image.SetFileName(b.Image.GetFileName());
}

bool TButtonObject::EditOptions(RECT& rect) {
  TButtonOptionsData d;
  d.Name = Name, d.Caption = Caption, d.PictureFile = Image.GetFileName();
  d.PictureAbove = IsPictureAbove() ? 1 : 0, d.Comment = Comment, d.EventName = Cut50(EventName);
  LOGFONTA bold;
  PageFontDesc(Owner, true, bold);
  // The page's bold font stands in when the button has none, and SetUnlessEqual later compares
  // against the same one, so an untouched font stays unset.
  Font.CopyOrDefault(bold, d.Font);
  if (!gButtonOptionsDialog || !gButtonOptionsDialog(Owner, d, false)) return false;
  // Hands the caller the object's cells, and only for an accepted edit.
  rect = {X, Y, Width, Height};
  Name = d.Name, Caption = d.Caption, Comment = d.Comment, EventName = Cut50(d.EventName);
  Font.SetUnlessEqual(bold, d.Font);
  Image.SetFileName(d.PictureFile);
  SetPictureAbove(d.PictureAbove != 0);
  if (Owner) Owner->SetModified(true, false);
  // Comes last, so the handler is sought under the new event name.
  if (d.JumpToHandler && gJumpToHandler) gJumpToHandler(Owner, EventName);
  return true;
}

//--- option

TOptionObject::TOptionObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height)
    : TBlankObject(owner, x, y, width, height) {
  TypeCode = kOptionObject;
  CursorStop = 1, KindByteB = 1, AutoShift = 1, AutoSize = 0, KindVersion = kButtonVersion;
  if (owner) {
    Variable = Caption = trw::UiText(10421) + std::to_string(++owner->OptionCounter);
    EventName = trw::UiText(10423) + Variable;
  }
  RebuildIdent();
}

void TOptionObject::Store(TDataStream& s) {
  KindVersion = kButtonVersion;
  // Bits 1 and 2 carry Decl: 1 sets 2, 2 sets 4, and other values set neither. A font with Decl 2
  // gives 5 in the low bits.
  Flags = uint8_t((Flags & ~7) | (Font.HasFont() ? 1 : 0) | (Decl == 1 ? 2 : Decl == 2 ? 4 : 0));
  StoreBase(s);
  WriteTexts(s, {&Variable, &Caption, &EventName, &Comment});
  if (Flags & 1) Font.Store(s);
}

bool TOptionObject::LoadRecord(TDataStream& s) {
  if (!TBlankObject::LoadRecord(s)) return false;
  if (!ReadTexts(s, {&Variable, &Caption, &EventName, &Comment})) return false;
  Font.SetDesc(nullptr);
  if (KindVersion >= 1 && (Flags & 1)) Font.Load(s);
  if (KindVersion < 1) Flags &= uint8_t(~1);
  // Bit 2 wins if both are set, so Flags 6 loads as Decl 2.
  Decl = Flags & 4 ? 2 : Flags & 2 ? 1 : 0;
  // Runs after each place here that sets Variable: construction, loading, copying and editing.
  RebuildIdent();
  KindVersion = kButtonVersion;
  return s.Status == 0;
}

void TOptionObject::GetPixelRect(RECT& r) { ControlPixelRect(*this, r); }

void TOptionObject::Paint(HDC dc, int) {
  RECT r;
  GetPixelRect(r);
  if (!dc || IsRectEmpty(&r)) return;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(dc, &r, face);
  DeleteObject(face);
  const LONG side = r.bottom - r.top;
  // The box is as wide as the row is high: a height of 20 gives an 18 pixel box, and the caption
  // starts 20 from the left.
  RECT box{r.left + 1, r.top + 1, r.left + side - 1, r.bottom - 1};
  DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  RECT caption{r.left + side, r.top, r.right, r.bottom};
  HFONT made = Font.HasFont() ? nullptr : OwnerFont(Owner, false);
  DrawCaption(dc, Caption, caption, Font.GetHandle(made), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (made) DeleteObject(made);
}

void TOptionObject::GetKindName(std::string& text) { text = KindWithSize(10421, *this); }

void TOptionObject::Assign(const TBlankObject& source) {
  TBlankObject::Assign(source);
  if (!IsOptionObject(&source) || &source == this) return;
  auto& o = static_cast<const TOptionObject&>(source);
  Variable = o.Variable, Caption = o.Caption, EventName = o.EventName, Comment = o.Comment, Decl = o.Decl;
  Font.SetDesc(o.Font.GetDesc());
  RebuildIdent();
}

bool TOptionObject::EditOptions(RECT& rect) {
  TButtonOptionsData d;
  d.Name = Variable, d.Decl = Decl, d.Caption = Caption, d.Comment = Comment, d.EventName = Cut50(EventName);
  LOGFONTA normal;
  PageFontDesc(Owner, false, normal);
  Font.CopyOrDefault(normal, d.Font);
  if (!gButtonOptionsDialog || !gButtonOptionsDialog(Owner, d, true)) return false;
  rect = {X, Y, Width, Height};
  // A Decl above 2 falls back to 0, as the record has bits only for 1 and 2.
  Variable = d.Name, Decl = d.Decl <= 2 ? d.Decl : 0, Caption = d.Caption, Comment = d.Comment;
  EventName = Cut50(d.EventName);
  Font.SetUnlessEqual(normal, d.Font);
  RebuildIdent();
  if (Owner) Owner->SetModified(true, false);
  if (d.JumpToHandler && gJumpToHandler) gJumpToHandler(Owner, EventName);
  return true;
}
