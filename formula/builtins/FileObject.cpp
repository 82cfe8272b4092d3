// The file object of the blank language and its argument groups 21, 50, 157,
// 158 and 159. Lines go through the text file classes of core, which hold the
// 866 conversion and the UTF-8 byte-order mark.
#include "formula/builtins/FileObject.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/Text1251.h"
#include "core/TTextFile.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/Symbols.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

using M = TFormulaModule;
using C = TFormulaCompiler;
using B = TCompileBuffer;

// Null until SetFileListOps installs the operations. The functions that use them test the pointers
// they need first and report kNoList when one is missing.
TFileListOps gListOps;

const char* kNoList = "Списки недоступны"_ru;
const char* kUnknownEncoding = "Указана неизвестная кодировка файла"_ru;
const char* kReadError = "Ошибка чтения из файла"_ru;
const char* kWriteError = "Ошибка записи в файл"_ru;

// Masks for ReportPossibleType, with the type code as the bit number.
constexpr uint32_t kStringOrLogical = (1u << kTypeString) | (1u << kTypeLogical);
constexpr uint32_t kStringOrList = (1u << kTypeString) | (1u << kTypeList);

//--- Argument records
struct TextArgs {  // group 50
  unsigned char text[256];
};
struct TryOpenArgs {  // group 157
  // The encoding is an argument of text as well, but is turned into its code while the arguments
  // are read. The other strings stay as given until WinOpenParams takes their letters apart.
  unsigned char name[256], access[256], share[256], creation[256], attributes[256];
  uint8_t encoding;
};
struct ReadParamArgs {  // group 158
  // Refers to a variable of the module and is not owned by the record.
  TTypedValue* variable;
  unsigned char options[256];
};
struct WriteParamArgs {  // group 159
  char* text;  // CStrAlloc, freed by the method
  unsigned char options[256];
};

// СЧИТАТЬ is filed without a result type: its result becomes a string here.
void SetResultString(TTypedValue* result, const unsigned char* text) {
  if (!result) return;
  result->SetType(kTypeString);
  result->Assign(text, kTypeString);
}

// A string or logical value as an encoding code (true DOS, false Windows).
bool EncodingOfValue(TModuleBase* module, const unsigned char* value, uint8_t type, uint8_t& code) {
  // An unknown encoding name is not refused here: the code becomes kFileEncNone and Open reports
  // it. Only a value of another type fails at this point.
  if (IsStringKind(type)) {
    code = FileEncodingCode(value);
    return true;
  }
  if (type == kTypeLogical) {
    code = value[0] ? kFileEncDos : kFileEncWin;
    return true;
  }
  ReportPossibleType(module, kStringOrLogical);
  return false;
}

// Without parentheses the file is the module's own source with the extension TXT.
void DefaultFileArgs(TModuleBase* module, TFileOpenArgs& a) {
  // For a source REPORT.X this opens REPORT.TXT in the DOS encoding. The compiled form calls it at
  // load time, so the name follows the module that is running.
  PStr source;
  GetSourceName(module, source);
  PStr name(ReplaceExt(source.View(), "TXT"));
  std::memcpy(a.name, name.b, 256);
  a.encoding = kFileEncDos;
}

//--- Group 21: nothing, or "(" name [, encoding] ")"
bool InterpretOpenArgs(TModuleBase* context, void* args) {
  auto& a = *static_cast<TFileOpenArgs*>(args);
  M* m = TextModule(context);
  if (!m) return false;
  if (!TryChar(m, '(')) {
    DefaultFileArgs(m, a);
    return true;
  }
  if (!EvalArgOfType(m, a.name, kTypeString)) return false;
  // DOS is also the encoding when a name is given without one, just as in the call without
  // parentheses.
  a.encoding = kFileEncDos;
  if (TryChar(m, ',')) {
    unsigned char v[256] = {};
    uint8_t type = 0;
    if (!EvalArg(m, v, type) || !EncodingOfValue(m, v, type, a.encoding)) return false;
  }
  return ExpectChar(m, ')');
}

