// The XML forms of frames, pictures and page breaks, written and read at a
// cursor through the blank files' helpers. A writer stops at the first
// failing step; a reader leaves what is missing as it was and fails only when
// the cursor cannot return to the object's node.
#include "blanks/BlankObjectXml.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "blanks/TButtonObject.h"
#include "blanks/TChartObject.h"
#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blanks/XmlHelpers.h"
#include "editors/TUniEditor.h"
#include "formula/builtins/ChartData.h"

namespace {
// The result is a temporary that lives until the end of the full expression, long enough for the
// helper call it is passed to.
PStr P(const char* text) { return PStr(std::string_view(text)); }

// CreateBlankObjectXml picks the object's class by this word, so a word written here can be read
// back only if its table has it too.
bool PutType(const unsigned char* cursor, const char* word) { return XmlPutAttr(cursor, P("type"), word); }

// XmlAddChild moves the cursor onto the new child, so the text lands there and XmlToParent must
// follow before a sibling is added. When a step in between fails, the cursor stays on the child,
// and the callers give up on the whole object.
bool WriteIntChild(const unsigned char* cursor, const char* name, int32_t value) {
  return XmlAddChild(cursor, P(name)) && XmlPutTextInt(cursor, value) && XmlToParent(cursor);
}

// A child whose text is an integer: found and valid, it is handed to take.
template <class Take>
bool ReadIntChild(const unsigned char* cursor, const char* name, Take take) {
  // A missing child counts as success: the caller's && chain goes on and the old value stays.
  if (!XmlFindChild(cursor, P(name))) return true;
  int32_t v;
  // A text that is no integer only skips take; the cursor still goes back to the parent and the
  // read goes on.
  if (XmlGetTextInt(cursor, v)) take(v);
  return XmlToParent(cursor);
}

bool WriteTextChild(const unsigned char* cursor, const char* name, const std::string& text) {
  return XmlAddChild(cursor, P(name)) && XmlPutText(cursor, text.c_str()) && XmlToParent(cursor);
}

// A child whose text is there replaces the text.
bool ReadTextChild(const unsigned char* cursor, const char* name, std::string& text) {
  if (!XmlFindChild(cursor, P(name))) return true;
  PStr t;
  if (XmlGetText(cursor, t)) text = std::string(t.View());
  return XmlToParent(cursor);
}

bool WriteFontChild(const unsigned char* cursor, const LOGFONTA& font) {
  // The node works through the cursor and is not tied to one element: made before the child is
  // added, it still writes the settings into the "font" child once the cursor stands there.
  TBlankXmlNode node(cursor);
  return XmlAddChild(cursor, P("font")) && WriteFontSettings(node, font) && XmlToParent(cursor);
}

// A "font" child read into a zeroed description; found: the flag is set.
bool ReadFontChild(const unsigned char* cursor, std::unique_ptr<LOGFONTA>& font, bool& found) {
  found = false;
  // Success with found still false means there was no child. Callers raise their font flag by
  // found and not by the return value.
  if (!XmlFindChild(cursor, P("font"))) return true;
  found = true;
  TBlankXmlNode node(cursor);
  LOGFONTA f{};
  // Unreadable settings fail the object with the cursor still on the child, and the caller's font
  // is not touched, because it is replaced only after a full read.
  if (!ReadFontSettings(node, f)) return false;
  font = std::make_unique<LOGFONTA>(f);
  return XmlToParent(cursor);
}

// "decl": missing 0, "local" 1, "common" 2, another word leaves it.
void ReadDeclAttr(const unsigned char* cursor, int& decl) {
  PStr w;
  // Here a missing attribute does change the value, unlike a missing child elsewhere, because
  // WriteDeclAttr writes nothing for 0 and absence is how 0 is stored.
  if (!XmlGetAttr(cursor, P("decl"), w)) decl = 0;
  else if (w.View() == "local") decl = 1;
  else if (w.View() == "common") decl = 2;
}

bool WriteDeclAttr(const unsigned char* cursor, int decl) {
  // A value other than 1 or 2 writes no attribute and still succeeds; ReadDeclAttr then gives 0
  // for it.
  return decl == 1 ? XmlPutAttr(cursor, P("decl"), "local") : decl == 2 ? XmlPutAttr(cursor, P("decl"), "common") : true;
}

bool ReadAttrText(const unsigned char* cursor, const char* name, std::string& text) {
  PStr t;
  // On false the text keeps its old value, so the callers here ignore the result and treat the
  // attribute as optional.
  if (!XmlGetAttr(cursor, P(name), t)) return false;
  text = std::string(t.View());
  return true;
}

bool WriteColorChild(const unsigned char* cursor, const char* name, const std::optional<uint32_t>& color) {
  // An unset colour leaves no child, and ReadColorChild does not touch the optional when the child
  // is missing, so a field that starts without a colour stays without one.
  if (!color) return true;
  TBlankXmlNode node(cursor);
  return XmlAddChild(cursor, P(name)) && WriteColorAttrs(node, *color) && XmlToParent(cursor);
}

// Found, it needs all of R, G and B within 0..255.
bool ReadColorChild(const unsigned char* cursor, const char* name, std::optional<uint32_t>& color) {
  if (!XmlFindChild(cursor, P(name))) return true;
  TBlankXmlNode node(cursor);
  for (const char* c : {"R", "G", "B"}) {
    int32_t v;
    // A bad component is an error here, not a value to skip: R="256" or a missing G makes the
    // whole object fail to load. The check runs before ReadColorAttrs, so color is set only from
    // three components within range.
    if (!node.GetAttrInt(c, v) || v < 0 || v > 255) return false;
  }
  COLORREF value = 0;
  if (!ReadColorAttrs(node, value)) return false;
  color = value;
  return XmlToParent(cursor);
}

// What buttons and options share after their attributes: "location",
// "text", "comment", "event_name" and "font".
bool WriteControlChildren(TBlankObject& o, const unsigned char* cursor, const std::string& caption,
                          const std::string& comment, const std::string& eventName, const TFontHolder& font) {
  return WriteBlankLocation(o, cursor) && WriteTextChild(cursor, "text", caption) &&
         WriteTextChild(cursor, "comment", comment) && WriteTextChild(cursor, "event_name", eventName) &&
         (!font.HasFont() || WriteFontChild(cursor, *font.GetDesc()));
}

bool ReadControlChildren(TBlankObject& o, const unsigned char* cursor, std::string& caption, std::string& comment,
                         std::string& eventName, TFontHolder& font) {
  std::unique_ptr<LOGFONTA> desc;
  bool found = false;
  // The chain stops at the first failure, before the flag and the font are changed.
  if (!ReadBlankLocation(o, cursor) || !ReadTextChild(cursor, "text", caption) ||
      !ReadTextChild(cursor, "comment", comment) || !ReadTextChild(cursor, "event_name", eventName) ||
      !ReadFontChild(cursor, desc, found))
    return false;
  if (found) {
    // Bit 1 of Flags goes with a "font" child, as in the field's reader. Without the child both
    // the flag and the holder stay as they were.
    o.Flags |= 1;
    font.SetDesc(desc.get());
  }
  return true;
}

// The index is the number kept in InputType, so the order is part of the format: "date" at index 2
// is written for type 2 and read back as 2. The kInput constants must keep to the same order.
const char* const kInputWords[7] = {"string", "number", "date", "account", "dbf", "function", "time"};
}  // namespace

