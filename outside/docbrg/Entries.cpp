// The library's entries: which document each application name stands for,
// where it goes (the given file, else a name the user picks), and writing it
// so that a failed export never leaves a half-written file under that name.
#include "outside/docbrg/DocInternal.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace docbrg;

std::string docbrg::Upper(const char* s) {
  std::string u = s ? s : "";
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return u;
}

namespace {

enum Doc { kNone, kXlsx, kOds, kXml, kDocx, kOdt };

Doc TableDoc(const char* app) {
  std::string a = Upper(app);
  if (a == "EXCEL" || a == "DEFAULT") return kXlsx;
  if (a == "OPENOFFICE CALC") return kOds;
  if (a == "XML") return kXml;
  return kNone;
}

Doc AppDoc(const char* app) {
  std::string a = Upper(app);
  if (a == "WORD") return kDocx;
  if (a == "OPENOFFICE WRITER") return kOdt;
  return TableDoc(app);
}

const char* Extension(Doc d) {
  static const char* ext[] = {"", "xlsx", "ods", "xml", "docx", "odt"};
  return ext[d];
}

// The dialog and shell modules are loaded only when a document goes to a name
// the user picks: an export to a given file does not pay for loading them.
template <class Fn>
Fn Entry(const char* module, const char* name) {
  HMODULE m = GetModuleHandleA(module);
  if (!m) m = LoadLibraryA(module);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// The save dialog; false when the user cancels.
bool AskFileName(HWND owner, const std::string& ext, std::string& name) {
  auto getSaveFileName = Entry<BOOL(WINAPI*)(OPENFILENAMEA*)>("comdlg32.dll", "GetSaveFileNameA");
  if (!getSaveFileName) return false;
  char file[MAX_PATH] = {};
  std::string filter = "*." + ext + std::string(1, '\0') + "*." + ext + std::string(1, '\0') + std::string(1, '\0');
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = ext.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!getSaveFileName(&ofn)) return false;
  name = file;
  return true;
}

}  // namespace

// Writes beside the target and moves it into place only when complete.
bool docbrg::WriteWhole(const std::string& path, const std::string& data) {
  // A read-only document stays as it is (Wine's move would replace it).
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return false;
  std::string temp = path + ".~tmp";
  HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, data.data(), DWORD(data.size()), &written, nullptr) && written == data.size();
  ok = CloseHandle(h) && ok;
  if (ok) ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileA(temp.c_str());
  return ok;
}