// The code is 0 alone, or 1, name and encoding. An omitted encoding is written as logical true,
// which EncodingOfValue turns into DOS, so the loader finds a value there in either case.
bool CompileOpenArgs(C* c, B* b) {
  if (!TryChar(c, '(')) return b->AppendByte(0);
  if (!b->AppendByte(1) || !CompileExprOfType(c, b, kTypeString)) return false;
  if (TryChar(c, ',')) {
    uint8_t type = 0;
    if (!CompileExpr(c, b, type)) return false;
    // kTypeNone passes because the type of the expression is not known yet. EncodingOfValue tests
    // the real type when the code is loaded.
    if (type != kTypeNone && !IsStringKind(type) && type != kTypeLogical) {
      ReportPossibleType(c, kStringOrLogical);
      return false;
    }
  } else {
    uint8_t yes = 1;
    if (!EmitConstant(c, b, &yes, kTypeLogical)) return false;
  }
  return ExpectChar(c, ')');
}

bool LoadOpenArgs(TModuleBase* context, void* args) {
  auto& a = *static_cast<TFileOpenArgs*>(args);
  const uint8_t* given = TakeCode(context, 1);
  if (!given) return false;
  if (!*given) {
    DefaultFileArgs(context, a);
    return true;
  }
  unsigned char v[256] = {};
  uint8_t type = 0;
  // The name must be taken before the encoding, in the order CompileOpenArgs wrote them.
  return LoadValue(context, a.name, 256, kTypeString) && LoadAny(context, v, type) &&
         EncodingOfValue(context, v, type, a.encoding);
}

//--- Group 50: nothing, or "(" text ")"
bool InterpretText(TModuleBase* context, void* args) {
  M* m = TextModule(context);
  if (!m) return false;
  // The text in the record is left untouched when there are no parentheses, so the record has to
  // arrive zeroed to mean an empty line.
  if (!TryChar(m, '(')) return true;
  return EvalArgOfType(m, static_cast<TextArgs*>(args)->text, kTypeString) && ExpectChar(m, ')');
}
bool CompileText(C* c, B* b) {
  // A missing text is compiled as an empty string, and LoadText can therefore take one string in
  // every case.
  if (!TryChar(c, '(')) return EmitConstant(c, b, PStr().b, kTypeString);
  return CompileExprOfType(c, b, kTypeString) && ExpectChar(c, ')');
}
bool LoadText(TModuleBase* context, void* args) {
  return LoadValue(context, static_cast<TextArgs*>(args)->text, 256, kTypeString);
}

//--- Group 157: "(" name, access, share, creation, attributes, encoding ")"
unsigned char* TryOpenField(TryOpenArgs& a, int i) {
  // Lets the interpreter and the loader run through the first five strings by number. The order
  // must be that of the arguments, and i has to lie between 0 and 4.
  unsigned char* fields[] = {a.name, a.access, a.share, a.creation, a.attributes};
  return fields[i];
}
bool InterpretTryOpen(TModuleBase* context, void* args) {
  auto& a = *static_cast<TryOpenArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(')) return false;
  for (int i = 0; i < 5; ++i)
    if (!EvalArgOfType(m, TryOpenField(a, i), kTypeString) || !ExpectChar(m, ',')) return false;
  PStr encoding;
  if (!EvalArgOfType(m, encoding.b, kTypeString) || !ExpectChar(m, ')')) return false;
  // An unknown name gives kFileEncNone and no failure yet. TryOpen reports it when the method
  // runs.
  a.encoding = FileEncodingCode(encoding.b);
  return true;
}
bool CompileTryOpen(C* c, B* b) {
  if (!ExpectChar(c, '(')) return false;
  // Six strings: the first five are followed by a comma, the one with index 5 by the closing
  // parenthesis.
  for (int i = 0; i < 6; ++i)
    if (!CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, i < 5 ? ',' : ')')) return false;
  return true;
}
bool LoadTryOpen(TModuleBase* context, void* args) {
  auto& a = *static_cast<TryOpenArgs*>(args);
  for (int i = 0; i < 5; ++i)
    if (!LoadValue(context, TryOpenField(a, i), 256, kTypeString)) return false;
  PStr encoding;
  if (!LoadValue(context, encoding.b, 256, kTypeString)) return false;
  a.encoding = FileEncodingCode(encoding.b);
  return true;
}