//--- the common part

bool WriteBlankLocation(TBlankObject& o, const unsigned char* cursor) {
  return XmlAddChild(cursor, P("location")) && XmlPutAttrInt(cursor, P("X"), o.X) &&
         XmlPutAttrInt(cursor, P("Y"), o.Y) && XmlPutAttrInt(cursor, P("Width"), o.Width) &&
         XmlPutAttrInt(cursor, P("Height"), o.Height) && XmlToParent(cursor);
}

bool ReadBlankLocation(TBlankObject& o, const unsigned char* cursor) {
  if (!XmlFindChild(cursor, P("location"))) return true;
  const char* names[] = {"X", "Y", "Width", "Height"};
  // The two arrays run in parallel, so names and fields must keep the same order. Each attribute
  // is optional by itself: a location with only X changes X and leaves the other three.
  int32_t* fields[] = {&o.X, &o.Y, &o.Width, &o.Height};
  for (int i = 0; i < 4; ++i) {
    int32_t v;
    if (XmlGetAttrInt(cursor, P(names[i]), v)) *fields[i] = v;
  }
  return XmlToParent(cursor);
}

bool WriteStateChild(const unsigned char* cursor, const char* name, bool state) {
  // The switch is kept in a "state" attribute and not as the child's text, so false is written out
  // too and can turn off a switch that is on in the object read.
  return XmlAddChild(cursor, P(name)) && XmlPutAttrBool(cursor, P("state"), state) && XmlToParent(cursor);
}

