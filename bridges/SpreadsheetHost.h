#pragma once
// Spreadsheet documents for blank programs: the 33 spreadsheet entries of the
// office-export library bound once (TSpreadsheetApi), and the documents one
// running program has open, named by identifiers "spreadsheet_" plus the
// handle in eight hexadecimal digits (TSpreadsheetHost). Every call into the
// library runs under the outside floating-point mode and the fault guard; a
// faulting entry answers as a failed one. Texts the library returns are
// copied at once.
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "core/TBaseObj.h"
#include "outside/docbrg/docbrg.h"

// A failure the library did not answer itself: a missing document handle or a fault.
constexpr int kSsCallFailed = -1;

class TSpreadsheetApi : public TBaseObj {
 public:
  // Nil when the library or any one entry is missing.
  static TSpreadsheetApi* Create();
  ~TSpreadsheetApi() override;

  enum Entry {
    kAlloc, kDealloc, kCreateDoc, kOpenDoc, kCloseDoc, kSaveDoc, kGetCurApp, kGetSheetCount, kGetCurSheet,
    kSetCurSheet, kInsertSheet, kRemoveSheet, kRenameCurSheet, kGetCurSheetSize, kFreezeCurSheet, kGetEntryPos,
    kGetEntryName, kSetEntryExtent, kDoEntryOperation, kGetCurCellXY, kSetCurCellByXY, kGetCurCellAY,
    kSetCurCellByAY, kOpenCellArray, kCloseCellArray, kGetCurCellContentType, kGetCurCellContentPtr,
    kSetCurCellContent, kGetCurCellFormat, kSetCurCellFormat, kDoAreaOperation, kDoPageOperation, kGetLastError,
    kEntryCount
  };
  static const char* const kEntryNames[kEntryCount];

  // Calls an entry by its signature; fail when the entry faults.
  template <class R, class... A>
  R Call(Entry e, R fail, A... args) {
    using F = R(DOCBRG_CALL*)(A...);
    auto f = reinterpret_cast<F>(entries_[e]);
    R r = fail;
    Guard([&] { r = f(args...); }, [&] { r = fail; });
    return r;
  }
  template <class... A>
  void CallVoid(Entry e, A... args) {
    using F = void(DOCBRG_CALL*)(A...);
    auto f = reinterpret_cast<F>(entries_[e]);
    Guard([&] { f(args...); }, [] {});
  }
  // Calls an entry and hands its result to use, both inside the guard (what
  // the result points to is the library's); false after a fault.
  template <class R, class Use, class... A>
  bool CallWith(Entry e, Use&& use, A... args) {
    using F = R(DOCBRG_CALL*)(A...);
    auto f = reinterpret_cast<F>(entries_[e]);
    bool ran = true;
    Guard([&] { use(f(args...)); }, [&] { ran = false; });
    return ran;
  }
  // An entry answering a library text: true and its copy, false for nil or a fault.
  template <class... A>
  bool CallText(Entry e, std::string& text, A... args) {
    bool got = false;
    text.clear();
    bool ran = CallWith<const char*>(e, [&](const char* p) {
      if (p) got = true, text = p;
    }, args...);
    if (!ran) text.clear();
    return ran && got;
  }

 private:
  TSpreadsheetApi() = default;
  template <class Body, class Fault>
  void Guard(Body&& body, Fault&& fault);

  HMODULE library_ = nullptr;
  void* entries_[kEntryCount] = {};
};

class TSpreadsheetHost : public TBaseObj {
 public:
  // Nil when the library cannot be bound.
  static TSpreadsheetHost* Create();
  ~TSpreadsheetHost() override;  // closes and releases every open document

  // A new document's identifier; empty when the library gave no handle.
  std::string NewDocument();
  uint32_t HandleOf(const std::string& id) const;  // 0 for an identifier not listed, compared byte by byte
  void CloseDocument(const std::string& id);
  TSpreadsheetApi& Api() { return *api_; }
  size_t DocumentCount() const { return docs_.size(); }

  int CreateDoc(const std::string& id, const char* app, const char* path, const char* text);
  int OpenDoc(const std::string& id, const char* app, const char* path, const char* text);
  int SaveDoc(const std::string& id, const char* path, const char* text);
  bool GetCurApp(const std::string& id, std::string& app);
  int GetSheetCount(const std::string& id);
  bool GetCurSheet(const std::string& id, std::string& name);
  int SetCurSheet(const std::string& id, const char* name);
  int InsertSheet(const std::string& id, const char* name, int32_t number);
  int RemoveSheet(const std::string& id, const char* name);
  int RenameCurSheet(const std::string& id, const char* name);
  int GetCurSheetSize(const std::string& id, int32_t& a, int32_t& b);
  int FreezeCurSheet(const std::string& id, int32_t a, int32_t b);
  int GetEntryPos(const std::string& id, int32_t kind, const char* name);
  bool GetEntryName(const std::string& id, int32_t kind, int32_t index, std::string& name);
  int SetEntryExtent(const std::string& id, int32_t kind, int32_t index, double extent);
  int DoEntryOperation(const std::string& id, int32_t operation, int32_t kind, int32_t first, int32_t count);
  int GetCurCellXY(const std::string& id, int32_t& x, int32_t& y);
  int SetCurCellByXY(const std::string& id, int32_t x, int32_t y);
  bool GetCurCellAY(const std::string& id, std::string& letters, int32_t& y);
  int SetCurCellByAY(const std::string& id, const char* letters, int32_t y);
  int OpenCellArray(const std::string& id, int32_t a, int32_t b, int32_t mode);
  int CloseCellArray(const std::string& id, int32_t mode);
  int GetCurCellContentType(const std::string& id);
  // The value of that content type copied into value (numbers, records) or text; false for none.
  bool GetCurCellContent(const std::string& id, int32_t type, OexpSsDateTime& value, double& number,
                         int32_t& whole, std::string& text);
  int SetCurCellContent(const std::string& id, int32_t type, const void* value, int32_t flags);
  bool GetCurCellFormat(const std::string& id, int32_t& type, int32_t flags, std::string& format);
  int SetCurCellFormat(const std::string& id, int32_t type, const char* format, int32_t flags);
  int DoAreaOperation(const std::string& id, int32_t a, int32_t b, int32_t operation, const void* record);
  int DoPageOperation(const std::string& id, int32_t operation, const void* value);
  bool GetLastError(const std::string& id, std::string& text);

 private:
  TSpreadsheetHost() = default;
  void Release(uint32_t handle);
  TSpreadsheetApi* api_ = nullptr;
  std::map<std::string, uint32_t> docs_;  // by identifier, byte order
};

// "spreadsheet_" and the handle as eight upper-case hexadecimal digits.
std::string SpreadsheetId(uint32_t handle);