//--- Group 158: "(" options, variable ")"
// Text goes to and from a string or a list (or a value of a type not known yet).
bool StringOrList(TModuleBase* module, uint8_t type) {
  // Serves compiling and running alike. While compiling, kTypeNone stands for a type not settled
  // yet and must pass.
  if (type == kTypeNone || IsStringKind(type) || type == kTypeList) return true;
  ReportPossibleType(module, kStringOrList);
  return false;
}
bool StringOrListVar(TModuleBase* module, const TTypedValue* v) { return StringOrList(module, v->Kind); }
bool InterpretReadParam(TModuleBase* context, void* args) {
  auto& a = *static_cast<ReadParamArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.options, kTypeString) || !ExpectChar(m, ','))
    return false;
  // The variable is created if missing, and a new one without a type passes the check that
  // follows. The method then stores a string in it, since its kind is not a list.
  a.variable = ParseVariableRef(m, true);
  return a.variable && StringOrListVar(m, a.variable) && ExpectChar(m, ')');
}
bool CompileReadParam(C* c, B* b) {
  TSymbolEntry* e = nullptr;
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileVarTarget(c, b, 0, 1, e))
    return false;
  // The type is taken from the declaration when there is one to go by. With no symbol, no
  // declaration or a kIdDefinition entry it stays kTypeNone, and the decision is left to
  // LoadReadParam.
  uint8_t type = e && e->Decl && e->Kind != kIdDefinition ? e->Decl->Kind : uint8_t(kTypeNone);
  // A requisite counts as a string, whatever its declaration says.
  if (e && e->Kind == kIdRequisite) type = kTypeString;
  return StringOrList(c, type) && ExpectChar(c, ')');
}
bool LoadReadParam(TModuleBase* context, void* args) {
  auto& a = *static_cast<ReadParamArgs*>(args);
  if (!LoadValue(context, a.options, 256, kTypeString)) return false;
  // Type 0 accepts a reference to a variable of whatever kind; StringOrListVar then sorts out the
  // unsuitable ones at run time.
  a.variable = TakeVarRef(context, 0);
  return a.variable && StringOrListVar(context, a.variable);
}

//--- Group 159: "(" options, text-or-list ")"; a list is joined as the options say
bool TakeTextOrList(TModuleBase* module, WriteParamArgs& a, const unsigned char* value, uint8_t type) {
  if (IsStringKind(type)) {
    PStr text;
    // Only the used part is copied, length byte included. The text then passes through a
    // zero-terminated copy, so a zero character inside it would end it there.
    std::memcpy(text.b, value, size_t(value[0]) + 1);
    a.text = CStrNew(std::string(text.View()).c_str());
    return a.text != nullptr;
  }
  if (type != kTypeList) {
    ReportPossibleType(module, kStringOrList);
    return false;
  }
  TTypedValue* list = nullptr;
  // For a list the value buffer holds a pointer. It is copied out bytewise because a byte buffer
  // promises no alignment for a pointer.
  std::memcpy(&list, value, sizeof list);
  if (!list || !gListOps.JoinText || !gListOps.JoinCsv) {
    RunError(module, kNoList);
    return false;
  }
  // The options steer how a list is joined, so they must already be in the record. That is why
  // both callers take them before the text.
  TFileOptions o = ParseFileOptions(a.options);
  // CSV joins with ";" and its own routine. Otherwise the delimiter from the options stands
  // between the items.
  a.text = o.csv ? gListOps.JoinCsv(list, ';') : gListOps.JoinText(list, o.delim.c_str());
  return true;  // nil: an empty list writes an empty text
}
bool InterpretWriteParam(TModuleBase* context, void* args) {
  auto& a = *static_cast<WriteParamArgs*>(args);
  M* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.options, kTypeString) || !ExpectChar(m, ','))
    return false;
  unsigned char v[256] = {};
  uint8_t type = 0;
  if (!EvalArg(m, v, type) || !TakeTextOrList(m, a, v, type)) return false;
  if (ExpectChar(m, ')')) return true;
  // The text was allocated a step earlier, and the method that normally frees it will not run
  // after this failure. The pointer is cleared so that nothing frees it twice.
  CStrDispose(a.text);
  a.text = nullptr;
  return false;
}
bool CompileWriteParam(C* c, B* b) {
  uint8_t type = 0;
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExpr(c, b, type))
    return false;
  return StringOrList(c, type) && ExpectChar(c, ')');
}
bool LoadWriteParam(TModuleBase* context, void* args) {
  auto& a = *static_cast<WriteParamArgs*>(args);
  unsigned char v[256] = {};
  uint8_t type = 0;
  return LoadValue(context, a.options, 256, kTypeString) && LoadAny(context, v, type) &&
         TakeTextOrList(context, a, v, type);
}

