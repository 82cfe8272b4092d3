/*
 * Passes the reading and writing of blank XML on to the one shared session. Each cursor operation
 * first checks that the session exists and that no error is held, then stores the status it gets
 * back, so a chain of calls can run on and be checked once at its end. The typed forms convert
 * their value and go through the plain text and attribute calls. Creating, saving and freeing
 * neither check nor change the held error. The node class offers the same functions to the font
 * and colour elements.
 */
#include "blanks/XmlHelpers.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Numbers.h"

TXmlSession* BlankXmlSession = nullptr;
int32_t BlankXmlError = 0;

namespace {

const PStr kDeclaration("version='1.0' encoding='windows-1251'");

// Every helper but the session ones starts here.
bool Usable() { return BlankXmlSession != nullptr && BlankXmlError == 0; }

// The session's status becomes the sticky error; true for 0.
bool Keep(int32_t status) {
  // Storing 0 here cannot wipe out an earlier error, because every caller has passed Usable first.
  BlankXmlError = status;
  return status == 0;
}

// A zero-filled 256-byte copy of a short string.
struct ZText {
  // A short string has at most 255 characters, so the zero fill always leaves an end mark: three
  // characters take bytes 0 to 2 and byte 3 ends the text. A null pointer gives an empty text.
  char text[256] = {};
  explicit ZText(const unsigned char* s) {
    if (s) memcpy(text, s + 1, s[0]);
  }
};

}  // namespace

bool XmlCreateDoc(const unsigned char* file, const unsigned char* root, PStr& cursor) {
  if (BlankXmlSession) return false;
  BlankXmlSession = TXmlSession::Create();
  if (!BlankXmlSession) return false;
  PStr made;
  if (BlankXmlSession->CreateFile(file, kDeclaration, root, PStr(), made) != 0) {
    XmlFreeSession();
    return false;
  }
  // The caller's cursor is written only on success; after a failed creation it still holds its old
  // value.
  cursor = made;
  return true;
}

// The sticky error is neither read nor set here, so a caller that must know whether all earlier
// writes went through asks XmlGetError. On failure the document is not closed and the cursor is
// not emptied; on success the session still exists and needs XmlFreeSession.
bool XmlSaveDoc(PStr& cursor) {
  if (!BlankXmlSession) return false;
  bool saved = false;
  if (BlankXmlSession->SaveFile(cursor, PStr("F"), PStr(), saved) != 0 || !saved) return false;
  BlankXmlSession->CloseFile(cursor);
  cursor = PStr();
  return true;
}

void XmlFreeSession() {
  // Deleting null does nothing, so a second call is harmless. The sticky error outlives the
  // session and can still be read afterwards.
  delete BlankXmlSession;
  BlankXmlSession = nullptr;
}

int32_t XmlGetError() { return BlankXmlError; }
void XmlSetError(int32_t value) { BlankXmlError = value; }

bool XmlAddChild(const unsigned char* cursor, const unsigned char* name) {
  return Usable() && Keep(BlankXmlSession->InsertNode(cursor, name, -1));
}

bool XmlToParent(const unsigned char* cursor) {
  if (!Usable()) return false;
  bool moved = false;
  if (!Keep(BlankXmlSession->Move(cursor, 2, PStr(), 0, moved))) return false;
  // Status 0 without a move means the reader or writer has gone up more often than down. Its
  // position is then wrong, so this becomes a sticky error, unlike a child that is not found.
  if (!moved) BlankXmlError = kXmlNoParent;
  return moved;
}

bool XmlFindChild(const unsigned char* cursor, const unsigned char* name) {
  if (!Usable()) return false;
  bool found = false;
  // A child that is not found leaves status 0, so optional elements can be probed without blocking
  // the calls that follow.
  return Keep(BlankXmlSession->Move(cursor, TXmlSession::kMoveByName, name, 0, found)) && found;
}

bool XmlFindChildFlag(const unsigned char* cursor, const unsigned char* name, uint8_t& flag) {
  // The flag is also cleared when the call fails; only XmlGetError tells a missing child from an
  // error.
  bool found = XmlFindChild(cursor, name);
  flag = found;
  return found;
}

// The return value says whether the call worked, the flag whether there was another sibling. A
// loop over siblings ends normally with true and a clear flag.
bool XmlNextSibling(const unsigned char* cursor, bool& flag) {
  flag = false;
  if (!Usable()) return false;
  bool moved = false;
  if (!Keep(BlankXmlSession->Move(cursor, 6, PStr(), 0, moved))) return false;
  flag = moved;
  return true;
}

bool XmlPutText(const unsigned char* cursor, const char* text) {
  return Usable() && Keep(BlankXmlSession->PutText(cursor, text));
}

bool XmlPutTextStr(const unsigned char* cursor, const unsigned char* text) {
  return XmlPutText(cursor, ZText(text).text);
}

bool XmlPutTextInt(const unsigned char* cursor, int32_t value) {
  return XmlPutText(cursor, std::to_string(value).c_str());
}

bool XmlPutAttr(const unsigned char* cursor, const unsigned char* name, const char* value) {
  return Usable() && Keep(BlankXmlSession->PutAttr(cursor, name, value));
}

