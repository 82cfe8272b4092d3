// The file, folder and program built-ins: tests, copies, renames and deletes
// of files, the program's folders, the choice dialogs, starting a command
// line, another program of the language or a function of an outside library.
#include "formula/builtins/FileBuiltins.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "core/EnvLib.h"
#include "core/OutsideCall.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/Text1251.h"
#include "core/UiHooks.h"
#include "database/Users.h"
#include "formula/builtins/BuiltinRuns.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/FileObject.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/FileOptions.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/SourcePrograms.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/CodeNames.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// One set of pointers serves the whole process. It starts out null, and SetFileChoiceHooks
// replaces the whole struct, so a hook left null in a later set drops the one installed before.
TFileChoiceHooks gChoice;

// Texts here are length-prefixed: byte 0 holds the length, the characters follow and no zero ends
// them. With p[0] = 3 the copy takes p[1] to p[3].
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Returns true so that a run routine can end with this call as its own success.
bool SetString(void* result, std::string_view text) {
  SetText(result, PStr(text));
  return true;
}

// A folder as the folder functions give it: absolute, upper case, no trailing "\".
bool SetFolder(void* result, const std::string& folder) {
  // An empty folder stays empty and does not reach FullDirPath. RunWindowsDir relies on this to
  // answer a failure with an empty string.
  return SetString(result, folder.empty() ? std::string() : FullDirPath(folder));
}

//--- Argument records
// Two strings and, for some, a variable: source and target, library and
// function, folder and mask.
struct StringsAndVar {
  // Groups 32, 87, 63 and 88 share this record. The variable is filled for 63 and 88 alone and
  // belongs to the module, so nothing here frees it.
  unsigned char first[256], second[256];
  TTypedValue* variable;
};
struct FileChoiceArgs {
  // The strings stand in argument order, as the fields arrays below list them, and hasTypes covers
  // description and mask together. The name has no flag and is read in every case, so the record
  // has to arrive zeroed for a missing name to read as empty.
  unsigned char name[256], title[256], description[256], mask[256];
  uint8_t hasTitle, hasTypes;
};
struct FolderChoiceArgs {
  unsigned char caption[256], folder[256];
  uint8_t hasCaption, hasFolder;
};
// InterpretStart sets hasTitle when a title is there and does not clear it otherwise, so this
// record too has to arrive zeroed.
struct StartArgs {
  unsigned char name[256], title[256];
  uint8_t hasTitle;
};

//--- Optional strings in parentheses. In code each present argument follows a
// byte 1 (a pair of arguments one byte); a missing one is a byte 0. The counts
// list how many strings each byte covers: ВЫБОР_ФАЙЛА 1, 1, 2.
bool InterpretOptional(M* m, unsigned char* const* fields, const int* counts, size_t n, uint8_t* present) {
  // The flags are cleared before the parenthesis is looked for, so a call without parentheses
  // succeeds with everything marked missing.
  for (size_t i = 0; i < n; ++i) present[i] = 0;
  if (!TryChar(m, '(')) return true;
  size_t field = 0;
  // Arguments go by position and may be left out from the end, so "()" equals no parentheses. With
  // counts 1, 1, 2 the text ("a", "b") fills fields 0 and 1, then the ")" ends the loop and
  // present becomes 1, 1, 0.
  for (size_t i = 0; i < n && !TextAhead(m, ")"); ++i) {
    if (i > 0 && !ExpectChar(m, ',')) return false;
    // Strings under one flag come together: a description without its mask fails at the missing
    // comma. The field index runs on across the groups.
    for (int k = 0; k < counts[i]; ++k)
      if ((k > 0 && !ExpectChar(m, ',')) || !EvalArgOfType(m, fields[field++], kTypeString)) return false;
    // Set once the whole group has been read, so a flag does not stand for half a pair.
    present[i] = 1;
  }
  return ExpectChar(m, ')');
}

