#pragma once
// trw8evp.dll: the environment library. Every entry is stdcall, exported by its
// plain name and found at run time by name (the program never links to it).
// Texts: "T" zero-terminated ANSI (code page 1251) in 256-byte buffers,
// "W" zero-terminated UTF-16 in 256-character buffers, unless said otherwise.
// BOOL entries answer non-zero on success.
#include <windows.h>
#include <cstdint>

#include "outside/tredit3/tredit3.h"

#ifdef TRW8EVP_BUILD
#define TRW8EVP_API extern "C" __declspec(dllexport)
#else
#define TRW8EVP_API extern "C"
#endif
#define TRW8EVP_CALL __stdcall

// What envGetFPMode answers; the program refuses a library answering anything else.
constexpr uint32_t kEnvInterfaceNumber = 0x54520801;

constexpr int kEnvTextSize = 256;   // bytes of a T buffer, characters of a W buffer

// Numbered string lists kept by the library.
constexpr int kEnvListFileAttr = 42;
constexpr int kEnvListFileOptPrefixes = 43;
constexpr int kEnvListSelectedFiles = 44;
constexpr int kEnvListHttpHeaders = 301;   // extra request headers, "Name: value"
constexpr int kEnvListHttpForm = 302;      // form fields "name=value" sent for source "*"
constexpr int kEnvListKbLayouts = 501;
constexpr int kEnvListPrinters = 502;
constexpr int kEnvListCookies = 503;

// Answers of envDetectFileEncoding (-1: the file cannot be read).
constexpr int kEnvEncodingAnsi = 0;
constexpr int kEnvEncodingUtf8 = 1;
constexpr int kEnvEncodingUtf16 = 2;

// States of the download progress callback.
constexpr int kEnvDownloadStart = 1;     // total known from the answer's length (0: unknown)
constexpr int kEnvDownloadEnd = 2;
constexpr int kEnvDownloadProgress = 3;
constexpr int kEnvDownloadRestart = 4;   // the transfer begins again (this library follows
                                         // redirects inside one transfer and never sends it)

// Modes of envRPDispatch (recent places).
enum EnvRecentPlaceMode {
  kRpAny = 1, kRpCanNext, kRpCanPrevious, kRpClear, kRpNext, kRpPrevious, kRpRemember, kRpGoTo
};
constexpr int kEnvRecentPlacesMax = 10;

// States of envBITSSetJobState.
enum EnvJobState { kJobSuspend = 1, kJobResume = 2, kJobCancel = 3, kJobComplete = 4 };

// One transfer of a background job: remote address and local file.
struct EnvJobFilePair {
  char remote[kEnvTextSize];
  char local[kEnvTextSize];
};

// Codes of envSysInfo that answer "true" or "false".
constexpr int kSysInfoElevated = 7;
constexpr int kSysInfoAdmin = 8;
constexpr int kSysInfoElevationNeeded = 9;
constexpr int kSysInfoWine = 10;
// Codes that answer texts: processor, cores, system, its version, memory,
// free space of the folder given as the input.
constexpr int kSysInfoProcessor = 1, kSysInfoCores = 2, kSysInfoSystem = 3, kSysInfoVersion = 4,
              kSysInfoMemory = 5, kSysInfoFreeSpace = 6;

typedef void(TRW8EVP_CALL* EnvTraceProc)(const char* text);
typedef int(TRW8EVP_CALL* EnvDownloadProgressProc)(void* object, int state, int64_t done,
                                                   int64_t total, BOOL stopAllowed);
typedef char*(TRW8EVP_CALL* EnvHttpGetTextProc)(void* context, const char* name);
typedef void(TRW8EVP_CALL* EnvHttpFreeTextProc)(char* text);
typedef int(TRW8EVP_CALL* EnvHttpPutTextProc)(void* context, const char* name, const char* text);
typedef void(TRW8EVP_CALL* EnvRecentPlaceProc)(const char* file, int line, int column);

