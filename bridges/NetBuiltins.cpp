// HTTP requests, mail and downloads: HTTP_ЗАПРОС, ОТПРАВИТЬ_ПИСЬМО,
// ПОЛУЧИТЬ_ФАЙЛ, and the background transfer jobs ФЗ_ДОБАВИТЬ, ФЗ_СТАТУС,
// ФЗ_КОМАНДА, ФЗ_ФАЙЛЫ and ФЗ_ОШИБКА. The environment library does the work;
// the built-ins pack the arguments and hand back its answers.
#include "bridges/GeneralBuiltins.h"

#include <memory>
#include <string>

#include "bridges/BuiltinArgs.h"
#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/SysParams.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"
#include "formula/runtime/RunItems.h"

namespace bridges {

namespace {

using TArgs = TArgRecord;
const TArgs& Rec(void* args) { return *static_cast<const TArgs*>(args); }

// Fixed list numbers in the environment library, through which form fields and headers reach
// EnvHttpRequest. Because each request uses the same two, RunHttpRequest clears them before
// filling and again after the call.
constexpr int kFormList = 301, kHeaderList = 302;

// Names beginning with '&' or '$' must reach the library unchanged, so FileOrList does not run
// them through ExpandPath.
bool IsCallerList(std::string_view name) { return !name.empty() && (name[0] == '&' || name[0] == '$'); }

bool StartsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (tolower(static_cast<unsigned char>(text[i])) != tolower(static_cast<unsigned char>(word[i]))) return false;
  return true;
}

}  // namespace

