// The environment library binding: one module handle, a cache of the hot
// entries, and the wrappers. The library's own header gives every entry's type,
// so each wrapper calls its entry through decltype of the declaration.
#include "core/EnvLib.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/FileUtils.h"
#include "core/SmallText.h"
#include "core/UiText.h"

// Loads a helper library at run time and offers its entries as functions that take the program's
// length-prefixed strings, dates and item lists. LoadEnvLibrary has to succeed first; while
// nothing is bound, lookups give null and the wrappers fall back to false, 0, -1, null or doing
// nothing. A typical call looks its entry up, converts the arguments with CText or WText, holds an
// OutsideCall while the library runs, and converts the output afterwards. Lists come back through
// numbered string lists kept in the library, which FillItemsFromEnvList copies and empties.
// Downloads report back through TDownloadProgress, which drives the wait window given by the
// hooks.
const char* const EnvLibFileName = "trw8evp.dll";

void EnvLibFileNamePStr(PStr& result) { result = PStr(EnvLibFileName); }

namespace {
// Null while nothing is bound. Lookups by name go through this handle, so setting or clearing it
// turns the wrappers on or off.
HMODULE gEnvLib;
std::string gEnvLibPath;  // test seam; empty: the program folder's library
// A hook may be left null: each is tested before it is called.
TEnvWaitHooks gWaitHooks;

// Entries looked up once while bound (called for every message, mask or date).
enum CachedEntry {
  // The values index gCache, and kCacheCount gives its size, so a new slot goes before it.
  kCacheSetFPMode, kCachePreTranslate, kCacheWildcardMatch, kCacheCustomStrTranslation,
  kCacheDateToStr, kCacheStrToDate, kCacheGetFileOptions, kCacheSetFileOptions,
  kCacheTBActivate, kCacheTBDeactivate, kCacheTBIsActive, kCacheTBUpdate, kCacheCount
};
// The flag is kept apart from the address so that an entry the library lacks is also looked up
// just once, with null remembered. All zero means not looked up yet.
struct CacheSlot {
  FARPROC address;
  bool looked;
};
CacheSlot gCache[kCacheCount];

// Null when nothing is bound or the library has no such export. The type F is taken on trust at
// run time: it has to match the export's arguments and calling convention. The step through void*
// avoids the compiler's warning about casting between unlike function types.
template <class F>
F Entry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetEnvProc(name)));
}

// While nothing is bound the slot is not marked, so a call made too early does not block a later
// lookup. A filled slot ignores the name, so each slot has to keep to one entry.
template <class F>
F Cached(CachedEntry slot, const char* name) {
  CacheSlot& s = gCache[slot];
  if (!s.looked && gEnvLib) {
    s.address = GetEnvProc(name);
    s.looked = true;
  }
  return reinterpret_cast<F>(reinterpret_cast<void*>(s.address));
}

// The outside mode for the lifetime of the call.
struct OutsideCall {
  // The end sets the program's fixed mode, not the mode found at the start. These therefore do not
  // nest: the end of an inner one would put the program's mode back while the outer call is still
  // running.
  OutsideCall() { FPModeOutside(); }
  ~OutsideCall() { FPModeRestore(); }
  OutsideCall(const OutsideCall&) = delete;
  OutsideCall& operator=(const OutsideCall&) = delete;
};

// A short string as a zero-terminated text in a 256-byte buffer.
struct CText {
  char text[kEnvTextSize];
  explicit CText(const unsigned char* s) { PStrToCStr(text, s); }
  operator char*() { return text; }
};

// The same for entries that take wide text, converted from the ANSI code page. Made without an
// argument, it is an empty output buffer of kEnvTextSize characters for the library to write to.
struct WText {
  wchar_t text[kEnvTextSize];
  explicit WText(const unsigned char* s) { AnsiToWidePStr(s, text); }
  WText() { text[0] = 0; }
  operator wchar_t*() { return text; }
};

// Every list item of the library's list as a new TPStrItem of the caller's list.
void AppendText(TItemList& list, const char* text) {
  PStr s;
  CStrToPStr(text, s);
  // An item the list refuses still belongs to this function and is deleted here; an accepted one
  // is left to the list.
  if (auto* item = NewObj<TPStrItem>(s)) {
    if (!list.Insert(item)) delete item;
  }
}
}  // namespace

// One word gives both the type and the export's name, so the two cannot drift apart. The operand
// of decltype is not evaluated, so no import is made and the program can start without the
// library.
#define ENV_ENTRY(name) Entry<decltype(&name)>(#name)
#define ENV_CACHED(slot, name) Cached<decltype(&name)>(slot, #name)

// Counts for the next LoadEnvLibrary only; a library already bound stays.
void trw::SetEnvLibraryPath(std::string_view path) { gEnvLibPath = path; }

//--- Binding
HMODULE LoadLibrarySilent(std::string_view fileName) {
  std::string path(fileName);
  // The altered search path used below needs an absolute path, so a bare name is placed in the
  // program's folder.
  if (!IsAbsolutePath(path)) path = AddBackslash(ProgramFolder()) + path;
  // Keeps Windows from showing its own message box when the file or something it depends on cannot
  // be loaded. The mode belongs to the whole process, so the old one is put back straight after.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The library's own dependencies are looked for beside it, not in the current folder.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  SetErrorMode(old);
  return module;
}