bool ReadStateChild(const unsigned char* cursor, const char* name, uint8_t& state) {
  if (!XmlFindChild(cursor, P(name))) return true;
  bool v = state != 0;
  // A value that was read ends up as exactly 1 or 0; if the attribute is missing or not readable,
  // the byte keeps what it held.
  if (XmlGetAttrBool(cursor, P("state"), v)) state = v ? 1 : 0;
  return XmlToParent(cursor);
}

//--- frame

bool TFrameObject::WriteXml(const unsigned char* cursor) {
  // The "width" child is the thickness of the line; the size of the box is the Width attribute
  // inside "location".
  return PutType(cursor, "frame") && WriteBlankLocation(*this, cursor) &&
         WriteIntChild(cursor, "width", GetLineWidth()) && WriteStateChild(cursor, "editor_stop", CursorStop) &&
         WriteStateChild(cursor, "auto_extend", AutoSize) && WriteStateChild(cursor, "auto_move", AutoShift);
}

bool TFrameObject::ReadXml(const unsigned char* cursor) {
  // The type is not checked again, since CreateBlankObjectXml chose this class by it. The line
  // width goes through its setter, while the three switches are written straight into their bytes.
  return ReadBlankLocation(*this, cursor) && ReadIntChild(cursor, "width", [&](int32_t v) { SetLineWidth(v); }) &&
         ReadStateChild(cursor, "editor_stop", CursorStop) && ReadStateChild(cursor, "auto_extend", AutoSize) &&
         ReadStateChild(cursor, "auto_move", AutoShift);
}

//--- picture

bool TImageObject::WriteXml(const unsigned char* cursor) {
  // Without a shown file the attribute is still written, as an empty text.
  return PutType(cursor, "image") && XmlPutAttr(cursor, P("file"), ShownFile ? ShownFile->Text : "") &&
         WriteBlankLocation(*this, cursor) && WriteStateChild(cursor, "frame", Framed) &&
         WriteStateChild(cursor, "center", Centered) && WriteStateChild(cursor, "print_only", PrintOnly) &&
         WriteStateChild(cursor, "stretch", Stretched) && WriteIntChild(cursor, "orientation", Rotation);
}

bool TImageObject::ReadXml(const unsigned char* cursor) {
  PStr file;
  // Only the shown name is in the element, so the one text read is handed to SetBothFiles. Without
  // the attribute the names are left alone.
  if (XmlGetAttr(cursor, P("file"), file)) SetBothFiles(std::string(file.View()).c_str());
  return ReadBlankLocation(*this, cursor) && ReadStateChild(cursor, "frame", Framed) &&
         ReadStateChild(cursor, "center", Centered) && ReadStateChild(cursor, "print_only", PrintOnly) &&
         ReadStateChild(cursor, "stretch", Stretched) &&
         ReadIntChild(cursor, "orientation", [&](int32_t v) { Rotation = uint8_t(v); });
}

