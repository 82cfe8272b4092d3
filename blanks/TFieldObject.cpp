// The field: its switches, its record of five versions, its font and
// direction, the parameters dialog's transfer and its drawing in the editor.
//
// The record after the common part (version = the kind version byte):
//   short text          the variable or the expression
//   1                   field kind, 1 input type
//   1                   colour marks: bit 0 text, bit 1 background (version 4)
//   2                   decimals, signed
//   counted text        comment (version 1)
//   short, short        source and its item (input of types 4 and 5)
//   2                   option bits (version 3)
//   60                  own font, LOGFONTA (version 2, flags bit 0)
//   1                   orientation (flags bit 2)
//   counted text        identifier name (flags bit 3)
//   4, 4                text and background colour (output, by the marks)
#include "blanks/TFieldObject.h"

#include <algorithm>
#include <cstring>

#include "blanks/BlankDevice.h"
#include "blanks/BlankRecordIo.h"
#include "core/UiText.h"
#include "editors/DefinitionJump.h"
#include "editors/TUniEditor.h"
#include "winframe/CompactFont.h"

// Keeps a field of a blank, for input or output, and handles its record, font, drawing and
// editing. Its settings are spread over the bit sets Flags, KindByteA and OptionBits and a group
// of optional members, and the flag bits tell LoadRecord which optional parts follow in the
// stream. EditOptions unpacks this state for the installed dialog, packs the answer back and lets
// Normalize settle what depends on the field kind. Both hooks start empty: without the dialog
// EditOptions returns false, and without the name collector the dialog gets no other names.
TFieldOptionsDialogFn gFieldOptionsDialog = nullptr;
TBlankNamesFn gCollectBlankNames = nullptr;

namespace {
// Store always writes this version, while LoadRecord still accepts older ones by testing for each
// later part. A new part in the record needs a higher number and such a test.
constexpr uint8_t kFieldVersion = 4;
// Removes spaces at both ends, but not tabs or other white space.
std::string Trimmed(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  return t;
}
}  // namespace

TFieldObject::TFieldObject(TUniEditor* owner, int32_t x, int32_t y, int32_t width, int32_t height)
    : TBlankObject(owner, x, y, width, height) {
  TypeCode = kFieldObject;
  CursorStop = 1, AutoSize = 0, AutoShift = 1;
  // The decimals bit marks the number of decimals as set; an input field loaded without it gets
  // -1. KindByteB is 1 for input and 0 for output.
  KindByteA = kFieldDecimalsSet, KindByteB = 1, KindVersion = kFieldVersion;
  Text = trw::UiText(10016);
  // The owner's counter advances with each new field, so default names within one blank editor
  // differ. Without an owner the text has no number.
  if (owner) Text += std::to_string(owner->FieldCounter++);
}

bool IsInputField(const TBlankObject* o) {
  return IsFieldObject(o) && static_cast<const TFieldObject*>(o)->IsInput();
}

// Tells whether two different input fields share a variable. The comparison is exact, including
// case, and fields with an empty name never match.
bool SameInputVariable(const TBlankObject* a, const TBlankObject* b) {
  if (a == b || !IsInputField(a) || !IsInputField(b)) return false;
  auto& fa = *static_cast<const TFieldObject*>(a);
  auto& fb = *static_cast<const TFieldObject*>(b);
  return !fa.Text.empty() && fa.Text == fb.Text;
}

//--- switches

bool TFieldObject::SetBit(uint8_t bit, bool on) {
  // The former state is returned, so a caller can put it back later.
  bool old = GetBit(bit);
  KindByteA = uint8_t(on ? KindByteA | bit : KindByteA & ~bit);
  return old;
}

// Common wins should both bits be set, though SetDecl never leaves them so.
int TFieldObject::GetDecl() const {
  return OptionBits & kFieldDeclCommon ? 2 : OptionBits & kFieldDeclLocal ? 1 : 0;
}

