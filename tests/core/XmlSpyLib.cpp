// A stand-in environment library whose XML entries record how they were
// called and answer what the test sets: the session's argument passing,
// output copying and closing are checked against it. Built twice: once
// whole, once without envXMLGetLastError (XMLSPY_NO_LAST_ERROR).
#include <windows.h>
#include <cstdint>
#include <cstring>
#include <string>

// C linkage keeps C++ name mangling off the entries, which the session finds by name at run time.
#define SPY extern "C" __declspec(dllexport)
#define CALL __stdcall

namespace {
std::string gLog;
int gStatus = 0;
std::string gOutput = "out";
int32_t gFlag = 1;
// Set apart from gStatus so that the last-error entry can answer another code than the calls
// before it, 0 included.
int gCode = -1;  // the last error's code; -1: the status

// The semicolon closes each record, so a test can compare a whole run of calls as one string, such
// as "CreateSession;CloseSession 7;".
void Log(const std::string& s) { gLog += s + ";"; }
// Keeps a null pointer (nil) apart from an empty text (''), since the tests check which of the two
// the session passes.
std::string Q(const char* s) { return s ? "'" + std::string(s) + "'" : "nil"; }
// Writes the output text into the caller's buffer, as a library would.
void Out(char* buffer) {
  // Needs a buffer of 256 bytes. All of it is cleared first and at most 255 characters are copied,
  // so the text ends with a zero byte even when gOutput is longer: 300 characters arrive as the
  // first 255.
  memset(buffer, 0, 256);
  memcpy(buffer, gOutput.data(), std::min<size_t>(gOutput.size(), 255));
}
}  // namespace

SPY uint32_t CALL envGetFPMode() { return 0x54520801; }
SPY void CALL envInit() {}
// The pointer leads into gLog itself and holds only until the next recorded call or reset, so the
// caller must copy the text first.
SPY const char* CALL spyLog() { return gLog.c_str(); }
// Sets the answer for all later calls, not just the next one. It also puts gCode back to -1, so
// spyLastErrorCode has to come after it.
SPY void CALL spyReset(int status, const char* output, int32_t flag) {
  gLog.clear();
  gStatus = status;
  gOutput = output;
  gFlag = flag;
  gCode = -1;
}
SPY void CALL spyLastErrorCode(int code) { gCode = code; }

