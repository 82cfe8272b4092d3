// The name commands of the language's editors.
#include "editors/NameAtCaret.h"

#include <cstring>
#include <fstream>

#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallHelpers.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "editmenus/EditorMenus.h"
#include "editors/DefinitionJump.h"
#include "editors/HighlightText.h"
#include "editors/LangCommands.h"
#include "editors/TextOpeners.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/CodeNames.h"

namespace {
constexpr uint16_t kKwVar = 17129;

std::string Keyword(uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  return std::string(t.View());
}

// The pair of quote characters nearest around the column; false when none.
bool QuotedBy(char quote, int32_t column, const std::string& line, std::string& out) {
  if (column < 0 || size_t(column) > line.size()) return false;
  size_t open = line.rfind(quote, column > 0 ? size_t(column - 1) : 0);
  if (open == std::string::npos || (column == 0 && line[0] != quote)) return false;
  size_t close = line.find(quote, std::max(size_t(column), open + 1));
  if (close == std::string::npos) return false;
  out = line.substr(open + 1, close - open - 1);
  return true;
}

// The identifier touching the column; its bounds in first and end.
bool WordAt(int32_t column, const std::string& line, size_t& first, size_t& end) {
  if (column < 0 || line.empty()) return false;
  size_t at = std::min(size_t(column), line.size());
  if ((at == line.size() || !IsIdentChar(uint8_t(line[at]))) && at > 0 && IsIdentChar(uint8_t(line[at - 1]))) --at;
  if (at >= line.size() || !IsIdentChar(uint8_t(line[at]))) return false;
  first = end = at;
  while (first > 0 && IsIdentChar(uint8_t(line[first - 1]))) --first;
  while (end < line.size() && IsIdentChar(uint8_t(line[end]))) ++end;
  return IsIdentStart(uint8_t(line[first]));
}

// Whether the column lies inside a double-quoted text of the line.
bool InsideQuotes(size_t column, const std::string& line) {
  bool inside = false;
  for (size_t i = 0; i < column && i < line.size(); ++i)
    if (line[i] == '"') inside = !inside;
  return inside;
}

// Keywords and built-ins: the words the colouring marks as the language's.
bool IsLanguageWord(const std::string& word) { return ProgramWordCategory(PStr(std::string_view(word))) != 0; }

bool NameFound(const TCaretText& at, std::string& name) {
  name = QuotedTextAt(at.Column, at.Line);
  TrimFileName(name);
  return !name.empty();
}

// The file 1016 opens: the kind's reference, else the quoted name.
bool FileToOpen(const TCaretText& at, std::string& name) {
  if (!at.Referenced) return NameFound(at, name);
  name = at.ReferenceFile;
  TrimFileName(name);
  return !name.empty();
}

std::string Filled(uint16_t id, const std::string& name) {
  std::string text = trw::UiText(id);
  size_t p = text.find("%s");
  if (p != std::string::npos) text.replace(p, 2, name);
  return text;
}

// The reference's library, or the document itself (then self is set).
bool Reference(unsigned id, const TCaretText& at, std::string& library, std::string& name, bool& self) {
  bool found = id == kCmdGotoFunction ? FunctionRefAt(at.Column, at.Line, library, name)
                                      : VariableRefAt(at.Column, at.Line, library, name);
  if (!found) return false;
  self = library.empty();
  if (self) library = at.Document;
  if (library.empty()) return false;
  library = GetLibSourceName(KclToTrlName(library));
  return true;
}

bool FileExists(const std::string& file) {
  DWORD a = GetFileAttributesA(file.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string QuotedTextAt(int32_t column, const std::string& line) {
  std::string dq, sq;
  bool d = QuotedBy('"', column, line, dq), s = QuotedBy('\'', column, line, sq);
  if (d && s) return dq.size() <= sq.size() ? dq : sq;
  return d ? dq : s ? sq : std::string();
}

void TrimFileName(std::string& name) {
  auto slash = [](char c) { return c == '/' || c == '\\'; };
  size_t lead = 0;
  while (lead + 1 < name.size() && slash(name[lead])) ++lead;
  name.erase(0, lead);
  while (!name.empty() && slash(name.back())) name.pop_back();
  if (!name.empty() && name.back() == '>') {
    name.pop_back();
    size_t open = name.rfind('<');
    if (open != std::string::npos) name.erase(0, open + 1);
  }
}

bool FunctionRefAt(int32_t column, const std::string& line, std::string& library, std::string& function) {
  size_t first, end;
  if (!WordAt(column, line, first, end) || InsideQuotes(first, line)) return false;
  function = line.substr(first, end - first);
  library.clear();
  // ["library"].function
  if (first >= 4 && line.compare(first - 3, 3, "\"].") == 0) {
    size_t open = line.rfind("[\"", first - 4);
    if (open != std::string::npos) {
      library = line.substr(open + 2, first - 3 - open - 2);
      return true;
    }
  }
  bool method = first > 0 && line[first - 1] == '.';
  return method || !IsLanguageWord(function);
}

bool VariableRefAt(int32_t column, const std::string& line, std::string& library, std::string& variable) {
  size_t first, end;
  if (!WordAt(column, line, first, end) || InsideQuotes(first, line)) return false;
  variable = line.substr(first, end - first);
  library.clear();
  return true;
}

int32_t FindVariableInLibrary(const std::string& file, const std::string& variable) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  std::string var = Keyword(kKwVar), text;
  auto blanks = [](const std::string& s, size_t i) {
    while (i < s.size() && IsLexBlank(uint8_t(s[i]))) ++i;
    return i;
  };
  auto ident = [](const std::string& s, size_t& i) {
    size_t from = i;
    while (i < s.size() && IsIdentChar(uint8_t(s[i]))) ++i;
    return s.substr(from, i - from);
  };
  for (int32_t n = 1; std::getline(in, text); ++n) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    size_t i = blanks(text, 0);
    if (text.compare(i, var.size(), var) != 0) continue;
    i += var.size();
    if (i < text.size() && IsIdentChar(uint8_t(text[i]))) continue;
    i = blanks(text, i);
    std::string name = ident(text, i);
    i = blanks(text, i);
    if (i < text.size() && text[i] == ':') {  // Type:name
      i = blanks(text, i + 1);
      name = ident(text, i);
    }
    if (!name.empty() && name == variable) return n;
  }
  return 0;
}

bool IsNameCommand(unsigned id) {
  return id == kCmdOpenNamedFile || id == kCmdGotoFunction || id == kCmdShowFileInExplorer || id == kCmdGotoVariable;
}

bool NameCommandState(unsigned id, const TCaretText& at, std::string& item) {
  std::string name, library;
  bool self = false;
  switch (id) {
    case kCmdOpenNamedFile:
      if (!FileToOpen(at, name) || !KclSourceExists(name)) return false;
      item = Filled(15174, name) + "\tCtrl+O";
      return true;
    case kCmdShowFileInExplorer:
      if (!NameFound(at, name)) return false;
      item = Filled(15324, name) + "\tCtrl+E";
      return true;
    case kCmdGotoFunction:
    case kCmdGotoVariable:
      if (!Reference(id, at, library, name, self) || !FileExists(library)) return false;
      item = Filled(id == kCmdGotoFunction ? 15263 : 15381, name) + (id == kCmdGotoFunction ? "\tCtrl+D" : "\tCtrl+Shift+D");
      return true;
  }
  return false;
}

void RunNameCommand(unsigned id, const TCaretText& at) {
  std::string name, library;
  bool self = false;
  switch (id) {
    case kCmdOpenNamedFile:
      if (at.Referenced) {
        if (!FileToOpen(at, name) || !EditorServiceHooks().OpenFileByTypeAt) return;
        TGotoPosition pos;
        pos.Line = at.ReferenceLine;
        pos.Column = at.ReferenceColumn;
        ActivateChildCommand();
        EditorServiceHooks().OpenFileByTypeAt(KclToTrlName(name), pos.Line > 0 ? &pos : nullptr);
        return;
      }
      [[fallthrough]];
    case kCmdShowFileInExplorer: {
      if (!NameFound(at, name) || !EditorServiceHooks().OpenNamedFile) return;
      bool explore = id == kCmdShowFileInExplorer;
      if (!explore) {
        name = KclToTrlName(name);
        ActivateChildCommand();
      }
      EditorServiceHooks().OpenNamedFile(name, explore);
      return;
    }
    case kCmdGotoFunction:
    case kCmdGotoVariable:
      if (!Reference(id, at, library, name, self)) return;
      // Only a reference that names no library may be searched for in all of them.
      if (id == kCmdGotoFunction) GoToFunctionDefinition(trw::UiMainWindow(), library, name, self);
      else GoToVariableDefinition(trw::UiMainWindow(), library, name, self);
      return;
  }
}
