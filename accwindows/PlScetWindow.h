#pragma once
// The chart of accounts as a table: one level of the account tree at a time
// (Enter on a group opens its level, Esc goes back up), in three modes: the
// chart itself, the initial balances and the balances at the end of the
// reporting period. Rows hold codes only; each painted row reads its account.
// The same grid stands in the account choice dialog.
#include <cstdint>
#include <string>

#include "core/PStr.h"
#include "core/TItemList.h"
#include "tables/TCollectionGrid.h"
#include "tables/TTableFrame.h"
#include "winframe/TMenuExtension.h"

class TScetRec;

constexpr uint16_t kPlScetWindowKind = 76;
// The user-interface switches of the settings (a byte of OptionsBlock).
constexpr int kUiBehaviourByte = 10;
constexpr uint8_t kUiFindScetsByName = 0x02, kUiSortScetsByName = 0x10;
constexpr uint16_t kInitOstWindowKind = 77;

// Commands of the chart windows besides the grid's.
constexpr unsigned kCmdMergeChart = 150;
constexpr unsigned kCmdImportChart = 194;
constexpr unsigned kCmdExportChart = 195;
constexpr unsigned kCmdNewWindow = 201;
constexpr unsigned kCmdClearAll = 24329;
constexpr unsigned kCmdEditInitOst = 13503;
constexpr unsigned kCmdChooseView = 18001;
constexpr unsigned kCmdCopySubScets = 13504;
constexpr unsigned kCmdRecount = 50011;

// The clipboard format of accounts: a 16-bit count, the accounts, four zero bytes.
constexpr const char* kScetClipFormat = "TRSCETSCBF";

enum : uint8_t { kScetModeChart = 0, kScetModeInitOst = 1, kScetModeClosing = 2 };

// What the creator of an account tree window fills.
struct TScetViewParams {
  PStr Code;              // the parent shown first
  bool TopLevel = true;   // list the top-level accounts; Code is ignored
  std::string Title;      // at most 127
  uint8_t Mode = kScetModeChart;
  uint16_t ActivationOptions = 0;  // bit 0: confirming a group opens it
  bool NoMenuExtension = false;
  // The turnover and balance sheets' (Mode 0 turnover, 1 balances there).
  bool ShowOffBalance = false;
  PStr CorrCode;          // the account "в разрезе" of which the sheet is made
  bool OwnFilter = false;  // the sheet clears the automatic filter as it closes
  bool NoAutoRecalc = false;
};

// One row: the account's code (and its name when the level sorts by name).
class TScetTreeRow : public TBaseObj {
 public:
  PStr Code;
  PStr Name;
  int32_t Id = -1;
  bool IsGroup = false;
};

class TScetRowList : public TSortedList {
 public:
  bool ByName = false;
  TScetRowList(bool byName) : TSortedList(32, 32), ByName(byName) {}
  ~TScetRowList() override { FreeAll(); }
  int Compare(const void* a, const void* b) override;
};

class TScetTreeGrid : public TLevelCollectionGrid {
 public:
  PStr ParentCode;
  bool TopLevel = true;
  std::string Title;
  int32_t CodeWidth = 0, NameWidth = 0;
  TScetRowList* RowList = nullptr;
  uint8_t MaxDepth = 0;
  bool MultiLevel = false;
  bool SortByName = false;

  // treeFlags: low byte the deepest level in multi-level mode, 0x100 multi-level,
  // 0x400 the grid's frame makes no first refresh (in a dialog).
  TScetTreeGrid(TUiObject* parent, const TScetViewParams& params, uint16_t treeFlags, uint16_t gridOptions);
  void Destruct() override;

  bool OpenData() override;
  void GetTitle(PStr& text) override;
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  TDbTable* GetRecordSource() override;
  int32_t GetRowRecordId(int32_t row) override;
  int32_t FindRowOfRecordId(int32_t id) override;
  bool IsLevelRow(int32_t row) override;
  bool OpenLevel(int32_t row) override;
  TGridLevelPosition* SaveLevelState() override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  void GetSearchStart(TGridSearchState& state) override;
  // In the code column the rows' own codes are searched: no account is read.
  bool FindSearchRow(const PStr& text, TGridSearchState& state, int32_t& row) override;
  void DoCommand(uint16_t& command) override;
  void HandleKeyDown(TUiMessage& m) override;
  // The row's account name, whichever cell is dragged (the sheets' rule).
  std::string DragText(int32_t column, int32_t row) override;

  // 1 keep, 2 stop the walk, else skip.
  virtual int AcceptRow(TScetRec* account, TScetTreeRow* row) { return 1; }
  // A window that keeps more of each row makes its own rows.
  virtual TScetTreeRow* NewTreeRow() { return new TScetTreeRow; }
  virtual void EditOrAdd(bool add) {}
  virtual bool ShowsNames() { return true; }
  virtual bool ShowsQuantities() { return false; }