//--- Opening with Windows file parameters
struct TWinOpenParams {
  // Access, sharing and creation start at 0, and letters add to them or set them. The archive
  // attribute is there from the start.
  DWORD access = 0, share = 0, creation = 0, attributes = FILE_ATTRIBUTE_ARCHIVE;
  bool append = false;
};
TWinOpenParams WinOpenParams(const TryOpenArgs& a) {
  TWinOpenParams p;
  // Characters are counted from 1 because byte 0 is the length. Upper and lower case are equal,
  // and letters without a meaning are passed over.
  auto letters = [](const unsigned char* text, auto each) {
    for (int i = 1; i <= text[0]; ++i) each(char(std::toupper(text[i])));
  };
  letters(a.access, [&](char c) {
    // Letters add up: "RW" asks for reading and writing. "A" only sets the append flag and adds no
    // access right here.
    if (c == 'R') p.access |= GENERIC_READ;
    if (c == 'W') p.access |= GENERIC_WRITE;
    if (c == 'A') p.append = true;
  });
  letters(a.share, [&](char c) {
    if (c == 'R') p.share |= FILE_SHARE_READ;
    if (c == 'W') p.share |= FILE_SHARE_WRITE;
    if (c == 'D') p.share |= FILE_SHARE_DELETE;
    // "E" wipes the letters before it but not those after it: "RE" shares nothing, "ER" shares
    // reading.
    if (c == 'E') p.share = 0;
  });
  letters(a.creation, [&](char c) {
    // Creation is one value and not a set of bits, so the last known letter wins: "NC" ends as
    // CREATE_ALWAYS. Without a letter it stays 0, which is no Windows creation mode.
    if (c == 'N') p.creation = CREATE_NEW;
    if (c == 'C') p.creation = CREATE_ALWAYS;
    if (c == 'E') p.creation = OPEN_EXISTING;
    if (c == 'A') p.creation = OPEN_ALWAYS;
    if (c == 'T') p.creation = TRUNCATE_EXISTING;
  });
  letters(a.attributes, [&](char c) {
    if (c == 'H') p.attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (c == 'R') p.attributes |= FILE_ATTRIBUTE_READONLY;
    // "D" here means that Windows deletes the file when its last handle closes. In the share
    // letters "D" only permits deletion by others.
    if (c == 'D') p.attributes |= FILE_FLAG_DELETE_ON_CLOSE;
    if (c == 'W') p.attributes |= FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING;
  });
  return p;
}


// Where in the text a character lies that the 866 file cannot give back (the
// conversion tables put "?" or a look-alike in its place); -1 when none.
int FirstLostInDos(const char* text) {
  for (int i = 0; text && text[i]; ++i) {
    uint8_t c = uint8_t(text[i]);
    // The character goes to 866 and back, and is lost if something else returns. The index found
    // lets the warning name the character.
    if (CharDosToWin(CharWinToDos(c)) != c) return i;
  }
  return -1;
}

TFormulaObject* MakeFileObject(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TFileObject>(name, type);
}

}  // namespace

//--- Names and options

