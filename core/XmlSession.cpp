/*
 * Binds the XML entries of the environment library by name and wraps them in methods that pass the
 * session handle first. Create fills the pointer table, opens the session and then initialises
 * COM; the destructor undoes as much of that as was reached. Short strings go in through Arg,
 * texts come back through Out, and the library's status reaches the caller unchanged. Cursors are
 * texts too: creating or opening a document yields one, and later calls pass it back.
 */
#include "core/XmlSession.h"

#include <objbase.h>
#include <cstring>

#include "core/EnvLib.h"
#include "outside/trw8evp/trw8evp.h"

namespace {

// ORDER: the entries_ slots.
const char* const kEntryNames[TXmlSession::kEntryCount] = {
    "envXMLCreateSession", "envXMLCloseSession", "envXMLCreateFile",   "envXMLOpenFile",
    "envXMLSaveFile",      "envXMLOpenString",   "envXMLSaveToString", "envXMLCloseFile",
    "envXMLGetAttr",       "envXMLHasAttr",      "envXMLPutAttr",      "envXMLRemoveAttr",
    "envXMLAttrCount",     "envXMLAttrName",     "envXMLGetText",      "envXMLPutText",
    "envXMLLoadFromFile",  "envXMLStoreToFile",  "envXMLMoveByName",   "envXMLMoveByPos",
    "envXMLMoveTo",        "envXMLInsertNode",   "envXMLRemoveNode",   "envXMLGetNodeCount",
    "envXMLGetNodeName",   "envXMLCopyNodes",    "envXMLCloneCursor",  "envXMLGetLastError"};
// Indexes into entries_, from 0 to 27. Each must stand at the position of its name in kEntryNames:
// a pair out of step would call an entry through the wrong function type.
enum Slot {
  slotCreateSession, slotCloseSession, slotCreateFile, slotOpenFile, slotSaveFile, slotOpenString, slotSaveToString,
  slotCloseFile, slotGetAttr, slotHasAttr, slotPutAttr, slotRemoveAttr, slotAttrCount, slotAttrName, slotGetText, slotPutText,
  slotLoadFromFile, slotStoreToFile, slotMoveByName, slotMoveByPos, slotMoveTo, slotInsertNode, slotRemoveNode,
  slotGetNodeCount, slotGetNodeName, slotCopyNodes, slotCloneCursor, slotGetLastError
};

// The outside mode for the length of one call.
struct FPSwitch {
  FPSwitch() { FPModeOutside(); }
  // Runs after the call's result has been taken, on every way out of the scope, so the caller
  // computes in its own mode again.
  ~FPSwitch() { FPModeRestore(); }
  // A copy would restore the mode a second time.
  FPSwitch(const FPSwitch&) = delete;
  FPSwitch& operator=(const FPSwitch&) = delete;
};

// A short string as the library takes it: zero-filled 256 bytes.
struct Arg {
  char text[kEnvTextSize] = {};
  // s[0] is the length and the characters start at s + 1. At most 255 are copied into the zeroed
  // buffer, so a terminating zero remains after the longest string; null gives the empty text.
  explicit Arg(const unsigned char* s) {
    if (s) memcpy(text, s + 1, s[0]);
  }
  // The pointer is good only while the Arg lives. A temporary in an argument list lasts to the end
  // of the full expression, so it outlives the library call.
  operator const char*() const { return text; }
};

// A buffer the library writes at most 255 characters and a zero into.
struct Out {
  char text[kEnvTextSize] = {};
  operator char*() { return text; }
  void CopyTo(PStr& result) {
    // Forces an end inside the buffer even if all 256 bytes were filled.
    text[kEnvTextSize - 1] = 0;
    CStrToPStr(text, result);
  }
};

}  // namespace

// Calls the entry in slot with the session handle first, in the outside mode.
#define XML_CALL(slot, type, ...)                                  \
  ([&]() -> int32_t {                                              \
    FPSwitch fp;                                                   \
    return reinterpret_cast<type>(entries_[slot])(handle_, __VA_ARGS__); \
  }())

