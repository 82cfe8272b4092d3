// The name commands of the language's editors.
#include "editors/NameAtCaret.h"

#include <cstring>
#include <fstream>

#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/SmallHelpers.h"
#include "core/SmallText.h"
#include "core/TextLines.h"
#include "core/UiHooks.h"
#include "core/UiText.h"
#include "editmenus/EditorMenus.h"
#include "editors/DefinitionJump.h"
#include "editors/LangCommands.h"
#include "editors/TextOpeners.h"
#include "editors/TextReferences.h"
#include "formula/compiler/Lexer.h"
#include "formula/runtime/CodeNames.h"

namespace {
// Works out what the caret stands on in a line of text, a quoted file name, a function or a
// variable, and opens, shows or jumps to it. NameCommandState and RunNameCommand take the same
// TCaretText and go through the same finders, so the menu text and the action concern the same
// name. A finder that answers false leaves the command disabled or without effect. Function and
// variable jumps carry a library beside the name, where an empty one stands for the document
// itself.
constexpr uint16_t kKwVar = 17129;

std::string Keyword(uint16_t n) {
  PStr t;
  PStrFromResId(n, t);
  return std::string(t.View());
}

bool NameFound(const TCaretText& at, std::string& name) {
  name = QuotedAt(at.Column, at.Line);
  TrimFileName(name);
  return !name.empty();
}

// The file 1016 opens: the kind's reference, else the quoted name.
bool FileToOpen(const TCaretText& at, std::string& name) {
  if (!at.Referenced) return NameFound(at, name);
  // A reference has the last word: if its name trims to nothing, the quoted name is not tried
  // instead.
  name = at.ReferenceFile;
  TrimFileName(name);
  return !name.empty();
}

std::string Filled(uint16_t id, const std::string& name) {
  std::string text = trw::UiText(id);
  size_t p = text.find("%s");
  // Only the first "%s" is filled, and the inserted name is not scanned, so a "%s" within it stays
  // as it is.
  if (p != std::string::npos) text.replace(p, 2, name);
  return text;
}

bool IsTipOpFile(const std::string& file) { return trw::Upper(FileExtPart(file)) == "TOP"; }

bool FileExists(const std::string& file) {
  DWORD a = GetFileAttributesA(file.c_str());
  // A folder of that name does not count as a file.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The reference's library, or the document itself (then self is set).
bool Reference(unsigned id, const TCaretText& at, std::string& library, std::string& name, bool& self) {
  bool found = id == kCmdGotoFunction ? FindReferenceAt(at.Column, at.Line, library, name)
                                      : VariableRefAt(at.Column, at.Line, library, name);
  if (!found) return false;
  // Taken before library is filled with the document's name, since afterwards the two cases could
  // not be told apart.
  self = library.empty();
  if (self) library = at.Document;
  // Still empty when the document has no file name, and then there is nowhere to look.
  if (library.empty()) return false;
  // A typical operation's file is looked for in their folder when it opens.
  if (!IsTipOpFile(library)) library = GetLibSourceName(KclToTrlName(library));
  return true;
}

}  // namespace

// Slashes go first, so that a closing ">" becomes the last character: //include <calc.trl>/ turns
// into include <calc.trl>, then calc.trl. The leading loop spares the last character and the
// trailing one removes it, so a name of slashes alone ends up empty.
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

bool VariableRefAt(int32_t column, const std::string& line, std::string& library, std::string& variable) {
  size_t first = 0, end = 0;
  library.clear();
  variable.clear();
  // Quoted text is left to the file commands. The check of the first character refuses a word such
  // as 12, and it may index the line only because WordBoundsAt has succeeded by then.
  if (!QuotedAt(column, line).empty() || !WordBoundsAt(column, line, StandardWordSeparators(), first, end) ||
      !IsIdentStart(uint8_t(line[first])))
    return false;
  variable = line.substr(first, end - first);
  return true;
}

// Reads the whole file and tests it line by line, without parsing. A file that cannot be opened
// gives 0, the same as a name not found.
int32_t FindVariableInLibrary(const std::string& file, const std::string& variable) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return 0;
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string var = Keyword(kKwVar);
  auto blanks = [](const std::string& s, size_t i) {
    while (i < s.size() && IsLexBlank(uint8_t(s[i]))) ++i;
    return i;
  };
  auto ident = [](const std::string& s, size_t& i) {
    size_t from = i;
    while (i < s.size() && IsIdentChar(uint8_t(s[i]))) ++i;
    return s.substr(from, i - from);
  };
  size_t at = 0;
  std::string_view line;
  for (int32_t n = 1; CutTextLine(all, at, line); ++n) {
    std::string text(line);
    size_t i = blanks(text, 0);
    // The keyword must be the first thing on the line after blanks, in exactly this case.
    if (text.compare(i, var.size(), var) != 0) continue;
    i += var.size();
    // A longer identifier that merely begins with the keyword is no declaration.
    if (i < text.size() && IsIdentChar(uint8_t(text[i]))) continue;
    i = blanks(text, i);
    std::string name = ident(text, i);
    i = blanks(text, i);
    // The first word was a type if a colon follows, so the name is read again after it: for
    // "Number : total" behind the keyword, name goes from Number to total.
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

// Sets item only when it answers true. Opening asks that the file's source exists, whereas showing
// in Explorer needs no more than a quoted name.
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
      // A typical operation's file skips the test on disk, because its folder is not known yet.
      if (!Reference(id, at, library, name, self) || (!IsTipOpFile(library) && !FileExists(library))) return false;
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
      // A reference is settled within this branch and does not fall back to the quoted name.
      if (at.Referenced) {
        if (!FileToOpen(at, name) || !EditorServiceHooks().OpenFileByTypeAt) return;
        TGotoPosition pos;
        pos.Line = at.ReferenceLine;
        pos.Column = at.ReferenceColumn;
        ActivateChildCommand();
        // A reference line of 0 means no position is known, so null is passed instead of a place
        // to go to.
        EditorServiceHooks().OpenFileByTypeAt(KclToTrlName(name), pos.Line > 0 ? &pos : nullptr);
        return;
      }
      // Without a reference, opening and showing both act on the quoted name and differ only by
      // explore.
      [[fallthrough]];
    case kCmdShowFileInExplorer: {
      if (!NameFound(at, name) || !EditorServiceHooks().OpenNamedFile) return;
      bool explore = id == kCmdShowFileInExplorer;
      // Only opening changes to the library's source name and activates the child window; Explorer
      // is given the name as it stands in the text.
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
