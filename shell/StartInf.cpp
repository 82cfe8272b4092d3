// The pending database move of "START.INF".
#include "shell/StartInf.h"

#include <windows.h>

#include <memory>

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/ProgramFolders.h"
#include "core/TTextFile.h"
#include "database/DbCatalogue.h"
#include "shell/AccountingApp.h"

namespace {

constexpr const char* kStartInf = "START.INF";
constexpr std::string_view kKey = "NewBasePath";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// A letter, digit or "_" of a name: "NewBasePathX" is another name.
bool IsNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u >= 0xC0 ||
         u == 0xA8 || u == 0xB8;
}

// The value of a "NewBasePath" line; false for any other line.
bool LineValue(std::string_view line, std::string& value) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (line.substr(i, kKey.size()) != kKey) return false;
  i += kKey.size();
  if (i < line.size() && IsNameChar(line[i])) return false;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '=') return false;
  size_t from = i + 1, to = line.size();
  while (from < to && IsBlank(line[from])) ++from;
  while (to > from && IsBlank(line[to - 1])) --to;
  value.assign(line.substr(from, to - from));
  return true;
}

std::string FindStartInf() {
  std::string found;
  return FindInProgramPath(kStartInf, &found) && !DirExists(found) ? found : std::string();
}

}  // namespace

std::string StartInfBasePath(const std::string& text) {
  std::string path;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string value;
    // An empty value would name the root of the current drive.
    if (LineValue(std::string_view(text).substr(start, end - start), value) && !value.empty()) path = value;
    start = end + 1;
  }
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

void LoadStartInf() {
  std::string file = FindStartInf();
  if (file.empty()) return;
  // Quietly: a file another program holds waits for the next start.
  DWORD error = 0;
  std::unique_ptr<TTextFile> f(TTextFile::CreateEx(file, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                                                   FILE_ATTRIBUTE_NORMAL, false, &error, true));
  if (!f || f->Status) return;
  char* all = nullptr;
  bool whole = f->ReadAll(all) && f->Status == 0;
  std::string text = all ? all : "";
  CStrDispose(all);
  if (!whole) return;  // left alone for the next start
  f.reset();
  std::string folder = StartInfBasePath(text);
  if (!folder.empty()) {
    SetDatabaseDescFile(DescFileFromOption(folder));
    RebuildDirLists();
  }
  DeleteFileA(file.c_str());
}
