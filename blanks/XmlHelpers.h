#pragma once
// The thin layer every XML reader and writer of blank documents uses: one
// program-wide XML session, a position held by a named cursor in that session,
// moves, writers and readers of texts and attributes, and a sticky error. After
// the first failed session call every helper answers false without calling the
// session, until whoever opens the next document resets the error. Without the
// session (no environment library, or its XML part incomplete) every helper
// answers false and nothing is written. One conversion at a time, on the
// interface thread.
#include <windows.h>
#include <cstdint>

#include "core/PStr.h"
#include "core/XmlSession.h"
#include "winframe/CompactFont.h"
#include "winframe/TUiColorSample.h"

// The one session; nil when no XML document is being written or read.
extern TXmlSession* BlankXmlSession;
// The sticky error: 0 none, a session status, or kXmlNoParent.
extern int32_t BlankXmlError;
constexpr int32_t kXmlNoParent = -2;  // a move to the parent found none

//--- Session
// Makes the session and creates the file with the root element; the cursor is
// placed on the root. False when a session exists already (it stays as it
// was) or when creating fails (the session is freed). The error is not reset.
bool XmlCreateDoc(const unsigned char* file, const unsigned char* root, PStr& cursor);
// Saves the document to its file and closes it; the cursor becomes empty.
bool XmlSaveDoc(PStr& cursor);
void XmlFreeSession();
int32_t XmlGetError();
void XmlSetError(int32_t value);

//--- Cursor moves
bool XmlAddChild(const unsigned char* cursor, const unsigned char* name);  // the cursor enters it
bool XmlToParent(const unsigned char* cursor);
// False without an error when there is no such child (the cursor stays).
bool XmlFindChild(const unsigned char* cursor, const unsigned char* name);
bool XmlFindChildFlag(const unsigned char* cursor, const unsigned char* name, uint8_t& flag);
// The next sibling of the same name; flag: it moved.
bool XmlNextSibling(const unsigned char* cursor, bool& flag);

//--- Writers
bool XmlPutText(const unsigned char* cursor, const char* text);
bool XmlPutTextStr(const unsigned char* cursor, const unsigned char* text);
bool XmlPutTextInt(const unsigned char* cursor, int32_t value);
bool XmlPutAttr(const unsigned char* cursor, const unsigned char* name, const char* value);
bool XmlPutAttrStr(const unsigned char* cursor, const unsigned char* name, const unsigned char* value);
bool XmlPutAttrInt(const unsigned char* cursor, const unsigned char* name, int32_t value);
bool XmlPutAttrBool(const unsigned char* cursor, const unsigned char* name, bool value);  // "true"/"false"

//--- Readers (a missing attribute answers false without an error)
bool XmlGetText(const unsigned char* cursor, PStr& text);
bool XmlGetTextInt(const unsigned char* cursor, int32_t& value);
bool XmlGetAttr(const unsigned char* cursor, const unsigned char* name, PStr& value);
bool XmlGetAttrInt(const unsigned char* cursor, const unsigned char* name, int32_t& value);
// Exactly "true" or "false"; any other value leaves the logical as it was.
bool XmlGetAttrBool(const unsigned char* cursor, const unsigned char* name, bool& value);

//--- File names
// The name of a file made from a blank: an empty target gives the source with
// the extension replaced; an absolute target (holding ":" or starting with a
// backslash) is taken as it is; any other target is relative to the source's
// folder. A target without an extension gets the given one.
void ConvertedFileName(const unsigned char* source, const unsigned char* target,
                       const unsigned char* extension, PStr& result);

// The window framework's font and colour elements, written and read at a
// cursor through the helpers above.
class TBlankXmlNode : public TFontXmlNode, public TXmlAttrNode {
 public:
  explicit TBlankXmlNode(const unsigned char* cursor);
  bool AddChild(const char* name) override;
  bool ToParent() override;
  bool PutText(const std::string& text) override;
  bool FindChild(const char* name) override;
  bool GetText(std::string& text) override;
  bool Failed() override;
  bool PutAttrInt(const char* name, int32_t value) override;
  bool GetAttrInt(const char* name, int32_t& value) override;

 private:
  PStr cursor_;
};
