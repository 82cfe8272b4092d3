#pragma once
// The main window's DDE server: every open table window is a topic named
// after its table, a client asks for a rectangle of cells by an item
// "r%ic%i:r%ic%i" and gets them as text; a topic of a table that is not open
// opens its window through the menu's command (the user's rights apply); an
// execute "[CALCULATE(...)]" evaluates one expression whose result topic
// "CALC" answers. The grids' Copy puts the cells on the clipboard with a DDE
// link. TDdeMainFrame is the main frame with this server.
#include <string>

#include "shell/DdeServerBase.h"
#include "tables/DdeCells.h"
#include "shell/MainFrame.h"

class TTableGrid;
class TDdeMainFrame;

class TDdeServer : public TDdeServerBase {
 public:
  TDdeMainFrame* Frame = nullptr;  // answers the table and calculation topics
  TTableGrid* Grid = nullptr;      // whose cells the next range request or copy reads
  int32_t ColumnKind = 0;
  DWORD DataOffset = 0;
  TSpreadsheetSeparators Separators{'.', '.'};

  TDdeServer(HWND mainWindow, TTableGrid* grid);
  ~TDdeServer() override;

  void ReportError(int code) override { Working = false; }
  // The regional separators of the cells' texts are read when a client
  // connects, not for every request of its conversation.
  bool AcceptConnect() override;
  HDDEDATA Request() override;
  bool Execute(const std::string& command) override;
  bool AdviseStart() override { return true; }
  // Never called by the library's transactions.
  HDDEDATA ItemData() override { return nullptr; }
  bool ParseRange(const std::string& item, RECT& rect) override;

  TTableGrid* SetGrid(TTableGrid* grid);
  // The cells of the item's rectangle of the current grid; nil when refused.
  HDDEDATA RangeData(const std::string& item, HSZ itemHandle);
  // The data of a topic other than "SYSTEM"; the frame's, nil without one.
  virtual HDDEDATA TopicData(const std::string& topic, const std::string& item, HSZ itemHandle);
  // The clipboard copy of the grid's block (or current cell) with its DDE link.
  bool CopyTableWithLink(TTableGrid* grid);

 private:
  HDDEDATA data_ = nullptr;
  bool AddData(HSZ item, const std::string& piece);
};

// "r" top "c" left, and ":r" bottom "c" right unless one cell (1-based).
std::string RangeItemName(const RECT& rect);
// The text of a string handle (up to 50 characters), upper-cased; empty for none.
std::string DdeHandleText(DWORD instance, HSZ handle);

class TDdeMainFrame : public TMainFrame {
 public:
  TDdeServer* DdeServer = nullptr;  // owned
  bool CalcPending = false;
  bool CalcSucceeded = false;
  std::string CalcResult;

  using TMainFrame::TMainFrame;

  void AfterCreate() override;         // StartDdeServer
  void HandleDestroy(TUiMessage& m) override;  // StopDdeServer
  bool Dispatch(TUiMessage& m) override;
  void DefaultProc(TUiMessage& m) override;

  HDDEDATA TopicData(const std::string& topic, const std::string& item, HSZ itemHandle);
  HDDEDATA CalcItemData(const std::string& item, HSZ itemHandle);
  void StartCalc(const std::string& expression);
  // The table window of a registered topic; nil when none.
  TUiObject* FindTableWindowOfTopic(TDdeTopic* topic);
  // Opens the table a topic names, through its menu command; nil when refused.
  TTableGrid* OpenTableOfTopic(const std::string& topic);
  void CopyWithLink(HWND gridWindow);
  void AnswerCalculatorAsk(WPARAM window);
};