// What a network trace may show: no password of an address ("//user:password@")
// and no value of an Authorization or Cookie header.
std::string HideNetSecrets(std::string_view text) {
  std::string out;
  size_t lineStart = 0;
  // The bound is <= so that text ending in a line feed still gives its last, empty line: "a\n"
  // comes out as "a\n". The loop ends at the break, once no line feed is left.
  while (lineStart <= text.size()) {
    size_t end = text.find('\n', lineStart);
    std::string line(text.substr(lineStart, end == std::string_view::npos ? std::string_view::npos : end - lineStart));
    // Header lines, also after a prefix such as "HTTP: ".
    for (const char* header : {"authorization:", "proxy-authorization:", "cookie:", "set-cookie:"}) {
      // A header name counts only at the start of the line or after a space or '\r'. "cookie:" is
      // therefore not found inside "Set-Cookie:", which needs its own entry in the list.
      for (size_t at = 0; at < line.size(); ++at)
        if (StartsWithNoCase(std::string_view(line).substr(at), header) &&
            (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\r')) {
          // Everything after the header name goes, to the end of the line: "Cookie: a=1; b=2"
          // keeps just "Cookie:" and the stars.
          line = line.substr(0, at + strlen(header)) + " " + kPasswordStars;
          break;
        }
    }
    for (size_t scheme = line.find("://"); scheme != std::string::npos; scheme = line.find("://", scheme + 3)) {
      size_t hostEnd = line.find_first_of("/ ?#\r", scheme + 3);
      if (hostEnd == std::string::npos) hostEnd = line.size();
      size_t at = line.rfind('@', hostEnd);
      if (at == std::string::npos || at < scheme + 3) continue;
      size_t colon = line.find(':', scheme + 3);
      if (colon != std::string::npos && colon < at) line.replace(colon + 1, at - colon - 1, kPasswordStars);
    }
    out += line;
    if (end == std::string_view::npos) break;
    out += '\n';
    lineStart = end + 1;
  }
  return HidePasswords(out);
}

namespace {

void TRW8EVP_CALL TraceToPane(const char* text) {
  DebugToPaneText(HideNetSecrets(text ? text : "").c_str());
}

// The trace goes to the debug pane only while the settings send debug output there.
EnvTraceProc Trace() { return DebugToPaneOn() ? TraceToPane : nullptr; }

//--- The module's value lists as the library's texts

char* TRW8EVP_CALL GetListText(void* context, const char* name) {
  // The returned text is a heap copy that the library gives back through FreeListText. Null means
  // the list could not be read; a list that joins to nothing gives an empty text instead, so the
  // two cases stay distinct.
  auto* m = static_cast<TModuleBase*>(context);
  if (!m || !name) return nullptr;
  TStrCollection items(10, 10);
  if (!GetModuleAttrList(m, PStr(name).b, &items)) return nullptr;
  char* text = JoinStrList(&items);
  items.FreeAll();
  return text ? text : CStrNew("");
}

void TRW8EVP_CALL FreeListText(char* text) { CStrDispose(text); }

int TRW8EVP_CALL PutListText(void* context, const char* name, const char* text) {
  auto* m = static_cast<TModuleBase*>(context);
  if (!m || !name) return 0;
  // A null text is split as an empty one. The collection is deleted here whether or not the module
  // took the values.
  TStrCollection* items = SplitTextToStrList(text ? text : "", true);
  bool ok = items && SetModuleAttrList(m, PStr(name).b, items);
  delete items;
  return ok & 0x7F;
}

// "*" is kept as it is only for the request's source; as a target it is expanded like a file name.
// An empty name stays empty.
std::string FileOrList(std::string name, bool starAllowed) {
  if (name.empty() || IsCallerList(name) || (starAllowed && name == "*")) return name;
  return ExpandPath(name);
}

bool RunHttpRequest(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  std::string request = a.TextOrList(0, "");
  // Both lists are emptied first because the form and header arguments may be absent, and entries
  // left from before would otherwise go out with this request.
  EnvStrListClear(kFormList);
  EnvStrListClear(kHeaderList);
  if (TListObject* form = a.List(3)) form->ToEnvList(kFormList);
  if (TListObject* headers = a.List(4)) headers->ToEnvList(kHeaderList);
  PStr source(FileOrList(a.Text(1), true)), target(FileOrList(a.Text(2), false)), error;
  bool ok = EnvHttpRequest(request.c_str(), source, target, PutListText, FreeListText, GetListText, m, error,
                           Trace(), kFormList, kHeaderList);
  // The error text may quote the address or headers, so it passes through HideNetSecrets before it
  // reaches the log. The program itself learns of the failure only from the logical result.
  if (!ok && error.Len() && IsErrorLogOn()) WriteErrorLog("HTTP: " + HideNetSecrets(error.View()));
  EnvStrListClear(kFormList);
  EnvStrListClear(kHeaderList);
  SetLogicalResult(result, ok);
  return true;
}

bool RunSendMail(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  // The body and attachments get different separators, line breaks and '|'. The strings are locals
  // so that their c_str() pointers last through the call.
  std::string body = a.TextOrList(2, "\r\n"), attachments = a.TextOrList(3, "|");
  SetLogicalResult(result, EnvSendMail(a.Str(0), a.Str(1), body.c_str(), attachments.c_str(), a.Str(4), Trace()));
  return true;
}

bool RunDownload(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  SetLogicalResult(result, EnvDownloadFileAdv(a.Str(0), a.Str(1), a.Str(2), Trace()));
  return true;
}

//--- Background transfer jobs

bool RunJobAdd(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  // Set beforehand, so a missing list leaves -1 as the result.
  SetNumberResult(result, -1);
  TListObject *remote = a.List(1), *local = a.List(2);
  if (!remote || !local) return false;
  TObjList pairs(10, 10);
  for (int32_t i = 0; i < remote->Count(); ++i) {
    PStr r, l;
    remote->StringAt(i, r);
    // The remote list sets the number of pairs. With three remote and two local names the third
    // pair has an empty local name; surplus local names are ignored.
    if (i < local->Count()) local->StringAt(i, l);
    PStr full(l.Len() ? ExpandPath(l.View()) : std::string());
    if (auto* item = NewObj<TPStrPairItem>(r.b, full.b))
      if (!pairs.Insert(item)) delete item;
  }
  int code = pairs.Count ? EnvBITSAddJob(a.Str(0), pairs) : -1;
  pairs.FreeAll();
  // A job that was added is at once given state 2, and the program then receives the code of this
  // second call. With no pairs no job is added and the code is -1.
  if (code == 0) code = EnvBITSSetJobState(a.Str(0), 2);
  SetNumberResult(result, code);
  return true;
}

bool RunJobStatus(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  TEnvJobStatus s{};
  int code = EnvBITSGetJobStatus(a.Str(0), s);
  SetNumberResult(result, code);
  // On a failure the program's five variables keep their old values. Position 0 is the job, so
  // values[i] goes to position i + 1.
  if (code != 0) return true;
  const long double values[] = {s.state, s.bytesTotal, s.bytesDone, s.filesTotal, s.filesDone};
  for (int i = 0; i < 5; ++i)
    if (!StoreNumber(m, a.vars[i + 1], values[i])) return false;
  return true;
}

bool RunJobCommand(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  SetNumberResult(result, EnvBITSSetJobState(a.Str(0), a.Int(1)));
  return true;
}

bool RunJobFiles(TModuleBase*, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  SetNumberResult(result, -1);
  TListObject *remote = a.List(1), *local = a.List(2);
  if (!remote || !local) return false;
  // Both lists are emptied before the library is asked, so after a failure they hold no names of
  // an earlier job. On success equal positions in the two lists belong to one file.
  remote->Clear();
  local->Clear();
  TObjList pairs(10, 10);
  int code = EnvBITSGetJobFiles(a.Str(0), pairs);
  if (code == 0)
    for (int32_t i = 0; i < pairs.Count; ++i) {
      PStr r, l;
      static_cast<TPStrPairItem*>(pairs.At(i))->GetFirst(r);
      static_cast<TPStrPairItem*>(pairs.At(i))->GetSecond(l);
      remote->Add(r.b);
      local->Add(l.b);
    }
  pairs.FreeAll();
  SetNumberResult(result, code);
  return true;
}

bool RunJobError(TModuleBase* m, void* args, void* result, uint8_t*) {
  const TArgs& a = Rec(args);
  TEnvJobErrorTexts texts;
  int code = EnvBITSGetJobError(a.Str(0), texts);
  SetNumberResult(result, code);
  if (code != 0) return true;
  for (int i = 0; i < 4; ++i)
    if (!StoreString(m, a.vars[i + 1], texts.texts[i].View())) return false;
  return true;
}

const char* const kSince1009[] = {"1.009"};

bool RegisterNetGroups() {
  // The letters must agree with what the run routines read: "sNNNNN" is the job and the five
  // number variables RunJobStatus fills, "sSSSS" the job and the four text variables of
  // RunJobError. The first refused group stops the rest.
  return RegisterSignatureGroup(130, "tss[ll") && RegisterSignatureGroup(128, "sstt[s", kSince1009) &&
         RegisterSignatureGroup(90, "sss") && RegisterSignatureGroup(117, "sll") &&
         RegisterSignatureGroup(118, "sNNNNN") && RegisterSignatureGroup(119, "sn") &&
         RegisterSignatureGroup(120, "sll") && RegisterSignatureGroup(121, "sSSSS");
}

}  // namespace

void InstallNetBuiltins() {
  static const TRunRow rows[] = {
      {0, 212, RunHttpRequest}, {0, 207, RunSendMail},  {0, 164, RunDownload},  {0, 195, RunJobAdd},
      {0, 196, RunJobStatus},   {0, 197, RunJobCommand}, {0, 198, RunJobFiles}, {0, 199, RunJobError},
  };
  AddLateRows(rows, RegisterNetGroups);
}

}  // namespace bridges
