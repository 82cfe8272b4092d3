#pragma once
// Compiled programs of the blank language: the code container in memory
// (TCodeFile) and its .TRX file. The file holds the main code, the code of every
// formula function, the compiled input and output graphs, the types (and, when
// asked for, the names) of all variables and the list of source files; no values.
//
// Code files may come from another machine: the reader checks every count,
// length, offset and index against the file before it uses it and refuses a bad
// file with a result code; nothing of a refused file may be run.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TByteBlock.h"
#include "core/TItemList.h"
#include "core/TTypedValue.h"

class TBufferedFile;

constexpr uint8_t kTypeIndexVar22 = 22;

// An index variable: named elements, each a variable named by its key.
class TIndexVar : public TNamedItem {
 public:
  TNamedValueList* Elements = nullptr;  // owned
  ~TIndexVar() override;
  bool Close() override;
  static TIndexVar* Create(const unsigned char* name);
};

// A growable array of variables, owning them; the entry number is the variable
// number used in code.
class TVarSegment : public TBaseObj {
 public:
  ~TVarSegment() override;
  // Initial capacity in bytes (4 per variable), rounded up to a multiple of 4.
  static TVarSegment* Create(int32_t capacityBytes);
  // The index at which the variable was filed, -1 when it could not be (reported).
  int32_t Add(TNamedItem* variable);
  TNamedItem* At(int32_t index) const { return index >= 0 && index < count_ ? items_[index] : nullptr; }
  int32_t Count() const { return count_; }

 private:
  bool Grow();
  TNamedItem** items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;  // in bytes
};

// A new empty variable of a type: a language object for 8 to 20, else a value.
TNamedItem* CreateCodeVariable(const unsigned char* name, uint8_t type);

// A code decoded for running (CodeDecoded.cpp), made at its first run and
// kept with the code it was made from.
class TDecodedCode {
 public:
  virtual ~TDecodedCode() = default;
};

// The program a code file holds: the main code (its first InitLength bytes give the
// common variables their initial values) and the four variable segments.
class TCodeProgram : public TBaseObj {
 public:
  uint8_t* Code = nullptr;  // owned
  int32_t CodeSize = 0;
  int32_t InitLength = 0;
  TVarSegment* Locals = nullptr;
  TVarSegment* IndexVars = nullptr;
  TVarSegment* Commons = nullptr;
  TVarSegment* CommonIndexVars = nullptr;
  std::unique_ptr<TDecodedCode> Decoded;  // of the main code
  ~TCodeProgram() override;
};

// One formula function.
class TFunctionCode : public TBaseObj {
 public:
  struct TVarDesc {
    uint8_t type = 0;
    HeapPStr name = nullptr;
  };
  HeapPStr Name = nullptr;
  uint8_t ResultType = 0;
  uint8_t MethodType = 0;  // 8-20: a method of that object type
  uint8_t* Code = nullptr;  // owned
  int32_t CodeSize = 0;
  int32_t ExitOffset = 0;
  int32_t VarCount = 0;
  TVarDesc* Vars = nullptr;       // owned, VarCount entries (the parameters among them)
  int32_t IndexVarCount = 0;
  HeapPStr* IndexVarNames = nullptr;  // owned, IndexVarCount entries
  uint8_t NamesFlag = 0;
  uint8_t HiddenFlag = 0;
  int16_t SourceIndex = -1;
  std::vector<TBaseObj*> SpareFrames;  // frames of finished calls, kept for the next ones
  std::unique_ptr<TDecodedCode> Decoded;

  ~TFunctionCode() override;
  // Nil when out of memory.
  static TFunctionCode* Create(int32_t codeSize, int32_t varCount, int32_t indexVarCount);
  // The name as messages show it: a hidden function's as a row of "*".
  void DisplayName(PStr& out) const;
};

// A compiled input or output graph: name, result type (Kind), flags and code.
class TGraphCode : public TNamedItem {
 public:
  uint16_t Flags = 0;
  TByteBlock* Code = nullptr;  // shared by reference
  ~TGraphCode() override;
  static TGraphCode* Create(const unsigned char* name, uint8_t type, uint16_t flags,
                            TByteBlock* code);
};

// Results of TCodeFile::Load.
enum : int {
  kCodeLoaded = 0,
  kCodeReadError = 1,
  kCodeMissing = 2,
  kCodeNotProgram = 3,
  kCodeBroken = 4,
  kCodeNewer = 5,
  kCodeWrongKind = 6,
};
// Kind flags of Save and Load: 0 blanks and typical operations, 4 source programs.
constexpr uint32_t kCodeKindSource = 4;
// The version this program writes; newer files are refused.
constexpr std::string_view kCodeVersion = "1.021";

class TCodeFile : public TBaseObj {
 public:
  TCodeProgram* Program = nullptr;  // owned
  TObjList Functions{10, 10};       // of TFunctionCode; the position is the call number
  TNamedValueList InputGraphs{10, 10};   // of TGraphCode, by name
  TNamedValueList OutputGraphs{10, 10};
  uint8_t PositionsFlag = 0;
  uint8_t NamesFlag = 0;
  uint8_t DosNamesFlag = 0;
  uint8_t FunctionFlagsFlag = 1;
  int32_t StackBlockSize = 8192;
  TObjList Sources{5, 5};  // of TStrItem; the position is the source index
  HeapPStr Version = nullptr;

  ~TCodeFile() override;
  // The program object for a main code of that size and the segments' capacities in
  // bytes (locals, index variables, commons, common index variables); nil on failure.
  virtual TCodeProgram* CreateProgram(int32_t codeSize, int32_t locals, int32_t indexVars,
                                      int32_t commons, int32_t commonIndexVars);

  // True when the whole file was written (an existing file is replaced only then).
  bool Save(std::string_view fileName, uint32_t kindFlags);
  // 0 to 6 (kCode*). What was read before a failure stays; the caller frees the object.
  int Load(std::string_view fileName, uint32_t expectedKind);
};

bool SaveCodeFile(TCodeFile* code, std::string_view fileName, uint32_t kindFlags);
int LoadCodeFile(TCodeFile* code, std::string_view fileName, uint32_t expectedKind);
void SetCodeVersion(TCodeFile* code, const unsigned char* text);
void GetCodeFileVersion(TCodeFile* code, PStr& text);

// Who asked for the code: its text for result 6 differs.
enum class TCodeRunner { Blank, TipOperation, Source };
// The message for a load result other than 0: the result's text, a blank and the
// file name in parentheses (relative to the current folder when inside it).
std::string CodeLoadErrorText(int result, TCodeRunner runner, std::string_view fileName);