bool EnvLibraryBound() { return gEnvLib != nullptr; }

FARPROC GetEnvProc(const char* name) { return gEnvLib ? GetProcAddress(gEnvLib, name) : nullptr; }

// May be called again: once bound it answers true without a second envInit.
bool LoadEnvLibrary() {
  if (gEnvLib) return true;
  HMODULE module = LoadLibrarySilent(gEnvLibPath.empty() ? EnvLibFileName : gEnvLibPath);
  if (!module) return false;
  // Set before the checks because ENV_ENTRY looks entries up through it; a failed check clears it
  // again.
  gEnvLib = module;
  auto getFPMode = ENV_ENTRY(envGetFPMode);
  auto init = ENV_ENTRY(envInit);
  // The interface number is compared before envInit runs, so a library with another interface is
  // never started. Up to here only Entry has been used, not Cached, so the failure path leaves no
  // addresses in gCache.
  if (!getFPMode || getFPMode() != kEnvInterfaceNumber || !init) {
    gEnvLib = nullptr;
    FreeLibrary(module);
    return false;
  }
  init();
  // envInit ran without an OutsideCall, so the program's mode is set here; FPModeEnsure then reads
  // it back and sets it once more if it differs.
  FPModeRestore();
  FPModeEnsure();
  return true;
}

void FreeEnvLibrary() {
  if (!gEnvLib) return;
  if (auto done = ENV_ENTRY(envDone)) {
    // The block ends before the cache is cleared, because the destructor needs the cached mode
    // entry.
    OutsideCall call;
    done();
  }
  // The addresses point into the module about to go, and a slot left marked would hand them out
  // after a new load. Any cached call made after this line and before gEnvLib is cleared would
  // fill its slot with such an address again.
  std::memset(gCache, 0, sizeof gCache);
  FreeLibrary(gEnvLib);
  gEnvLib = nullptr;
}

//--- Floating-point mode
uint32_t EnvSetFPMode(uint32_t value, uint32_t mask) {
  auto set = ENV_CACHED(kCacheSetFPMode, envSetFPMode);
  return set ? set(value, mask) : 0;
}

uint32_t FPModeOutside() { return EnvSetFPMode(kFPModeOutside, kFPModeMask); }
uint32_t FPModeRestore() { return EnvSetFPMode(kFPModeProgram, kFPModeMask); }

void FPModeEnsure() {
  // The call with value 0 and mask 0 only asks for the current mode.
  if (EnvSetFPMode(0, 0) != kFPModeProgram) FPModeRestore();
}

//--- Texts
void AnsiToWidePStr(const unsigned char* text, wchar_t* buffer) {
  std::memset(buffer, 0, kEnvTextSize * sizeof(wchar_t));
  int n = text ? text[0] : 0;
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(text + 1), n, buffer, kEnvTextSize - 1);
}

void WideToPStr(const wchar_t* text, PStr& result) {
  // Two bytes for each character, as a double-byte code page can need them; the last byte is kept
  // as the terminator.
  char buf[kEnvTextSize * 2] = {};
  if (text) WideCharToMultiByte(CP_ACP, 0, text, -1, buf, sizeof buf - 1, nullptr, nullptr);
  CStrToPStr(buf, result);  // cut at 255
}

// Null for a null text or when memory runs out. The result belongs to the caller and goes back
// through FreeWide, as it comes from calloc and not from new.
wchar_t* CStrToWideNew(const char* text) {
  if (!text) return nullptr;
  size_t len = std::strlen(text);
  auto* wide = static_cast<wchar_t*>(calloc(len + 1, sizeof(wchar_t)));
  // An ANSI character takes at least one byte, so the text never needs more wide characters than
  // it has bytes, and the extra zeroed one ends it. An empty text skips the call, which fails for
  // a length of 0.
  if (wide && len) MultiByteToWideChar(CP_ACP, 0, text, (int)len, wide, (int)len);
  return wide;
}

size_t WideLen(const wchar_t* text) { return text ? wcslen(text) : 0; }
void FreeWide(wchar_t* text) { free(text); }

//--- List items
TPStrItem::TPStrItem(const unsigned char* text) : text_(NewHeapPStr(text)) {}
// The item owns the heap string made in its constructor.
TPStrItem::~TPStrItem() { DisposeHeapPStr(text_); }
void TPStrItem::GetText(PStr& result) const { PStrFromHeap(text_, result); }

TPStrPairItem::TPStrPairItem(const unsigned char* first, const unsigned char* second)
    : first_(NewHeapPStr(first)), second_(NewHeapPStr(second)) {}
TPStrPairItem::~TPStrPairItem() {
  DisposeHeapPStr(first_);
  DisposeHeapPStr(second_);
}
void TPStrPairItem::GetFirst(PStr& result) const { PStrFromHeap(first_, result); }
void TPStrPairItem::GetSecond(PStr& result) const { PStrFromHeap(second_, result); }

// Adds to what the caller's list already holds. The library's list is emptied only after its texts
// have been taken over, so that the next answer under the same number starts afresh.
void FillItemsFromEnvList(int listNumber, TItemList& list) {
  int n = EnvStrListSize(listNumber);
  for (int i = 0; i < n; ++i)
    if (const char* text = EnvStrListItem(listNumber, i)) AppendText(list, text);
  EnvStrListClear(listNumber);
}