uint8_t FileEncodingCode(const unsigned char* name) {
  // The names must be in upper case, because the argument is raised before the comparison, and
  // blanks around it are not removed. The numbers have to equal the kFileEnc constants that Open,
  // TryOpen and WriteText compare with.
  static const struct {
    const char* name;
    uint8_t code;
  } kNames[] = {
      {"DOS", 1},         {"OEM", 1},          {"CP866", 1},         {"866", 1},
      {"WIN", 2},         {"ANSI", 2},         {"CP1251", 2},        {"1251", 2},
      {"UTF-8", 3},       {"UTF8", 3},         {"CP65001", 3},       {"65001", 3},
      {"UTF-8.NOBOM", 4}, {"UTF8.NOBOM", 4},   {"CP65001.NOBOM", 4}, {"65001.NOBOM", 4},
  };
  PStr upper;
  PStrUpper(name, upper);
  for (const auto& n : kNames)
    if (upper.View() == n.name) return n.code;
  return kFileEncNone;
}

TFileOptions ParseFileOptions(const unsigned char* text) {
  TFileOptions o;
  std::string_view all(reinterpret_cast<const char*>(text + 1), text[0]);
  while (true) {
    // Words are separated by ";", trimmed and compared in upper case; unknown ones are ignored.
    // Without a further ";" the substring runs to the end and the loop stops after this word, so
    // an empty text makes one pass that sets nothing.
    size_t end = all.find(';');
    PStr word, upper;
    PStrTrim(PStr(all.substr(0, end)), word);
    PStrUpper(word, upper);
    std::string_view w = upper.View();
    if (w == "EOL") o.eol = true;
    else if (w == "PART") o.part = true;
    else if (w == "ALL") o.all = true;
    else if (w == "WRAP") o.wrap = true;
    else if (w == "NOEOL") o.noEol = true;
    else if (w == "CSV") {
      o.csv = true;
      // CSV and DELIM write the same field, and the later word wins: "DELIM:,;CSV" ends with ";".
      o.delim = ";";
    } else if (w.substr(0, w.find(':')) == "DELIM" && w.find(':') != std::string_view::npos) {
      // The position is found in the upper-case copy, but the text is taken from the original
      // word, so a delimiter of letters keeps its case. A ";" cannot be given this way, since it
      // ends the word.
      o.delim = std::string(word.View().substr(w.find(':') + 1));
    }
    if (end == std::string_view::npos) break;
    all.remove_prefix(end + 1);
  }
  return o;
}

void SetFileListOps(const TFileListOps& ops) { gListOps = ops; }

bool ReplaceListLines(TModuleBase* module, TTypedValue* list, const char* text) {
  if (!gListOps.SplitLines) {
    RunError(module, kNoList);
    return false;
  }
  return gListOps.SplitLines(list, text, false);
}

bool ReplaceListTexts(TModuleBase* module, TTypedValue* list, const std::vector<std::string>& texts) {
  // Both operations are checked before the list is touched, so a missing one leaves its contents
  // as they were.
  if (!gListOps.SplitLines || !gListOps.AssignText) {
    RunError(module, kNoList);
    return false;
  }
  // A list's lines would give one empty item for no text at all, and one more after a last line end.
  if (texts.empty()) return gListOps.AssignText(list, "");
  std::string lines;
  // A line end goes between the texts and not after the last: "a" and "b" become "a\nb". A text
  // must have no line end of its own if it is to stay one item.
  for (size_t i = 0; i < texts.size(); ++i) lines += (i ? "\n" : "") + texts[i];
  return gListOps.SplitLines(list, lines.c_str(), false);
}

//--- TFileObject

TFileObject::~TFileObject() { TFileObject::Close(); }

// May be called with no file open, and clearing the pointer makes a second call do nothing. It
// returns true in every case, so a caller that must know whether the buffered text reached the
// disk has to ask File->Close() itself, as ЗАКРЫТЬ does.
bool TFileObject::Close() {
  if (File) {
    File->Close();  // keeps what was written (the destructor alone would drop a new file)
    delete File;
    File = nullptr;
  }
  return true;
}

bool TFileObject::ClearFields() {
  Close();
  return TFormulaObject::ClearFields();
}

