#pragma once
// Ready-made grids between the DDE grid and the concrete table windows: the
// rows of an item list the window supplies (TCollectionGrid), the same with
// tree levels that come back to the same record after a refresh
// (TLevelCollectionGrid), and the grid of the blank language's list and
// selection windows, whose columns, abilities, extra buttons and user commands
// the language command gives (TColumnListGrid).
#include <cstdint>
#include <string>

#include "winframe/ExtActionList.h"
#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TByteBlock.h"
#include "core/TItemList.h"
#include "tables/TDdeTableGrid.h"

class TDbTable;
class TUiDialog;

class TCollectionGrid : public TDdeTableGrid {
 public:
  // The position record exchanged with dialogs.
  struct TPosition {
    TItemList* Collection;
    int32_t Row;
  };

  TItemList* Collection = nullptr;  // the window's; nil: no rows

  TCollectionGrid(TUiObject* parent, uint16_t options);

  int32_t RowCount() override;
  void* GetItem(int32_t column, int32_t row, int32_t mode) override;
  // Direction 1 writes the position into the buffer, 2 applies it; answers its size.
  uint16_t ExchangeData(void* buffer, uint16_t direction) override;

  virtual void SetPosition(const void* record);
  virtual void GetPosition(void* record);
  virtual uint16_t PositionSize() { return sizeof(TPosition); }

  void SetCollection(TItemList* collection, int32_t row);
};

// The remembered record id of a level left for a sub-level.
class TRecordLevelPosition : public TGridLevelPosition {
 public:
  int32_t RecordId;
  explicit TRecordLevelPosition(class TLevelCollectionGrid* grid);
  void Restore(TTableGrid* grid) override;
};

class TLevelCollectionGrid : public TCollectionGrid {
 public:
  int32_t RememberedId = -1;  // the record of the current row, -1 none

  TLevelCollectionGrid(TUiObject* parent, uint16_t options) : TCollectionGrid(parent, options) {}

  void AfterRefresh(int32_t column, int32_t row) override;
  void BeforeRedraw() override;
  TGridLevelPosition* SaveLevelState() override;
  bool OpenLevel(int32_t row) override;

  // The database table behind the rows; none by default.
  virtual TDbTable* GetRecordSource() { return nullptr; }
  // The unique id of the row's record; -1 without one.
  virtual int32_t GetRowRecordId(int32_t row);
  // The row of the record, found by the source's key (never by reading the rows); -1 none.
  virtual int32_t FindRowOfRecordId(int32_t id);

  void SetRememberedId(int32_t id) { RememberedId = id; }
  int32_t GetRememberedId() const { return RememberedId; }
};

// One column of a list window.
class TListColumn : public TBaseObj {
 public:
  HeapPStr Heading = nullptr;
  HeapPStr Text1 = nullptr, Text2 = nullptr;  // set together
  int32_t Id = 0;
  int32_t Reference = 0;            // its creator's
  TByteBlock* Extra = nullptr;      // shared: the column's extra data

  TListColumn(const unsigned char* heading, int32_t id, int32_t reference);
  ~TListColumn() override;
  void SetTexts(const unsigned char* text1, const unsigned char* text2);
};

// One extra command of a list window: a button in its dialog.
class TListCommand : public TBaseObj {
 public:
  uint16_t Id;
  PStr Caption, Action;
  TListCommand(uint16_t id, const unsigned char* caption, const unsigned char* action);
};

class TListCommandList {
 public:
  uint16_t FirstId, Limit;  // the ids run from the first to the limit
  TItemList* Commands;      // of TListCommand; nil when it could not be made

  TListCommandList(uint16_t firstId, uint16_t limit);
  ~TListCommandList();
  TListCommandList(const TListCommandList&) = delete;
  TListCommandList& operator=(const TListCommandList&) = delete;

  // The next id goes to the command; false past the limit.
  bool Add(const unsigned char* caption, const unsigned char* action);
  bool GetActionText(uint16_t id, std::string& text);
  // A button per command; true when all were added.
  bool AddButtons(TUiDialog* dialog);
};

// List flags.
constexpr uint32_t kListChange = 0x0001, kListAdd = 0x0002, kListDelete = 0x0004, kListChooseMode = 0x0008,
                   kListKeepOwner = 0x0010, kListChooseSwitch = 0x0020, kListMark = 0x0040,
                   kListCommand175 = 0x0080, kListCommand176 = 0x0100, kListFrameText = 0x0200,
                   kListStartAdd = 0x0400, kListStartChange = 0x0800, kListStartDelete = 0x1000,
                   kListCellMode = 0x2000, kListCommand177 = 0x4000;

constexpr unsigned CmdListMark = 173, CmdListChooseMode = 174, CmdList175 = 175, CmdList176 = 176, CmdList177 = 177;
constexpr unsigned kFirstUserActionCommand = 47552, kLastUserActionCommand = 47600;
constexpr unsigned kFirstListCommand = 47610, kLastListCommand = 47615;

// The choose mode (flag 0x0008) of the last list that offered it, kept when it closed.
bool KeptListChooseMode();
// The language's "last edited column"; the language installs its setter.
void SetLastEditColumnSink(void (*sink)(const std::string& text));

class TColumnListGrid : public TCollectionGrid {
 public:
  uint32_t Flags;
  TItemList* ListColumns;           // of TListColumn; the language command's
  TExtActionList* ActionMenu;       // the user's action menu (47552-47600); nil: none
  TListCommandList* ListCommands;   // nil: none

  TColumnListGrid(TUiObject* parent, uint32_t flags, TItemList* columns, TExtActionList* actionMenu,
                  TListCommandList* commands);
  void Destruct() override;

  void HandleKeyDown(TUiMessage& m) override;
  void HandleSysKeyDown(TUiMessage& m) override;
  void GetSearchStart(TGridSearchState& state) override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;

  // The position is the row alone.
  void SetPosition(const void* record) override;
  void GetPosition(void* record) override;
  uint16_t PositionSize() override { return 4; }

  // What the descendants do; nothing and false by default.
  virtual void EditRow(bool add) {}
  virtual void ChooseRow() {}
  virtual void DeleteRow() {}
  virtual void MarkRows(bool all) {}
  virtual bool CanCut() { return false; }
  virtual void CopyRows() {}
  virtual void CutRows() {
    CopyRows();
    DeleteRow();
  }
  virtual bool CanPaste() { return false; }
  virtual void PasteRows() {}
  virtual void RunCommand175() {}
  virtual void RunCommand176() {}
  virtual void RunCommand177() {}
  virtual void RunListCommand(const std::string& action) {}
  virtual void GetColumnValueText(int32_t column, std::string& text) { text.clear(); }
  // How many list rows the window that owns the grid shows; 0: it keeps none.
  virtual int32_t OwnerListRows() { return 0; }

  TListColumn* FindColumn(int32_t id);

 private:
  bool HasRealRow() const { return Rows > 0 && CurrentRow < Rows; }
  // Runs an action with the menu extension detached.
  template <class Action>
  void Detached(Action&& action);
};