//--- String lists and CSV
int EnvStrListSize(int list) {
  auto f = ENV_ENTRY(envSLGetSize);
  return f ? f(list) : 0;
}
const char* EnvStrListItem(int list, int index) {
  auto f = ENV_ENTRY(envSLGetItem);
  return f ? f(list, index) : nullptr;
}
void EnvStrListClear(int list) {
  if (auto f = ENV_ENTRY(envSLClear)) f(list);
}
void EnvStrListAppend(int list, const char* text) {
  if (auto f = ENV_ENTRY(envSLAppendItem)) f(list, text);
}
bool EnvStrListPut(int list, int index, const char* text) {
  auto f = ENV_ENTRY(envSLPutItem);
  return f && f(list, index, text);
}
void EnvStrListFill(int list, const char* text, char separator) {
  if (auto f = ENV_ENTRY(envSLFill)) f(list, text, separator);
}
bool EnvCsvParse(const char* line, char separator, int list) {
  auto f = ENV_ENTRY(envParseCSVLine);
  return f && f(line, separator, list);
}
// The line is the library's memory and has to go back through EnvCsvFree, not free or delete. Null
// when the entry is missing.
char* EnvCsvMerge(int list, char separator) {
  auto f = ENV_ENTRY(envMergeCSVLine);
  return f ? f(list, separator) : nullptr;
}
void EnvCsvFree(char* line) {
  if (auto f = ENV_ENTRY(envFreeCSVLine)) f(line);
}

//--- Paths, folders, files
namespace {
// Shared by the two path functions, which differ only in the entry they pass. The result is
// written only on success, so on failure the caller's text stays.
template <class F>
bool WidePathCall(F f, const unsigned char* a, const unsigned char* b, PStr& result) {
  if (!f) return false;
  WText wa(a), wb(b), out;
  if (!f(wa, wb, out)) return false;
  WideToPStr(out, result);
  return true;
}
}  // namespace

bool EnvGetAbsPath(const unsigned char* base, const unsigned char* relative, PStr& result) {
  return WidePathCall(ENV_ENTRY(envGetAbsPath), base, relative, result);
}

bool EnvGetRelPath(const unsigned char* base, const unsigned char* path, PStr& result) {
  return WidePathCall(ENV_ENTRY(envGetRelPath), base, path, result);
}

// A negative size sets no limit. The wide copy and the output buffer are both released on every
// way out after they are made, and both releases accept null.
bool EnvPathExtract(int part, const unsigned char* path, PStr& result, int size) {
  auto f = ENV_ENTRY(envPathExtract);
  if (!f) return false;
  char text[kEnvTextSize];
  PStrToCStr(text, path);
  wchar_t* wide = CStrToWideNew(text);
  auto* out = static_cast<wchar_t*>(calloc(kEnvTextSize, sizeof(wchar_t)));
  bool ok = false;
  if (wide && out) {
    OutsideCall call;
    ok = f(part, wide, out);
  }
  if (ok) {
    WideToPStr(out, result);
    // Cutting a short string only takes lowering its length byte: with a size of 8, a result of
    // "report.txt" (10 characters) becomes "report.t".
    if (size >= 0 && result.b[0] > size) result.b[0] = (unsigned char)size;
  }
  FreeWide(wide);
  free(out);
  return ok;
}

bool EnvCopyDir(const unsigned char* source, const unsigned char* destination) {
  auto f = ENV_ENTRY(envCopyDir);
  return f && f(WText(source), WText(destination));
}

bool EnvDeleteDir(const unsigned char* folder) {
  auto f = ENV_ENTRY(envDeleteDir);
  return f && f(WText(folder));
}

bool EnvIsDirAllowedForAll(const unsigned char* folder) {
  auto f = ENV_ENTRY(envIsDirAllowedForAll);
  return f && f(WText(folder));
}

bool EnvSetDirAllowedForAll(const unsigned char* folder) {
  auto f = ENV_ENTRY(envSetDirAllowedForAll);
  return f && f(WText(folder));
}

bool EnvDirContent(const unsigned char* folder, const unsigned char* mask, TItemList& list) {
  auto first = ENV_ENTRY(envDirContent1);
  auto next = ENV_ENTRY(envDirContent2);
  if (!first || !next) return false;
  WText name;
  void* search = first(WText(folder), WText(mask), name);
  // No search opened is answered as false, the same as a missing entry, and the caller's list is
  // left untouched.
  if (!search) return false;
  // The first name is already in the buffer, so it is stored before the next is asked for; each
  // call of next overwrites it. No closing entry is called here, so the loop has to run until next
  // answers false.
  do {
    PStr s;
    WideToPStr(name, s);
    if (auto* item = NewObj<TPStrItem>(s)) {
      if (!list.Insert(item)) delete item;
    }
  } while (next(search, name));
  return true;
}

bool EnvGetFileAttr(const unsigned char* name, TItemList& list, const unsigned char* what) {
  auto f = ENV_ENTRY(envGetFileAttr);
  // The library puts its answer in its own list of this number, which the next line moves to the
  // caller's.
  if (!f || !f(WText(name), kEnvListFileAttr, WText(what))) return false;
  FillItemsFromEnvList(kEnvListFileAttr, list);
  return true;
}

