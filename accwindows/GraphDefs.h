#pragma once
// The user's graph definitions: a named list of elements, each a formula of
// the blank language, drawn over the reporting period, over an interval given
// by two formulas, or once as a diagram; the program-wide list and the graph
// file "TRW.GRF" (the older "TR.GRF" is read too).
//
// Graph file (little-endian; a text is a length byte and its characters):
//   header   "Тарвель " + version ("1.5", "3.0", "3.1") + " Графики" CR LF, 866
//   1.5      2 bytes skipped
//   count    16-bit signed, graphs
//   1.5      4 bytes skipped
//   graph    1.5: 2 skipped, name, elements, from, to, kind (0 period,
//            1 interval, 2/3 diagram), detail
//            3.x: name, elements, from, to, diagram, by formulas, detail,
//            block size (16 bits), the block's remaining bytes
//   elements 1.5/3.0: 2 skipped, count, 4 skipped, each after 2 skipped;
//            3.1: count, the elements
//   element  name, formula, inclusion byte
// Texts of graphs and elements go through the DOS conversion; the header is
// compared as stored bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/TBaseObj.h"
#include "core/TItemList.h"

class TDataStream;

// Inclusion of an element.
enum : uint8_t { kElemOn = 0, kElemOff = 1, kElemAuto = 2 };
constexpr int kGraphElemNameMax = 20, kGraphFormulaMax = 127;

class TGraphElemDef : public TBaseObj {
 public:
  std::string Name, Formula;  // 1251
  uint8_t Inclusion = kElemAuto;
};

// Where a graph goes: the own chart window or an office program.
enum : uint8_t { kExportOwnWindow = 0, kExportDefault, kExportExcel, kExportWord, kExportCalc, kExportWriter };
// The office-export library's application name of a target ("DEFAULT" for an unknown one).
const char* GraphExportAppName(int target);

// The 46-byte chart settings block.
struct TGraphSettings {
  uint16_t Size = 46;
  uint32_t Style = 0;    // chart property 0
  uint16_t Prop4 = 1, Prop5 = 0, Prop20 = 2, Prop6 = 0;
  uint8_t ExportTarget = 0, ExportType = 0, ExportFlags = 0, AxisX = 0, AxisY = 0;
  uint8_t Reserved[27] = {};
};
constexpr uint32_t kGraphStyleBase = 0x1d400;

class TGraphDef : public TBaseObj {
 public:
  std::string Name, From, To;
  std::vector<std::unique_ptr<TGraphElemDef>> Elements;
  uint8_t Diagram = 0, ByFormulas = 0, Detail = 5;
  TGraphSettings Settings;

  TGraphDef() { SetDefaults(); }
  TGraphDef(const std::string& name, bool diagram, bool byFormulas);
  void SetDefaults();
  std::unique_ptr<TGraphDef> Copy() const;
  // A deep copy of another definition into this one, elements included.
  void Assign(const TGraphDef& from);
  void SetExportTarget(uint8_t target);
  void DeriveExportOptions();
};

// The program-wide list, ordered by name byte by byte (equal names allowed),
// owning its definitions. A removed definition is kept until exit: an open
// chart window may still point at it.
class TGraphDefList : public TSortedObjList {
 public:
  bool Changed = false;
  TGraphDefList() : TSortedObjList(10, 10) { Duplicates = 1; }
  ~TGraphDefList() override;
  int Compare(const void* a, const void* b) override;
  TGraphDef* Def(int32_t i) { return static_cast<TGraphDef*>(static_cast<TBaseObj*>(At(i))); }
  bool Holds(const TGraphDef* def);
  // Out of the list, kept alive until the list goes.
  void Remove(TGraphDef* def);

 private:
  std::vector<TGraphDef*> removed_;
};

extern TGraphDefList* GraphDefs;  // nil until loaded or first needed
TGraphDefList* EnsureGraphDefs();

// The file's stream forms, for the loader and tests. Version: 15, 30 or 31.
bool ReadGraphDef(TDataStream& s, int version, TGraphDef& def);
bool WriteGraphDef(TDataStream& s, const TGraphDef& def);
// The header text of a version (866 bytes, with CR LF).
std::string GraphFileHeader(int version);

// At start-up: "TRW.GRF", then "TR.GRF", each in the current folder and then
// the program's. A damaged file keeps the graphs read before the damage and
// says so once; the list is not marked changed, so the file stays as it is
// until the user changes graphs.
void LoadGraphDefs(int configVersion);
// At exit: writes "TRW.GRF" (version 3.1, the old file kept as .BAK) only
// when something changed; the flag is cleared when the file was written.
bool SaveGraphDefs();
void FreeGraphDefs();