//--- chart: written for the record only, no XML blank reads it back

bool TChartObject::WriteXml(const unsigned char* cursor) {
  // Data must be set before this call, as it is dereferenced at once.
  const TChartScriptObject& d = *Data;
  // "headers" stays open while the bottom, left and right titles are written, so they become its
  // children, and the extra XmlToParent closes it before "gallery". Note the names: "gallery"
  // holds ChartType, while "chart_type" holds Style.
  return PutType(cursor, "chart") && XmlPutAttr(cursor, P("variable"), VariableName().c_str()) &&
         WriteDeclAttr(cursor, DeclKind) && WriteBlankLocation(*this, cursor) &&
         WriteTextChild(cursor, "title", d.GetTitle(kTitleMain)) && XmlAddChild(cursor, P("headers")) &&
         WriteTextChild(cursor, "bottom", d.GetTitle(kTitleBottom)) &&
         WriteTextChild(cursor, "left", d.GetTitle(kTitleLeft)) &&
         WriteTextChild(cursor, "right", d.GetTitle(kTitleRight)) && XmlToParent(cursor) &&
         WriteIntChild(cursor, "gallery", d.ChartType) && WriteIntChild(cursor, "point_type", d.PointType) &&
         WriteIntChild(cursor, "chart_type", int32_t(d.Style)) && WriteIntChild(cursor, "grid", d.Grid);
}

//--- page break

bool TPageBreakObject::WriteXml(const unsigned char* cursor) {
  // A page break has only a height on the page that matters, so its "location" carries Y alone and
  // WriteBlankLocation is not used.
  return PutType(cursor, "page_break") && XmlAddChild(cursor, P("location")) &&
         XmlPutAttrInt(cursor, P("Y"), Y) && XmlToParent(cursor);
}

bool TPageBreakObject::ReadXml(const unsigned char* cursor) {
  if (!XmlFindChild(cursor, P("location"))) return true;
  int32_t v;
  if (XmlGetAttrInt(cursor, P("Y"), v)) Y = v;
  return XmlToParent(cursor);
}

//--- field