//--- start, end, floating point
TRW8EVP_API uint32_t TRW8EVP_CALL envGetFPMode();
TRW8EVP_API void TRW8EVP_CALL envInit();
TRW8EVP_API void TRW8EVP_CALL envDone();
// Sets the bits of mask to value in the _controlfp layout, in both the x87
// control word and MXCSR; answers the previous word. (0, 0) only reads.
TRW8EVP_API uint32_t TRW8EVP_CALL envSetFPMode(uint32_t value, uint32_t mask);
TRW8EVP_API int TRW8EVP_CALL envPreTranslate(HWND mainWindow, MSG* msg);

//--- string lists and CSV
TRW8EVP_API int TRW8EVP_CALL envSLGetSize(int list);
TRW8EVP_API const char* TRW8EVP_CALL envSLGetItem(int list, int index);
TRW8EVP_API void TRW8EVP_CALL envSLClear(int list);
TRW8EVP_API void TRW8EVP_CALL envSLAppendItem(int list, const char* text);
TRW8EVP_API BOOL TRW8EVP_CALL envSLPutItem(int list, int index, const char* text);
// Replaces the list by the parts of text split at the separator character.
TRW8EVP_API void TRW8EVP_CALL envSLFill(int list, const char* text, char separator);
// Splits a CSV line (fields in double quotes may hold separators and "" quotes).
TRW8EVP_API BOOL TRW8EVP_CALL envParseCSVLine(const char* line, char separator, int list);
TRW8EVP_API char* TRW8EVP_CALL envMergeCSVLine(int list, char separator);
TRW8EVP_API void TRW8EVP_CALL envFreeCSVLine(char* line);

//--- texts, dates, system
// Mask: "*" any run, "?" one character; letters compare without case.
TRW8EVP_API BOOL TRW8EVP_CALL envWildcardMatch(const char* mask, const char* text);
// Picture: "d", "dd", "m", "mm", "yy", "yyyy"; other characters stand as they are;
// an empty picture is "dd.mm.yyyy". The option text is not used.
TRW8EVP_API void TRW8EVP_CALL envDateToStr(int day, int month, int year, const char* picture,
                                           const char* option, char* result);
TRW8EVP_API BOOL TRW8EVP_CALL envStrToDate(const char* text, const char* picture, const char* option,
                                           int* day, int* month, int* year);
TRW8EVP_API void TRW8EVP_CALL envGetCustomStrTranslation(int32_t* first, int32_t* second);
// Codes 7-10 answer "true" or "false" in result; other codes are refused.
TRW8EVP_API BOOL TRW8EVP_CALL envSysInfo(int code, const char* input, char* result);
// Selector 1: keyboard layouts (identifiers such as "00000419").
TRW8EVP_API BOOL TRW8EVP_CALL envGetAuxStr(int selector, int reserved, char* result);
TRW8EVP_API BOOL TRW8EVP_CALL envSetAuxStr(int selector, int reserved, const char* text);
TRW8EVP_API BOOL TRW8EVP_CALL envGetAuxList(int selector, int reserved, int list);
// Selector 1: the program is working; 2: the program is ready for the user.
TRW8EVP_API void TRW8EVP_CALL envAuxSwitch(int selector, BOOL on);
TRW8EVP_API BOOL TRW8EVP_CALL envPrnGetSysDefaultPrinterName(char* result);
TRW8EVP_API BOOL TRW8EVP_CALL envPrnGetAllPrinterNames(int list);
// The application's current printer is the one its DEVNAMES (else DEVMODE) names.
TRW8EVP_API BOOL TRW8EVP_CALL envPrnGetAppDefaultPrinterName(HGLOBAL devNames, HGLOBAL devMode, char* result);
// Both handles are freed and replaced by movable ones of the named printer;
// they stay as they are when there is no such printer.
TRW8EVP_API BOOL TRW8EVP_CALL envPrnSetAppDefaultPrinter(HGLOBAL* devNames, HGLOBAL* devMode, const char* name);

//--- paths, folders, files (W texts)
TRW8EVP_API BOOL TRW8EVP_CALL envGetAbsPath(const wchar_t* base, const wchar_t* relative,
                                            wchar_t* result);
TRW8EVP_API BOOL TRW8EVP_CALL envGetRelPath(const wchar_t* base, const wchar_t* path,
                                            wchar_t* result);