// Writes the layout LoadOptional takes apart, so both must walk the same counts in the same order.
// ВЫБОР_ФАЙЛА("a", "b") becomes 1, code of "a", 1, code of "b", 0.
bool CompileOptional(C* c, B* b, const int* counts, size_t n) {
  bool paren = TryChar(c, '(');
  size_t i = 0;
  for (; paren && i < n && !TextAhead(c, ")"); ++i) {
    if ((i > 0 && !ExpectChar(c, ',')) || !b->AppendByte(1)) return false;
    for (int k = 0; k < counts[i]; ++k)
      if ((k > 0 && !ExpectChar(c, ',')) || !CompileExprOfType(c, b, kTypeString)) return false;
  }
  // Goes on from where the first loop stopped, so n presence bytes are written however many
  // arguments were given. The loader takes exactly n.
  for (; i < n; ++i)
    if (!b->AppendByte(0)) return false;
  // The closing parenthesis is demanded only when an opening one was taken.
  return !paren || ExpectChar(c, ')');
}

bool LoadOptional(TModuleBase* module, unsigned char* const* fields, const int* counts, size_t n,
                  uint8_t* present) {
  size_t field = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* given = TakeCode(module, 1);
    if (!given) return false;
    present[i] = *given;
    // The field index moves past missing strings as well. Otherwise a group after a missing one
    // would land in the wrong buffer.
    for (int k = 0; k < counts[i]; ++k, ++field)
      if (present[i] && !LoadValue(module, fields[field], 256, kTypeString)) return false;
  }
  return true;
}

// Name, title, then description with mask. The counts must add up to the length of the fields
// arrays used with them, here 4.
constexpr int kFileChoiceCounts[3] = {1, 1, 2};
constexpr int kTwoCounts[2] = {1, 1};

bool InterpretFileChoice(TModuleBase* context, void* args) {
  auto& a = *static_cast<FileChoiceArgs*>(args);
  M* m = TextModule(context);
  uint8_t present[3];
  unsigned char* const fields[4] = {a.name, a.title, a.description, a.mask};
  if (!m || !InterpretOptional(m, fields, kFileChoiceCounts, 3, present)) return false;
  // present[0] is dropped because the run routine uses the name whether it was given or not.
  a.hasTitle = present[1];
  a.hasTypes = present[2];
  return true;
}
bool CompileFileChoice(C* c, B* b) { return CompileOptional(c, b, kFileChoiceCounts, 3); }
bool LoadFileChoice(TModuleBase* context, void* args) {
  auto& a = *static_cast<FileChoiceArgs*>(args);
  uint8_t present[3];
  unsigned char* const fields[4] = {a.name, a.title, a.description, a.mask};
  if (!LoadOptional(context, fields, kFileChoiceCounts, 3, present)) return false;
  a.hasTitle = present[1];
  a.hasTypes = present[2];
  return true;
}

bool InterpretFolderChoice(TModuleBase* context, void* args) {
  auto& a = *static_cast<FolderChoiceArgs*>(args);
  M* m = TextModule(context);
  uint8_t present[2];
  unsigned char* const fields[2] = {a.caption, a.folder};
  if (!m || !InterpretOptional(m, fields, kTwoCounts, 2, present)) return false;
  // Both flags are kept, since RunChooseFolder has a separate default for the caption and for the
  // folder.
  a.hasCaption = present[0];
  a.hasFolder = present[1];
  return true;
}
bool CompileTwoOptional(C* c, B* b) { return CompileOptional(c, b, kTwoCounts, 2); }
bool LoadFolderChoice(TModuleBase* context, void* args) {
  auto& a = *static_cast<FolderChoiceArgs*>(args);
  uint8_t present[2];
  unsigned char* const fields[2] = {a.caption, a.folder};
  if (!LoadOptional(context, fields, kTwoCounts, 2, present)) return false;
  a.hasCaption = present[0];
  a.hasFolder = present[1];
  return true;
}

//--- Group 34: "(" name [, title] ")"; in code a byte before the title
bool InterpretStart(TModuleBase* context, void* args) {
  auto& a = *static_cast<StartArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.name, kTypeString)) return false;
  // The comma decides: after it a title is required, and without it the closing parenthesis must
  // follow.
  if (TryChar(m, ',')) {
    if (!EvalArgOfType(m, a.title, kTypeString)) return false;
    a.hasTitle = 1;
  }
  return ExpectChar(m, ')');
}
// The required name has no presence byte. The code is name, 1, title, or name, 0, and LoadStart
// reads it in that order.
bool CompileStart(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString)) return false;
  if (TryChar(c, ',')) {
    if (!b->AppendByte(1) || !CompileExprOfType(c, b, kTypeString)) return false;
  } else if (!b->AppendByte(0)) {
    return false;
  }
  return ExpectChar(c, ')');
}
bool LoadStart(TModuleBase* context, void* args) {
  auto& a = *static_cast<StartArgs*>(args);
  if (!LoadValue(context, a.name, 256, kTypeString)) return false;
  const uint8_t* given = TakeCode(context, 1);
  if (!given) return false;
  a.hasTitle = *given;
  // A title is loaded only after a nonzero byte. After a 0 nothing more belongs to this call, and
  // loading further would eat the code behind it.
  return !a.hasTitle || LoadValue(context, a.title, 256, kTypeString);
}

