/*
 * Binds the spreadsheet entries of the office-export library and keeps the documents of one
 * running program as a map from identifier to library handle. A host method looks up the handle
 * and passes it with its arguments to the API object, whose call templates cast the stored entry
 * pointer to a signature deduced from those arguments. Those calls run through Guard, which sets
 * the floating-point mode and turns a fault into the caller's failure value. The host owns the API
 * object and must release its documents before deleting it.
 */
#include "bridges/SpreadsheetHost.h"

#include <cstdio>
#include <cstring>

#include "core/EnvLib.h"
#include "core/OfficeExport.h"
#include "core/OutsideCall.h"

// The order must match enum Entry, since one index serves both the name and the slot in entries_.
// Two names swapped would still bind, but each call would then reach the other function with the
// wrong signature. A new entry goes at the same position in both lists.
const char* const TSpreadsheetApi::kEntryNames[kEntryCount] = {
    "oexp_SsAllocA", "oexp_SsDealloc", "oexp_SsCreateDocA", "oexp_SsOpenDocA", "oexp_SsCloseDoc",
    "oexp_SsSaveDocA", "oexp_SsGetCurAppA", "oexp_SsGetSheetCount", "oexp_SsGetCurSheetA",
    "oexp_SsSetCurSheetA", "oexp_SsInsertSheetA", "oexp_SsRemoveSheetA", "oexp_SsRenameCurSheetA",
    "oexp_SsGetCurSheetSize", "oexp_SsFreezeCurSheet", "oexp_SsGetEntryPosA", "oexp_SsGetEntryNameA",
    "oexp_SsSetEntryExtent", "oexp_SsDoEntryOperation", "oexp_SsGetCurCellXY", "oexp_SsSetCurCellByXY",
    "oexp_SsGetCurCellAYA", "oexp_SsSetCurCellByAYA", "oexp_SsOpenCellArray", "oexp_SsCloseCellArray",
    "oexp_SsGetCurCellContentType", "oexp_SsGetCurCellContentPtrA", "oexp_SsSetCurCellContentA",
    "oexp_SsGetCurCellFormatA", "oexp_SsSetCurCellFormatA", "oexp_SsDoAreaOperationA",
    "oexp_SsDoPageOperation", "oexp_SsGetLastErrorA"};

// The outside mode holds for the whole call and is put back on every way out.
template <class Body, class Fault>
void TSpreadsheetApi::Guard(Body&& body, Fault&& fault) {
  // Being a template defined in this source file, Guard can be instantiated only here, and so can
  // Call, CallVoid, CallWith and CallText, which use it.
  FPModeOutside();
  bool ran = false;
  try {
    // There are two ways to fail: CallOutside answers false, or a C++ exception arrives. Both end
    // in fault(), which runs after the floating-point mode is restored.
    ran = CallOutside(body);
  } catch (...) {
    ran = false;
  }
  FPModeRestore();
  if (!ran) fault();
}

TSpreadsheetApi* TSpreadsheetApi::Create() {
  auto* api = new (std::nothrow) TSpreadsheetApi();
  if (!api) return nullptr;
  // Loading a library runs its start-up code, so this also happens in the outside mode.
  FPModeOutside();
  api->library_ = OexpLoadTranslated();
  FPModeRestore();
  bool all = api->library_ != nullptr;
  // The loop stops at the first missing name. Deleting the half-bound object is enough, as the
  // destructor frees the library if it was loaded.
  for (int i = 0; all && i < kEntryCount; ++i) {
    api->entries_[i] = reinterpret_cast<void*>(GetProcAddress(api->library_, kEntryNames[i]));
    all = api->entries_[i] != nullptr;
  }
  if (!all) {
    delete api;
    return nullptr;
  }
  return api;
}

TSpreadsheetApi::~TSpreadsheetApi() {
  if (!library_) return;
  // The pointers are cleared before the library goes, because they lead into code that is unloaded
  // with it.
  std::memset(entries_, 0, sizeof entries_);
  FPModeOutside();
  FreeLibrary(library_);
  FPModeRestore();
}

std::string SpreadsheetId(uint32_t handle) {
  // The prefix takes 12 characters, the digits 8 and the terminator 1, so 21 of the 24 bytes are
  // used. Handle 0x1A gives "spreadsheet_0000001A".
  char text[24];
  snprintf(text, sizeof text, "spreadsheet_%08X", handle);
  return text;
}

TSpreadsheetHost* TSpreadsheetHost::Create() {
  auto* host = new (std::nothrow) TSpreadsheetHost();
  if (!host) return nullptr;
  host->api_ = TSpreadsheetApi::Create();
  if (!host->api_) {
    delete host;
    return nullptr;
  }
  return host;
}

TSpreadsheetHost::~TSpreadsheetHost() {
  // api_ is null when Create failed to bind the library. Otherwise the documents go first, since
  // Release calls entries that disappear with api_.
  if (api_)
    for (const auto& [id, handle] : docs_) Release(handle);
  docs_.clear();
  delete api_;
}