// Turns a method number into its position from 1, the value CallMethod switches on: 13 becomes 3
// (ОТКРЫТЬ), 9 becomes 8 (ДОБАВИТЬ). Add new numbers at the end, since one put in the middle would
// shift the cases behind it. 0 means the number is not a file method.
int TFileObject::MethodIndex(int32_t number) {
  static const int32_t kNumbers[] = {1, 2, 13, 14, 15, 23, 25, 9, 57, 58, 59};
  for (int i = 0; i < int(std::size(kNumbers)); ++i)
    if (kNumbers[i] == number) return i + 1;
  return 0;
}

// A file object owns its open file and deletes it on closing. Two copies holding the same pointer
// would both delete it, so copying is refused with a run error.
bool TFileObject::CopyFrom(TFormulaObject*) {
  ReportRunErrorNoModule(PStr("Неверная операция с файлом"_ru));
  return false;
}

// Moves the open file over from the other object, which is left without one. Its encoding and
// warning state go along, so the user is not warned a second time about the same file. The test
// against this matters: Close would otherwise delete the very file to be kept.
bool TFileObject::SameType(TFormulaObject* other) {
  auto* from = dynamic_cast<TFileObject*>(other);
  if (from && from != this) {
    Close();
    File = from->File;
    Encoding = from->Encoding;
    LossReported = from->LossReported;
    from->File = nullptr;
  }
  return true;
}

bool TFileObject::Equals(const TFormulaObject* other) const {
  auto* o = dynamic_cast<const TFileObject*>(other);
  // An object with no open file equals nothing, not even itself. Otherwise two objects are equal
  // when their full paths match without regard to case.
  if (!o || !File || !o->File) return false;
  PStr a, b;
  PStrUpper(PStr(ExpandPath(File->Name)), a);
  PStrUpper(PStr(ExpandPath(o->File->Name)), b);
  return a == b;
}

bool TFileObject::Open(TModuleBase* module, const TFileOpenArgs& args, int mode) {
  // The old file is closed before anything is checked, so a failed opening also leaves the object
  // without a file.
  Close();
  // Indexed by mode, hence the range check below: 0 reads, 1 creates, 2 opens or creates for
  // appending.
  static const uint16_t kModes[] = {fmRead, fmCreate, fmReadWrite | fmOpenOrCreate | fmAppend};
  if (mode < 0 || mode > 2) return false;
  std::string name(reinterpret_cast<const char*>(args.name + 1), args.name[0]);
  switch (args.encoding) {
    case kFileEncDos:
    case kFileEncWin:
      File = TTextFile::Create(name, kModes[mode], args.encoding == kFileEncDos);
      break;
    case kFileEncUtf8:
    case kFileEncUtf8NoBom:
      File = TUtf8TextFile::Create(name, kModes[mode], args.encoding == kFileEncUtf8NoBom);
      break;
    // An encoding name that FileEncodingCode did not know ends here as kFileEncNone.
    default:
      RunError(module, kUnknownEncoding);
      return false;
  }
  if (!File) {
    RunError(module, ("Невозможно открыть файл"_ru + std::string(" \"") + name + "\"").c_str());
    return false;
  }
  Encoding = args.encoding;
  // Each file opened starts with its own warning still to come.
  LossReported = false;
  return true;
}

bool TFileObject::NeedFile(TModuleBase* module) {
  if (File) return true;
  RunError(module, "Файл не открыт"_ru);
  return false;
}

bool TFileObject::WriteText(TModuleBase* module, const char* text, bool withEnd) {
  // The search for lost characters is made only for a DOS file with conversion switched on and no
  // warning given yet. After the first warning, long outputs are no longer scanned.
  int lost = Encoding == kFileEncDos && DosConvSwitch && !LossReported ? FirstLostInDos(text) : -1;
  if (lost >= 0) {
    // Written all the same (the line is the program's), but the user learns once per file.
    LossReported = true;
    std::string message = "В файле \""_ru + ExpandPath(File->Name) +
                          "\" символ \""_ru + text[lost] + "\" заменен: в кодировке DOS (866) его нет"_ru;
    ReportWarning(module, PStr(message));
  }
  // A file opened for reading would take the text into its buffer and drop it.
  if (!(File->Access & GENERIC_WRITE) || !File->WriteCStr(text, withEnd) || File->Status != 0) {
    RunError(module, kWriteError);
    return false;
  }
  return true;
}