void TFieldObject::SetDecl(int decl) {
  // Both bits are cleared first, which keeps the two kinds exclusive. A number other than 1 or 2
  // means the default.
  OptionBits &= uint16_t(~(kFieldDeclLocal | kFieldDeclCommon));
  if (decl == 1) OptionBits |= kFieldDeclLocal;
  if (decl == 2) OptionBits |= kFieldDeclCommon;
}

int TFieldObject::GetParamType() const {
  // The type sits in bits 4 and 5 of Flags: 0x2C gives 2. The pattern with both bits set has no
  // meaning here and reads as 0.
  int bits = (Flags >> 4) & 3;
  return bits == 1 ? 1 : bits == 2 ? 2 : 0;
}

void TFieldObject::SetParamType(int type) {
  Flags = uint8_t((Flags & ~0x30) | (type == 1 ? 0x10 : type == 2 ? 0x20 : 0));
}

uint8_t TFieldObject::GetParamValueType() const {
  int t = GetParamType();
  // The result doesn't follow the order of the parameter types: 0 gives 2, 1 gives 1 and 2 gives
  // 3.
  return t == 1 ? 1 : t == 2 ? 3 : 2;
}

// Keeps Ident and flag bit 3 in step, since Store decides by the bit whether a name is written. An
// empty name removes both.
void TFieldObject::SetIdent(const std::string& name, int32_t number) {
  if (name.empty()) {
    Ident.reset();
    Flags &= uint8_t(~8);
    return;
  }
  Ident = std::make_unique<TIdentItem>(name, number);
  Flags |= 8;
}

// Brings dependent members in line with the field kind. An output field falls back to the string
// input type, so a leftover source type can't take effect when it is turned into an input field.
void TFieldObject::Normalize(bool afterEdit) {
  if (FieldKind != 0) {
    InputType = kInputString;
    KindByteB = 0;
  } else {
    KindByteB = 1;
    // Only a string input may be higher than one row. The rule applies after editing only;
    // otherwise the height is left as it is.
    if (afterEdit && InputType != kInputString && Height > 1) Height = 1;
  }
  ClampDecimals(Decimals);
}

int TFieldObject::InputTypeToListIndex(int type) {
  static const int kIndex[7] = {0, 1, 2, 4, 5, 6, 3};
  return type >= 0 && type <= 6 ? kIndex[type] : type;
}

int TFieldObject::ListIndexToInputType(int index) {
  static const int kType[7] = {0, 1, 2, 6, 3, 4, 5};
  return index >= 0 && index <= 6 ? kType[index] : index;
}

//--- the record

void TFieldObject::Store(TDataStream& s) {
  // The bits that announce the font and the orientation have to be settled before the common part
  // is written, because the reader relies on them to find its way through the rest.
  Flags = uint8_t(OwnFont ? Flags | 1 : Flags & ~1);
  if (Orientation != 0) Flags |= 4;
  KindVersion = kFieldVersion;
  StoreBase(s);
  WriteShortText(s, Text);
  StreamWriteU8(s, FieldKind);
  StreamWriteU8(s, InputType);
  const bool output = FieldKind != 0;
  // Only output fields record colours. An input field may still hold some, but its marks are 0 and
  // no colour values follow.
  uint8_t marks = output ? uint8_t((TextColor ? 1 : 0) | (BackColor ? 2 : 0)) : 0;
  StreamWriteU8(s, marks);
  StreamWriteU16(s, uint16_t(Decimals));
  WriteCountedText(s, Comment, false);
  if (!output && (InputType == kInputDbf || InputType == kInputFunction)) {
    // A missing source is written as an empty text, so after loading it is present but empty.
    WriteShortText(s, Source.value_or(""));
    WriteShortText(s, SourceItem.value_or(""));
  }
  StreamWriteU16(s, OptionBits);
  if (OwnFont) s.Write(OwnFont.get(), sizeof(LOGFONTA));
  if (Flags & 4) StreamWriteU8(s, Orientation);
  // Goes by the flag bit. Should the bit be set without an identifier, an empty text keeps the
  // reader in step, and LoadRecord makes no identifier from it.
  if (Flags & 8) WriteCountedText(s, Ident ? Ident->Name : "", false);
  if (marks & 1) StreamWriteU32(s, *TextColor);
  if (marks & 2) StreamWriteU32(s, *BackColor);
}