using Fn_C = int(__stdcall*)(uint32_t, const char*);
using Fn_CC = int(__stdcall*)(uint32_t, const char*, const char*);
using Fn_CCC = int(__stdcall*)(uint32_t, const char*, const char*, const char*);
using Fn_CCO = int(__stdcall*)(uint32_t, const char*, const char*, char*);
using Fn_CO = int(__stdcall*)(uint32_t, const char*, char*);
using Fn_CCF = int(__stdcall*)(uint32_t, const char*, const char*, int32_t*);
using Fn_CF = int(__stdcall*)(uint32_t, const char*, int32_t*);
using Fn_CIF = int(__stdcall*)(uint32_t, const char*, int32_t, int32_t*);
using Fn_CIO = int(__stdcall*)(uint32_t, const char*, int32_t, char*);
using Fn_CCI = int(__stdcall*)(uint32_t, const char*, const char*, int32_t);
using Fn_CCCCO = int(__stdcall*)(uint32_t, const char*, const char*, const char*, const char*, char*);
using Fn_CCCCF = int(__stdcall*)(uint32_t, const char*, const char*, const char*, const char*, int32_t*);
using Fn_CCCF = int(__stdcall*)(uint32_t, const char*, const char*, const char*, int32_t*);
using Fn_CCH = int(__stdcall*)(uint32_t, const char*, const char*, HGLOBAL*);
using Fn_OOO = int(__stdcall*)(uint32_t, char*, char*, char*);

TXmlSession* TXmlSession::Create() {
  TXmlSession* session = NewObj<TXmlSession>();
  if (!session) return nullptr;
  // Binding is all or nothing, which lets the other methods call through entries_ without testing
  // a slot. On a failure here handle_ is still 0 and comInitialised_ false, so the delete neither
  // closes a session nor leaves COM.
  for (int i = 0; i < kEntryCount; ++i) {
    session->entries_[i] = reinterpret_cast<void*>(GetEnvProc(kEntryNames[i]));
    if (!session->entries_[i]) {
      delete session;
      return nullptr;
    }
  }
  {
    // The inner scope ends the outside mode before the handle is tested and COM is initialised.
    FPSwitch fp;
    session->handle_ = reinterpret_cast<uint32_t(__stdcall*)()>(session->entries_[slotCreateSession])();
  }
  if (session->handle_ == 0) {
    delete session;
    return nullptr;
  }
  CoInitialize(nullptr);  // its answer does not matter: each success is matched below
  session->comInitialised_ = true;
  return session;
}

// Closes the session while COM is still initialised. It has to run on the thread that ran Create,
// because COM counts its initialisations per thread.
TXmlSession::~TXmlSession() {
  if (handle_ != 0 && entries_[slotCloseSession]) {
    FPSwitch fp;
    reinterpret_cast<int(__stdcall*)(uint32_t)>(entries_[slotCloseSession])(handle_);
    handle_ = 0;
  }
  if (comInitialised_) CoUninitialize();
}

int32_t TXmlSession::CreateFile(const unsigned char* file, const unsigned char* declaration,
                                const unsigned char* root, const unsigned char* fourth, PStr& cursor) {
  // A buffer of its own is needed because the library writes zero-terminated text, while cursor
  // starts with a length byte. On any status but 0 cursor keeps its earlier value, so the caller
  // tests the status before using it.
  Out out;
  int32_t rc = XML_CALL(slotCreateFile, Fn_CCCCO, Arg(file), Arg(declaration), Arg(root), Arg(fourth), out);
  if (rc == 0) out.CopyTo(cursor);
  return rc;
}

int32_t TXmlSession::OpenFile(const unsigned char* file, const unsigned char* second, PStr& cursor) {
  Out out;
  int32_t rc = XML_CALL(slotOpenFile, Fn_CCO, Arg(file), Arg(second), out);
  if (rc == 0) out.CopyTo(cursor);
  return rc;
}