bool TFieldObject::WriteXml(const unsigned char* cursor) {
  const bool input = IsInput();
  // Both kinds keep their main text in Text: an input field writes it as "variable", an output
  // field as "expression". The type word is what tells the reader which one to expect.
  bool ok = input ? PutType(cursor, "input field") && XmlPutAttr(cursor, P("variable"), Text.c_str()) &&
                        WriteDeclAttr(cursor, GetDecl())
                  : PutType(cursor, "output field") && XmlPutAttr(cursor, P("expression"), Text.c_str());
  ok = ok && (!Ident || WriteTextChild(cursor, "ident", Ident->Name)) && WriteBlankLocation(*this, cursor) &&
       WriteTextChild(cursor, "comment", Comment) && WriteStateChild(cursor, "printing", IsPrinted()) &&
       WriteStateChild(cursor, "bold", GetBit(kFieldBold));
  if (!ok) return false;
  // The clamp works on a copy, so storing a field does not change its own Decimals.
  int16_t decimals = Decimals;
  ClampDecimals(decimals);
  if (!input) {
    // Orientation is left out only when it is 0 and bit 4 of Flags is clear. With the bit set an
    // explicit 0 is written, and the reader sets the bit again on finding the child, so "set to 0"
    // and "not set" stay distinct.
    return WriteIntChild(cursor, "dec_places", decimals) &&
           ((Flags & 4) == 0 && Orientation == 0 || WriteIntChild(cursor, "orientation", Orientation)) &&
           (!OwnFont || WriteFontChild(cursor, *OwnFont)) && WriteColorChild(cursor, "text_color", TextColor) &&
           WriteColorChild(cursor, "back_color", BackColor);
  }
  // Keeps the index inside kInputWords: an InputType of 9, say, is written as 0, "string". The
  // branches below test t, so they agree with the word written.
  const uint8_t t = InputType <= 6 ? InputType : 0;
  ok = XmlAddChild(cursor, P("input_type")) && XmlPutText(cursor, kInputWords[t]) && XmlToParent(cursor);
  if (ok && t == kInputNumber)
    ok = WriteIntChild(cursor, "dec_places", decimals) && WriteStateChild(cursor, "null_pad", GetBit(kFieldNullPad));
  if (ok && t == kInputAccount)
    ok = WriteStateChild(cursor, "last_level", IsLastLevel()) &&
         WriteStateChild(cursor, "comment_as_title", OptionBits & kFieldCommentAsTitle);
  if (ok && t != kInputString) ok = WriteStateChild(cursor, "no_validation", OptionBits & kFieldNoValidation);
  if (ok && t == kInputFunction) {
    // Indexed by GetParamType, which must be 0 to 2; the reader maps the same words back to the
    // same numbers.
    static const char* kParam[3] = {"string", "number", "date"};
    ok = WriteTextChild(cursor, "library", Source.value_or("")) &&
         WriteTextChild(cursor, "function", SourceItem.value_or("")) &&
         WriteTextChild(cursor, "param_type", kParam[GetParamType()]) &&
         WriteStateChild(cursor, "refresh", GetBit(kFieldRefresh)) &&
         WriteStateChild(cursor, "reload", GetBit(kFieldReload)) &&
         WriteStateChild(cursor, "reread", GetBit(kFieldReread));
  }
  if (ok && t == kInputDbf)
    ok = WriteTextChild(cursor, "db_file", Source.value_or("")) &&
         WriteTextChild(cursor, "field_name", SourceItem.value_or(""));
  if (ok && (t == kInputDbf || t == kInputFunction))
    ok = WriteStateChild(cursor, "button_always", OptionBits & kFieldButtonAlways) &&
         WriteStateChild(cursor, "read_only", IsReadOnly());
  return ok;
}