bool TFieldObject::LoadRecord(TDataStream& s) {
  if (!TBlankObject::LoadRecord(s)) return false;
  // The version from the record is saved here because KindVersion is raised to the current one at
  // the end. Every test on the layout must use this copy.
  const uint8_t version = KindVersion;
  ReadShortText(s, Text);
  FieldKind = StreamReadU8(s);
  InputType = StreamReadU8(s);
  uint8_t marks = version >= 4 ? StreamReadU8(s) : 0;
  // The cast restores the sign: 0xFFFF in the stream becomes -1.
  Decimals = int16_t(StreamReadU16(s));
  Comment.clear();
  if (version >= 1) ReadCountedText(s, Comment, false);
  Source.reset(), SourceItem.reset();
  if (FieldKind == 0 && (InputType == kInputDbf || InputType == kInputFunction)) {
    std::string a, b;
    ReadShortText(s, a);
    ReadShortText(s, b);
    Source = a, SourceItem = b;
  }
  // EditOptions hands this -1 to the dialog as 0, by way of DecimalsPlus1.
  if (FieldKind == 0 && !GetBit(kFieldDecimalsSet)) Decimals = -1;
  OptionBits = version >= 3 ? StreamReadU16(s) : 0;
  OwnFont.reset();
  // Before version 2 no font follows even if bit 0 is set. Reading one would swallow the next 60
  // bytes, so the bit is cleared below instead.
  if (version >= 2 && (Flags & 1)) {
    OwnFont = std::make_unique<LOGFONTA>();
    s.Read(OwnFont.get(), sizeof(LOGFONTA));
  }
  if (version < 2) Flags &= uint8_t(~1);
  Orientation = Flags & 4 ? StreamReadU8(s) : 0;
  Ident.reset();
  if (Flags & 8) {
    std::string name;
    ReadCountedText(s, name, false);
    if (!name.empty()) Ident = std::make_unique<TIdentItem>(name, 0);
  }
  TextColor.reset(), BackColor.reset();
  if (FieldKind != 0 && (marks & 1)) TextColor = StreamReadU32(s);
  if (FieldKind != 0 && (marks & 2)) BackColor = StreamReadU32(s);
  KindByteB = FieldKind == 0 ? 1 : 0;
  KindVersion = kFieldVersion;
  // The stream's state is checked once, after all the reads. When this returns false the field may
  // be partly filled and should not be used.
  return s.Status == 0;
}

//--- fonts and direction

void TFieldObject::SetFont(const LOGFONTA& font) {
  LOGFONTA normal, bold;
  PageFontDesc(Owner, false, normal);
  PageFontDesc(Owner, true, bold);
  // A font equal to one of the two page fonts is kept only as the bold switch, so the field goes
  // on following the page font. The comparison covers every byte, including those after the end of
  // the face name.
  if (memcmp(&font, &normal, sizeof font) == 0) {
    SetBit(kFieldBold, false);
    OwnFont.reset();
  } else if (memcmp(&font, &bold, sizeof font) == 0) {
    SetBit(kFieldBold, true);
    OwnFont.reset();
  } else {
    OwnFont = std::make_unique<LOGFONTA>(font);
  }
}