// Which part: 1 the program of a command line, 2 its parameters, 3 the program found
// on the search path.
TRW8EVP_API BOOL TRW8EVP_CALL envPathExtract(int part, const wchar_t* path, wchar_t* result);
TRW8EVP_API BOOL TRW8EVP_CALL envCopyDir(const wchar_t* from, const wchar_t* to);
TRW8EVP_API BOOL TRW8EVP_CALL envDeleteDir(const wchar_t* folder);
// "Open to all": the Users group may read, write and delete in the folder and below.
TRW8EVP_API BOOL TRW8EVP_CALL envIsDirAllowedForAll(const wchar_t* folder);
TRW8EVP_API BOOL TRW8EVP_CALL envSetDirAllowedForAll(const wchar_t* folder);
TRW8EVP_API BOOL TRW8EVP_CALL envFileSize(const wchar_t* name, int64_t* size);
// Folder listing (files and subfolders, without "." and ".."): the first name and a
// handle, 0 when nothing matches; envDirContent2 answers 0 at the end and then
// frees the handle.
TRW8EVP_API void* TRW8EVP_CALL envDirContent1(const wchar_t* folder, const wchar_t* mask,
                                              wchar_t* name);
TRW8EVP_API BOOL TRW8EVP_CALL envDirContent2(void* handle, wchar_t* name);
// Lines "NAME=value" (SIZE, CREATED, MODIFIED, ACCESSED, ATTR) into the list; the
// option names the lines wanted, comma-separated (empty: all).
TRW8EVP_API BOOL TRW8EVP_CALL envGetFileAttr(const wchar_t* name, int list, const wchar_t* option);
TRW8EVP_API int TRW8EVP_CALL envDetectFileEncoding(const wchar_t* name);
TRW8EVP_API BOOL TRW8EVP_CALL envOpenInExpl(const char* path);
// Appends text and CR LF to the file; the MP form holds a lock on the file for the write.
TRW8EVP_API BOOL TRW8EVP_CALL envWriteToLog(const char* file, const char* text);
TRW8EVP_API BOOL TRW8EVP_CALL envWriteToLogMP(const char* file, const char* text);

//--- file options kept per folder in "_METAINF.XML" (kind 1 library, 2 source program)
TRW8EVP_API BOOL TRW8EVP_CALL envGetFileOptions(int kind, uint32_t* options, const char* key,
                                                const char* folder, char* prefix);
TRW8EVP_API BOOL TRW8EVP_CALL envSetFileOptions(int kind, uint32_t options, const char* key,
                                                const char* folder, const char* prefix);
TRW8EVP_API BOOL TRW8EVP_CALL envGetAllFileOptPrefixes(const char* folder, int list);
// Keys of the files of the kind whose options have a bit of mask (reserved: 0).
TRW8EVP_API BOOL TRW8EVP_CALL envSelectFilesByOpt(int kind, uint32_t mask, int reserved,
                                                  const char* folder, int list);
// The user chooses files of the kind in the folder (open-file dialog).
TRW8EVP_API BOOL TRW8EVP_CALL envSelectFileGroup(HWND owner, int kind, const char* folder, int list);
TRW8EVP_API void TRW8EVP_CALL envInvalidateFileOptions();

//--- commands, help, mail
// Shell start: operation, file, parameters, folder, show command (a number, empty: normal);
// the started process's id into *processId when there is one.
TRW8EVP_API BOOL TRW8EVP_CALL envCommand(const char* operation, const char* file, const char* params,
                                         const char* folder, const char* show, DWORD* processId);
TRW8EVP_API BOOL TRW8EVP_CALL envRunHtmlHelp(HWND window, const char* file, int context);
// To (";" between), subject, body, attachments ("|" between), copy to; through the
// registered mail client (false without one).
TRW8EVP_API BOOL TRW8EVP_CALL envSendMail(const wchar_t* to, const wchar_t* subject,
                                          const wchar_t* body, const wchar_t* attachments,
                                          const wchar_t* copyTo, EnvTraceProc trace);

//--- HTTP and downloads (WinHTTP)
// The third text holds extra request headers (CR LF between).
TRW8EVP_API BOOL TRW8EVP_CALL envDownloadFile(const wchar_t* url, const wchar_t* file,
                                              const wchar_t* headers, EnvTraceProc trace);
