#pragma once
// Libraries of formula functions, global variables and constants (TRL text or
// KCL closed). Attaching one reads only its declarations; the text of a
// function is read again and compiled when the function is used, after the
// formula sections, each into its own function code in the code container.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/PStr.h"

class TFormulaCompiler;
class TFormulaModule;
struct TFunctionDecl;

struct TLibraryRef {
  std::string File;  // full name in capitals with its extension
  std::string Key;   // the same without the extension
  int16_t Source = -1;  // index among the code file's sources
  uint32_t Options = 0;
  // The lines as the declarations read them from ReadFrom: the functions'
  // texts are taken from here, not read again.
  std::string ReadFrom;
  std::shared_ptr<const std::vector<std::string>> Lines;
};

class TLibraryList {
 public:
  std::vector<TLibraryRef> Items;  // in the order attached (source numbers)
  const TLibraryRef* Find(std::string_view key) const;
};

// Modes of AttachLibrary.
enum : uint32_t {
  kAttachUseLib = 1, kAttachPrefix = 2, kAttachStopAtUseLib = 4, kAttachSkipStray = 8,
  kAttachGraph = 16,
};

// The lines of a library, one at a time (at most 255 characters).
class TLibReader {
 public:
  virtual ~TLibReader() = default;
  virtual bool AtEnd() = 0;
  virtual bool ReadLine(PStr& line) = 0;
};
// A closed library's reader for the extension KCL, else a text reader (866
// converted when convert is set); nil when the file cannot be read.
TLibReader* OpenLibraryReader(std::string_view fileName, bool convert);

// The library's TRL file name for a name as a program gives it; false (and a
// message) when it lies outside the library folder.
bool ResolveLibraryName(TFormulaModule* m, const unsigned char* name, std::string& file);
// The file a library is read from: its TRL source, or the closed KCL beside it
// when that is missing (or first, when closedFirst).
std::string LibraryFileToRead(const std::string& trl, bool closedFirst);
// The library's usage switches (kFile... of FileOptions.h); 0 when none are stored.
uint32_t GetLibraryFlags(std::string_view file);
// The non-empty parts joined by blanks (the messages about libraries).
PStr JoinWithBlanks(std::initializer_list<std::string_view> parts);
// The keyword of a library's own list of the libraries it uses.
const PStr& UseLibWord();
bool AttachLibrary(TFormulaCompiler* c, const unsigned char* name, uint32_t mode);
bool LoadLibraryDeclarations(TFormulaCompiler* c, const unsigned char* name, uint32_t mode);
// The source index of a declaration's library: -2 for the own text, -1 unknown.
int16_t FindLibrarySource(TFormulaCompiler* c, const unsigned char* libName);

// Every used and not yet compiled function, pass after pass until none is left.
bool CompileUsedLibFunctions(TFormulaCompiler* c);
bool CompileLibFunction(TFormulaCompiler* c, TFunctionDecl* f);