// Returns true when a font was made that the caller must delete. False means the owner's font,
// which must not be deleted, or a null font if creation failed.
bool TFieldObject::GetFieldFont(HFONT& font, bool useBold, bool keepScale) {
  const bool bold = useBold || GetBit(kFieldBold);
  LOGFONTA desc;
  if (OwnFont) desc = *OwnFont;
  else PageFontDesc(Owner, bold, desc);
  if (IsRotatedOutput()) {
    // Angles are in tenths of a degree, counted counterclockwise. Orientation 1 turns the text by
    // 270 degrees, so it runs downward, and orientation 3 by 90, so it runs upward.
    static const LONG kAngle[4] = {0, 2700, 1800, 900};
    desc.lfEscapement = desc.lfOrientation = kAngle[Orientation & 3];
  }
  // The editor's ready font is the normal one; the others are made here.
  if (!OwnFont && !IsRotatedOutput() && !bold && Owner && Owner->Font) {
    font = Owner->Font;
    return false;
  }
  // With keepScale the description is used as it stands; otherwise MakeScreenFont makes the screen
  // version from it.
  font = keepScale ? CreateFontIndirectA(&desc) : MakeScreenFont(desc);
  return font != nullptr;
}

// Gives the corner where turned text begins: top right when it runs downward, bottom right when
// upside down, bottom left when it runs upward. Other orientations leave x and y as the caller set
// them.
void TFieldObject::RotatedTextOrigin(const RECT& r, int32_t& x, int32_t& y, bool inset) const {
  const int32_t in = inset ? 2 : 0;
  switch (Orientation) {
    case 1: x = r.right - in, y = r.top; break;
    case 2: x = r.right - in, y = r.bottom - in; break;
    case 3: x = r.left, y = r.bottom - in; break;
    default: break;
  }
}

//--- drawing in the blank editor

void TFieldObject::Paint(HDC dc, int) {
  TBlankDevice d{Owner, false};
  if (!dc || !d.Usable()) return;
  const int32_t g = d.RowGap();
  POINT p0 = d.Cell(X, Y);
  SIZE size = d.Cells(Width, Height);
  // The box reaches half the row gap plus one pixel above and below the cells. With a gap of 4
  // that is 3 pixels on either side.
  RECT box{p0.x + 1, p0.y - g / 2 - 1, p0.x + size.cx - 1, p0.y + size.cy + g / 2 + 1};
  COLORREF text = TextColor ? COLORREF(*TextColor) : GetSysColor(COLOR_WINDOWTEXT);
  COLORREF back = BackColor ? COLORREF(*BackColor) : GetSysColor(COLOR_BTNFACE);
  HBRUSH brush = CreateSolidBrush(back);
  // The fill also covers the places of the frame and the bevel, which are drawn last and so stay
  // on top of background and text.
  RECT inside{box.left + 2, box.top + 2, box.right, box.bottom};
  FillRect(dc, &inside, brush);
  DeleteObject(brush);
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  SetBkMode(dc, OPAQUE);
  HFONT font = nullptr;
  // Bold is always requested, so the editor shows fields in the bold page font whatever their
  // switch says. A field with its own font ignores the request.
  bool made = GetFieldFont(font, true, false);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT tr{box.left + 4, p0.y, box.right - 4, box.bottom};
  if (IsRotatedOutput()) {
    int32_t x = tr.left, y = tr.top;
    RotatedTextOrigin(tr, x, y, true);
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &tr, Text.c_str(), UINT(Text.size()), nullptr);
  } else {
    DrawTextA(dc, Text.c_str(), int(Text.size()), &tr, DT_NOPREFIX | DT_EXTERNALLEADING);
  }
  // The old font is selected again before the made one is deleted. The flag protects the owner's
  // font from being deleted here.
  SelectObject(dc, oldFont);
  if (made) DeleteObject(font);
  HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
  FrameRect(dc, &box, frame);
  DeleteObject(frame);
  // Sunken for output, raised for input.
  const bool sunken = FieldKind != 0;
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  // The first pen draws the left and top edges, the second the right and bottom ones. Swapping
  // dark and light turns the sunken look into the raised one.
  HGDIOBJ oldPen = SelectObject(dc, sunken ? dark : light);
  for (int i = 1; i <= 2; ++i) {
    MoveToEx(dc, box.left + i, box.bottom - 1 - i, nullptr);
    LineTo(dc, box.left + i, box.top + i);
    LineTo(dc, box.right - i, box.top + i);
  }
  SelectObject(dc, sunken ? light : dark);
  for (int i = 1; i <= 2; ++i) {
    MoveToEx(dc, box.left + i, box.bottom - 1 - i, nullptr);
    LineTo(dc, box.right - 1 - i, box.bottom - 1 - i);
    // LineTo leaves out its end point, so the line aims one pixel higher to include the corner.
    LineTo(dc, box.right - 1 - i, box.top + i - 1);
  }
  SelectObject(dc, oldPen);
  DeleteObject(dark);
  DeleteObject(light);
}