bool TFileObject::TryOpen(TModuleBase* module, const void* args, TTypedValue* result) {
  const auto& a = *static_cast<const TryOpenArgs*>(args);
  // In contrast to Open, a file that cannot be opened is no run error: the program gets false and
  // goes on. An unknown encoding still stops it.
  if (!Close()) return false;
  if (a.encoding == kFileEncNone) {
    RunError(module, kUnknownEncoding);
    return false;
  }
  std::string name = ExpandPath(std::string_view(reinterpret_cast<const char*>(a.name + 1), a.name[0]));
  TWinOpenParams p = WinOpenParams(a);
  DWORD error = 0;
  // Relies on the two UTF-8 codes being the highest ones.
  if (a.encoding >= kFileEncUtf8)
    File = TUtf8TextFile::CreateEx(name, p.access, p.share, p.creation, p.attributes, p.append,
                                   &error, a.encoding == kFileEncUtf8NoBom);
  else
    File = TTextFile::CreateEx(name, p.access, p.share, p.creation, p.attributes, p.append, &error,
                               a.encoding == kFileEncDos);
  if (File) {
    Encoding = a.encoding;
    LossReported = false;
  } else if (error) {
    // The Windows error code is kept as decimal text, so a file not found (2) becomes "2". After a
    // successful opening the last error stays as it was.
    SetModuleLastError(module, PStr(std::to_string(error)));
  }
  return SetResultLogical(result, File != nullptr);
}

namespace {

// The string variable takes the text, cut to 255 characters.
bool StoreString(TModuleBase* module, TTypedValue* variable, std::string_view text) {
  // A length byte can count no further than 255, hence the cut.
  PStr s(text.substr(0, 255));
  return AssignVariable(TextModule(module), variable, s.b, kTypeString);
}

// Frees its text on every way out of the block, and reads a null text as an empty one. It must not
// be copied, as both copies would free the same pointer.
struct HeapText {
  char* p = nullptr;
  ~HeapText() { CStrDispose(p); }
  const char* c() const { return p ? p : ""; }
};

}  // namespace

bool TFileObject::ReadParam(TModuleBase* module, const void* args) {
  const auto& a = *static_cast<const ReadParamArgs*>(args);
  TFileOptions o = ParseFileOptions(a.options);
  TTypedValue* v = a.variable;
  bool ok;
  if (v->Kind != kTypeList) {
    // With PART at most 255 characters are requested at a time. With EOL alone the line is read
    // whole and StoreString cuts it, so a line of 300 characters yields its first 255.
    if (o.eol || o.part) {
      HeapText line;
      ok = File->ReadLineCStrMax(line.p, o.eol, o.part ? 255 : 0x7FFFFFFF) && StoreString(module, v, line.c());
    } else {
      PStr line;
      ok = File->ReadLine(line, 255) && StoreString(module, v, line.View());
    }
  } else {
    // Tested before the read, so the position in the file does not move when the list cannot be
    // filled.
    if (!gListOps.AssignText || !gListOps.SplitCsv || !gListOps.SplitLines) {
      RunError(module, kNoList);
      return false;
    }
    HeapText text;
    // CSV outranks ALL: it reads one line and splits it at ";". Without either word, one line is
    // assigned to the list as text.
    if (!o.all || o.csv) {
      ok = File->ReadLineCStrMax(text.p, o.eol, 0x7FFFFFFF);
      ok = ok && (o.csv ? gListOps.SplitCsv(v, text.c(), ';') : gListOps.AssignText(v, text.c()));
    } else {
      ok = File->ReadAll(text.p);
      // With ALL the rest goes through SplitLines only if WRAP is given, and EOL is handed on to
      // it. Otherwise the whole text is assigned in one piece.
      ok = ok && (o.wrap ? gListOps.SplitLines(v, text.c(), o.eol) : gListOps.AssignText(v, text.c()));
    }
  }
  // ok also turns false when the text was read but could not be stored, so that case is reported
  // as a read error too.
  if (!ok || File->Status != 0) {
    RunError(module, kReadError);
    return false;
  }
  return true;
}