int EnvDetectFileEncoding(const unsigned char* name) {
  auto f = ENV_ENTRY(envDetectFileEncoding);
  if (!f) return 0;
  int answer = f(WText(name));
  // The library's 0 to 2 become 1 to 3, leaving 0 for not known: an answer of 2 gives 3, while -1,
  // 5 or a missing entry give 0.
  return answer >= 0 && answer <= 2 ? answer + 1 : 0;
}

bool EnvFileSize(const unsigned char* name, int64_t& size) {
  auto f = ENV_ENTRY(envFileSize);
  return f && f(WText(name), &size);
}

bool EnvWriteToLog(const char* file, const char* text) {
  auto f = ENV_ENTRY(envWriteToLog);
  return f && f(file, text);
}

bool EnvWriteToLogMP(const char* file, const char* text) {
  auto f = ENV_ENTRY(envWriteToLogMP);
  return f && f(file, text);
}

//--- Downloads
void SetEnvWaitHooks(const TEnvWaitHooks& hooks) { gWaitHooks = hooks; }
const TEnvWaitHooks& GetEnvWaitHooks() { return gWaitHooks; }

TDownloadProgress::TDownloadProgress(const unsigned char* title) { PStrFromHeap(title, title_); }

TDownloadProgress::~TDownloadProgress() {
  // Closes a window still open when the download ended without reporting kEnvDownloadEnd.
  if (wait_ && gWaitHooks.Close) gWaitHooks.Close(wait_);
}

// The old window is closed first, so a restart does not leave two. The total is given in
// kilobytes, the unit Step also gets: 10485760 bytes open a window with a total of 10240. Without
// an Open hook the handle is null and later steps show nothing.
void TDownloadProgress::Reopen(int64_t total, uint32_t flags) {
  if (wait_ && gWaitHooks.Close) gWaitHooks.Close(wait_);
  wait_ = gWaitHooks.Open ? gWaitHooks.Open((int32_t)(total / 1024), flags, title_) : nullptr;
}

// Answers 1 to make the download stop and 0 to let it go on. The total may be 0 or less when the
// size is not known.
int TDownloadProgress::HandleState(int state, int64_t done, int64_t total, bool stopAllowed) {
  const uint32_t flags = 0x000F | (stopAllowed ? 0x8000 : 0);
  switch (state) {
    case kEnvDownloadStart:
    case kEnvDownloadRestart:
      Reopen(total, flags);
      started_ = true;
      return 0;
    case kEnvDownloadEnd:
      if (wait_ && gWaitHooks.Close) gWaitHooks.Close(wait_);
      // Cleared so that the destructor does not close it twice. The started mark stays, so
      // progress reported after the end opens no new window.
      wait_ = nullptr;
      return 0;
    case kEnvDownloadProgress: {
      // Progress may come without a start before it; the window is then opened at the first
      // report.
      if (!started_) {
        Reopen(total, flags | (total <= 0 ? 0x2000 : 0));
        started_ = true;
      }
      bool going = true;
      if (total <= 0) {
        // With no total there is nothing to measure steps against, so the text carries the amount:
        // 5120 bytes add " (5 Kb)" to the title.
        std::string text = std::string(title_.View()) + " (" + std::to_string(done / 1024) + " Kb)";
        if (wait_ && gWaitHooks.SetText) going = gWaitHooks.SetText(wait_, PStr(text));
      } else if (wait_ && gWaitHooks.Step) {
        going = gWaitHooks.Step(wait_, (int32_t)(done / 1024));
      }
      // A refusal from the hook counts only when stopping is allowed; otherwise the download goes
      // on.
      return !going && stopAllowed ? 1 : 0;
    }
    default: return 0;
  }
}

// Called by the library inside envDownloadFileAdv: the program's own mode for
// the program's work, the outside mode again before going back.
int __stdcall TDownloadProgress::Callback(void* object, int state, int64_t done, int64_t total,
                                         BOOL stopAllowed) {
  // The object is the TDownloadProgress that EnvDownloadFileAdv passed as &progress, alive until
  // that call returns.
  FPModeRestore();
  int answer = static_cast<TDownloadProgress*>(object)->HandleState(state, done, total, stopAllowed != 0);
  FPModeOutside();
  return answer;
}

bool EnvDownloadFile(const unsigned char* url, const unsigned char* file, const unsigned char* c,
                     EnvTraceProc callback) {
  auto f = ENV_ENTRY(envDownloadFile);
  if (!f) return false;
  OutsideCall call;
  return f(WText(url), WText(file), WText(c), callback);
}

bool EnvDownloadFileAdv(const unsigned char* url, const unsigned char* file, const unsigned char* c,
                        EnvTraceProc callback) {
  auto f = ENV_ENTRY(envDownloadFileAdv);
  // A library without the advanced entry still downloads, only without the wait window.
  if (!f) return EnvDownloadFile(url, file, c, callback);
  PStr address;
  PStrFromHeap(url, address);
  PStr title(trw::UiText(15213) + " " + std::string(address.View()));
  // Declared before the OutsideCall on purpose: locals are destroyed in reverse order, so the
  // program's mode is back before this destructor closes the window through a hook.
  TDownloadProgress progress(title);
  OutsideCall call;
  return f(WText(url), WText(file), WText(c), &progress, TDownloadProgress::Callback, callback);
}

