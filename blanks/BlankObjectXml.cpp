// The XML forms of frames, pictures and page breaks, written and read at a
// cursor through the blank files' helpers. A writer stops at the first
// failing step; a reader leaves what is missing as it was and fails only when
// the cursor cannot return to the object's node.
#include "blanks/BlankObjectXml.h"

#include <cstring>
#include <string>

#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blanks/XmlHelpers.h"
#include "editors/TUniEditor.h"

namespace {
PStr P(const char* text) { return PStr(std::string_view(text)); }

bool PutType(const unsigned char* cursor, const char* word) { return XmlPutAttr(cursor, P("type"), word); }

bool WriteIntChild(const unsigned char* cursor, const char* name, int32_t value) {
  return XmlAddChild(cursor, P(name)) && XmlPutTextInt(cursor, value) && XmlToParent(cursor);
}

// A child whose text is an integer: found and valid, it is handed to take.
template <class Take>
bool ReadIntChild(const unsigned char* cursor, const char* name, Take take) {
  if (!XmlFindChild(cursor, P(name))) return true;
  int32_t v;
  if (XmlGetTextInt(cursor, v)) take(v);
  return XmlToParent(cursor);
}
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
  int32_t* fields[] = {&o.X, &o.Y, &o.Width, &o.Height};
  for (int i = 0; i < 4; ++i) {
    int32_t v;
    if (XmlGetAttrInt(cursor, P(names[i]), v)) *fields[i] = v;
  }
  return XmlToParent(cursor);
}

bool WriteStateChild(const unsigned char* cursor, const char* name, bool state) {
  return XmlAddChild(cursor, P(name)) && XmlPutAttrBool(cursor, P("state"), state) && XmlToParent(cursor);
}

bool ReadStateChild(const unsigned char* cursor, const char* name, uint8_t& state) {
  if (!XmlFindChild(cursor, P(name))) return true;
  bool v = state != 0;
  if (XmlGetAttrBool(cursor, P("state"), v)) state = v ? 1 : 0;
  return XmlToParent(cursor);
}

//--- frame

bool TFrameObject::WriteXml(const unsigned char* cursor) {
  return PutType(cursor, "frame") && WriteBlankLocation(*this, cursor) &&
         WriteIntChild(cursor, "width", GetLineWidth()) && WriteStateChild(cursor, "editor_stop", CursorStop) &&
         WriteStateChild(cursor, "auto_extend", AutoSize) && WriteStateChild(cursor, "auto_move", AutoShift);
}

bool TFrameObject::ReadXml(const unsigned char* cursor) {
  return ReadBlankLocation(*this, cursor) && ReadIntChild(cursor, "width", [&](int32_t v) { SetLineWidth(v); }) &&
         ReadStateChild(cursor, "editor_stop", CursorStop) && ReadStateChild(cursor, "auto_extend", AutoSize) &&
         ReadStateChild(cursor, "auto_move", AutoShift);
}

//--- picture

bool TImageObject::WriteXml(const unsigned char* cursor) {
  return PutType(cursor, "image") && XmlPutAttr(cursor, P("file"), ShownFile ? ShownFile->Text : "") &&
         WriteBlankLocation(*this, cursor) && WriteStateChild(cursor, "frame", Framed) &&
         WriteStateChild(cursor, "center", Centered) && WriteStateChild(cursor, "print_only", PrintOnly) &&
         WriteStateChild(cursor, "stretch", Stretched) && WriteIntChild(cursor, "orientation", Rotation);
}

bool TImageObject::ReadXml(const unsigned char* cursor) {
  PStr file;
  if (XmlGetAttr(cursor, P("file"), file)) SetBothFiles(std::string(file.View()).c_str());
  return ReadBlankLocation(*this, cursor) && ReadStateChild(cursor, "frame", Framed) &&
         ReadStateChild(cursor, "center", Centered) && ReadStateChild(cursor, "print_only", PrintOnly) &&
         ReadStateChild(cursor, "stretch", Stretched) &&
         ReadIntChild(cursor, "orientation", [&](int32_t v) { Rotation = uint8_t(v); });
}

//--- page break

bool TPageBreakObject::WriteXml(const unsigned char* cursor) {
  return PutType(cursor, "page_break") && XmlAddChild(cursor, P("location")) &&
         XmlPutAttrInt(cursor, P("Y"), Y) && XmlToParent(cursor);
}

bool TPageBreakObject::ReadXml(const unsigned char* cursor) {
  if (!XmlFindChild(cursor, P("location"))) return true;
  int32_t v;
  if (XmlGetAttrInt(cursor, P("Y"), v)) Y = v;
  return XmlToParent(cursor);
}

//--- made from an element

TBlankObject* CreateBlankObjectXml(TUniEditor* editor, const unsigned char* cursor) {
  PStr word;
  if (!editor || !editor->Factory || !XmlGetAttr(cursor, P("type"), word)) return nullptr;
  static const struct {
    const char* word;
    int16_t code;
  } kWords[] = {{"frame", kFrameObject},  {"input field", kFieldObject}, {"output field", kFieldObject},
                {"page_break", kPageBreakObject}, {"image", kImageObject}, {"button", kButtonObject},
                {"checkbox", kOptionObject}};
  for (const auto& k : kWords) {
    if (word.View() != k.word) continue;
    TBlankObject* o = editor->Factory->NewElement(editor, uint16_t(k.code));
    if (o && !o->ReadXml(cursor)) {
      delete o;
      o = nullptr;
    }
    return o;
  }
  return nullptr;
}