// Closing comes before deallocation because both need the handle. CallVoid swallows a fault, so
// deallocation is attempted even when closing fails.
void TSpreadsheetHost::Release(uint32_t handle) {
  api_->CallVoid(TSpreadsheetApi::kCloseDoc, handle);
  api_->CallVoid(TSpreadsheetApi::kDealloc, handle);
}

std::string TSpreadsheetHost::NewDocument() {
  // Zero stands for no handle, whether the library answered it or the entry faulted.
  uint32_t handle = api_->Call<uint32_t>(TSpreadsheetApi::kAlloc, 0);
  if (!handle) return {};
  std::string id = SpreadsheetId(handle);
  // The identifier is made from the handle, so a refused insertion means that this handle is
  // already listed. It stays with the document listed first.
  if (!docs_.emplace(id, handle).second) return {};
  return id;
}

uint32_t TSpreadsheetHost::HandleOf(const std::string& id) const {
  auto it = docs_.find(id);
  // The calling methods do not test for 0: with an unknown identifier the entry is still called,
  // with handle 0, and the library decides the answer.
  return it == docs_.end() ? 0 : it->second;
}

void TSpreadsheetHost::CloseDocument(const std::string& id) {
  auto it = docs_.find(id);
  if (it == docs_.end()) return;
  // Release comes before erase, which would invalidate the iterator holding the handle. An unknown
  // identifier is ignored.
  Release(it->second);
  docs_.erase(it);
}

using A = TSpreadsheetApi;

int TSpreadsheetHost::CreateDoc(const std::string& id, const char* app, const char* path, const char* text) {
  // The argument types here are the entry's signature, since Call deduces it from them. Changing a
  // type in one of these wrappers changes how the library function is called, without any compiler
  // error.
  return api_->Call<int>(A::kCreateDoc, kSsCallFailed, HandleOf(id), app, path, text);
}
int TSpreadsheetHost::OpenDoc(const std::string& id, const char* app, const char* path, const char* text) {
  return api_->Call<int>(A::kOpenDoc, kSsCallFailed, HandleOf(id), app, path, text);
}
int TSpreadsheetHost::SaveDoc(const std::string& id, const char* path, const char* text) {
  return api_->Call<int>(A::kSaveDoc, kSsCallFailed, HandleOf(id), path, text);
}
bool TSpreadsheetHost::GetCurApp(const std::string& id, std::string& app) {
  return api_->CallText(A::kGetCurApp, app, HandleOf(id));
}
int TSpreadsheetHost::GetSheetCount(const std::string& id) {
  // A fault counts as no sheets, not as kSsCallFailed.
  return api_->Call<int>(A::kGetSheetCount, 0, HandleOf(id));
}
bool TSpreadsheetHost::GetCurSheet(const std::string& id, std::string& name) {
  return api_->CallText(A::kGetCurSheet, name, HandleOf(id));
}
int TSpreadsheetHost::SetCurSheet(const std::string& id, const char* name) {
  return api_->Call<int>(A::kSetCurSheet, kSsCallFailed, HandleOf(id), name);
}
int TSpreadsheetHost::InsertSheet(const std::string& id, const char* name, int32_t number) {
  return api_->Call<int>(A::kInsertSheet, kSsCallFailed, HandleOf(id), name, int(number));
}
int TSpreadsheetHost::RemoveSheet(const std::string& id, const char* name) {
  return api_->Call<int>(A::kRemoveSheet, kSsCallFailed, HandleOf(id), name);
}
int TSpreadsheetHost::RenameCurSheet(const std::string& id, const char* name) {
  return api_->Call<int>(A::kRenameCurSheet, kSsCallFailed, HandleOf(id), name);
}
int TSpreadsheetHost::GetCurSheetSize(const std::string& id, int32_t& a, int32_t& b) {
  // The library writes straight into the caller's variables, so their values are meaningful only
  // when the status reports success.
  int* pa = &a;
  int* pb = &b;
  return api_->Call<int>(A::kGetCurSheetSize, kSsCallFailed, HandleOf(id), pa, pb);
}
int TSpreadsheetHost::FreezeCurSheet(const std::string& id, int32_t a, int32_t b) {
  return api_->Call<int>(A::kFreezeCurSheet, kSsCallFailed, HandleOf(id), int(a), int(b));
}
int TSpreadsheetHost::GetEntryPos(const std::string& id, int32_t kind, const char* name) {
  return api_->Call<int>(A::kGetEntryPos, kSsCallFailed, HandleOf(id), int(kind), name);
}
bool TSpreadsheetHost::GetEntryName(const std::string& id, int32_t kind, int32_t index, std::string& name) {
  return api_->CallText(A::kGetEntryName, name, HandleOf(id), int(kind), int(index));
}
int TSpreadsheetHost::SetEntryExtent(const std::string& id, int32_t kind, int32_t index, double extent) {
  return api_->Call<int>(A::kSetEntryExtent, kSsCallFailed, HandleOf(id), int(kind), int(index), extent);
}
int TSpreadsheetHost::DoEntryOperation(const std::string& id, int32_t operation, int32_t kind, int32_t first,
                                       int32_t count) {
  return api_->Call<int>(A::kDoEntryOperation, kSsCallFailed, HandleOf(id), int(operation), int(kind), int(first),
                         int(count));
}
int TSpreadsheetHost::GetCurCellXY(const std::string& id, int32_t& x, int32_t& y) {
  int* px = &x;
  int* py = &y;
  return api_->Call<int>(A::kGetCurCellXY, kSsCallFailed, HandleOf(id), px, py);
}
int TSpreadsheetHost::SetCurCellByXY(const std::string& id, int32_t x, int32_t y) {
  return api_->Call<int>(A::kSetCurCellByXY, kSsCallFailed, HandleOf(id), int(x), int(y));
}
bool TSpreadsheetHost::GetCurCellAY(const std::string& id, std::string& letters, int32_t& y) {
  int* py = &y;
  // Only the letters decide the answer; y is written by the library on the side.
  return api_->CallText(A::kGetCurCellAY, letters, HandleOf(id), py);
}
int TSpreadsheetHost::SetCurCellByAY(const std::string& id, const char* letters, int32_t y) {
  return api_->Call<int>(A::kSetCurCellByAY, kSsCallFailed, HandleOf(id), letters, int(y));
}
int TSpreadsheetHost::OpenCellArray(const std::string& id, int32_t a, int32_t b, int32_t mode) {
  return api_->Call<int>(A::kOpenCellArray, kSsCallFailed, HandleOf(id), int(a), int(b), int(mode));
}
int TSpreadsheetHost::CloseCellArray(const std::string& id, int32_t mode) {
  return api_->Call<int>(A::kCloseCellArray, kSsCallFailed, HandleOf(id), int(mode));
}
int TSpreadsheetHost::GetCurCellContentType(const std::string& id) {
  // A fault gives 0, the same code as an empty content type letter "E" in the statement.
  return api_->Call<int>(A::kGetCurCellContentType, 0, HandleOf(id));
}