int32_t TXmlSession::SaveFile(const unsigned char* cursor, const unsigned char* mode,
                              const unsigned char* file, bool& saved) {
  // Held in a named object so that the pointer picked below stays good through the call. A null
  // file is treated like an empty one.
  Arg name(file);
  int32_t flag = 0;
  int32_t rc = XML_CALL(slotSaveFile, Fn_CCCF, Arg(cursor), Arg(mode),
                        (file && file[0] > 0) ? name.text : nullptr, &flag);
  // The library answers in 32 bits and any nonzero value counts as true; on an error saved is left
  // as it was.
  if (rc == 0) saved = flag != 0;
  return rc;
}

int32_t TXmlSession::OpenString(const char* text, const unsigned char* second, PStr& cursor) {
  Out out;
  // The text goes in directly, not through Arg, so it may be longer than 255 characters; null
  // becomes the empty text.
  int32_t rc = XML_CALL(slotOpenString, Fn_CCO, text ? text : "", Arg(second), out);
  if (rc == 0) out.CopyTo(cursor);
  return rc;
}

int32_t TXmlSession::SaveToString(const unsigned char* cursor, const unsigned char* second,
                                  HGLOBAL& memory) {
  // Cleared first, so that a non-null handle after the call can only be one the library put there.
  memory = nullptr;
  int32_t rc = XML_CALL(slotSaveToString, Fn_CCH, Arg(cursor), Arg(second), &memory);
  // A block handed over together with an error is freed here, since the caller takes ownership
  // only on status 0.
  if (rc != 0 && memory) {
    GlobalFree(memory);
    memory = nullptr;
  }
  return rc;
}

int32_t TXmlSession::CloseFile(const unsigned char* cursor) {
  return XML_CALL(slotCloseFile, Fn_C, Arg(cursor));
}

int32_t TXmlSession::GetAttr(const unsigned char* cursor, const unsigned char* name, PStr& value) {
  Out out;
  int32_t rc = XML_CALL(slotGetAttr, Fn_CCO, Arg(cursor), Arg(name), out);
  if (rc == 0) out.CopyTo(value);
  return rc;
}

int32_t TXmlSession::HasAttr(const unsigned char* cursor, const unsigned char* name, bool& exists) {
  int32_t flag = 0;
  int32_t rc = XML_CALL(slotHasAttr, Fn_CCF, Arg(cursor), Arg(name), &flag);
  // Status 0 with a zero flag is a real answer, exists = false; a nonzero status says nothing
  // about the attribute and leaves exists alone.
  if (rc == 0) exists = flag != 0;
  return rc;
}

int32_t TXmlSession::PutAttr(const unsigned char* cursor, const unsigned char* name, const char* value) {
  // The value is not cut on the way in, but GetAttr brings back at most 255 characters of it.
  return XML_CALL(slotPutAttr, Fn_CCC, Arg(cursor), Arg(name), value ? value : "");
}

int32_t TXmlSession::RemoveAttr(const unsigned char* cursor, const unsigned char* name) {
  return XML_CALL(slotRemoveAttr, Fn_CC, Arg(cursor), Arg(name));
}

int32_t TXmlSession::AttrCount(const unsigned char* cursor, int32_t& count) {
  // The library writes count itself, unlike the flags and texts that pass through a local first,
  // so its earlier value is not guarded when the status is an error.
  return XML_CALL(slotAttrCount, Fn_CF, Arg(cursor), &count);
}

int32_t TXmlSession::AttrName(const unsigned char* cursor, int32_t index, PStr& name) {
  Out out;
  int32_t rc = XML_CALL(slotAttrName, Fn_CIO, Arg(cursor), index, out);
  if (rc == 0) out.CopyTo(name);
  return rc;
}

int32_t TXmlSession::GetText(const unsigned char* cursor, PStr& text) {
  Out out;
  int32_t rc = XML_CALL(slotGetText, Fn_CO, Arg(cursor), out);
  if (rc == 0) out.CopyTo(text);
  return rc;
}

int32_t TXmlSession::PutText(const unsigned char* cursor, const char* text) {
  // As with PutAttr, a long text goes in whole while GetText reads back at most 255 characters.
  return XML_CALL(slotPutText, Fn_CC, Arg(cursor), text ? text : "");
}

