#pragma once
// Typical-operation files ("*.TOP" in the typical-operations folder): named
// definitions of the blank language, each from a line beginning with ОПЕРАЦИЯ
// or ДИАЛОГ to a line beginning with КОНЕЦ. The program keeps one sorted list
// of every definition of the folder and the list of its files; a definition
// found in them stays valid until LoadTipOpList rebuilds them.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"

class TTipOpDef : public TBaseObj {
 public:
  HeapPStr Name = nullptr;
  int32_t TextPos = 0;    // where the line after the header begins
  int32_t FirstLine = 0;  // the header line, from 1
  int32_t LastLine = 0;   // the closing line; FirstLine until it is read
  uint16_t LineCount = 0; // LastLine - FirstLine
  uint8_t Unfinished = 0;
  uint8_t Kind = 0;  // 0 operation, 1 dialog
  uint8_t Interpreted = 1;
  HeapPStr CodeName = nullptr;
  HeapPStr FileName = nullptr;
  HeapPStr HelpRef = nullptr;

  ~TTipOpDef() override;
  std::string NameText() const;
  std::string FileText() const;
  std::string CodeText() const;
  std::string HelpText() const;
};

// By name, byte by byte; a repeated name is refused.
class TTipOpList : public TSortedObjList {
 public:
  TTipOpList() : TSortedObjList(10, 10) {}
  int Compare(const void* a, const void* b) override;
  const void* KeyOf(void* item) override;
  TTipOpDef* Def(int32_t i) { return static_cast<TTipOpDef*>(At(i)); }
  TTipOpDef* Find(std::string_view name);
};

// Reader flags.
enum : uint32_t {
  kTipOpReadProgress = 2, kTipOpReportUnfinished = 4, kTipOpReportRepeated = 8,
  kTipOpTakeOperations = 0x10000, kTipOpTakeDialogs = 0x20000,
  kTipOpBothKinds = kTipOpTakeOperations | kTipOpTakeDialogs,
};

extern TTipOpList* TipOpDefs;
extern TItemList* TipOpFiles;  // of TStrItem, full file names in enumeration order

// The option TipOpANSI of section "Options": files in code page 1251, else 866.
bool IsTipOpAnsi();
void ReadTipOpFile(TTipOpList* list, std::string_view fileName, uint32_t flags);
// Every "*.TOP" of the typical-operations folder, as the file system lists them.
void ListTipOpFiles(TItemList* files);
void LoadTipOpList();
void FreeTipOpLists();
int32_t TipOpDefCount();
int32_t TipOpFileCount();
bool SameFileName(std::string_view a, std::string_view b);
// Nil when the file is one of TipOpFiles (TipOpDefs serves); otherwise a new
// list of that file, which the caller frees.
TTipOpList* GetTipOpFileDefs(std::string_view fileName);
TTipOpDef* FindTipOpDefAt(std::string_view fileName, int32_t line, TTipOpList* list);
bool LocateTipOpDef(std::string_view name, std::string& fileName, int32_t& line);
// Cuts "<...>" out of text (both trimmed) and answers what stood between.
std::string SplitTipOpRef(std::string& text);
std::string TipOpFileListText(size_t maximum);
std::string TipOpFileMask(std::string_view name);
