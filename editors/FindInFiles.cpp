// Find in files (see the header).
#include "editors/FindInFiles.h"

#include <vector>

#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/Lexer.h"
#include "winframe/OutputPanes.h"

namespace {

// The language's upper case of every 1251 byte: the library folds letter case by it.
const unsigned char* CaseTable() {
  // The environment is handed a pointer to this table, so it has static storage and outlives the
  // call; each call rewrites the same 256 values.
  static unsigned char table[256];
  for (int c = 0; c < 256; ++c) table[c] = trw::Upper1251(static_cast<unsigned char>(c));
  return table;
}

// Help of the find windows by topic (1 "h8.filefind", 2 "h8.filefind.progress",
// 3 "h8.filefind.results"): the program has no viewer of named topics yet.
void WINAPI FindHelp(int32_t) {}

TBlankSearchOpsInit gBlankOpsInit = nullptr;
FfcSearchOps gBlankOps{};  // the library keeps its address for the search

bool IsTipOpAnsi() { return SysIniReadBool("Options", "TipOpANSI", false); }

// Holds a group in narrow text until AddGroup widens it. An initializer that leaves out the last
// member gets null ops.
struct TGroupText {
  uint16_t title;
  const char* key;
  int32_t kind;
  uint32_t flags;
  std::string folders, mask;
  const void* ops = nullptr;
};

bool AddGroup(TPaneEnv* env, int32_t event, const TGroupText& g) {
  // FfcGroup carries bare pointers into these strings, so they are named locals that stay alive
  // until Event has returned.
  std::wstring title = trw::Widen(trw::UiText(g.title)), key = trw::Widen(g.key);
  std::wstring folders = trw::Widen(g.folders), mask = trw::Widen(g.mask);
  FfcGroup group{title.c_str(), key.c_str(), g.kind, g.flags, folders.c_str(), mask.c_str(), g.ops};
  return env->Event(event, &group, nullptr);
}

// Joins the upper-cased blank directories with ";". Empty paths are skipped so no stray separator
// appears: C:\A, an empty one and C:\B give "C:\A;C:\B".
std::string BlankFolders() {
  std::string all;
  for (int i = 0; i < BlankDirCount(); ++i) {
    std::string dir = trw::Upper(FullDirPath(GetBlankDir(i)));
    if (!dir.empty()) all += (all.empty() ? "" : ";") + dir;
  }
  return all;
}

}  // namespace

void SetBlankSearchOpsInit(TBlankSearchOpsInit init) { gBlankOpsInit = init; }

// Works in a fixed order: both panes must exist, then the results window and the other properties
// are set, then the group list is begun and filled. Any failure returns null at once, and
// properties or groups already passed on are not taken back here.
TPaneEnv* PrepareFindEnvironment(HWND owner) {
  TPaneEnv* env = PaneEnvironment();
  TPaneOutput* results = GetFindResultsPane();
  if (!env || !results) return nullptr;
  intptr_t resultsWindow = 0;
  if (!results->GetProp(ffcOutWindow, resultsWindow)) return nullptr;
  std::wstring folder = trw::Widen(trw::CurrentFolder());
  bool ok = env->SetProp(ffcEnvOwner, reinterpret_cast<intptr_t>(owner)) &&
            env->SetProp(ffcEnvResultsWindow, resultsWindow) &&
            env->SetProp(ffcEnvFolder, reinterpret_cast<intptr_t>(folder.c_str())) &&
            env->SetProp(ffcEnvStartFolder, reinterpret_cast<intptr_t>(folder.c_str())) &&
            env->SetProp(ffcEnvHelp, reinterpret_cast<intptr_t>(&FindHelp)) &&
            env->SetProp(ffcEnvCaseTable, reinterpret_cast<intptr_t>(CaseTable()));
  if (!ok || !env->Event(ffcEvBeginGroups, nullptr, nullptr)) return nullptr;
  std::string blanks = BlankFolders();
  // Stays null when no initializer is installed; the blank group is still added, but without ops.
  const void* blankOps = nullptr;
  if (gBlankOpsInit) {
    gBlankOpsInit(gBlankOps);
    blankOps = &gBlankOps;
  }
  auto upperDir = [](const std::string& dir) { return trw::Upper(FullDirPath(dir)); };
  // The second member is the key a search can name a group by: SearchLibrariesSilently asks for
  // "lib". The "typop" kind follows the TipOpANSI setting, read anew on every preparation.
  const TGroupText groups[] = {
      {15160, "blank", 1, 1, blanks, "*.blw", blankOps},
      {15376, "xml_blank", 1, 1, blanks, "*.xml"},
      {15161, "lib", 2, 65537, upperDir(GetProjectDir()), "*.trl"},
      {15162, "src", 2, 65537, upperDir(GetSourceFolder()), "*.src"},
      {15163, "typop", IsTipOpAnsi() ? 1 : 2, 65537, upperDir(GetTopDir()), "*.top"},
      {15164, "text", -1, 65536, "", "*.txt"},
      {10426, "xml", -1, 0, "", "*.xml"},
  };
  for (const TGroupText& g : groups)
    if (!AddGroup(env, ffcEvAddGroup, g)) return nullptr;
  if (!AddGroup(env, ffcEvAllTextGroup, {15386, "_all_text", -1, 65536, upperDir(trw::CurrentFolder()), ""}))
    return nullptr;
  GetDebugMessagesPane();
  return env;
}

bool FindInFiles(HWND owner, const std::string& text) {
  if (!IsOutputPaneReady()) return false;
  TPaneEnv* env = PrepareFindEnvironment(owner);
  if (!env) return false;
  std::wstring wide = trw::Widen(text);
  // The text is set after the preparation, and GoFind runs only if that succeeded. The property
  // receives a pointer into wide, which therefore has to live through GoFind.
  return env->SetProp(ffcEnvFindText, reinterpret_cast<intptr_t>(wide.c_str())) && env->GoFind();
}

bool SearchLibrariesSilently(HWND owner, const std::string& pattern) {
  if (!IsOutputPaneReady()) return false;
  TPaneEnv* env = PrepareFindEnvironment(owner);
  if (!env) return false;
  std::wstring wide = trw::Widen(pattern);
  // The key must match the library group added by PrepareFindEnvironment.
  FfcSilentFind request{L"lib", wide.c_str(), 62, 1};
  return env->GoSilentFind(request);
}

// The column may equal the line's length, as a caret at the end does. In "ab cd", columns 0 to 2
// give "ab" and 3 to 5 give "cd"; column 6 or a negative one gives an empty string.
std::string WordAtPos(const std::string& line, int column) {
  int size = int(line.size());
  if (column < 0 || size == 0) return {};
  // The range check lets the callers probe -1 and size freely and ends both loops at the line's
  // edges. The cast keeps bytes above 127 from turning negative.
  auto ident = [&](int i) { return i >= 0 && i < size && IsIdentChar(static_cast<uint8_t>(line[i])); };
  int at = column;
  if (!ident(at) && ident(at - 1)) --at;  // the caret just after a word
  if (!ident(at)) return {};
  int from = at, to = at;
  while (ident(from - 1)) --from;
  while (ident(to + 1)) ++to;
  return line.substr(size_t(from), size_t(to - from + 1));
}
