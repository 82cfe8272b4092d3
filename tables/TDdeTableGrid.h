#pragma once
// The grid every table window of the program stands on: it publishes its table
// as a topic of the main window's DDE server (so a spreadsheet can ask for its
// cells and keep a live link), renews the topic when the data is reopened,
// copies cells with a DDE link through the main window and offers the DDE
// export. The topic's name comes from the caption of the window that owns the
// grid: the caption tells the table kind, the report's period and account make
// the rest; the DDE server parses the same names back.
#include <string>

#include "core/Dates.h"
#include "core/PStr.h"
#include "tables/TTableGrid.h"

class TDdeTopic;  // the server's own topic object

// What the grids ask of the main window's DDE server. The main window installs
// its server (SetDdeTopicServer) while DDE is on; without one nothing is published.
class TDdeTopicServer {
 public:
  virtual ~TDdeTopicServer() = default;
  // A new topic of that name; nil when one of that name exists.
  virtual TDdeTopic* AddTopic(const std::string& name) = 0;
  // Removes and frees the topic; nothing for nil.
  virtual void RemoveTopic(TDdeTopic* topic) = 0;
  // Linked clients fetch the topic's items again.
  virtual void PostAdvise(TDdeTopic* topic) = 0;
};
void SetDdeTopicServer(TDdeTopicServer* server);
TDdeTopicServer* DdeTopicServer();

// The DDE export of a table to a spreadsheet; the export installs itself.
using TDdeExportTable = void (*)(TTableGrid* grid);
void SetDdeExportTable(TDdeExportTable exporter);

constexpr unsigned CmdDdeExport = 8050;
// Sent to the main window with the grid's window handle as lParam: copy the
// block (or the table) as text with a DDE link.
constexpr unsigned CmdCopyWithLink = 8051;

// What a report window tells of itself for its topic's name.
struct TDdeReportParts {
  std::string Period;                       // turnover and balance sheets
  DayNum First = 0, Last = 0;               // the others
  std::string Account, Second;              // the second text only for the cash movement
};

class TDdeTableGrid : public TTableGrid {
 public:
  TDdeTopic* Topic = nullptr;  // the server's; nil when not published

  TDdeTableGrid(TUiObject* parent, uint16_t options) : TTableGrid(parent, options) {}

  void AfterCreate() override;
  void HandleDestroy(TUiMessage& m) override;
  bool IsCommandEnabled(unsigned command) override;
  void DoCommand(uint16_t& command) override;
  bool OpenData() override;

  virtual void CopyToClipboard();
  // The report's period, dates and account texts; nothing by default.
  virtual void GetDdeReportParts(TDdeReportParts& parts) {}

  bool CanCopy() const { return HasBlock() || HasCurrentRow(); }

 private:
  void RenewTopic();
};

// The main window takes the copy of cells as text with a DDE link.
bool LinkedCopyTaken();

// Kind 1-8 of a caption by the beginning of the table names; 0 for none.
int TableKindOfCaption(const std::string& caption);
// The topic name of a kind and its report parts (at most 255 characters).
std::string DdeTopicName(int kind, const TDdeReportParts& parts);
// The topic name of the grid from the caption of the window that owns it.
std::string DdeTopicOfTable(TDdeTableGrid* grid);
// The first or last day of a topic's dates part; 0 without one.
DayNum DdeTopicDate(const std::string& topic, bool first);
// The account text after the topic's last blank; with second, the text in parentheses.
std::string DdeTopicAccount(const std::string& topic, bool second);