//--- Groups 32, 87: "(" string, string ")"; 63, 88 add ", variable" of a
// string (made when missing) or a list
template <uint8_t V>
bool InterpretStrings(TModuleBase* context, void* args) {
  auto& a = *static_cast<StringsAndVar*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.first, kTypeString) || !ExpectChar(m, ',') ||
      !EvalArgOfType(m, a.second, kTypeString))
    return false;
  // V settles at compile time what the third argument is: nothing for kTypeNone, otherwise a
  // variable of type V.
  if (V != kTypeNone) {
    if (!ExpectChar(m, ',')) return false;
    // Only the string form may create the variable; for a list the second argument is false and
    // the reference has to resolve to one that exists.
    a.variable = ParseVariableRef(m, V == kTypeString);
    if (!a.variable) return false;
  }
  return ExpectChar(m, ')');
}
template <uint8_t V>
bool CompileStrings(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeString))
    return false;
  // The third argument is compiled as a reference and not as a value, because the run routine
  // writes into the variable.
  if (V != kTypeNone && (!ExpectChar(c, ',') || !CompileVarRef(c, b, V, 1))) return false;
  return ExpectChar(c, ')');
}
template <uint8_t V>
bool LoadStrings(TModuleBase* context, void* args) {
  auto& a = *static_cast<StringsAndVar*>(args);
  if (!LoadValue(context, a.first, 256, kTypeString) || !LoadValue(context, a.second, 256, kTypeString))
    return false;
  if (V == kTypeNone) return true;
  // V has to be the type CompileStrings used. A null reference fails the load, so the run routine
  // is not entered without its variable.
  a.variable = TakeVarRef(context, V);
  return a.variable != nullptr;
}

//--- Group 138: "(" file "," list variable ["," option] ")"; in code the
// option follows a presence byte, from code version 1.014 on.
struct FileAttrArgs {
  // The option text counts only while hasOption is nonzero. Both the interpreter and the loader
  // clear that flag first, as this argument may be missing from the text and from older code.
  unsigned char file[256];
  TTypedValue* variable;
  uint8_t hasOption;
  unsigned char option[256];
};

bool InterpretFileAttr(TModuleBase* context, void* args) {
  auto& a = *static_cast<FileAttrArgs*>(args);
  M* m = TextModule(context);
  a.hasOption = 0;
  // The list is not created when missing (false), in contrast to the string variable of group 63.
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.file, kTypeString) || !ExpectChar(m, ',') ||
      !(a.variable = ParseVariableRef(m, false)))
    return false;
  if (TryChar(m, ',')) {
    if (!EvalArgOfType(m, a.option, kTypeString)) return false;
    a.hasOption = 1;
  }
  return ExpectChar(m, ')');
}
// Writes a presence byte whether or not an option is given. Code made here therefore has to carry
// version 1.014 or later, or LoadFileAttr would leave that byte unread in the stream.
bool CompileFileAttr(C* c, B* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileVarRef(c, b, kTypeList, 1))
    return false;
  if (TryChar(c, ',')) {
    if (!b->AppendByte(1) || !CompileExprOfType(c, b, kTypeString)) return false;
  } else if (!b->AppendByte(0)) {
    return false;
  }
  return ExpectChar(c, ')');
}
bool LoadFileAttr(TModuleBase* context, void* args) {
  auto& a = *static_cast<FileAttrArgs*>(args);
  a.hasOption = 0;
  if (!LoadValue(context, a.file, 256, kTypeString) || !(a.variable = TakeVarRef(context, kTypeList))) return false;
  PStr version;
  GetCodeVersion(context, version);
  // Older code has no presence byte, and taking one would swallow the first byte of whatever
  // follows. The versions are compared as text: "1.009" sorts before "1.014", but "1.9" would sort
  // after it, so the order holds only while the digits keep their width.
  if (version.View() < std::string_view("1.014")) return true;
  const uint8_t* given = TakeCode(context, 1);
  if (!given) return false;
  a.hasOption = *given;
  return !a.hasOption || LoadValue(context, a.option, 256, kTypeString);
}