  bool LoadRows();
  int32_t CurrentLevel() const;
  TScetTreeRow* RowAt(int32_t row);
  // The row's account read afresh; the caller frees it; nil when missing.
  TScetRec* GetRowScet(int32_t row);
  TScetRec* GetCurrentScet();
  bool MoveToCode(const unsigned char* code);
  void GoToCode(const unsigned char* code);
  // Descends to the code's parent and selects the code (or its deepest existing ancestor).
  void SetPositionCode(const unsigned char* code);
  void LeaveToLevel(int32_t level);
  void CurrentCode(PStr& code);
};

// The chart's items in the Edit menu: copying sub-accounts and the user's actions.
class TChartMenuExt : public TMenuExtension {
 protected:
  void AddItems() override;
};

class TPlScetGrid : public TScetTreeGrid {
 public:
  uint8_t Mode = kScetModeChart;
  uint16_t ParentSide = 3;
  bool ParentKeepsQty = false;
  PStr ParentUnit;
  int32_t SideWidth = 0, KindWidth = 0, UnitWidth = 0, SumWidth = 0, QtyWidth = 0;
  bool AnyQty = false, ShowQty = false;
  int64_t MaxBalance = 0, MinBalance = 0, NetBalance = 0;
  bool Standalone = false;
  uint16_t ActivationOptions = 0;
  bool LoadFailed = false;
  bool NoMenuExtension = false;

  TPlScetGrid(TUiObject* parent, const TScetViewParams& params, uint16_t treeFlags);
  void HandleKeyDown(TUiMessage& m) override;
  void HandleSysKeyDown(TUiMessage& m) override;
  // Nil in the choice dialog and where the chart is embedded.
  TMenuExtension* NewMenuExtension() override;

  bool GetSettingsSection(PStr& section) override;
  bool OpenData() override;
  int AcceptRow(TScetRec* account, TScetTreeRow* row) override;
  TTaggedStrNode* GetRowCells(int32_t row) override;
  // A new account being typed counts as a row until it is stored.
  int32_t RowCount() override;
  int32_t GetColumnKind(int32_t column) override;
  int32_t GetFixedColumnCount() override { return 1; }
  uint16_t GetRowLayout() override;
  void AddStatusTexts(TTaggedStrNode*& chain) override;
  bool ActivateRow() override;
  void DoCommand(uint16_t& command) override;
  bool IsCommandEnabled(unsigned command) override;
  bool GetCommandText(unsigned command, char* buffer) override;
  void EditOrAdd(bool add) override;
  bool ShowsQuantities() override { return ShowQty; }
  // Replacing in the name column renames the account.
  bool ReplaceInCell(const PStr& text, const PStr& replacement, bool ignoreCase) override;
  // The account's name from the code and name columns, none from the cell being edited.
  std::string DragText(int32_t column, int32_t row) override;

  void DeleteBlock();
  // The block's accounts (or the current one) onto the clipboard, deleted first when cut.
  void CopyBlock(bool cut);
  void PasteScets();
  // False when refused; ask: the single-account question is put.
  bool DeleteOneScet(TScetRec* account, bool ask);
  void EnterSubScets();
  void EditInitialBalance();
  void ZeroInitialBalance();
  // Mode 0: every account and operation; mode 1: the balances of the level.
  void ClearAll();
  void ChooseView();
  void CopySubScetsOfCurrent();

 private:
  bool dialogOnly_ = false;
};

// The frame of a standalone chart or balances window.
class TPlScetFrame : public TTableFrame {
 public:
  explicit TPlScetFrame(const TScetViewParams& params);
  TTableGrid* CreateGrid(void* gridParameter) override;
  TPlScetGrid* Chart() const { return static_cast<TPlScetGrid*>(Grid); }
  TScetViewParams Params;
};

// Makes an open chart window go to an account (its level opened, the row selected).
void SelectScetInPlScet(TPlScetFrame* frame, const unsigned char* code);

// The blank language's chart-of-accounts filter: while it is on, the account
// choice window lists only the accounts it lets pass. The language's library
// installs it; without it every account is listed.
struct TPlScetFilterHook {
  bool (*IsOn)() = nullptr;
  bool (*Matches)(TScetRec* account) = nullptr;
};
void SetPlScetFilterHook(const TPlScetFilterHook& hook);
// True when the filter is installed, on, and rejects the account.
bool PlScetFilterRejects(TScetRec* account);

// The chart (command 13502) and the initial balances (13501): an open window
// of the kind comes forward unless a second one is asked for.
TPlScetFrame* OpenPlScet(const unsigned char* code, bool showSubLevel, bool allowSecond);
TPlScetFrame* OpenInitOst(const unsigned char* code, bool showSubLevel, bool allowSecond);