namespace {

// Opens a document the user asked a name for with the program registered for
// its type, when there is one.
void OpenWithSystem(HWND owner, const std::string& path, const std::string& ext) {
  using Assoc = HRESULT(WINAPI*)(ASSOCF, ASSOCSTR, LPCSTR, LPCSTR, LPSTR, DWORD*);
  using Execute = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
  auto assocQueryString = Entry<Assoc>("shlwapi.dll", "AssocQueryStringA");
  auto shellExecute = Entry<Execute>("shell32.dll", "ShellExecuteA");
  if (!assocQueryString || !shellExecute) return;
  char exe[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  std::string dotted = "." + ext;
  if (assocQueryString(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, dotted.c_str(), "open", exe, &size) != S_OK || !*exe)
    return;
  shellExecute(owner, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The common end of every export: the target name, the bytes, the file.
template <class Make>
int Deliver(HWND owner, const char* outFile, const std::string& ext, Make&& make) {
  std::string path = outFile ? outFile : "";
  bool asked = path.empty();
  if (asked && !AskFileName(owner, ext, path)) return kOexpCancelled;
  std::string data;
  int rc = make(data);
  if (rc) return rc;
  if (!WriteWhole(path, data)) return kOexpWriteFailed;

  if (asked) OpenWithSystem(owner, path, ext);
  return 0;
}

bool ReadWhole(const char* path, std::string& data) {
  if (!path || !*path) return false;
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  return true;
}

std::string ExtensionOf(const char* path) {
  std::string p = path ? path : "";
  size_t dot = p.rfind('.'), slash = p.find_last_of("\\/");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string e = p.substr(dot + 1);
  for (char& c : e)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return e;
}

// The kind of document a template gives: Word and Writer templates give
// documents, the others their own kind.
std::string DocumentExtension(const char* templatePath) {
  std::string ext = ExtensionOf(templatePath);
  if (ext == "dotx") ext = "docx";
  if (ext == "ott") ext = "odt";
  return ext.empty() ? "xml" : ext;
}

int gTranslation[2] = {};

}  // namespace

DOCBRG_API int DOCBRG_CALL oexp_DetectAppA(const char* app) { return AppDoc(app) == kNone ? kOexpUnknownApp : 0; }

// Task types: 1 table, 2 document template, 3 chart.
DOCBRG_API int DOCBRG_CALL oexp_StringToTaskTypeA(const char* task) {
  std::string t = Upper(task);
  if (t == "TABLE") return 1;
  if (t == "TEMPLATE" || t == "DOCUMENT") return 2;
  if (t == "CHART") return 3;
  return 0;
}

DOCBRG_API int DOCBRG_CALL oexp_RevealDefaultAppA(int taskType, const char* text, char* out, int* size) {
  const char* app = taskType == 2 ? "WORD" : taskType == 1 || taskType == 3 ? "EXCEL" : nullptr;
  if (!app || !out || !size || *size < int(strlen(app)) + 1) return kOexpUnknownApp;
  strcpy(out, app);
  *size = int(strlen(app));
  return 0;
}

DOCBRG_API void DOCBRG_CALL oexp_SetCustomTranslation(int a, int b) {
  gTranslation[0] = a;
  gTranslation[1] = b;
}

DOCBRG_API int DOCBRG_CALL oexp_ExportTableA(const char* app, HWND owner, const OexpTableRecord* table, const char* outFile) {
  Doc d = TableDoc(app);
  if (d == kNone) return kOexpUnknownApp;
  if (!table || table->ColumnCount < 0 || table->RowCount < 0 || (table->RowCount && !table->Rows) ||
      (table->FontCount > 0 && !table->Fonts) || (table->BorderCount > 0 && !table->Borders))
    return kOexpBadRecord;
  return Deliver(owner, outFile, Extension(d), [&](std::string& data) {
    data = d == kXlsx ? WriteXlsx(*table) : d == kOds ? WriteOds(*table) : WriteTableXml(*table);
    return 0;
  });
}

namespace {

// A template filled by fill (template bytes, record, out document); a nil
// record fills with nothing.
template <class Record, class Fill>
int FillFrom(const char* app, const char* templatePath, HWND owner, const Record* record, const char* resultPath,
             Fill&& fill) {
  if (AppDoc(app) == kNone) return kOexpUnknownApp;
  std::string templ;
  if (!ReadWhole(templatePath, templ)) return kOexpNoTemplate;
  const Record none{};
  return Deliver(owner, resultPath, DocumentExtension(templatePath), [&](std::string& data) {
    return fill(templ, record ? *record : none, data) ? 0 : kOexpNoTemplate;
  });
}

}  // namespace

DOCBRG_API int DOCBRG_CALL oexp_FillTemplateA(const char* app, const char* templatePath, HWND owner,
                                              const OexpTemplateRecord* values, const char* resultPath) {
  return FillFrom(app, templatePath, owner, values, resultPath, FillTemplate);
}

DOCBRG_API int DOCBRG_CALL oexp_ExportChartA(const char* app, HWND owner, const OexpChartRecord* chart, const char* outFile) {
  Doc d = TableDoc(app);
  if (d != kXlsx && d != kOds) return kOexpUnknownApp;
  if (!chart || (chart->FontCount > 0 && !chart->Fonts) || (chart->AxisCount > 0 && !chart->Axes)) return kOexpBadRecord;
  return Deliver(owner, outFile, Extension(d), [&](std::string& data) {
    data = d == kXlsx ? WriteChartXlsx(*chart) : WriteChartOds(*chart);
    return 0;
  });
}

DOCBRG_API int DOCBRG_CALL oexp_FillChartTemplateA(const char* app, const char* templatePath, HWND owner,
                                                   const OexpChartTemplateRecord* charts, const char* resultPath) {
  return FillFrom(app, templatePath, owner, charts, resultPath, FillChartTemplate);
}
