#pragma once
// Picking a function of a library of the blank language instead of typing its
// name: the library's declared routines filtered by kind, result, object type
// and parameters, shown in a selection dialog; the input line whose button
// opens it; and the file dialogs for a library and a compiled program.
#include <cstdint>
#include <string>
#include <vector>

#include "editors/TextOpeners.h"  // ChooseLibraryFile
#include "winframe/TUiInputLine.h"

class TUiObject;

// One declared routine as a choice gives it.
struct TLibFunctionInfo {
  std::string Name;       // at most 31 characters
  std::string Signature;  // a letter per parameter; empty when one has no letter
  std::string Params;     // "(ПЕРЕМ Строка:a;Число:b)"; empty without parameters
  uint16_t Line = 0;      // of the declaration in the library text
  uint8_t ResultType = 0;
  uint8_t ObjectType = 0;  // of a method; 0 for a plain function
};

// The browse flag word: byte 0 a value type T, byte 1 an object type O, then
// the filter and column bits.
enum : uint32_t {
  kLibNoMethods = 0x010000, kLibNoFunctions = 0x020000, kLibNotResultT = 0x040000, kLibOnlyResultT = 0x080000,
  kLibNotObjectO = 0x100000, kLibOnlyObjectO = 0x200000, kLibPattern = 0x400000, kLibShowResult = 0x800000,
  kLibShowObject = 0x01000000, kLibShowParams = 0x02000000, kLibShowLine = 0x04000000,
};

// "*" any parameter, "#" a value one, "?" a by-reference one, a letter exactly
// that; the length must equal the number of parameters.
bool LibSignatureMatches(const TLibFunctionInfo& f, size_t paramCount, const std::string& pattern);

// The routines of the library that pass the flags, in declaration order;
// error is set when the library could not be read.
bool LoadLibFunctionList(TUiObject* owner, const std::string& library, const std::string& pattern, bool& error,
                         std::vector<TLibFunctionInfo>& list, uint32_t flags);

// The browser over a library; line, when not 0, preselects the routine
// declared nearest at or before it (else the nearest after).
bool ChooseLibFunction(TUiObject* owner, const std::string& library, uint32_t flags, TLibFunctionInfo& info,
                       uint16_t line, const std::string& pattern);

// The first routine of the library named exactly so (all routines searched).
bool FindLibFunction(const std::string& library, const std::string& name, TLibFunctionInfo& info);
// A variable or constant the library declares under exactly that name.
bool FindLibSymbol(const std::string& library, const std::string& name, std::string& found, uint8_t& type,
                   uint16_t& line);

// A library, then a plain function of it: call is `["library"].function`.
bool ChooseLibFunctionCall(TUiObject* owner, std::string& call, std::string& name);
// A compiled program from the code folder; file comes back relative to it
// when it lies inside (also when nothing was chosen).
bool ChooseCodeProgramFile(TUiObject* owner, std::string& file);

// The function field whose button browses the library it was told.
class TFuncChooseInput : public TUiInputLine {
 public:
  std::string Library, Pattern;
  uint32_t Flags = 0;

  static TFuncChooseInput* Construct(TUiDialog* parent, int width, int row, int column);
  using TUiInputLine::TUiInputLine;
  void SetBrowse(uint32_t flags, const std::string& pattern) {
    Flags = flags;
    Pattern = pattern;
  }
  void SetLibrary(const std::string& library) { Library = library; }
  bool ButtonPressed(PStr& text) override;
};

// The library field whose button picks a library file: upper case, relative
// to the library folder when inside it.
class TLibChooseInput : public TUiInputLine {
 public:
  static TLibChooseInput* Construct(TUiDialog* parent, int width, int row, int column);
  using TUiInputLine::TUiInputLine;
  bool ButtonPressed(PStr& text) override;
};