int32_t TXmlSession::LoadFromFile(const unsigned char* cursor, const unsigned char* second,
                                  const unsigned char* file, const unsigned char* fourth, bool& done) {
  int32_t flag = 0;
  int32_t rc = XML_CALL(slotLoadFromFile, Fn_CCCCF, Arg(cursor), Arg(second), Arg(file), Arg(fourth), &flag);
  if (rc == 0) done = flag != 0;
  return rc;
}

int32_t TXmlSession::StoreToFile(const unsigned char* cursor, const unsigned char* second,
                                 const unsigned char* file, const unsigned char* fourth, bool& done) {
  int32_t flag = 0;
  int32_t rc = XML_CALL(slotStoreToFile, Fn_CCCCF, Arg(cursor), Arg(second), Arg(file), Arg(fourth), &flag);
  if (rc == 0) done = flag != 0;
  return rc;
}

int32_t TXmlSession::Move(const unsigned char* cursor, int32_t code, const unsigned char* name,
                          int32_t position, bool& found) {
  int32_t flag = 0;
  int32_t rc;
  // The code picks the entry and which argument goes with it: 252 with position 3 sends 3 to
  // envXMLMoveByPos, while a code such as 5 is itself sent to envXMLMoveTo. The values 251 and 252
  // are therefore never passed on as moves of the library.
  if (code == kMoveByName)
    rc = XML_CALL(slotMoveByName, Fn_CCF, Arg(cursor), Arg(name), &flag);
  else if (code == kMoveByPos)
    rc = XML_CALL(slotMoveByPos, Fn_CIF, Arg(cursor), position, &flag);
  else
    rc = XML_CALL(slotMoveTo, Fn_CIF, Arg(cursor), code, &flag);
  // A move that finds no target can come back with status 0, so found has to be looked at as well
  // as the status.
  if (rc == 0) found = flag != 0;
  return rc;
}

int32_t TXmlSession::InsertNode(const unsigned char* cursor, const unsigned char* name, int32_t position) {
  return XML_CALL(slotInsertNode, Fn_CCI, Arg(cursor), Arg(name), position);
}

int32_t TXmlSession::RemoveNode(const unsigned char* cursor) {
  return XML_CALL(slotRemoveNode, Fn_C, Arg(cursor));
}

int32_t TXmlSession::GetNodeCount(const unsigned char* cursor, int32_t& count) {
  return XML_CALL(slotGetNodeCount, Fn_CF, Arg(cursor), &count);
}

int32_t TXmlSession::GetNodeName(const unsigned char* cursor, int32_t index, PStr& name) {
  Out out;
  int32_t rc = XML_CALL(slotGetNodeName, Fn_CIO, Arg(cursor), index, out);
  if (rc == 0) out.CopyTo(name);
  return rc;
}

int32_t TXmlSession::CopyNodes(const unsigned char* first, const unsigned char* second, int32_t number) {
  // Both cursors go out under this session's one handle.
  return XML_CALL(slotCopyNodes, Fn_CCI, Arg(first), Arg(second), number);
}

// The cursor is copied into Arg before the call and copy is written after it, so both may be the
// same short string.
int32_t TXmlSession::CloneCursor(const unsigned char* cursor, PStr& copy) {
  Out out;
  int32_t rc = XML_CALL(slotCloneCursor, Fn_CO, Arg(cursor), out);
  if (rc == 0) out.CopyTo(copy);
  return rc;
}

int32_t TXmlSession::GetLastError(PStr& cursor, PStr& first, PStr& second) {
  // Zeroed at the start, so a text the library leaves unwritten comes out empty. That is what
  // allows the copying below without a test of the status.
  Out a, b, c;
  int32_t rc;
  {
    FPSwitch fp;
    rc = reinterpret_cast<Fn_OOO>(entries_[slotGetLastError])(handle_, a, b, c);
  }
  a.CopyTo(cursor);
  b.CopyTo(first);
  c.CopyTo(second);
  return rc;
}
