#pragma once
// A table (or its selected block) sent to a spreadsheet over raw DDE
// messages: Microsoft Excel ("EXCEL") or Lotus 1-2-3 ("123W"). A hidden
// window is the client of one conversation; the spreadsheet is started from
// its registration in WIN.INI when it is not running; headings go to row 4
// and the cells from row 5 on. Every wait for the spreadsheet is bounded:
// 1000 ms per execute, 500 ms per poke and per termination.
#include <windows.h>

#include <cstdint>
#include <string>

#include "winframe/TUiWindow.h"

class TTableGrid;

class TDdeClientWindow : public TUiWindow {
 public:
  uint8_t Connected = 0;
  uint8_t Failed = 0;      // the user declined to retry: pokes are skipped
  uint16_t Awaited = 0;    // the DDE message whose acknowledgement is expected
  HWND Server = nullptr;   // the spreadsheet's DDE window
  uint16_t LastStatus = 0;

  TDdeClientWindow();
  bool Dispatch(TUiMessage& m) override;

  virtual bool SendExecute(const std::string& command);
  virtual bool SendPoke(const std::string& item, const std::string& text);
  virtual void HandleAck(HWND from, LPARAM lParam);
  virtual void HandleTerminate(HWND from);

  bool Connect(const std::string& application, const std::string& topic);
  bool Execute(const std::string& command);
  bool Poke(const std::string& item, const std::string& text);
  void Terminate();
  // Terminate, then the window goes.
  void Done();

 private:
  // Takes WM_DDE_ACK from the queue for up to the time; true when one came.
  bool AwaitAck(DWORD ms, LPARAM& lParam);
};

// The spreadsheet's column name: 1 "A" ... 26 "Z", 27 "AA".
std::string ColumnLetters(int n);
// The cell rectangle of an export: the block, the current cell (row), or the whole table.
RECT GetExportRect(TTableGrid* grid, bool selection);
// The workbook name before its first ".".
std::string PStrBeforeDot(const std::string& name);

bool DdeExportToExcel(TTableGrid* grid, bool selection, const std::string& book, const std::string& sheet);
bool DdeExportToLotus(TTableGrid* grid, bool selection, const std::string& file, const std::string& sheet);
// The export dialog and the export: 1 exported, -1 failed, 0 cancelled.
int DdeExportTable(TTableGrid* grid);
// Makes command 8050 of every table grid run DdeExportTable.
void InstallDdeExport();