TRW8EVP_API BOOL TRW8EVP_CALL envDownloadFileAdv(const wchar_t* url, const wchar_t* file,
                                                 const wchar_t* headers, void* object,
                                                 EnvDownloadProgressProc progress,
                                                 EnvTraceProc trace);
// request: "METHOD URL" or a URL (GET). source: "" no body, "*" the form fields of
// list 302, "&name"/"$name" the caller's text (get), else a file. target: "" drop
// the answer, "&name"/"$name" to the caller (put), else a file. Headers: list 301.
// Success is an answer with status 2xx; otherwise error holds the reason.
TRW8EVP_API BOOL TRW8EVP_CALL envHttpRequest(const char* request, const char* source,
                                             const char* target, int headerList, int formList,
                                             EnvTraceProc trace, char* error, void* context,
                                             EnvHttpGetTextProc getText,
                                             EnvHttpFreeTextProc freeText,
                                             EnvHttpPutTextProc putText);
// The last request's Windows error, HTTP status and error text (each may be nil).
TRW8EVP_API BOOL TRW8EVP_CALL envHttpGetLastError(int32_t* code, int32_t* status, char* text);
TRW8EVP_API BOOL TRW8EVP_CALL envHttpGetCookies(int list);
TRW8EVP_API void TRW8EVP_CALL envHttpResetConnection();

//--- background transfer jobs (BITS); 0 on success, else an error number
TRW8EVP_API int TRW8EVP_CALL envBITSAddJob(const char* job, int count, const EnvJobFilePair* pairs);
TRW8EVP_API int TRW8EVP_CALL envBITSSetJobState(const char* job, int state);
TRW8EVP_API int TRW8EVP_CALL envBITSGetJobStatus(const char* job, int32_t* state, double* bytesTotal,
                                                 double* bytesDone, int32_t* filesTotal,
                                                 int32_t* filesDone);
TRW8EVP_API int TRW8EVP_CALL envBITSGetJobFiles(const char* job, int32_t* count, EnvJobFilePair* pairs);
// Texts: error number, where it happened, what it is, the remote name of the file.
TRW8EVP_API int TRW8EVP_CALL envBITSGetJobError(const char* job, char* code, char* context,
                                                char* description, char* file);

//--- images (HBITMAP or HICON; the caller deletes them)
TRW8EVP_API HANDLE TRW8EVP_CALL envImgLoadFile(const char* file, int asIcon, int width, int height);
TRW8EVP_API void TRW8EVP_CALL envImgGetSize(HANDLE image, int asIcon, int* width, int* height);
// Mode 0 normal, 1 disabled (embossed), 2 disabled (grey).
TRW8EVP_API void TRW8EVP_CALL envImgDraw(HANDLE image, HDC dc, int asIcon, int x, int y, int width,
                                         int height, int mode);

//--- windows and taskbar
// 1 snapped to the left half of its monitor's work area, 2 right, 0 otherwise.
TRW8EVP_API int TRW8EVP_CALL envGetWindowAeroSnap(HWND window);
TRW8EVP_API int TRW8EVP_CALL envSetWindowAeroSnap(HWND window, int side);
TRW8EVP_API int TRW8EVP_CALL envTBProgressActivate(HWND window, BOOL showBar);
TRW8EVP_API int TRW8EVP_CALL envTBProgressDeactivate();
TRW8EVP_API int TRW8EVP_CALL envTBProgressIsActive();
TRW8EVP_API int TRW8EVP_CALL envTBProgressUpdate(int value, int maximum);
// A small status window with two lines of text, shown over its owner.
TRW8EVP_API void* TRW8EVP_CALL envProgressWinAlloc();
TRW8EVP_API BOOL TRW8EVP_CALL envProgressWinUpdate(void* window, HWND owner, const char* first,
                                                   const char* second);
TRW8EVP_API void TRW8EVP_CALL envProgressWinFree(void* window);
// Middle-button panning over a window from the point (x, y) of its client area:
// a child of the window that holds the mouse and sends it line scroll messages
// towards the pointer, one line more a step for every stepPixels (0: 24) of
// distance beyond its own radius, at least minLines (0: 1). A drag ends it when
// the middle button is let go; after a click it stays until the next click.
TRW8EVP_API HWND TRW8EVP_CALL envPanScrollCreate(HWND window, int x, int y, int reserved, int stepPixels,
                                                 int minLines);

