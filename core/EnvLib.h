#pragma once
// The program's binding of the environment library trw8evp.dll: loading and the
// interface check, entries found by name on first use, the floating-point mode
// switched around each outside call, text conversions, and one wrapper per entry
// that answers its neutral result (false, 0, nil, -1 or an empty text) when the
// library or the entry is missing. All calls come from the user-interface thread.
#include <windows.h>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Dates.h"
#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"
#include "outside/trw8evp/trw8evp.h"

//--- Binding
extern const char* const EnvLibFileName;  // "trw8evp.dll"
void EnvLibFileNamePStr(PStr& result);

// LoadLibrary without system error boxes; a bare name is taken from the program's
// folder only (never the current folder). The module or nil.
HMODULE LoadLibrarySilent(std::string_view fileName);
bool LoadEnvLibrary();
void FreeEnvLibrary();
bool EnvLibraryBound();
// The entry's address; nil when the library is not bound or lacks it.
FARPROC GetEnvProc(const char* name);

//--- Floating-point mode (the _controlfp layout: value and mask of bits to change)
constexpr uint32_t kFPModeMask = 0xF031F;
constexpr uint32_t kFPModeOutside = 0xD001F;  // all masked, 53 bits, nearest
// The program's own mode: 64 bits, nearest. Its exceptions stay masked: unmasked,
// Windows would raise them as structured exceptions that nothing catches.
constexpr uint32_t kFPModeProgram = 0xC001F;
uint32_t EnvSetFPMode(uint32_t value, uint32_t mask);  // the previous word; 0 without the entry
uint32_t FPModeOutside();
uint32_t FPModeRestore();
void FPModeEnsure();
// In a callback an outside library calls: the program's own mode while the
// program works, the caller's put back on every way out.
class TProgramFPScope {
 public:
  TProgramFPScope() : before_(EnvSetFPMode(0, 0)) {
    if (before_ && before_ != kFPModeProgram) EnvSetFPMode(kFPModeProgram, kFPModeMask);
    else before_ = 0;
  }
  ~TProgramFPScope() {
    if (before_) EnvSetFPMode(before_, kFPModeMask);
  }
  TProgramFPScope(const TProgramFPScope&) = delete;
  TProgramFPScope& operator=(const TProgramFPScope&) = delete;

 private:
  uint32_t before_;
};

//--- Texts
void AnsiToWidePStr(const unsigned char* text, wchar_t* buffer);  // buffer of kEnvTextSize
void WideToPStr(const wchar_t* text, PStr& result);
wchar_t* CStrToWideNew(const char* text);
size_t WideLen(const wchar_t* text);
void FreeWide(wchar_t* text);

//--- List items handed back to callers
class TPStrItem : public TBaseObj {
 public:
  explicit TPStrItem(const unsigned char* text);  // Create
  ~TPStrItem() override;
  void GetText(PStr& result) const;
  uint16_t InstanceSize() const override { return sizeof(TPStrItem); }

 private:
  HeapPStr text_ = nullptr;
};

// A transfer of a background job: the remote and the local name.
class TPStrPairItem : public TBaseObj {
 public:
  TPStrPairItem(const unsigned char* first, const unsigned char* second);
  ~TPStrPairItem() override;
  void GetFirst(PStr& result) const;
  void GetSecond(PStr& result) const;
  uint16_t InstanceSize() const override { return sizeof(TPStrPairItem); }

 private:
  HeapPStr first_ = nullptr, second_ = nullptr;
};

// Appends a TPStrItem for each item of the library's list, then empties that list.
void FillItemsFromEnvList(int listNumber, TItemList& list);

//--- The library's numbered string lists and CSV lines (no mode switch)
int EnvStrListSize(int list);
const char* EnvStrListItem(int list, int index);  // owned by the library; nil when missing
void EnvStrListClear(int list);
void EnvStrListAppend(int list, const char* text);
bool EnvStrListPut(int list, int index, const char* text);
void EnvStrListFill(int list, const char* text, char separator);
bool EnvCsvParse(const char* line, char separator, int list);
char* EnvCsvMerge(int list, char separator);  // freed by EnvCsvFree; nil when missing
void EnvCsvFree(char* line);

