#pragma once
// The program's only road to XML documents: one session of the environment
// library's XML entries. Each operation is one library call with short strings
// turned into zero-terminated 1251 texts, outputs copied back as short strings
// only on status 0, and the floating-point mode switched for the call. COM is
// initialised on the creating thread for the life of the session.
#include <windows.h>
#include <cstdint>

#include "core/PStr.h"
#include "core/TBaseObj.h"

class TXmlSession : public TBaseObj {
 public:
  // Nil when the environment library is not loaded, lacks any of the 28 XML
  // entries, or opens no session.
  static TXmlSession* Create();
  TXmlSession() = default;  // unbound: use Create
  ~TXmlSession() override;  // Destroy: closes the session, one CoUninitialize
  uint16_t InstanceSize() const override { return sizeof(TXmlSession); }

  // Every operation answers the library's status (0: success).
  int32_t CreateFile(const unsigned char* file, const unsigned char* declaration, const unsigned char* root,
                     const unsigned char* fourth, PStr& cursor);
  int32_t OpenFile(const unsigned char* file, const unsigned char* second, PStr& cursor);
  // An empty file name reaches the library as nil: the document's own file.
  int32_t SaveFile(const unsigned char* cursor, const unsigned char* mode, const unsigned char* file,
                   bool& saved);
  int32_t OpenString(const char* text, const unsigned char* second, PStr& cursor);
  // On status 0 the caller owns the handle (GlobalFree); on an error it is nil.
  int32_t SaveToString(const unsigned char* cursor, const unsigned char* second, HGLOBAL& memory);
  int32_t CloseFile(const unsigned char* cursor);
  int32_t GetAttr(const unsigned char* cursor, const unsigned char* name, PStr& value);
  int32_t HasAttr(const unsigned char* cursor, const unsigned char* name, bool& exists);
  int32_t PutAttr(const unsigned char* cursor, const unsigned char* name, const char* value);
  int32_t RemoveAttr(const unsigned char* cursor, const unsigned char* name);
  int32_t AttrCount(const unsigned char* cursor, int32_t& count);
  int32_t AttrName(const unsigned char* cursor, int32_t index, PStr& name);
  int32_t GetText(const unsigned char* cursor, PStr& text);
  int32_t PutText(const unsigned char* cursor, const char* text);
  int32_t LoadFromFile(const unsigned char* cursor, const unsigned char* second, const unsigned char* file,
                       const unsigned char* fourth, bool& done);
  int32_t StoreToFile(const unsigned char* cursor, const unsigned char* second, const unsigned char* file,
                      const unsigned char* fourth, bool& done);
  // Code 251 moves by name (the position is not used), 252 by position (the
  // name is not used), any other code is the library's move (neither is used).
  int32_t Move(const unsigned char* cursor, int32_t code, const unsigned char* name, int32_t position,
               bool& found);
  int32_t InsertNode(const unsigned char* cursor, const unsigned char* name, int32_t position);
  int32_t RemoveNode(const unsigned char* cursor);
  int32_t GetNodeCount(const unsigned char* cursor, int32_t& count);
  int32_t GetNodeName(const unsigned char* cursor, int32_t index, PStr& name);
  int32_t CopyNodes(const unsigned char* first, const unsigned char* second, int32_t number);
  int32_t CloneCursor(const unsigned char* cursor, PStr& copy);
  // The last error's code; the three texts are copied whatever it is.
  int32_t GetLastError(PStr& cursor, PStr& first, PStr& second);

  static constexpr int32_t kMoveByName = 251;
  static constexpr int32_t kMoveByPos = 252;
  static constexpr int kEntryCount = 28;

 private:
  void* entries_[kEntryCount] = {};  // in the order of the entry names
  uint32_t handle_ = 0;
  bool comInitialised_ = false;
};