//--- Mail, HTTP, commands, help
bool EnvSendMail(const unsigned char* a, const unsigned char* b, const char* c, const char* d,
                 const unsigned char* e, EnvTraceProc callback) {
  auto f = ENV_ENTRY(envSendMail);
  if (!f) return false;
  // The mail client may change the current folder.
  std::string saved = trw::CurrentFolder();
  // These two texts are zero-terminated and may be longer than 255 characters, so they get heap
  // copies and not WText buffers. Null is sent as an empty text; if a copy cannot be made, nothing
  // is sent.
  std::unique_ptr<wchar_t, decltype(&FreeWide)> wc(CStrToWideNew(c ? c : ""), FreeWide),
      wd(CStrToWideNew(d ? d : ""), FreeWide);
  bool ok = false;
  if (wc && wd) {
    OutsideCall call;
    ok = f(WText(a), WText(b), wc.get(), wd.get(), WText(e), callback);
  }
  // Done after a failure too, since the folder may have changed by then.
  if (!saved.empty()) SetCurrentDirectoryA(saved.c_str());
  return ok;
}

bool EnvHttpRequest(const char* request, const unsigned char* source, const unsigned char* target,
                    EnvHttpPutTextProc putText, EnvHttpFreeTextProc freeText,
                    EnvHttpGetTextProc getText, void* context, PStr& error, EnvTraceProc trace,
                    int formList, int headerList) {
  auto f = ENV_ENTRY(envHttpRequest);
  if (!f) return false;
  char err[kEnvTextSize] = {};
  bool ok;
  {
    OutsideCall call;
    // The library's order differs from the wrapper's: the header list comes before the form list,
    // and the three text procedures go in reverse.
    ok = f(request, CText(source), CText(target), headerList, formList, trace, err, context, getText,
           freeText, putText);
  }
  // The error text is set only when the library was called and failed. A missing entry also
  // answers false but leaves it untouched, so the caller should clear it beforehand.
  if (!ok) CStrToPStr(err, error);
  return ok;
}

bool EnvHttpGetLastError(int32_t* code, int32_t* status, char* text) {
  auto f = ENV_ENTRY(envHttpGetLastError);
  if (!f) return false;
  OutsideCall call;
  return f(code, status, text);
}

bool EnvHttpGetCookies(int list) {
  auto f = ENV_ENTRY(envHttpGetCookies);
  if (!f) return false;
  OutsideCall call;
  return f(list);
}

void EnvHttpResetConnection() {
  if (auto f = ENV_ENTRY(envHttpResetConnection)) {
    OutsideCall call;
    f();
  }
}

bool EnvRunHtmlHelp(HWND window, const char* file, int context) {
  auto f = ENV_ENTRY(envRunHtmlHelp);
  if (!f) return false;
  OutsideCall call;
  return f(window, file, context);
}

//--- help viewer
int HelpViewerInit(const char* docs) {
  auto f = ENV_ENTRY(envIDNInit);
  if (!f) return 0;
  OutsideCall call;
  return f(docs);
}

void HelpViewerDone() {
  if (auto f = ENV_ENTRY(envIDNDone)) {
    OutsideCall call;
    f();
  }
}

// The answer is the handle the other viewer functions take. Null means no viewer, also when the
// entry is missing.
void* HelpViewerCreate(HWND parent, const RECT& rect, const char* docs, const char* start, const char* name,
                       void* user, EnvIDNLinkProc link, EnvIDNNewWindowProc newWindow, EnvIDNTitleProc title,
                       void* opener) {
  auto f = ENV_ENTRY(envIDNCreate);
  if (!f) return nullptr;
  OutsideCall call;
  return f(parent, &rect, 0, docs, start, name, user, link, newWindow, title, opener);
}

void HelpViewerDestroy(void* viewer) {
  if (auto f = ENV_ENTRY(envIDNDestroy)) {
    OutsideCall call;
    f(viewer);
  }
}

// Only answers a handle: called without the mode switch.
HWND HelpViewerWindow(void* viewer) {
  auto f = ENV_ENTRY(envIDNHwnd);
  return f ? f(viewer) : nullptr;
}

int HelpViewerExec(void* viewer, const char* topic) {
  auto f = ENV_ENTRY(envIDNExec);
  if (!f) return 0;
  OutsideCall call;
  return f(viewer, topic);
}

int HelpViewerGoTo(void* viewer, const char* address, int newWindow) {
  auto f = ENV_ENTRY(envIDNGoToURL);
  if (!f) return 0;
  OutsideCall call;
  return f(viewer, address, newWindow);
}

void HelpViewerContent() {
  if (auto f = ENV_ENTRY(envIDNHelpContent)) {
    OutsideCall call;
    f();
  }
}

void HelpViewerUsage() {
  if (auto f = ENV_ENTRY(envIDNHelpUsage)) {
    OutsideCall call;
    f();
  }
}

void HelpViewerContext(const char* topic, const char* second) {
  if (auto f = ENV_ENTRY(envIDNHelpContext)) {
    OutsideCall call;
    f(topic, second);
  }
}

void HelpViewerKeyword(const char* keyword) {
  if (auto f = ENV_ENTRY(envIDNHelpKeyword)) {
    OutsideCall call;
    f(keyword);
  }
}

void HelpViewerCommand(const char* command, const char* topic) {
  if (auto f = ENV_ENTRY(envIDNHelpCommand)) {
    OutsideCall call;
    f(command, topic);
  }
}