bool TFileObject::CallMethod(TModuleBase* module, void* args, TTypedValue* result, int position) {
  // These positions manage without an open file. Position 11 comes next by itself because it must
  // take over its text first, and the rest run only after NeedFile.
  switch (position) {
    case 3: case 4: case 8:  // ОТКРЫТЬ, НОВАЯ, ДОБАВИТЬ
      return Open(module, *static_cast<TFileOpenArgs*>(args),
                  position == 3 ? kFileRead : position == 4 ? kFileCreate : kFileAppend);
    case 5: {  // ЗАКРЫТЬ; what the buffer still held must reach the disk
      // File->Close() is called directly because its result is needed, and only where writing was
      // possible. The Close below then releases the object even if the writing failed. With no
      // file open the method succeeds.
      bool written = !File || !(File->Access & GENERIC_WRITE) || File->Close();
      Close();
      if (!written) RunError(module, kWriteError);
      return written;
    }
    case 6: {  // ФАЙЛ
      // With no file open the answer is an empty string, not an error.
      PStr name(File ? ExpandPath(File->Name) : std::string());
      SetResultString(result, name.b);
      return true;
    }
    case 9:  // ПОПЫТКА_ОТКРЫТЬ
      return TryOpen(module, args, result);
  }
  if (position == 11) {
    // The joined text is the method's to free, whatever happens.
    HeapText text{static_cast<WriteParamArgs*>(args)->text};
    // The record gives up the pointer before the first return, so the text is freed once, by
    // HeapText, even when no file is open.
    static_cast<WriteParamArgs*>(args)->text = nullptr;
    if (!NeedFile(module)) return false;
    TFileOptions o = ParseFileOptions(static_cast<WriteParamArgs*>(args)->options);
    return WriteText(module, text.c(), !o.noEol);
  }
  if (!NeedFile(module)) return false;
  switch (position) {
    case 1: {  // СЧИТАТЬ
      PStr line;
      // Status is tested as well as the return value, since either can report the failure. Nothing
      // is stored in the result before both are good.
      if (!File->ReadLine(line, 255) || File->Status != 0) {
        RunError(module, kReadError);
        return false;
      }
      SetResultString(result, line.b);
      return true;
    }
    case 2: {  // ЗАПИСАТЬ
      // Room for the longest text of 255 characters and its closing zero.
      char text[256];
      return WriteText(module, PStrToCStr(text, static_cast<TextArgs*>(args)->text), true);
    }
    case 7: {  // КОНЕЦ_ФАЙЛА
      // A file of size 0 is at its end before the first read.
      return SetResultLogical(result, File->GetPos() >= File->GetSize());
    }
    case 10:  // СЧИТАТЬ_ПАРАМ
      return ReadParam(module, args);
  }
  // A position with no case here fails without a message of its own.
  return false;
}

// The type is registered with the factory that creates its objects, then the five argument groups
// with their record sizes. The first group that fails ends the chain, and the caller gets false.
bool builtins::RegisterFileObject() {
  RegisterObjectType(kTypeFile, MakeFileObject);
  return RegisterArgGroup(21, InterpretOpenArgs, CompileOpenArgs, LoadOpenArgs, sizeof(TFileOpenArgs)) &&
         RegisterArgGroup(50, InterpretText, CompileText, LoadText, sizeof(TextArgs)) &&
         RegisterArgGroup(157, InterpretTryOpen, CompileTryOpen, LoadTryOpen, sizeof(TryOpenArgs)) &&
         RegisterArgGroup(158, InterpretReadParam, CompileReadParam, LoadReadParam, sizeof(ReadParamArgs)) &&
         RegisterArgGroup(159, InterpretWriteParam, CompileWriteParam, LoadWriteParam,
                          sizeof(WriteParamArgs));
}