bool TSpreadsheetHost::GetCurCellContent(const std::string& id, int32_t type, OexpSsDateTime& value, double& number,
                                         int32_t& whole, std::string& text) {
  bool got = false;
  // The value is copied inside the guard because p points to memory of the library; a fault while
  // reading it also makes the answer false.
  bool ran = api_->CallWith<const void*>(A::kGetCurCellContentPtr, [&](const void* p) {
    if (!p) return;
    got = true;
    // The type tells what p points to. Types 1 and 8 are text, 2 a double, 3 and 7 a 32-bit
    // number; 4 and 5 fill only the date or time part of value, and 6 fills both. For another
    // type, 0 included, the pointer is not read and the answer is false.
    switch (type) {
      case 1:
      case 8: text = static_cast<const char*>(p); break;
      case 2: number = *static_cast<const double*>(p); break;
      case 3:
      case 7: whole = *static_cast<const int32_t*>(p); break;
      case 4: std::memcpy(&value.Date, p, sizeof value.Date); break;
      case 5: std::memcpy(&value.Time, p, sizeof value.Time); break;
      case 6: std::memcpy(&value, p, sizeof value); break;
      default: got = false;
    }
  }, HandleOf(id), int(type));
  return ran && got;
}
int TSpreadsheetHost::SetCurCellContent(const std::string& id, int32_t type, const void* value, int32_t flags) {
  // value is untyped, so the caller must pass a pointer to what the type calls for, in the same
  // layouts GetCurCellContent reads.
  return api_->Call<int>(A::kSetCurCellContent, kSsCallFailed, HandleOf(id), int(type), value, int(flags));
}
bool TSpreadsheetHost::GetCurCellFormat(const std::string& id, int32_t& type, int32_t flags, std::string& format) {
  int* pt = &type;
  return api_->CallText(A::kGetCurCellFormat, format, HandleOf(id), pt, int(flags));
}
int TSpreadsheetHost::SetCurCellFormat(const std::string& id, int32_t type, const char* format, int32_t flags) {
  return api_->Call<int>(A::kSetCurCellFormat, kSsCallFailed, HandleOf(id), int(type), format, int(flags));
}
int TSpreadsheetHost::DoAreaOperation(const std::string& id, int32_t a, int32_t b, int32_t operation, const void* record) {
  // What record points to depends on the operation: RunSubcommand passes null for 1, an alignment
  // for 2, colours for 3, a font for 4 and six borders for 5.
  return api_->Call<int>(A::kDoAreaOperation, kSsCallFailed, HandleOf(id), int(a), int(b), int(operation), record);
}
int TSpreadsheetHost::DoPageOperation(const std::string& id, int32_t operation, const void* value) {
  // Here too the operation fixes the type behind the pointer, from one double for 1 to four 32-bit
  // numbers for 5.
  return api_->Call<int>(A::kDoPageOperation, kSsCallFailed, HandleOf(id), int(operation), value);
}
bool TSpreadsheetHost::GetLastError(const std::string& id, std::string& text) {
  return api_->CallText(A::kGetLastError, text, HandleOf(id));
}