// Lets a caller choose another way beforehand, as HelpViewerCommand does nothing and reports
// nothing when the entry is missing.
bool HelpViewerHasCommand() { return ENV_ENTRY(envIDNHelpCommand) != nullptr; }

void* WebBrowserCreate(HWND parent, const RECT& rect, int id) {
  auto f = ENV_ENTRY(envWBCreate);
  if (!f) return nullptr;
  OutsideCall call;
  return f(parent, rect.left, rect.top, rect.right, rect.bottom, id);
}

void WebBrowserDestroy(void* browser) {
  auto f = ENV_ENTRY(envWBDestroy);
  // A null browser is ignored, so what a failed WebBrowserCreate gave may be passed here.
  if (!f || !browser) return;
  OutsideCall call;
  f(browser);
}

HWND WebBrowserWindow(void* browser) {
  auto f = ENV_ENTRY(envWBHwnd);
  if (!f || !browser) return nullptr;
  OutsideCall call;
  return f(browser);
}

bool WebBrowserGoTo(void* browser, const char* address) {
  auto f = ENV_ENTRY(envWBGoToURL);
  if (!f || !browser) return false;
  OutsideCall call;
  return f(browser, address) != 0;
}

int EnvWBGetTipKind(const char* name) {
  auto f = ENV_ENTRY(envWBGetTipKind);
  if (!f) return 0;
  OutsideCall call;
  return f(name);
}

bool EnvWBTip(HWND owner, EnvTipStateProc state, EnvTipUpdateProc update) {
  auto f = ENV_ENTRY(envWBTip);
  if (!f) return false;
  OutsideCall call;
  return f(owner, state, update) != 0;
}

bool EnvCommand(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                const unsigned char* d, const unsigned char* e, DWORD* processId) {
  auto f = ENV_ENTRY(envCommand);
  if (!f) return false;
  OutsideCall call;
  // The CText buffers last until the call has returned, so the library can read them only during
  // it.
  return f(CText(a), CText(b), CText(c), CText(d), CText(e), processId);
}

bool EnvOpenInExpl(const unsigned char* path) {
  auto f = ENV_ENTRY(envOpenInExpl);
  if (!f) return false;
  OutsideCall call;
  return f(CText(path));
}

//--- File options
void EnvInvalidateFileOptions() {
  if (auto f = ENV_ENTRY(envInvalidateFileOptions)) {
    OutsideCall call;
    f();
  }
}

bool EnvGetAllFileOptPrefixes(const unsigned char* folder, TItemList& list) {
  auto f = ENV_ENTRY(envGetAllFileOptPrefixes);
  if (!f) return false;
  bool ok;
  {
    // The block ends the outside mode before the program's own work, building the items, begins.
    OutsideCall call;
    ok = f(CText(folder), kEnvListFileOptPrefixes);
  }
  if (ok) FillItemsFromEnvList(kEnvListFileOptPrefixes, list);
  return ok;
}

bool EnvSelectFilesByOpt(int kind, uint32_t mask, int c, TItemList& list, const unsigned char* folder) {
  auto f = ENV_ENTRY(envSelectFilesByOpt);
  if (!f) return false;
  bool ok;
  {
    OutsideCall call;
    ok = f(kind, mask, c, CText(folder), kEnvListSelectedFiles);
  }
  // EnvSelectFileGroup uses the same library list, so it is taken over and emptied here at once.
  if (ok) FillItemsFromEnvList(kEnvListSelectedFiles, list);
  return ok;
}

bool EnvSelectFileGroup(HWND owner, int kind, const unsigned char* folder, TItemList& list) {
  auto f = ENV_ENTRY(envSelectFileGroup);
  if (!f) return false;
  bool ok;
  {
    OutsideCall call;
    ok = f(owner, kind, CText(folder), kEnvListSelectedFiles);
  }
  if (ok) FillItemsFromEnvList(kEnvListSelectedFiles, list);
  return ok;
}

bool EnvGetFileOptions(int kind, uint32_t& options, const unsigned char* key, PStr& prefix,
                       const unsigned char* folder) {
  auto f = ENV_CACHED(kCacheGetFileOptions, envGetFileOptions);
  if (!f) return false;
  char text[kEnvTextSize] = {};
  bool ok;
  {
    OutsideCall call;
    ok = f(kind, &options, CText(key), CText(folder), text);
  }
  // The prefix is replaced only on success; the options are written by the library directly.
  if (ok) CStrToPStr(text, prefix);
  return ok;
}

bool EnvSetFileOptions(int kind, uint32_t options, const unsigned char* key,
                       const unsigned char* prefix, const unsigned char* folder) {
  auto f = ENV_CACHED(kCacheSetFileOptions, envSetFileOptions);
  if (!f) return false;
  OutsideCall call;
  // The library takes the folder before the prefix, the reverse of this function's parameters.
  return f(kind, options, CText(key), CText(folder), CText(prefix));
}

//--- Switches, keyboard layouts, images, windows, taskbar
void EnvAuxSwitch(int selector, bool on) {
  if (auto f = ENV_ENTRY(envAuxSwitch)) {
    OutsideCall call;
    f(selector, on);
  }
}
void EnvAuxSwitchOn1(bool on) { EnvAuxSwitch(1, on); }
void EnvAuxSwitchOn2(bool on) { EnvAuxSwitch(2, on); }