bool XmlPutAttrStr(const unsigned char* cursor, const unsigned char* name, const unsigned char* value) {
  return XmlPutAttr(cursor, name, ZText(value).text);
}

bool XmlPutAttrInt(const unsigned char* cursor, const unsigned char* name, int32_t value) {
  return XmlPutAttr(cursor, name, std::to_string(value).c_str());
}

bool XmlPutAttrBool(const unsigned char* cursor, const unsigned char* name, bool value) {
  return XmlPutAttr(cursor, name, value ? "true" : "false");
}

bool XmlGetText(const unsigned char* cursor, PStr& text) {
  return Usable() && Keep(BlankXmlSession->GetText(cursor, text));
}

bool XmlGetTextInt(const unsigned char* cursor, int32_t& value) {
  PStr text;
  // Parsing goes into a local so that the caller's default survives a missing or malformed number.
  // A malformed number sets no sticky error.
  int32_t n = 0;
  if (!XmlGetText(cursor, text) || !TryParseInt(text, n)) return false;
  value = n;
  return true;
}

bool XmlGetAttr(const unsigned char* cursor, const unsigned char* name, PStr& value) {
  if (!Usable()) return false;
  bool exists = false;
  // Existence is asked first, so a missing attribute ends here with status 0 and later reads still
  // work.
  if (!Keep(BlankXmlSession->HasAttr(cursor, name, exists)) || !exists) return false;
  return Keep(BlankXmlSession->GetAttr(cursor, name, value));
}

bool XmlGetAttrInt(const unsigned char* cursor, const unsigned char* name, int32_t& value) {
  PStr text;
  int32_t n = 0;
  if (!XmlGetAttr(cursor, name, text) || !TryParseInt(text, n)) return false;
  value = n;
  return true;
}

bool XmlGetAttrBool(const unsigned char* cursor, const unsigned char* name, bool& value) {
  PStr text;
  if (!XmlGetAttr(cursor, name, text)) return false;
  if (text.View() == "true") value = true;
  else if (text.View() == "false") value = false;
  else return false;
  return true;
}

void ConvertedFileName(const unsigned char* source, const unsigned char* target,
                       const unsigned char* extension, PStr& result) {
  std::string src(reinterpret_cast<const char*>(source + 1), source[0]);
  std::string dst(reinterpret_cast<const char*>(target + 1), target[0]);
  std::string ext(reinterpret_cast<const char*>(extension + 1), extension[0]);
  auto nameStart = [](const std::string& s) {
    size_t slash = s.find_last_of("\\:");
    return slash == std::string::npos ? 0 : slash + 1;
  };
  auto dotOf = [&](const std::string& s) {
    // A dot before the name belongs to a folder: in C:\a.b\form the dot is at 4 and the name
    // starts at 7, so there is no extension.
    size_t dot = s.find_last_of('.');
    return dot == std::string::npos || dot < nameStart(s) ? std::string::npos : dot;
  };
  std::string out;
  if (dst.empty()) {
    // Without an extension dotOf gives npos, and substr then keeps the whole source name.
    out = src.substr(0, dotOf(src)) + "." + ext;
  } else {
    // Source C:\in\a.xml with target out\b gives C:\in\out\b. A source without a backslash has no
    // folder to lend, so the target stays as given.
    size_t slash = src.find_last_of('\\');
    if (dst.find(':') != std::string::npos || dst[0] == '\\' || slash == std::string::npos)
      out = dst;
    else
      out = src.substr(0, slash + 1) + dst;
    // A target ending in a dot counts as having an extension and gets none added.
    if (dotOf(out) == std::string::npos) out += "." + ext;
  }
  result = PStr(out);
}

//--- The window framework's font and colour elements

TBlankXmlNode::TBlankXmlNode(const unsigned char* cursor) { memcpy(cursor_.b, cursor, cursor[0] + 1); }

// The node copies only the cursor's name; the position belongs to the session, so moves made here
// also move everyone else who uses that name.
bool TBlankXmlNode::AddChild(const char* name) { return XmlAddChild(cursor_, PStr(name)); }
bool TBlankXmlNode::ToParent() { return XmlToParent(cursor_); }
bool TBlankXmlNode::PutText(const std::string& text) {
  // Cut to 255 bytes, the most that the short string in GetText can hold when the text is read
  // back.
  return XmlPutText(cursor_, std::string(text, 0, std::min<size_t>(text.size(), 255)).c_str());
}
bool TBlankXmlNode::FindChild(const char* name) { return XmlFindChild(cursor_, PStr(name)); }
// The exact opposite of Usable, so a missing session counts as a failure even while the error is
// 0.
bool TBlankXmlNode::Failed() { return BlankXmlSession == nullptr || BlankXmlError != 0; }
bool TBlankXmlNode::GetText(std::string& text) {
  PStr s;
  if (!XmlGetText(cursor_, s)) return false;
  text.assign(s.View());
  return true;
}
bool TBlankXmlNode::PutAttrInt(const char* name, int32_t value) {
  return XmlPutAttrInt(cursor_, PStr(name), value);
}
bool TBlankXmlNode::GetAttrInt(const char* name, int32_t& value) {
  return XmlGetAttrInt(cursor_, PStr(name), value);
}