//--- Paths, folders and files (no mode switch)
bool EnvGetAbsPath(const unsigned char* base, const unsigned char* relative, PStr& result);
bool EnvGetRelPath(const unsigned char* base, const unsigned char* path, PStr& result);
// At most size characters of the part (1 program, 2 parameters, 3 found program).
bool EnvPathExtract(int part, const unsigned char* path, PStr& result, int size);
bool EnvCopyDir(const unsigned char* source, const unsigned char* destination);
bool EnvDeleteDir(const unsigned char* folder);
bool EnvIsDirAllowedForAll(const unsigned char* folder);
bool EnvSetDirAllowedForAll(const unsigned char* folder);
bool EnvDirContent(const unsigned char* folder, const unsigned char* mask, TItemList& list);
bool EnvGetFileAttr(const unsigned char* name, TItemList& list, const unsigned char* what);
int EnvDetectFileEncoding(const unsigned char* name);  // 1, 2, 3 for the library's 0, 1, 2; else 0
bool EnvFileSize(const unsigned char* name, int64_t& size);
bool EnvWriteToLog(const char* file, const char* text);
bool EnvWriteToLogMP(const char* file, const char* text);

//--- Web, mail, commands, help
// The wait window of a download, made by the window framework, which installs
// these hooks at start-up; without them a download shows no window.
struct TEnvWaitHooks {
  void* (*Open)(int32_t total, uint32_t flags, const unsigned char* title) = nullptr;
  void (*Close)(void* window) = nullptr;
  bool (*Step)(void* window, int32_t position) = nullptr;          // false: stopped
  bool (*SetText)(void* window, const unsigned char* text) = nullptr;  // false: stopped
};
void SetEnvWaitHooks(const TEnvWaitHooks& hooks);
// Lower layers (database) show their wait windows through the same hooks.
const TEnvWaitHooks& GetEnvWaitHooks();

// Reports the progress of envDownloadFileAdv in a wait window.
class TDownloadProgress : public TBaseObj {
 public:
  explicit TDownloadProgress(const unsigned char* title);
  ~TDownloadProgress() override;
  int HandleState(int state, int64_t done, int64_t total, bool stopAllowed);
  static int __stdcall Callback(void* object, int state, int64_t done, int64_t total, BOOL stopAllowed);

 private:
  void Reopen(int64_t total, uint32_t flags);
  PStr title_;
  void* wait_ = nullptr;
  bool started_ = false;
};

bool EnvDownloadFile(const unsigned char* url, const unsigned char* file, const unsigned char* c,
                     EnvTraceProc callback);
bool EnvDownloadFileAdv(const unsigned char* url, const unsigned char* file, const unsigned char* c,
                        EnvTraceProc callback);
bool EnvSendMail(const unsigned char* a, const unsigned char* b, const char* c, const char* d,
                 const unsigned char* e, EnvTraceProc callback);
bool EnvHttpRequest(const char* request, const unsigned char* source, const unsigned char* target,
                    EnvHttpPutTextProc putText, EnvHttpFreeTextProc freeText,
                    EnvHttpGetTextProc getText, void* context, PStr& error, EnvTraceProc trace,
                    int formList, int headerList);
bool EnvHttpGetLastError(int32_t* code, int32_t* status, char* text);
bool EnvHttpGetCookies(int list);
void EnvHttpResetConnection();
bool EnvRunHtmlHelp(HWND window, const char* file, int context);
bool EnvCommand(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                const unsigned char* d, const unsigned char* e, DWORD* processId);
bool EnvOpenInExpl(const unsigned char* path);

//--- Embedded browser and tips of the day
//--- Help viewer over the documentation folder; each is a no-op (0, nil)
// without its entry.
int HelpViewerInit(const char* docs);  // 0: the viewer cannot work
void HelpViewerDone();
void* HelpViewerCreate(HWND parent, const RECT& rect, const char* docs, const char* start, const char* name,
                       void* user, EnvIDNLinkProc link, EnvIDNNewWindowProc newWindow, EnvIDNTitleProc title,
                       void* opener);
void HelpViewerDestroy(void* viewer);
HWND HelpViewerWindow(void* viewer);
int HelpViewerExec(void* viewer, const char* topic);
int HelpViewerGoTo(void* viewer, const char* address, int newWindow);
void HelpViewerContent();
void HelpViewerUsage();
void HelpViewerContext(const char* topic, const char* second);
void HelpViewerKeyword(const char* keyword);
void HelpViewerCommand(const char* command, const char* topic);
// True when the library has the command help entry.
bool HelpViewerHasCommand();