bool EnvGetAuxStr(int a, int b, PStr& text) {
  auto f = ENV_ENTRY(envGetAuxStr);
  if (!f) return false;
  char out[kEnvTextSize] = {};
  bool ok;
  {
    OutsideCall call;
    ok = f(a, b, out);
  }
  // On failure the caller's text keeps its old value.
  if (ok) CStrToPStr(out, text);
  return ok;
}

bool EnvSetAuxStr(int a, int b, const unsigned char* text) {
  auto f = ENV_ENTRY(envSetAuxStr);
  if (!f) return false;
  OutsideCall call;
  return f(a, b, CText(text));
}

// The answer stays in the library's list of the given number; FillItemsFromEnvList can copy and
// empty it.
bool EnvGetAuxList(int a, int b, int list) {
  auto f = ENV_ENTRY(envGetAuxList);
  if (!f) return false;
  OutsideCall call;
  return f(a, b, list);
}

HANDLE EnvImgLoadFile(const unsigned char* name, int asIcon, int width, int height) {
  auto f = ENV_ENTRY(envImgLoadFile);
  if (!f) return nullptr;
  OutsideCall call;
  return f(CText(name), asIcon, width, height);
}

void EnvImgGetSize(HANDLE image, int asIcon, SIZE& size) {
  size = {0, 0};
  auto f = ENV_ENTRY(envImgGetSize);
  if (!f) return;
  // Start at zero, so an entry that writes nothing still gives 0, 0.
  int w = 0, h = 0;
  {
    OutsideCall call;
    f(image, asIcon, &w, &h);
  }
  size = {w, h};
}

void EnvImgDraw(HANDLE image, HDC dc, int asIcon, int mode, const RECT& rect) {
  if (auto f = ENV_ENTRY(envImgDraw)) {
    OutsideCall call;
    // The library takes a corner with width and height, so the edges are turned into sizes: 10 to
    // 42 goes as 10 and 32.
    f(image, dc, asIcon, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, mode);
  }
}

int EnvGetWindowAeroSnap(HWND window) {
  auto f = ENV_ENTRY(envGetWindowAeroSnap);
  if (!f) return 0;
  OutsideCall call;
  return f(window);
}

int EnvSetWindowAeroSnap(HWND window, int side) {
  auto f = ENV_ENTRY(envSetWindowAeroSnap);
  if (!f) return 0;
  OutsideCall call;
  return f(window, side);
}

int EnvTBProgressActivate(HWND window, bool showBar) {
  auto f = ENV_CACHED(kCacheTBActivate, envTBProgressActivate);
  if (!f) return 0;
  OutsideCall call;
  return f(window, showBar);
}

int EnvTBProgressDeactivate() {
  auto f = ENV_CACHED(kCacheTBDeactivate, envTBProgressDeactivate);
  if (!f) return 0;
  OutsideCall call;
  return f();
}

int EnvTBProgressIsActive() {
  auto f = ENV_CACHED(kCacheTBIsActive, envTBProgressIsActive);
  if (!f) return 0;
  OutsideCall call;
  return f();
}

int EnvTBProgressUpdate(int value, int maximum) {
  auto f = ENV_CACHED(kCacheTBUpdate, envTBProgressUpdate);
  if (!f) return 0;
  OutsideCall call;
  return f(value, maximum);
}

HWND PanScrollCreate(HWND window, int x, int y, int a, int b, int c) {
  // Not every build of the library has it: looked up by name, not in the entry table.
  using Entry = HWND(__stdcall*)(HWND, int, int, int, int, int);
  // With no declaration to take the type from, the alias above has to match the export by hand,
  // calling convention included.
  auto f = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetEnvProc("envPanScrollCreate")));
  if (!f) return nullptr;
  OutsideCall call;
  return f(window, x, y, a, b, c);
}

//--- Background transfer jobs
int EnvBITSAddJob(const unsigned char* name, TItemList& pairs) {
  auto f = ENV_ENTRY(envBITSAddJob);
  // -1 stands for failures on this side: no entry, no pairs, or no memory for the records.
  if (!f || pairs.Count <= 0) return -1;
  // The plain form of new would throw; this one gives null, which is tested next. The empty
  // parentheses zero the records.
  std::unique_ptr<EnvJobFilePair[]> records(new (std::nothrow) EnvJobFilePair[pairs.Count]());
  if (!records) return -1;
  for (int32_t i = 0; i < pairs.Count; ++i) {
    // The cast is not checked, so the list may hold nothing but TPStrPairItem objects.
    auto* item = static_cast<TPStrPairItem*>(pairs.At(i));
    PStr first, second;
    item->GetFirst(first);
    item->GetSecond(second);
    PStrToCStr(records[i].remote, first);
    PStrToCStr(records[i].local, second);
  }
  OutsideCall call;
  return f(CText(name), pairs.Count, records.get());
}

int EnvBITSGetJobStatus(const unsigned char* name, TEnvJobStatus& status) {
  auto f = ENV_ENTRY(envBITSGetJobStatus);
  if (!f) return -1;
  // Started from the caller's values, so a field the library does not write keeps its old value.
  // The status is written back whatever the code, so the code has to be checked before the numbers
  // are used.
  int32_t state = status.state, filesTotal = status.filesTotal, filesDone = status.filesDone;
  double bytesTotal = status.bytesTotal, bytesDone = status.bytesDone;
  int code;
  {
    OutsideCall call;
    code = f(CText(name), &state, &bytesTotal, &bytesDone, &filesTotal, &filesDone);
  }
  status = {state, bytesTotal, bytesDone, filesTotal, filesDone};
  return code;
}