// The list variable emptied and given the texts of the items (TPStrItem), in
// order: one item per text, none when there is none.
bool FillListVariable(TModuleBase* context, TTypedValue* variable, TObjList& items) {
  // A null variable makes the cast null as well. The checks come before Clear, so a variable of
  // the wrong kind is reported and left as it was.
  auto* list = dynamic_cast<TListObject*>(variable);
  if (!variable || variable->Kind != kTypeList || !list) {
    // The expected types are a bit mask with the type code as the bit number.
    ExpectedTypesError(context, 1u << kTypeList);
    return false;
  }
  list->Clear();
  for (int32_t i = 0; i < items.Count; ++i) {
    PStr text;
    static_cast<TPStrItem*>(items.At(i))->GetText(text);
    list->Add(text.b);
  }
  return true;
}

//--- Group 64: [ "(" n ")" ], 1 when absent
bool InterpretBlankDir(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  if (!m) return false;
  // The argument area of this group is one bare number and not a record, so SetNum writes straight
  // into args.
  if (!TryChar(m, '(')) {
    SetNum(args, 1);
    return true;
  }
  return EvalNumberArg(m, args) && ExpectChar(m, ')');
}
bool CompileBlankDir(C* c, B* b) {
  // An omitted argument is compiled as the number 1. The code thus has one form, and LoadBlankDir
  // needs no presence byte.
  if (!TryChar(c, '(')) return EmitNumber(c, b, 1);
  return CompileExprOfType(c, b, kTypeNumber) && ExpectChar(c, ')');
}
bool LoadBlankDir(TModuleBase* context, void* args) {
  // The 10 bytes are the size under which RegisterFileGroups files group 64; the two must change
  // together.
  return LoadValue(context, args, 10, kTypeNumber);
}

// The window the module's dialogs belong to: its owner, else the main window's.
TUiObject* DialogOwner(TModuleBase* module) {
  TUiObject* owner = GetOwnerWindow(module);
  return owner ? owner : trw::UiMainWindowObject();
}

// The same choice as DialogOwner, but as a window handle for foreign code. The main window also
// steps in when the owner exists and has no window yet.
HWND OwnerHandle(TModuleBase* module) {
  HWND h = nullptr;
  if (trw::UiObjectWindow(GetOwnerWindow(module), &h) && h) return h;
  return trw::UiMainWindow();
}

// PStrUpper works on length-prefixed strings, hence the way there and back through PStr.
std::string Upper(std::string text) {
  PStr upper;
  PStrUpper(PStr(text), upper);
  return std::string(upper.View());
}

}  // namespace

void SetFileChoiceHooks(const TFileChoiceHooks& hooks) { gChoice = hooks; }
const TFileChoiceHooks& FileChoiceHooks() { return gChoice; }

// The program name and the arguments follow different rules: backslashes in the name are plain
// characters, while in an argument they may escape a quote. The line "C:\My Dir\a.exe" x "b c"
// gives three parts, without the outer quotes.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> parts;
  size_t i = 0;
  auto blank = [&](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  while (i < line.size() && blank(i)) ++i;
  // A line of nothing but blanks gives an empty vector, which RunExecute takes as nothing to
  // start.
  if (i == line.size()) return parts;
  // The program: quoted, or up to the first blank; no escapes in it.
  std::string program;
  // A quote that is not closed takes the rest of the line as the program. Text directly behind a
  // closing quote starts the first argument: "a"b gives a and b.
  if (line[i] == '"') {
    size_t end = line.find('"', i + 1);
    program = std::string(line.substr(i + 1, end == std::string_view::npos ? end : end - i - 1));
    i = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    while (i < line.size() && !blank(i)) program += line[i++];
  }
  parts.push_back(program);
  while (true) {
    while (i < line.size() && blank(i)) ++i;
    if (i >= line.size()) break;
    // The argument is stored even when it stays empty, so a pair of quotes with nothing between
    // them passes an empty argument and keeps the later ones in place.
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !blank(i))) {
      // Backslashes are counted first because their meaning depends on what follows. Before a
      // quote each two give one, and an odd one left over makes the quote a plain character:
      // a\\\"b has three, which gives a\"b. Before anything else they stay as written, so C:\dir\x
      // is unchanged.
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes is one quote
          ++i;
        } else {
          // An unescaped quote switches quoting on or off and is not kept. Blanks inside quotes do
          // not end the argument.
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < line.size() && (quoted || !blank(i))) arg += line[i++];
      }
    }
    parts.push_back(arg);
  }
  return parts;
}