bool TFieldObject::ReadXml(const unsigned char* cursor) {
  PStr type;
  // The type is read again here although the object already exists, because both field words
  // create the same class and only the word gives the kind.
  if (!XmlGetAttr(cursor, P("type"), type)) return false;
  if (type.View() == "input field") FieldKind = 0;
  else if (type.View() == "output field") FieldKind = 1;
  else return false;
  // IsInput must be asked after FieldKind is set, since it decides which children are read below.
  const bool input = IsInput();
  if (input) {
    ReadAttrText(cursor, "variable", Text);
    // Starts from the present value, so that an unknown word in "decl" keeps it.
    int decl = GetDecl();
    ReadDeclAttr(cursor, decl);
    SetDecl(decl);
  } else {
    ReadAttrText(cursor, "expression", Text);
  }
  if (XmlFindChild(cursor, P("ident"))) {
    PStr t;
    // A child that is there replaces the identifier even when its text cannot be read, then with
    // an empty name; without the child the old one stays.
    SetIdent(XmlGetText(cursor, t) ? std::string(t.View()) : "", 0);
    if (!XmlToParent(cursor)) return false;
  }
  if (!ReadBlankLocation(*this, cursor) || !ReadTextChild(cursor, "comment", Comment)) return false;
  // The two switches of kind byte A, each through a byte the child may set.
  auto readBit = [&](const char* name, uint8_t bit, bool inverted) {
    // With inverted, the child says the opposite of the stored bit. For "printing" over
    // kFieldNotPrinted, a set bit starts v at 0; state true makes v 1 and clears the bit. If the
    // child is missing, v is unchanged and the bit is written back as it was.
    uint8_t v = GetBit(bit) != inverted;
    if (!ReadStateChild(cursor, name, v)) return false;
    SetBit(bit, (v != 0) != inverted);
    return true;
  };
  auto readOption = [&](const char* name, uint16_t bit) {
    uint8_t v = (OptionBits & bit) != 0;
    if (!ReadStateChild(cursor, name, v)) return false;
    // Changes the one bit and keeps the others; the cast is there because the operators widen to
    // int.
    OptionBits = uint16_t(v ? OptionBits | bit : OptionBits & ~bit);
    return true;
  };
  auto readDecimals = [&] {
    return ReadIntChild(cursor, "dec_places", [&](int32_t v) {
      // Values outside -1..6 become -1, so 7 is read as -1. The range is tested on the full
      // integer before narrowing; otherwise 65538 would be cut to 2 and pass.
      Decimals = int16_t(v >= -1 && v <= 6 ? v : -1);
    });
  };
  if (!readBit("printing", kFieldNotPrinted, true) || !readBit("bold", kFieldBold, false)) return false;
  if (!input) {
    bool found = false;
    // Finding "orientation" also sets bit 4 of Flags, which is what makes the writer store the
    // child again when the value is 0.
    if (!readDecimals() ||
        !ReadIntChild(cursor, "orientation", [&](int32_t v) { Orientation = uint8_t(v), Flags |= 4; }) ||
        !ReadFontChild(cursor, OwnFont, found))
      return false;
    if (found) Flags |= 1;
    if (!ReadColorChild(cursor, "text_color", TextColor) || !ReadColorChild(cursor, "back_color", BackColor))
      return false;
  } else {
    // This child is required, unlike the others: without it, or with a word not in kInputWords,
    // the field is refused, because the type decides which children are read next.
    if (!XmlFindChild(cursor, P("input_type"))) return false;
    PStr word;
    // Stays -1 when the text is missing or matches no word.
    int t = -1;
    if (XmlGetText(cursor, word))
      for (int i = 0; i < 7; ++i)
        if (word.View() == kInputWords[i]) t = i;
    if (t < 0 || !XmlToParent(cursor)) return false;
    InputType = uint8_t(t);
    bool ok = true;
    // Only the children that belong to the type are looked for, under the same conditions as in
    // the writer; those of another type are ignored.
    if (t == kInputNumber) ok = readDecimals() && readBit("null_pad", kFieldNullPad, false);
    // "last_level" is stored inverted as kFieldAnyLevel, so state true clears that bit.
    if (ok && t == kInputAccount)
      ok = readBit("last_level", kFieldAnyLevel, true) && readOption("comment_as_title", kFieldCommentAsTitle);
    if (ok && t != kInputString) ok = readOption("no_validation", kFieldNoValidation);
    if (ok && t == kInputFunction) {
      // ReadTextChild needs plain strings, so the optionals are read through locals. Afterwards
      // both are set: a name that was unset and has no child becomes an empty text.
      std::string lib = Source.value_or(""), fn = SourceItem.value_or(""), param;
      ok = ReadTextChild(cursor, "library", lib) && ReadTextChild(cursor, "function", fn);
      Source = lib, SourceItem = fn;
      if (ok && XmlFindChild(cursor, P("param_type"))) {
        PStr p;
        XmlGetText(cursor, p);
        // A word other than "number" or "date" gives 0, string; a missing child leaves the
        // parameter type as it is.
        SetParamType(p.View() == "number" ? 1 : p.View() == "date" ? 2 : 0);
        ok = XmlToParent(cursor);
      }
      ok = ok && readBit("refresh", kFieldRefresh, false) && readBit("reload", kFieldReload, false) &&
           readBit("reread", kFieldReread, false);
    }
    if (ok && t == kInputDbf) {
      std::string file = Source.value_or(""), field = SourceItem.value_or("");
      ok = ReadTextChild(cursor, "db_file", file) && ReadTextChild(cursor, "field_name", field);
      Source = file, SourceItem = field;
    }
    if (ok && (t == kInputDbf || t == kInputFunction)) {
      uint8_t ro = IsReadOnly();
      ok = readOption("button_always", kFieldButtonAlways) && ReadStateChild(cursor, "read_only", ro);
      SetReadOnly(ro != 0);
    }
    if (!ok) return false;
  }
  // Runs last, when kind, type and switches are all in place; the failing returns above skip it.
  Normalize(false);
  return true;
}