// Only status 99 refuses a session. With any other status, errors included, the handle is 7, which
// the test then looks for in the CloseSession record.
SPY uint32_t CALL envXMLCreateSession() { Log("CreateSession"); return gStatus == 99 ? 0 : 7; }
// Answers 0 whatever gStatus is, and records the handle to show which session was closed.
SPY int CALL envXMLCloseSession(uint32_t s) { Log("CloseSession " + std::to_string(s)); return 0; }
// Like the other entries with an output, this fills it even when gStatus is an error. That is what
// lets a test see whether the session holds back the output of a failed call.
SPY int CALL envXMLCreateFile(uint32_t s, const char* f, const char* d, const char* r, const char* x, char* c) {
  Log("CreateFile " + Q(f) + Q(d) + Q(r) + Q(x));
  Out(c);
  return gStatus;
}
SPY int CALL envXMLOpenFile(uint32_t, const char* f, const char* x, char* c) { Log("OpenFile " + Q(f) + Q(x)); Out(c); return gStatus; }
SPY int CALL envXMLSaveFile(uint32_t, const char* c, const char* m, const char* f, int32_t* saved) {
  Log("SaveFile " + Q(c) + Q(m) + Q(f));
  *saved = gFlag;
  return gStatus;
}
SPY int CALL envXMLOpenString(uint32_t, const char* t, const char* x, char* c) { Log("OpenString " + Q(t)); Out(c); return gStatus; }
// Reads the handle before overwriting it, to record whether the caller had set it to nil. A block
// is allocated even with an error status, and it belongs to the caller, who must free it in that
// case too.
SPY int CALL envXMLSaveToString(uint32_t, const char* c, const char*, HGLOBAL* h) {
  Log(std::string("SaveToString ") + (*h ? "set" : "nil"));
  *h = GlobalAlloc(GMEM_MOVEABLE, 4);
  return gStatus;
}
SPY int CALL envXMLCloseFile(uint32_t, const char* c) { Log("CloseFile " + Q(c)); return gStatus; }
SPY int CALL envXMLGetAttr(uint32_t, const char* c, const char* n, char* v) { Log("GetAttr " + Q(c) + Q(n)); Out(v); return gStatus; }
// The flag's old value is recorded before the new one is stored: " zeroed" if the caller cleared
// it, " dirty" if not.
SPY int CALL envXMLHasAttr(uint32_t, const char* c, const char* n, int32_t* f) {
  Log("HasAttr " + Q(c) + Q(n) + (*f == 0 ? " zeroed" : " dirty"));
  *f = gFlag;
  return gStatus;
}
SPY int CALL envXMLPutAttr(uint32_t, const char* c, const char* n, const char* v) { Log("PutAttr " + Q(c) + Q(n) + Q(v)); return gStatus; }
SPY int CALL envXMLRemoveAttr(uint32_t, const char* c, const char* n) { Log("RemoveAttr " + Q(n)); return gStatus; }
// A fixed 3, while envXMLGetNodeCount gives 4, so a mix-up of the two counts would show.
SPY int CALL envXMLAttrCount(uint32_t, const char* c, int32_t* n) { Log("AttrCount"); *n = 3; return gStatus; }
SPY int CALL envXMLAttrName(uint32_t, const char* c, int32_t i, char* n) { Log("AttrName " + std::to_string(i)); Out(n); return gStatus; }
SPY int CALL envXMLGetText(uint32_t, const char* c, char* t) { Log("GetText " + Q(c)); Out(t); return gStatus; }
SPY int CALL envXMLPutText(uint32_t, const char* c, const char* t) { Log("PutText " + Q(c) + Q(t)); return gStatus; }
SPY int CALL envXMLLoadFromFile(uint32_t, const char* c, const char* a, const char* f, const char* b, int32_t* d) {
  Log("LoadFromFile " + Q(c) + Q(a) + Q(f) + Q(b));
  *d = gFlag;
  return gStatus;
}
SPY int CALL envXMLStoreToFile(uint32_t, const char* c, const char* a, const char* f, const char* b, int32_t* d) {
  Log("StoreToFile " + Q(c) + Q(a) + Q(f) + Q(b));
  *d = gFlag;
  return gStatus;
}
// The three move entries record different names, which shows where the session sent each move
// code.
SPY int CALL envXMLMoveByName(uint32_t, const char* c, const char* n, int32_t* f) { Log("MoveByName " + Q(n)); *f = gFlag; return gStatus; }
SPY int CALL envXMLMoveByPos(uint32_t, const char* c, int32_t p, int32_t* f) { Log("MoveByPos " + std::to_string(p)); *f = gFlag; return gStatus; }
SPY int CALL envXMLMoveTo(uint32_t, const char* c, int32_t code, int32_t* f) { Log("MoveTo " + std::to_string(code)); *f = gFlag; return gStatus; }
SPY int CALL envXMLInsertNode(uint32_t, const char* c, const char* n, int32_t p) { Log("InsertNode " + Q(n) + std::to_string(p)); return gStatus; }
SPY int CALL envXMLRemoveNode(uint32_t, const char* c) { Log("RemoveNode"); return gStatus; }
SPY int CALL envXMLGetNodeCount(uint32_t, const char* c, int32_t* n) { Log("GetNodeCount"); *n = 4; return gStatus; }
SPY int CALL envXMLGetNodeName(uint32_t, const char* c, int32_t i, char* n) { Log("GetNodeName " + std::to_string(i)); Out(n); return gStatus; }
SPY int CALL envXMLCopyNodes(uint32_t, const char* a, const char* b, int32_t n) { Log("CopyNodes " + Q(a) + Q(b) + std::to_string(n)); return gStatus; }
SPY int CALL envXMLCloneCursor(uint32_t, const char* c, char* o) { Log("CloneCursor " + Q(c)); Out(o); return gStatus; }
#ifndef XMLSPY_NO_LAST_ERROR
// Left out of the second build, so that a library lacking just this entry can be tried. All three
// texts get the same output, and a gCode of 0 or more replaces gStatus as the answer.
SPY int CALL envXMLGetLastError(uint32_t, char* c, char* a, char* b) {
  Log("GetLastError");
  Out(c);
  Out(a);
  Out(b);
  return gCode < 0 ? gStatus : gCode;
}
#endif