void* WebBrowserCreate(HWND parent, const RECT& rect, int id);  // nil without one
void WebBrowserDestroy(void* browser);
HWND WebBrowserWindow(void* browser);
bool WebBrowserGoTo(void* browser, const char* address);
int EnvWBGetTipKind(const char* name);  // 0: the library has no such tip
bool EnvWBTip(HWND owner, EnvTipStateProc state, EnvTipUpdateProc update);

//--- File options (kind 1 library, 2 source program)
void EnvInvalidateFileOptions();
bool EnvGetAllFileOptPrefixes(const unsigned char* folder, TItemList& list);
bool EnvSelectFilesByOpt(int kind, uint32_t mask, int c, TItemList& list, const unsigned char* folder);
bool EnvSelectFileGroup(HWND owner, int kind, const unsigned char* folder, TItemList& list);
bool EnvGetFileOptions(int kind, uint32_t& options, const unsigned char* key, PStr& prefix,
                       const unsigned char* folder);
bool EnvSetFileOptions(int kind, uint32_t options, const unsigned char* key,
                       const unsigned char* prefix, const unsigned char* folder);

//--- Switches, keyboard layouts, images, windows, taskbar
void EnvAuxSwitch(int selector, bool on);
void EnvAuxSwitchOn1(bool on);
void EnvAuxSwitchOn2(bool on);
bool EnvGetAuxStr(int a, int b, PStr& text);
bool EnvSetAuxStr(int a, int b, const unsigned char* text);
bool EnvGetAuxList(int a, int b, int list);
HANDLE EnvImgLoadFile(const unsigned char* name, int asIcon, int width, int height);
void EnvImgGetSize(HANDLE image, int asIcon, SIZE& size);
void EnvImgDraw(HANDLE image, HDC dc, int asIcon, int mode, const RECT& rect);
int EnvGetWindowAeroSnap(HWND window);
int EnvSetWindowAeroSnap(HWND window, int side);
int EnvTBProgressActivate(HWND window, bool showBar);
int EnvTBProgressDeactivate();
int EnvTBProgressIsActive();
int EnvTBProgressUpdate(int value, int maximum);
// Middle-button panning: the library's pan-scroll window over the window at a
// client point (its three values are the library's); nil without the entry.
HWND PanScrollCreate(HWND window, int x, int y, int a, int b, int c);

//--- Background transfer jobs: the library's code, -1 when it cannot be asked
// Status record (28 bytes, packed as the callers keep it):
//   OFFSET SIZE DESCRIPTION
//      0     4  state
//      4     8  bytes in all (double)
//     12     8  bytes done (double)
//     20     4  files in all
//     24     4  files done
#pragma pack(push, 1)
struct TEnvJobStatus {
  int32_t state;
  double bytesTotal;
  double bytesDone;
  int32_t filesTotal;
  int32_t filesDone;
};
#pragma pack(pop)
static_assert(sizeof(TEnvJobStatus) == 28);

struct TEnvJobErrorTexts {
  PStr texts[4];
};

int EnvBITSAddJob(const unsigned char* name, TItemList& pairs);  // items: TPStrPairItem
int EnvBITSGetJobStatus(const unsigned char* name, TEnvJobStatus& status);
int EnvBITSSetJobState(const unsigned char* name, int state);
int EnvBITSGetJobFiles(const unsigned char* name, TItemList& list);
int EnvBITSGetJobError(const unsigned char* name, TEnvJobErrorTexts& texts);

//--- Recent places
bool EnvRPDispatch(int mode, const char* file, int line, EnvRecentPlaceProc open, int index,
                   const char* extra, int column);
int EnvRPCount();
bool EnvRPGet(int index, char* text, BOOL* mark);

//--- Dates, masks, translation, message pre-translation
void EnvDateToStr(DayNum n, const unsigned char* picture, const unsigned char* option, PStr& result);
bool EnvStrToDate(const unsigned char* text, const unsigned char* picture,
                  const unsigned char* option, DayNum& n);
bool EnvWildcardMatch(const unsigned char* mask, const unsigned char* text);
void EnvCustomStrTranslation(int32_t& a, int32_t& b);
int EnvPreTranslate(HWND mainWindow, MSG* msg);

namespace trw {
// Tests bind another file in place of the program folder's trw8evp.dll (empty: the
// usual one).
void SetEnvLibraryPath(std::string_view path);
}  // namespace trw