void TFieldObject::GetKindName(std::string& text) {
  text = Trimmed(trw::UiText(10135)) + "   " + trw::UiText(FieldKind == 0 ? 10243 : 10248) + " : ";
  if (FieldKind == 0) {
    static const int kType[7] = {10244, 10245, 10246, 10247, 10313, 10314, 10455};
    // An input type beyond the table adds no type name, which also keeps the index inside it.
    if (InputType <= 6) text += trw::UiText(kType[InputType]);
  }
  text += std::to_string(Width) + "x" + std::to_string(Height);
}

void TFieldObject::Assign(const TBlankObject& source) {
  TBlankObject::Assign(source);
  // A source that is not a field gives only the common part. For the field itself there is nothing
  // left to copy.
  if (!IsFieldObject(&source) || &source == this) return;
  auto& f = static_cast<const TFieldObject&>(source);
  Text = f.Text;
  if (f.Ident) Ident = std::make_unique<TIdentItem>(f.Ident->Name, 0);
  FieldKind = f.FieldKind, InputType = f.InputType, Decimals = f.Decimals, Orientation = f.Orientation;
  Comment = f.Comment, Source = f.Source, SourceItem = f.SourceItem, OptionBits = f.OptionBits;
  // The font is copied, not shared, as each field owns its description.
  OwnFont = f.OwnFont ? std::make_unique<LOGFONTA>(*f.OwnFont) : nullptr;
  if (f.FieldKind != 0) TextColor = f.TextColor, BackColor = f.BackColor;
}

//--- the parameters dialog

