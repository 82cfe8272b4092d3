// The program database connection and the built-ins about the database
// engine: ЕСТЬ_BDE, SQL_ДАТА, НАСТРОЙКА_BDE and ЕСТЬ_СЕРВЕР.
#include <windows.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/Dates.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "database/ClnServer.h"
#include "database/DbEngineCalls.h"
#include "database/DbErrors.h"
#include "database/NetSettings.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ProgramDb.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;
using trw::UiText;

namespace {

DbeDatabase* gHandle = nullptr;
bool gActive = false;
bool gQuoteOff = false;
bool gOpenOnUse = false;  // between the start of the built-ins and their end

// The data folder as the connection takes it: absolute, in capitals, with a
// trailing backslash.
PStr ProgramDbFolder() {
  std::string dir = GetDataDir();
  char full[MAX_PATH] = {};
  DWORD n = GetFullPathNameA(dir.empty() ? "." : dir.c_str(), MAX_PATH, full, nullptr);
  std::string path = n > 0 && n < MAX_PATH ? std::string(full, n) : dir;
  for (char& ch : path) ch = char(CharUpper1251(uint8_t(ch)));
  if (!path.empty() && path.back() != '\\') path += '\\';
  return PStr(path);
}

// Points the handle at the data folder; false after an engine error or exception.
bool PointAtFolder() {
  PStr folder = ProgramDbFolder();
  bool ok = false;
  try {
    ok = SetDbFolder(gHandle, folder.b);
  } catch (...) {
    ReportDbException();
    ok = false;
  }
  return ok;
}

}  // namespace

bool OpenProgramDb() {
  if (gHandle) return true;
  if (!IsDbEngineStarted()) return false;
  PStr folder = ProgramDbFolder();
  if (!OpenDbHandle(gHandle, folder.b, false)) {
    gHandle = nullptr;
    return false;
  }
  gActive = true;
  // Programs open other programs' dBASE files: their index files are followed,
  // and such a file is not written behind its index.
  SetDbProductionIndex(gHandle, true);
  if (!PointAtFolder()) return false;
  gQuoteOff = false;  // the alternative language library is not part of this build
  return true;
}

void ArmProgramDb() { gOpenOnUse = true; }

void CloseProgramDb() {
  gOpenOnUse = false;
  if (gActive && gHandle) CloseDbHandle(gHandle);
  gHandle = nullptr;
  gActive = false;
}

void RepointProgramDb() {
  if (!gHandle) return;
  gActive = false;
  if (PointAtFolder()) gActive = true;
}

void ReopenProgramDb() {
  if (gHandle) RepointProgramDb();  // not open yet: the first use opens it on the new folder
}

// Opened on a program's first use, not at start-up: an open connection on the
// data folder must not stand in the way of making or opening the database.
bool IsProgramDbActive() {
  if (!gHandle && gOpenOnUse) OpenProgramDb();
  return gActive;
}
DbeDatabase* ProgramDbHandle() { return IsProgramDbActive() ? gHandle : nullptr; }
bool ProgramDbQuoteOff() { return gQuoteOff; }

namespace {

void ReportConnText(TModuleBase* module, const std::string& text) {
  if (module) ReportRunErrorText(module, text.c_str());
  else ReportRunErrorNoModule(PStr(std::string_view(text)).b);
}

}  // namespace

void ReportEngineException(TModuleBase* module) { ReportConnText(module, UiText(11002)); }

bool CheckDbConnResult(TModuleBase* module, DbeResult code, const char* name) {
  if (code == kDbeOk) return true;
  PStr text;
  DbErrorText(code, text);
  std::string message(text.View());
  if (message.empty()) message = UiText(14734);
  if (name && *name) message += std::string(" (") + name + ")";
  ReportConnText(module, message);
  return false;
}

//--- ЕСТЬ_BDE, SQL_ДАТА, НАСТРОЙКА_BDE, ЕСТЬ_СЕРВЕР

bool builtins::RunHasBde(TModuleBase*, void*, void* result, uint8_t*) {
  SetLogical(result, IsProgramDbActive());
  return true;
}

bool builtins::RunSqlDate(TModuleBase*, void* args, void* result, uint8_t*) {
  DayNum day = 0;
  memcpy(&day, args, 2);
  PStr text;
  GetDbDateOrder(day, text);
  SetText(result, text);
  return true;
}

namespace {

std::string StrOf(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

struct BdeSettingArgs {
  unsigned char section[256], name[256];
};

bool InterpretBdeSetting(TModuleBase* context, void* args) {
  auto* r = static_cast<BdeSettingArgs*>(args);
  TFormulaModule* m = TextModule(context);
  return m && ExpectChar(m, '(') && EvalArgOfType(m, r->section, kTypeString) && ExpectChar(m, ',') &&
         EvalArgOfType(m, r->name, kTypeString) && ExpectChar(m, ')');
}

bool CompileBdeSetting(TFormulaCompiler* c, TCompileBuffer* b) {
  return ExpectChar(c, '(') && CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ',') &&
         CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')');
}

bool LoadBdeSetting(TModuleBase* context, void* args) {
  auto* r = static_cast<BdeSettingArgs*>(args);
  return LoadValue(context, r->section, 256, kTypeString) && LoadValue(context, r->name, 256, kTypeString);
}

}  // namespace

bool builtins::RunBdeSetting(TModuleBase*, void* args, void* result, uint8_t*) {
  auto* r = static_cast<BdeSettingArgs*>(args);
  std::string key = "SOFTWARE\\Borland\\Database Engine\\Settings\\" + std::string(StrOf(r->section));
  std::string name = StrOf(r->name);
  SetText(result, PStr());
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return true;
  char value[256] = {};
  DWORD type = 0, size = sizeof value - 1;
  LONG rc = RegQueryValueExA(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(h);
  if (rc == ERROR_SUCCESS && type == REG_SZ) SetText(result, PStr(std::string_view(value, strnlen(value, 255))));
  return true;
}

bool builtins::RunHasServer(TModuleBase*, void*, void* result, uint8_t*) {
  SetLogical(result, NetSettings.UseServer && (NetSettings.ServerVer == 1 || IsClnLoaded()));
  return true;
}

bool builtins::RegisterProgramDbGroups() {
  return RegisterArgGroup(75, InterpretBdeSetting, CompileBdeSetting, LoadBdeSetting, 512);
}