//--- recent places (up to ten: file, line and column counted from 1)
TRW8EVP_API BOOL TRW8EVP_CALL envRPDispatch(int mode, const char* file, int line, int column,
                                            const char* extra, int index, EnvRecentPlaceProc open);
TRW8EVP_API int TRW8EVP_CALL envRPCount();
TRW8EVP_API BOOL TRW8EVP_CALL envRPGet(int index, char* text, BOOL* mark);

//--- embedded browser: local pages shown as formatted text (no network: a
// remote address shows that it is not fetched). The handle is the library's;
// envWBHwnd answers the browser's child window (0: none).
TRW8EVP_API void* TRW8EVP_CALL envWBCreate(HWND parent, int left, int top, int right, int bottom, int id);
TRW8EVP_API void TRW8EVP_CALL envWBDestroy(void* browser);
TRW8EVP_API HWND TRW8EVP_CALL envWBHwnd(void* browser);
// "file://" and a path, or a path; non-zero when the page was shown.
TRW8EVP_API BOOL TRW8EVP_CALL envWBGoToURL(void* browser, const char* address);

//--- help viewer over a documentation folder: index.htm is the contents,
// usage.htm the page on using help, topics.txt maps topic names to pages and
// keywords.txt keywords to pages (lines "name<tab>page", UTF-8).
typedef int(TRW8EVP_CALL* EnvIDNLinkProc)(const char* address);
typedef void*(TRW8EVP_CALL* EnvIDNNewWindowProc)(void* user);
typedef void(TRW8EVP_CALL* EnvIDNTitleProc)(void* user, const char* title);
// 0 when the folder holds no contents page.
TRW8EVP_API int TRW8EVP_CALL envIDNInit(const char* docs);
TRW8EVP_API void TRW8EVP_CALL envIDNDone();
TRW8EVP_API void* TRW8EVP_CALL envIDNCreate(HWND parent, const RECT* rect, int flags, const char* docs,
                                            const char* start, const char* name, void* user, EnvIDNLinkProc link,
                                            EnvIDNNewWindowProc newWindow, EnvIDNTitleProc title, void* opener);
TRW8EVP_API void TRW8EVP_CALL envIDNDestroy(void* viewer);
TRW8EVP_API HWND TRW8EVP_CALL envIDNHwnd(void* viewer);
TRW8EVP_API int TRW8EVP_CALL envIDNExec(void* viewer, const char* topic);
TRW8EVP_API int TRW8EVP_CALL envIDNGoToURL(void* viewer, const char* address, int newWindow);
TRW8EVP_API void TRW8EVP_CALL envIDNHelpContent();
TRW8EVP_API void TRW8EVP_CALL envIDNHelpUsage();
TRW8EVP_API void TRW8EVP_CALL envIDNHelpContext(const char* topic, const char* second);
TRW8EVP_API void TRW8EVP_CALL envIDNHelpKeyword(const char* keyword);
TRW8EVP_API void TRW8EVP_CALL envIDNHelpCommand(const char* command, const char* topic);

//--- resource use of the process: twelve values (memory in bytes; KERNEL,
// GDI, USER objects; GDI bitmaps, brushes, DCs, fonts, palettes, pens, regions,
// other GDI objects); mask 1 memory, 2 object counts, 4 GDI objects by kind.
TRW8EVP_API BOOL TRW8EVP_CALL envGetSysResStat(int mask, uint32_t* stat);
// Appends a line of the values to the file every period milliseconds.
TRW8EVP_API BOOL TRW8EVP_CALL envStartSysResMonitoring(int period, int mask, const char* file);
TRW8EVP_API void TRW8EVP_CALL envStopSysResMonitoring();