int EnvBITSSetJobState(const unsigned char* name, int state) {
  auto f = ENV_ENTRY(envBITSSetJobState);
  if (!f) return -1;
  OutsideCall call;
  return f(CText(name), state);
}

int EnvBITSGetJobFiles(const unsigned char* name, TItemList& list) {
  auto f = ENV_ENTRY(envBITSGetJobFiles);
  if (!f) return -1;
  // Kept in a variable because both calls below need the name.
  CText job(name);
  int32_t count = 0;
  int code = f(job, &count, nullptr);  // only the count: no switch
  // A job with no files ends here with code 0 and leaves the list as it was.
  if (code != 0 || count <= 0) return code;
  std::unique_ptr<EnvJobFilePair[]> records(new (std::nothrow) EnvJobFilePair[count]());
  if (!records) return -1;
  {
    OutsideCall call;
    code = f(job, &count, records.get());
  }
  // A failed second call adds nothing to the list.
  if (code != 0) return code;
  for (int32_t i = 0; i < count; ++i) {
    PStr first, second;
    CStrToPStr(records[i].remote, first);
    CStrToPStr(records[i].local, second);
    if (auto* item = NewObj<TPStrPairItem>(first, second)) {
      if (!list.Insert(item)) delete item;
    }
  }
  return code;
}

int EnvBITSGetJobError(const unsigned char* name, TEnvJobErrorTexts& texts) {
  auto f = ENV_ENTRY(envBITSGetJobError);
  if (!f) return -1;
  char out[4][kEnvTextSize] = {};
  int code;
  {
    OutsideCall call;
    code = f(CText(name), out[0], out[1], out[2], out[3]);
  }
  // The four texts are replaced only when the library answers 0; with another code the caller's
  // old ones stay.
  if (code == 0)
    for (int i = 0; i < 4; ++i) CStrToPStr(out[i], texts.texts[i]);
  return code;
}

//--- Recent places
bool EnvRPDispatch(int mode, const char* file, int line, EnvRecentPlaceProc open, int index,
                   const char* extra, int column) {
  auto f = ENV_ENTRY(envRPDispatch);
  if (!f) return false;
  OutsideCall call;
  // The order differs from the wrapper's: column and extra come before index and the procedure.
  return f(mode, file, line, column, extra, index, open);
}

int EnvRPCount() {
  auto f = ENV_ENTRY(envRPCount);
  if (!f) return 0;
  OutsideCall call;
  return f();
}

bool EnvRPGet(int index, char* text, BOOL* mark) {
  auto f = ENV_ENTRY(envRPGet);
  if (!f) return false;
  OutsideCall call;
  return f(index, text, mark);
}

//--- Dates, masks, translation, pre-translation
void EnvDateToStr(DayNum n, const unsigned char* picture, const unsigned char* option, PStr& result) {
  // Emptied first, so a missing entry gives an empty text and not the caller's old one.
  result = PStr();
  auto f = ENV_CACHED(kCacheDateToStr, envDateToStr);
  if (!f) return;
  int day, month, year;
  // kNoDate becomes 0, 0, 0, and these zeros are passed on to the library.
  DecodeDayNum(n, day, month, year);
  char out[kEnvTextSize] = {};
  {
    OutsideCall call;
    f(day, month, year, CText(picture), CText(option), out);
  }
  CStrToPStr(out, result);
}

// True only when the library reads the text and EncodeDayNum accepts the parts. An answer of 31,
// 2, 2024 is no valid date, so it leaves kNoDate and gives false even though the library
// succeeded.
bool EnvStrToDate(const unsigned char* text, const unsigned char* picture,
                  const unsigned char* option, DayNum& n) {
  n = kNoDate;
  auto f = ENV_CACHED(kCacheStrToDate, envStrToDate);
  if (!f) return false;
  int day = 0, month = 0, year = 0;
  bool ok;
  {
    OutsideCall call;
    ok = f(CText(text), CText(picture), CText(option), &day, &month, &year);
  }
  if (ok) n = EncodeDayNum(day, month, year);
  return ok && n != kNoDate;
}

bool EnvWildcardMatch(const unsigned char* mask, const unsigned char* text) {
  auto f = ENV_CACHED(kCacheWildcardMatch, envWildcardMatch);
  // Without the library nothing matches, not even equal texts.
  if (!f) return false;
  OutsideCall call;
  return f(CText(mask), CText(text));
}

// Without the entry both numbers keep what the caller put in them, so they need values beforehand.
void EnvCustomStrTranslation(int32_t& a, int32_t& b) {
  if (auto f = ENV_CACHED(kCacheCustomStrTranslation, envGetCustomStrTranslation)) {
    OutsideCall call;
    f(&a, &b);
  }
}

int EnvPreTranslate(HWND mainWindow, MSG* msg) {
  auto f = ENV_CACHED(kCachePreTranslate, envPreTranslate);
  // Runs without the mode switch, and answers 0 when the entry is missing.
  return f ? f(mainWindow, msg) : 0;
}