//--- Run routines

namespace builtins {

// The shared signature of the run routines. args is what the group's interpret or load function
// filled. Returning false means the built-in itself failed, while an ordinary "no" is a logical
// false in result together with a return of true. None of the routines here uses type.
#define TRW_RUN(name) bool name(TModuleBase* context, void* args, void* result, uint8_t* type)

// args is one bare length-prefixed string here, not a record.
TRW_RUN(RunFileExists) {
  SetLogical(result, PathExists(Text(static_cast<unsigned char*>(args))));
  return true;
}

TRW_RUN(RunFileCopy) {
  auto& a = *static_cast<StringsAndVar*>(args);
  SetLogical(result, CopyFileTo(Text(a.first), Text(a.second)));
  return true;
}

TRW_RUN(RunFileRename) {
  auto& a = *static_cast<StringsAndVar*>(args);
  // MoveFileA does not overwrite, so an existing target gives false. Both names are passed as
  // written, and Windows resolves relative ones against the current directory.
  SetLogical(result, MoveFileA(Text(a.first).c_str(), Text(a.second).c_str()) != 0);
  return true;
}

TRW_RUN(RunFileDelete) {
  // Windows refuses a read-only file or a folder here; the program gets false and runs on.
  SetLogical(result, DeleteFileA(Text(static_cast<unsigned char*>(args)).c_str()) != 0);
  return true;
}

TRW_RUN(RunChooseFile) {
  auto& a = *static_cast<FileChoiceArgs*>(args);
  std::string title = a.hasTitle ? Text(a.title) : std::string("Выбор файла"_ru);
  // The entry for all files stands first and is therefore the preselected one, even when the
  // program names a type of its own.
  std::vector<TFileType> types = {{"Все файлы"_ru, "*"}};
  if (a.hasTypes) types.emplace_back(Text(a.description), Text(a.mask));
  std::string name = Text(a.name);
  // The name goes in as the initial file and comes back as the chosen one. A missing hook ends the
  // test early and counts as a cancelled choice, which the program sees as an empty string.
  bool chosen = gChoice.ChooseFile && gChoice.ChooseFile(DialogOwner(context), title, types, name);
  return SetString(result, chosen ? Upper(ExpandPath(name)) : std::string());
}

TRW_RUN(RunChooseFolder) {
  auto& a = *static_cast<FolderChoiceArgs*>(args);
  std::string caption = a.hasCaption ? Text(a.caption) : std::string("Выбор папки"_ru);
  // Without a folder argument the dialog starts from what "." expands to. A folder given as an
  // empty string is passed on empty.
  std::string folder = a.hasFolder ? Text(a.folder) : ExpandPath(".");
  bool chosen = gChoice.ChooseFolder && gChoice.ChooseFolder(DialogOwner(context), caption, folder);
  return SetString(result, chosen ? StripTrailingBackslash(PathRelativeTo(folder, "")) : std::string());
}

TRW_RUN(RunStartProgram) {
  auto& a = *static_cast<StartArgs*>(args);
  PStr title;
  // Length plus one, so that the length byte is copied too: a title of 3 characters takes 4 bytes.
  if (a.hasTitle) std::memcpy(title.b, a.title, size_t(a.title[0]) + 1);
  else GetModuleTitle(context, title);
  SetLogical(result, RunProgramByName(DialogOwner(context), Text(a.name), title.b));
  return true;
}

TRW_RUN(RunLibraryCall) {
  auto& a = *static_cast<StringsAndVar*>(args);
  if (!context || !a.variable) return false;
  // Paired with FPModeRestore on both ways out after this point. An early return added below must
  // restore the mode and free the library as well.
  FPModeOutside();
  HMODULE library = LoadLibraryA(Text(a.first).c_str());
  bool called = false;
  if (library) {
    using TOutside = const char*(__stdcall*)(HWND, const char*);
    // The cast fixes the contract: a __stdcall function taking a window and a zero-terminated text
    // and returning a zero-terminated text or null. Nothing checks that the export really has this
    // form.
    auto function = reinterpret_cast<TOutside>(
        reinterpret_cast<void*>(GetProcAddress(library, Text(a.second).c_str())));
    unsigned char value[256] = {};
    uint8_t valueType = kTypeString;
    // The variable's present value is the text sent in. If it cannot be read, the library is
    // released and the mode restored before the built-in fails.
    if (function && !a.variable->GetValue(value, valueType)) {
      FreeLibrary(library);
      FPModeRestore();
      return false;
    }
    if (function) {
      char text[256] = {};
      PStrToCStr(text, value);
      HWND owner = OwnerHandle(context);
      // The answer is read inside the guard too: a bad pointer is the library's fault.
      char answer[256] = {};
      // answer starts as zeros and takes at most 255 characters, so it stays zero-terminated. A
      // null return leaves it empty.
      const bool ran = CallOutside([&] {
        const char* back = function(owner, text);
        if (back) strncpy(answer, back, 255);
      });
      // Works from the copy in answer, because the returned pointer may lie in the library's own
      // memory, which FreeLibrary can unmap.
      called = ran && AssignVariable(TextModule(context), a.variable, PStr(std::string_view(answer)).b, kTypeString);
    }
    FreeLibrary(library);
  }
  FPModeRestore();
  // A missing library, a missing function, a failed call and a failed assignment all answer false
  // without a run error.
  SetLogical(result, called);
  return true;
}

TRW_RUN(RunDataCatalogDir) { return SetFolder(result, GetDataCatalogDir()); }
TRW_RUN(RunDataDir) { return SetFolder(result, GetDataDir()); }
TRW_RUN(RunProjectDir) { return SetFolder(result, GetProjectDir()); }
TRW_RUN(RunArchDir) { return SetFolder(result, GetArchDir(0)); }
TRW_RUN(RunFiltersDir) { return SetFolder(result, GetFiltersDir()); }
TRW_RUN(RunSourceDir) { return SetFolder(result, GetSourceFolder()); }
TRW_RUN(RunCodeDir) { return SetFolder(result, GetCodeFolder()); }
TRW_RUN(RunTopDir) { return SetFolder(result, GetTopDir()); }

TRW_RUN(RunBlankDir) {
  uint8_t n;
  // The number has to fit a byte, else the built-in fails. The language counts from 1 and
  // GetBlankDir from 0, so the default argument 1 asks for folder 0.
  if (!CheckByteValue(context, n, Num(args))) return false;
  return SetFolder(result, GetBlankDir(int(n) - 1));
}

TRW_RUN(RunWindowsDir) {
  char folder[MAX_PATH] = {};
  UINT n = GetWindowsDirectoryA(folder, sizeof folder);
  // On success Windows returns the length without the closing zero, on a short buffer the size it
  // needs, and on failure 0. Both bounds are therefore tested before the buffer is used.
  return SetFolder(result, n && n < sizeof folder ? std::string(folder, n) : std::string());
}

TRW_RUN(RunUserName) {
  PStr name;
  GetCurrentUserName(name);
  SetText(result, name);
  return true;
}

TRW_RUN(RunCurrentDir) {
  char folder[MAX_PATH] = {};
  DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  // Goes through SetString and not SetFolder, so in the root of a drive the answer keeps its
  // backslash, as in C:\.
  return SetString(result, n && n < sizeof folder ? Upper(std::string(folder, n)) : std::string());
}

TRW_RUN(RunProgramDir) { return SetString(result, DirPart(ProgramFile())); }

TRW_RUN(RunDirExists) {
  DWORD attributes = GetFileAttributesA(ExpandPath(Text(static_cast<unsigned char*>(args))).c_str());
  // The failure value has every bit set, the directory bit included. Without the first test a
  // missing path would count as a folder.
  SetLogical(result, attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
  return true;
}

// ВЫПОЛНИТЬ: the command line is taken apart and each argument passed on as one
// quoted argument, so a text with blanks or quotes reaches the program whole.
// A bare program name is looked for where Windows looks for programs.
TRW_RUN(RunExecute) {
  std::vector<std::string> parts = SplitCommandLine(Text(static_cast<unsigned char*>(args)));
  if (parts.empty()) return true;
  std::string program = parts[0];
  // A name with no backslash, slash or colon is bare and is searched for; SearchPathA adds .exe
  // only when the name has no extension. If nothing is found, or the path does not fit the buffer,
  // the bare name goes on to RunProgram.
  if (program.find_first_of("\\/:") == std::string::npos) {
    char found[MAX_PATH] = {};
    DWORD n = SearchPathA(nullptr, program.c_str(), ".exe", sizeof found, found, nullptr);
    if (n && n < sizeof found) program = found;
  } else if (!IsAbsolutePath(program)) {
    program = ExpandPath(program);
  }
  RunProgram(program, std::vector<std::string>(parts.begin() + 1, parts.end()));
  return true;  // a start that failed was shown to the user
}

TRW_RUN(RunMakeDir) {
  std::string path = Text(static_cast<unsigned char*>(args));
  // A relative path is created below the current folder. Failure here is a run error with a
  // message, whereas copying and deleting folders answer with a logical value.
  if (MakeDirPath(path, ExpandPath("."))) return true;
  RunError(context, ("Не удалось создать папку \""_ru + path + "\".").c_str());
  return false;
}

// The folder built-ins of the environment library; names pass as written.
TRW_RUN(RunCopyDir) {
  auto& a = *static_cast<StringsAndVar*>(args);
  SetLogical(result, EnvCopyDir(a.first, a.second));
  return true;
}

TRW_RUN(RunDeleteDir) {
  SetLogical(result, EnvDeleteDir(static_cast<unsigned char*>(args)));
  return true;
}

TRW_RUN(RunDirContent) {
  auto& a = *static_cast<StringsAndVar*>(args);
  TObjList items(10, 10);
  bool found = EnvDirContent(a.first, a.second, items);
  // The list is filled before the result is set, and even when nothing was found, so old items do
  // not survive a failed search.
  if (!FillListVariable(context, a.variable, items)) return false;
  // True needs at least one item: a folder that exists but has nothing matching the mask answers
  // false.
  SetLogical(result, found && items.Count > 0);
  return true;
}

TRW_RUN(RunFileAttributes) {
  auto& a = *static_cast<FileAttrArgs*>(args);
  TObjList items(10, 10);
  // Without an option an empty string is passed. The temporary PStr lives until the end of the
  // full statement, long enough for this call.
  bool found = EnvGetFileAttr(a.file, items, a.hasOption ? a.option : PStr().b);
  if (!FillListVariable(context, a.variable, items)) return false;
  SetLogical(result, found);
  return true;
}

#undef TRW_RUN

}  // namespace builtins

// Each group ties together three functions that must agree: interpret reads the source text,
// compile writes code, and load reads that code back into the record interpret fills. The size
// given is that of the record. The chain stops at the first group that cannot be registered and
// returns false.
bool builtins::RegisterFileGroups() {
  constexpr uint16_t size = sizeof(StringsAndVar);
  return RegisterArgGroup(32, InterpretStrings<0>, CompileStrings<0>, LoadStrings<0>, size) &&
         RegisterArgGroup(87, InterpretStrings<0>, CompileStrings<0>, LoadStrings<0>, size) &&
         RegisterArgGroup(63, InterpretStrings<kTypeString>, CompileStrings<kTypeString>,
                          LoadStrings<kTypeString>, size) &&
         RegisterArgGroup(88, InterpretStrings<kTypeList>, CompileStrings<kTypeList>, LoadStrings<kTypeList>, size) &&
         RegisterArgGroup(33, InterpretFileChoice, CompileFileChoice, LoadFileChoice, sizeof(FileChoiceArgs)) &&
         RegisterArgGroup(34, InterpretStart, CompileStart, LoadStart, sizeof(StartArgs)) &&
         RegisterArgGroup(64, InterpretBlankDir, CompileBlankDir, LoadBlankDir, 10) &&
         RegisterArgGroup(86, InterpretFolderChoice, CompileTwoOptional, LoadFolderChoice,
                          sizeof(FolderChoiceArgs)) &&
         RegisterArgGroup(138, InterpretFileAttr, CompileFileAttr, LoadFileAttr, sizeof(FileAttrArgs));
}