bool TFieldObject::EditOptions(RECT& rect) {
  // Position and size are filled in even if the dialog is cancelled; the new size replaces them
  // only after OK.
  rect = {X, Y, Width, Height};
  TFieldOptionsData d;
  d.Text = Text, d.Decl = uint8_t(GetDecl()), d.Comment = Comment, d.IdentName = Ident ? Ident->Name : "";
  d.FieldKind = FieldKind, d.InputIndex = uint8_t(InputTypeToListIndex(InputType));
  d.Width = Width, d.Height = Height, d.DecimalsPlus1 = Decimals + 1;
  const uint8_t a = KindByteA;
  // The first two options are shown the other way round, as "printed" rather than "not printed".
  // With no bits set in KindByteA or OptionBits the dialog therefore starts with options 3.
  d.Options = uint16_t((a & kFieldNotPrinted ? 0 : 1) | (a & kFieldAnyLevel ? 0 : 2) | (a & kFieldBold ? 4 : 0) |
                       (a & kFieldNullPad ? 8 : 0) | (a & kFieldRefresh ? 16 : 0) | (a & kFieldReload ? 32 : 0) |
                       (a & kFieldReread ? 64 : 0) | (OptionBits & kFieldNoValidation ? 128 : 0) |
                       (OptionBits & kFieldCommentAsTitle ? 256 : 0) | (OptionBits & kFieldButtonAlways ? 512 : 0));
  d.Source = Source.value_or(""), d.SourceItem = SourceItem.value_or("");
  d.ParamType = uint8_t(GetParamType()), d.Editable = !IsReadOnly();
  PageFontDesc(Owner, false, d.NormalFont);
  PageFontDesc(Owner, true, d.BoldFont);
  d.Font = OwnFont ? *OwnFont : GetBit(kFieldBold) ? d.BoldFont : d.NormalFont;
  d.Orientation = Orientation;
  d.HasTextColor = TextColor.has_value(), d.TextColor = TextColor.value_or(0);
  d.HasBackColor = BackColor.has_value(), d.BackColor = BackColor.value_or(0);
  if (gCollectBlankNames) d.OtherNames = gCollectBlankNames(Owner, this);
  // Up to here only the transfer data has been filled, so Cancel leaves the field as it was.
  if (!gFieldOptionsDialog || !gFieldOptionsDialog(Owner, d)) return false;

  Text = d.Text.substr(0, 255);
  SetDecl(d.Decl);
  Comment = d.Comment;
  SetIdent(Trimmed(d.IdentName), 0);
  const uint16_t o = d.Options;
  // Mirrors the packing above bit by bit, with the first two inverted again. A change in one place
  // needs the same change in the other.
  uint8_t bits = uint8_t((o & 1 ? 0 : kFieldNotPrinted) | (o & 2 ? 0 : kFieldAnyLevel) | (o & 4 ? kFieldBold : 0) |
                         (o & 8 ? kFieldNullPad : 0) | (o & 16 ? kFieldRefresh : 0) | (o & 32 ? kFieldReload : 0) |
                         (o & 64 ? kFieldReread : 0));
  // The decimals bit is always set after editing, or the next load of an input field would replace
  // the chosen decimals with -1.
  KindByteA = uint8_t(bits | kFieldDecimalsSet);
  // The declaration bits were set by SetDecl a few lines earlier and must survive; the other bits
  // are rebuilt from the options.
  OptionBits = uint16_t((OptionBits & (kFieldDeclLocal | kFieldDeclCommon)) | (o & 128 ? kFieldNoValidation : 0) |
                        (o & 256 ? kFieldCommentAsTitle : 0) | (o & 512 ? kFieldButtonAlways : 0));
  Decimals = int16_t(d.DecimalsPlus1 - 1);
  InputType = uint8_t(ListIndexToInputType(d.InputIndex));
  FieldKind = d.FieldKind;
  rect.right = d.Width, rect.bottom = d.Height;
  Height = d.Height;  // the height rule of normalising looks at the new one
  Source = d.Source, SourceItem = d.SourceItem;
  SetParamType(d.ParamType);
  SetReadOnly(!d.Editable);
  const bool output = FieldKind != 0;
  // A font equal to a page font is not stored as the field's own, as bold is already carried by
  // its option bit. Input fields never keep their own font.
  bool ownFont = output && !SameFont(d.Font, d.NormalFont) && !SameFont(d.Font, d.BoldFont);
  OwnFont = ownFont ? std::make_unique<LOGFONTA>(d.Font) : nullptr;
  Orientation = d.Orientation;
  TextColor.reset(), BackColor.reset();
  if (output && d.HasTextColor) TextColor = d.TextColor;
  if (output && d.HasBackColor) BackColor = d.BackColor;
  Normalize(true);
  // Normalize may have reduced the height, so the caller gets the final one. A number field
  // entered with 3 rows comes back with 1. The new width is passed on only through rect.
  rect.bottom = Height;
  if (Owner) Owner->SetModified(true, false);
  if (!d.JumpLibrary.empty())
    if (TDefinitionJump* jump = TDefinitionJump::Create(d.JumpLibrary, d.JumpFunction)) {
      // The jump comes last, when the field already holds its new settings, and is deleted here
      // after it has run.
      jump->Execute();
      delete jump;
    }
  return true;
}