//--- tips of the day: the pages "<name>.htm" of the folder "TIPS" beside the library.
// What the program answers of a tip (kEnvTip...), and what it is told.
constexpr int kEnvTipUnknown = 0, kEnvTipNotToday = 1, kEnvTipToday = 2, kEnvTipNever = 3;
constexpr int kEnvTipShown = 1, kEnvTipShownNever = 2, kEnvTipForget = 3;
typedef int(TRW8EVP_CALL* EnvTipStateProc)(const char* name);
typedef void(TRW8EVP_CALL* EnvTipUpdateProc)(const char* name, int action);
// 1 when the library has the tip, 0 when not.
TRW8EVP_API int TRW8EVP_CALL envWBGetTipKind(const char* name);
// Opens the tip window over the owner with a tip not shown today and not
// switched off, unless a tip was shown today already; non-zero when it opened.
TRW8EVP_API BOOL TRW8EVP_CALL envWBTip(HWND owner, EnvTipStateProc state, EnvTipUpdateProc update);

//--- database folder chooser: mode 1 creates; option is the read-only box
// (not shown when creating); result holds the folder offered first and the chosen one.
TRW8EVP_API BOOL TRW8EVP_CALL envDBDirSelect(HWND owner, int mode, const char* title, int reserved,
                                             BOOL* option, char* result);

//--- XML session: documents read by expat, written by the library itself.
// Every entry answers 0 on success or an error code (kEnvXml...), whose detail
// envXMLGetLastError gives. The session handle comes first; 0 is no session.
// Cursor: a text (at most 255 characters) naming one node of one open document;
// moves change the node a cursor names, not the text. Positions count the child
// elements (texts, comments and instructions are kept but not counted) from 0;
// -1 is no position: the end for an insertion, the last child for a move.
// Outputs go to 256-byte buffers the caller owns and stay untouched on an error.
// Texts are code page 1251; a document is kept in Unicode and written in the
// encoding its declaration names (windows-1251 or UTF-8), characters that the
// code page lacks as character references.
constexpr int kEnvXmlAttrCreate = 1;      // an attribute's name or value cannot be written
constexpr int kEnvXmlNoAttr = 2;          // detail: the attribute's name
constexpr int kEnvXmlNoNode = 3;          // detail: the node's name or position
constexpr int kEnvXmlUnbound = 4;         // the node is no longer in its document
constexpr int kEnvXmlFailed = 5;          // detail: what failed (a parse error with its place)
constexpr int kEnvXmlBadCursor = 6;       // the cursor is unknown or its document closed
constexpr int kEnvXmlRemoveRoot = 11;
// Move codes of envXMLMoveTo.
enum EnvXmlMove {
  kXmlMoveRoot = 1, kXmlMoveUp, kXmlMoveDown, kXmlMoveNext, kXmlMovePrevious,
  kXmlMoveNextSame, kXmlMovePreviousSame,  // next / previous sibling of the same name
  kXmlMoveTest                             // found: the cursor names a node; never moves
};

TRW8EVP_API uint32_t TRW8EVP_CALL envXMLCreateSession();
// Closes every document still open in the session.
TRW8EVP_API int TRW8EVP_CALL envXMLCloseSession(uint32_t session);
// declaration: "version='1.0' encoding='windows-1251'" (empty: that one); the
// fourth text is not used. The file is where envXMLSaveFile writes by default.
TRW8EVP_API int TRW8EVP_CALL envXMLCreateFile(uint32_t session, const char* file, const char* declaration,
                                              const char* root, const char* fourth, char* cursor);
// The second text is not used. The cursor names the root element.
TRW8EVP_API int TRW8EVP_CALL envXMLOpenFile(uint32_t session, const char* file, const char* second,
                                            char* cursor);
// The mode text is not used; file nil writes to the document's own file.
TRW8EVP_API int TRW8EVP_CALL envXMLSaveFile(uint32_t session, const char* cursor, const char* mode,
                                            const char* file, int32_t* saved);
// The text is read as code page 1251 whatever its declaration says.
TRW8EVP_API int TRW8EVP_CALL envXMLOpenString(uint32_t session, const char* text, const char* second,
                                              char* cursor);
// The document as a 1251 text in GlobalAlloc memory that the caller frees.
TRW8EVP_API int TRW8EVP_CALL envXMLSaveToString(uint32_t session, const char* cursor, const char* second,
                                                HGLOBAL* memory);
TRW8EVP_API int TRW8EVP_CALL envXMLCloseFile(uint32_t session, const char* cursor);
TRW8EVP_API int TRW8EVP_CALL envXMLGetAttr(uint32_t session, const char* cursor, const char* name,
                                           char* value);