//--- button and option

bool TButtonObject::WriteXml(const unsigned char* cursor) {
  // The "image" child is written only with a picture: its text is the file name and its "vert"
  // attribute tells that the picture stands above the caption.
  return PutType(cursor, "button") && XmlPutAttr(cursor, P("name"), Name.c_str()) &&
         WriteControlChildren(*this, cursor, Caption, Comment, EventName, Font) &&
         (!HasPicture() || (XmlAddChild(cursor, P("image")) && XmlPutText(cursor, Image.GetFileName().c_str()) &&
                            XmlPutAttrBool(cursor, P("vert"), IsPictureAbove()) && XmlToParent(cursor)));
}

bool TButtonObject::ReadXml(const unsigned char* cursor) {
  ReadAttrText(cursor, "name", Name);
  if (!ReadControlChildren(*this, cursor, Caption, Comment, EventName, Font)) return false;
  if (XmlFindChild(cursor, P("image"))) {
    // The child's presence alone turns the picture on; if its text cannot be read, the file name
    // becomes empty.
    Flags |= 2;
    PStr t;
    Image.SetFileName(XmlGetText(cursor, t) ? std::string(t.View()) : "");
    bool above = IsPictureAbove();
    if (XmlGetAttrBool(cursor, P("vert"), above)) SetPictureAbove(above);
    if (!XmlToParent(cursor)) return false;
  }
  return true;
}

bool TOptionObject::WriteXml(const unsigned char* cursor) {
  return PutType(cursor, "checkbox") && XmlPutAttr(cursor, P("variable"), Variable.c_str()) &&
         WriteDeclAttr(cursor, Decl) && WriteControlChildren(*this, cursor, Caption, Comment, EventName, Font);
}

bool TOptionObject::ReadXml(const unsigned char* cursor) {
  ReadAttrText(cursor, "variable", Variable);
  // Goes through an int because ReadDeclAttr takes one by reference, while Decl is a byte.
  int decl = Decl;
  ReadDeclAttr(cursor, decl);
  Decl = uint8_t(decl);
  if (!ReadControlChildren(*this, cursor, Caption, Comment, EventName, Font)) return false;
  // Must follow the reading of Variable and Decl, so that it works with the new values; a failed
  // read returns before it.
  RebuildIdent();
  return true;
}

//--- made from an element

TBlankObject* CreateBlankObjectXml(TUniEditor* editor, const unsigned char* cursor) {
  PStr word;
  // The tests run in this order so that the factory is not reached through a null editor.
  if (!editor || !editor->Factory || !XmlGetAttr(cursor, P("type"), word)) return nullptr;
  // Both field words lead to one code, and the field's ReadXml tells them apart. "chart" has no
  // entry, so a chart element gives nullptr.
  static const struct {
    const char* word;
    int16_t code;
  } kWords[] = {{"frame", kFrameObject},  {"input field", kFieldObject}, {"output field", kFieldObject},
                {"page_break", kPageBreakObject}, {"image", kImageObject}, {"button", kButtonObject},
                {"checkbox", kOptionObject}};
  for (const auto& k : kWords) {
    if (word.View() != k.word) continue;
    TBlankObject* o = editor->Factory->NewElement(editor, uint16_t(k.code));
    // A half-read object is deleted here, so the caller gets either a complete object, which it
    // then holds, or nullptr. Unknown word, no object from the factory and failed read all look
    // the same to it.
    if (o && !o->ReadXml(cursor)) {
      delete o;
      o = nullptr;
    }
    return o;
  }
  return nullptr;
}