TRW8EVP_API int TRW8EVP_CALL envXMLHasAttr(uint32_t session, const char* cursor, const char* name,
                                           int32_t* exists);
TRW8EVP_API int TRW8EVP_CALL envXMLPutAttr(uint32_t session, const char* cursor, const char* name,
                                           const char* value);
TRW8EVP_API int TRW8EVP_CALL envXMLRemoveAttr(uint32_t session, const char* cursor, const char* name);
TRW8EVP_API int TRW8EVP_CALL envXMLAttrCount(uint32_t session, const char* cursor, int32_t* count);
TRW8EVP_API int TRW8EVP_CALL envXMLAttrName(uint32_t session, const char* cursor, int32_t index,
                                            char* name);
// The element's texts and CDATA sections joined; putting one replaces them all.
TRW8EVP_API int TRW8EVP_CALL envXMLGetText(uint32_t session, const char* cursor, char* text);
TRW8EVP_API int TRW8EVP_CALL envXMLPutText(uint32_t session, const char* cursor, const char* text);
// Reads a file's root element in as the last child of the cursor's element.
TRW8EVP_API int TRW8EVP_CALL envXMLLoadFromFile(uint32_t session, const char* cursor, const char* second,
                                                const char* file, const char* fourth, int32_t* done);
// Writes the cursor's element as a document of its own (in the document's encoding).
TRW8EVP_API int TRW8EVP_CALL envXMLStoreToFile(uint32_t session, const char* cursor, const char* second,
                                               const char* file, const char* fourth, int32_t* done);
// Into the first child element of the name.
TRW8EVP_API int TRW8EVP_CALL envXMLMoveByName(uint32_t session, const char* cursor, const char* name,
                                              int32_t* found);
TRW8EVP_API int TRW8EVP_CALL envXMLMoveByPos(uint32_t session, const char* cursor, int32_t position,
                                             int32_t* found);
TRW8EVP_API int TRW8EVP_CALL envXMLMoveTo(uint32_t session, const char* cursor, int32_t code,
                                          int32_t* found);
// A new element at the position among the children; the cursor moves into it.
TRW8EVP_API int TRW8EVP_CALL envXMLInsertNode(uint32_t session, const char* cursor, const char* name,
                                              int32_t position);
// Removes the cursor's element (not the root); the cursor moves to the parent.
TRW8EVP_API int TRW8EVP_CALL envXMLRemoveNode(uint32_t session, const char* cursor);
TRW8EVP_API int TRW8EVP_CALL envXMLGetNodeCount(uint32_t session, const char* cursor, int32_t* count);
// index -1: the cursor's own element.
TRW8EVP_API int TRW8EVP_CALL envXMLGetNodeName(uint32_t session, const char* cursor, int32_t index,
                                               char* name);
// Copies the first number child elements of the source's element (-1: every
// child node) to the end of the target's element; documents may differ.
TRW8EVP_API int TRW8EVP_CALL envXMLCopyNodes(uint32_t session, const char* source, const char* target,
                                             int32_t number);
TRW8EVP_API int TRW8EVP_CALL envXMLCloneCursor(uint32_t session, const char* cursor, char* copy);
// The last error's code (0: none), its cursor and two details.
TRW8EVP_API int TRW8EVP_CALL envXMLGetLastError(uint32_t session, char* cursor, char* first, char* second);

//--- the editor control's settings (records and block as tredit3.dll reads them)
// Called before every call into an outside control; this library keeps no state
// that needs switching, so it only has to be there.
TRW8EVP_API void TRW8EVP_CALL envManageState();
// The settings dialog: font, tab width, colours of the colour classes, with a
// sample coloured through the callback. Non-zero when the user confirmed; then
// *result holds the new settings, read with envGetDumpByHandle and released with
// envFreeHandle.
TRW8EVP_API BOOL TRW8EVP_CALL envEditorSettingDialog(HWND owner, const EdSettingsRecord* settings,
                                                     void** result, const EdColourRecord* colouring);
// With a nil buffer the block's length; else the bytes copied (at most length).
TRW8EVP_API int32_t TRW8EVP_CALL envGetDumpByHandle(void* handle, void* buffer, int32_t length);
TRW8EVP_API void TRW8EVP_CALL envFreeHandle(void* handle);
