// The main window's DDE server: table topics and range items, the "CALC"
// topic, the copy with a link, and the main frame that owns the server.
#include "shell/DdeServer.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "accounting/PlScet.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ReportOpeners.h"
#include "accwindows/TurnoverSheet.h"
#include "core/PStr.h"
#include "core/TClipboardStream.h"
#include "core/Text1251.h"
#include "core/TTypedValue.h"
#include "formula/compiler/Interp.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"
#include "shell/CommandIds.h"
#include "tables/TTableFrame.h"
#include "winframe/TCommandWindow.h"

namespace {

// Kept in capitals because it is compared with topic names that DdeHandleText has already
// upper-cased.
constexpr char kCalcTopic[] = "CALC";
constexpr int kErrData = 7028;

std::string Upper(const std::string& text) {
  PStr upper;
  PStrUpperCopy(PStr(text).b, upper);
  return std::string(upper.View());
}

// The menu command that opens each table kind 1-8.
constexpr uint16_t kKindCommands[8] = {cm::TurnoverSheet, cm::BalanceSheet, cm::Journal,       cm::JournalOrder,
                                       cm::ChessSheet,    cm::GeneralLedger, cm::CashMovement, cm::JournalOrderSheet};
// The account report kind of table kinds 4, 5, 6 and 8.
int ReportKindOf(int tableKind) {
  // Kinds 4, 5, 6 and 8 share one opening routine in OpenTableOfTopic and differ there only in
  // this number; another kind gives -1.
  switch (tableKind) {
    case 4: return 0;
    case 5: return 4;
    case 6: return 2;
    case 8: return 1;
  }
  return -1;
}

// Passes a failed opening on as a null grid, which TopicData answers with no data.
TTableGrid* GridOf(TTableFrame* frame) { return frame ? frame->Grid : nullptr; }

}  // namespace

std::string DdeHandleText(DWORD instance, HSZ handle) {
  if (!handle) return {};
  // Room for 50 characters and the terminating zero; a longer name is cut, not refused.
  char text[51] = {};
  DdeQueryStringA(instance, handle, text, sizeof text, CP_WINANSI);
  return Upper(text);
}

// Both corners are inclusive and counted from 0 in the rectangle, from 1 in the name. Top 1, left
// 0, bottom 3, right 2 gives "r2c1:r4c3".
std::string RangeItemName(const RECT& r) {
  std::string name = "r" + std::to_string(r.top + 1) + "c" + std::to_string(r.left + 1);
  if (r.top != r.bottom || r.left != r.right)
    name += ":r" + std::to_string(r.bottom + 1) + "c" + std::to_string(r.right + 1);
  return name;
}

//--- the server

TDdeServer::TDdeServer(HWND mainWindow, TTableGrid* grid) : Grid(grid) {
  // The server object is set before Construct because the library's callback reaches the server
  // only through it. Construct runs in this body, not in the base's constructor, so that its
  // virtual calls such as ReportError find this class's overrides.
  SetDdeServerObject(this);
  Construct(mainWindow);
}

// Called here while this class's overrides still exist, since Destruct may report an error through
// the virtual ReportError.
TDdeServer::~TDdeServer() { Destruct(); }

// Hands back the grid it replaces, so that CopyWithLink can restore it after a copy.
TTableGrid* TDdeServer::SetGrid(TTableGrid* grid) {
  TTableGrid* previous = Grid;
  Grid = grid;
  return previous;
}

bool TDdeServer::AcceptConnect() {
  Separators = SpreadsheetSeparators();
  return true;
}

// Works on the transaction that Callback stored in Current. A null answer tells the client that
// there is no data.
HDDEDATA TDdeServer::Request() {
  const std::string topic = DdeHandleText(Instance, Current.Topic);
  if (topic.empty()) return nullptr;
  const std::string item = DdeHandleText(Instance, Current.Item);
  // Both names come upper-cased from DdeHandleText, so a plain comparison ignores the client's
  // letter case.
  if (topic == "SYSTEM" && item == "TOPICS") {
    const std::string list = TopicList();
    return DdeCreateDataHandle(Instance, LPBYTE(list.data()), DWORD(list.size()), 0, Current.Item, CF_TEXT, 0);
  }
  return TopicData(topic, item, Current.Item);
}

HDDEDATA TDdeServer::TopicData(const std::string& topic, const std::string& item, HSZ itemHandle) {
  return Frame ? Frame->TopicData(topic, item, itemHandle) : nullptr;
}

// Accepts "[CALCULATE(...)]" in any letter case. True means that the form was right and the
// calculation was handed on, not that the expression was valid; the client learns that from the
// "CALC" topic.
bool TDdeServer::Execute(const std::string& command) {
  static const std::string kOpen = "[CALCULATE(", kClose = ")]";
  const std::string upper = Upper(command);
  // The opening takes 11 characters and the closing 2, so a command of 13 or fewer has no
  // expression and is refused. "[CALCULATE(2+3)]" has 16 and leaves 3 characters from position 11,
  // "2+3". The expression is taken from the upper-cased text.
  if (upper.size() <= kOpen.size() + kClose.size() || upper.compare(0, kOpen.size(), kOpen) != 0 ||
      upper.compare(upper.size() - kClose.size(), kClose.size(), kClose) != 0)
    return false;
  AddTopic(kCalcTopic);
  if (Frame) Frame->StartCalc(upper.substr(kOpen.size(), upper.size() - kOpen.size() - kClose.size()));
  return true;
}

bool TDdeServer::ParseRange(const std::string& item, RECT& rect) {
  // The value -1 marks numbers that sscanf does not reach, so that an incomplete item is refused
  // below.
  int v[4] = {-1, -1, -1, -1};
  // Items arrive upper-cased, as every name the server reads.
  std::string lower = item;
  // The letters in the sscanf pattern match by exact case, so these two are lowered.
  for (char& c : lower)
    if (c == 'R' || c == 'C') c = char(c + ('a' - 'A'));
  std::sscanf(lower.c_str(), "r%dc%d:r%dc%d", &v[0], &v[1], &v[2], &v[3]);
  // A second corner above or left of the first collapses to it.
  if (v[2] < v[0] || v[3] < v[1]) {
    // The first corner takes the second's place: "r5c3:r2c4" becomes the single cell in row 2,
    // column 4.
    v[0] = v[2];
    v[1] = v[3];
  }
  // Numbers from 1: a missing one (-1) or 0 names no cell.
  if (std::any_of(std::begin(v), std::end(v), [](int x) { return x < 1; })) return false;
  // The order changes from row, column to left, top, right, bottom: "r2c1:r4c3" gives 0, 1, 2, 3.
  rect = RECT{v[1] - 1, v[0] - 1, v[3] - 1, v[2] - 1};
  return true;
}

// The first piece creates the data handle and later ones are appended at DataOffset, which
// RangeData resets before a new answer. False means that no handle is left.
bool TDdeServer::AddData(HSZ item, const std::string& piece) {
  if (!data_) {
    data_ = DdeCreateDataHandle(Instance, LPBYTE(piece.data()), DWORD(piece.size()), 0, item, CF_TEXT, 0);
    DataOffset = DWORD(piece.size());
  } else if (!piece.empty()) {
    // The library may return a different handle after growing the data, so the returned one
    // replaces the old.
    if (HDDEDATA grown = DdeAddData(data_, LPBYTE(piece.data()), DWORD(piece.size()), DataOffset)) data_ = grown;
    else {
      DdeFreeDataHandle(data_);
      data_ = nullptr;
    }
    DataOffset += DWORD(piece.size());
  }
  if (!data_) ReportError(kErrData);
  return data_ != nullptr;
}

// Clips the asked rectangle to the grid before reading. In a grid of 20 rows and 10 columns,
// "r15c1:r30c12" yields rows 15 to 20 and columns 1 to 10, and a rectangle wholly beyond the end
// yields the nearest edge cells.
HDDEDATA TDdeServer::RangeData(const std::string& item, HSZ itemHandle) {
  RECT r{};
  if (!Grid || !ParseRange(item, r)) return nullptr;
  const int32_t lastColumn = Grid->ColumnCount() - 1, lastRow = Grid->RowCount() - 1;
  r.right = std::min<LONG>(r.right, lastColumn);
  r.left = std::min<LONG>(r.left, lastColumn);
  r.bottom = std::min<LONG>(r.bottom, lastRow);
  r.top = std::min<LONG>(r.top, lastRow);
  // A grid without rows or columns has a last index of -1, which the clipping has moved into top
  // or left.
  if (r.left < 0 || r.top < 0) return nullptr;
  data_ = nullptr;
  DataOffset = 0;
  // The whole text is built first: one data handle, one copy.
  std::string text;
  // Twelve characters a cell only sizes the buffer beforehand; longer texts still fit.
  text.reserve(size_t(r.bottom - r.top + 1) * size_t(r.right - r.left + 1) * 12);
  VisitDdeCells(
      Grid, r, false, Separators,
      [&](const TDdeCell& c) {
        // A tab follows the last cell of a row as well, so cells "1" and "2" give 1, tab, 2, tab,
        // carriage return. The clipboard copy puts tabs only between cells.
        text += c.Text;
        text += '\t';
      },
      [&](int32_t) { text += '\r'; });
  // Nothing after the last row's carriage return: the data has no terminating zero.
  AddData(itemHandle, text);
  HDDEDATA answer = data_;
  // The handle now belongs to the answer given to the library, so the member must not keep it.
  data_ = nullptr;
  return answer;
}

// Places up to three formats: the DDE link, the ANSI text and the Unicode text. A grid that is not
// a TDdeTableGrid has no topic and so gets the texts alone. The result speaks for the two texts,
// not for the link.
bool TDdeServer::CopyTableWithLink(TTableGrid* grid) {
  if (!grid || !grid->Window) return false;
  const RECT r = DdeSelectionRect(grid);
  auto* ddeGrid = dynamic_cast<TDdeTableGrid*>(grid);
  if (ddeGrid) CopyLink(DdeTopicOfTable(ddeGrid), RangeItemName(r));
  std::string ansi;
  VisitDdeCells(
      grid, r, false, [&](const TDdeCell& c) { ansi += c.Text + (c.Last ? "" : "\t"); }, [&](int32_t) { ansi += '\r'; });
  // The Unicode text ends each row with a line feed too.
  std::string crlf;
  for (char ch : ansi) {
    crlf += ch;
    if (ch == '\r') crlf += '\n';
  }
  // One wide character per byte is enough, as the conversion does not yield more characters than
  // it reads bytes. The result is then cut to the real count, which is 0 on failure.
  std::wstring wide(crlf.size() + 1, L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, crlf.data(), int(crlf.size()), wide.data(), int(wide.size()));
  wide.resize(size_t(std::max(n, 0)));
  wide.push_back(L'\0');
  // The clipboard blocks are sized from these strings, so the terminating zero has to be part of
  // them.
  ansi.push_back('\0');
  // The link went on an emptied clipboard: the two texts are added beside it.
  bool placed = PutClipboardBytes(Owner, CF_TEXT, ansi, !ddeGrid);
  // The call stands before "&& placed" so that the Unicode text is tried even when the ANSI text
  // failed.
  placed = PutClipboardBytes(Owner, CF_UNICODETEXT,
                             std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)),
                             false) && placed;
  return placed;
}

//--- the main frame's DDE part

void TDdeMainFrame::AfterCreate() {
  // The base goes first and the server is built on this frame's window. Until Frame is set below,
  // TDdeServer::TopicData answers nothing.
  TMainFrame::AfterCreate();
  CalcPending = false;
  DdeServer = new TDdeServer(Window, nullptr);
  DdeServer->Frame = this;
  SetDdeTopicServer(DdeServer);
}

void TDdeMainFrame::HandleDestroy(TUiMessage& m) {
  // The registered pointer is cleared before the server is deleted, so that it does not outlive
  // the object. The member is then nulled because Dispatch, CopyWithLink and TopicData test it.
  SetDdeTopicServer(nullptr);
  delete DdeServer;
  DdeServer = nullptr;
  TMainFrame::HandleDestroy(m);
}

// Only messages without a route are looked at here; the rest, and those not matched, go to the
// base frame. The copy command carries the grid's window handle in LParam.
bool TDdeMainFrame::Dispatch(TUiMessage& m) {
  if (!m.Route) {
    if (m.Msg == WM_COMMAND && LOWORD(m.WParam) == CmdCopyWithLink) {
      CopyWithLink(reinterpret_cast<HWND>(m.LParam));
      m.Result = 0;
      return true;
    }
    if (m.Msg == WmDdePostAdvise) {
      // Posted by PostAdvise to send the notices it has queued; the server may be gone by the time
      // the message arrives.
      if (DdeServer) DdeServer->FlushAdvise();
      m.Result = 0;
      return true;
    }
    if (m.Msg == WmUiQueryCommandEnabled && m.WParam == CmdCopyWithLink) {
      m.Result = DdeServer != nullptr;
      return true;
    }
  }
  return TMainFrame::Dispatch(m);
}

void TDdeMainFrame::DefaultProc(TUiMessage& m) {
  static const UINT ask = RegisterWindowMessageA("TRWM_ASK");
  // A failed registration gives 0, and the second test keeps message number 0 from being taken for
  // the question.
  if (m.Msg == ask && ask) {
    AnswerCalculatorAsk(m.WParam);
    m.Result = 0;
    return;
  }
  TMainFrame::DefaultProc(m);
}

// Replies with this frame's window handle in WParam. The reply is posted, not sent, so the frame
// does not wait for the other program.
void TDdeMainFrame::AnswerCalculatorAsk(WPARAM window) {
  static const UINT answer = RegisterWindowMessageA("TRWM_ANSWER");
  HWND to = reinterpret_cast<HWND>(window);
  if (answer && IsWindow(to)) PostMessageA(to, answer, WPARAM(Window), 0x330000);
}

// Lends the grid to the server for the length of the copy and puts the former one back, so a
// client's conversation keeps its grid.
void TDdeMainFrame::CopyWithLink(HWND gridWindow) {
  auto* grid = dynamic_cast<TTableGrid*>(ObjectFromHandle(gridWindow));
  if (!DdeServer || !grid) return;
  TTableGrid* previous = DdeServer->SetGrid(grid);
  DdeServer->CopyTableWithLink(grid);
  DdeServer->SetGrid(previous);
}

// A registered topic is served from its open window, and without such a window it is refused. Only
// an unregistered name leads to opening a table. The chosen grid stays set in the server
// afterwards.
HDDEDATA TDdeMainFrame::TopicData(const std::string& topic, const std::string& item, HSZ itemHandle) {
  if (!DdeServer) return nullptr;
  // Tested before the topic search, because Execute registers "CALC" as a topic although no table
  // window belongs to it.
  if (topic == kCalcTopic) return CalcItemData(item, itemHandle);
  TTableGrid* grid = nullptr;
  if (TDdeTopic* t = DdeServer->FindTopic(topic)) {
    if (auto* frame = dynamic_cast<TTableFrame*>(FindTableWindowOfTopic(t))) grid = frame->Grid;
  } else {
    grid = OpenTableOfTopic(topic);
  }
  if (!grid) return nullptr;
  DdeServer->SetGrid(grid);
  return DdeServer->RangeData(item, itemHandle);
}

// Walks the client area's child windows. The class name is checked before the object is fetched,
// and the topic is matched by its pointer, not by name.
TUiObject* TDdeMainFrame::FindTableWindowOfTopic(TDdeTopic* topic) {
  if (!Client || !Client->Window || !topic) return nullptr;
  for (HWND w = GetWindow(Client->Window, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::string(cls) != "TrWinTabl1") continue;
    auto* frame = dynamic_cast<TTableFrame*>(ObjectFromHandle(w));
    auto* grid = frame ? dynamic_cast<TDdeTableGrid*>(frame->Grid) : nullptr;
    if (grid && grid->Topic == topic) return frame;
  }
  return nullptr;
}

TTableGrid* TDdeMainFrame::OpenTableOfTopic(const std::string& topic) {
  const int kind = TableKindOfCaption(topic);
  // Also keeps the index into kKindCommands within its eight entries.
  if (kind < 1 || kind > 8) return nullptr;
  // The menu's own command decides: what the user's rights or the state of
  // the data refuse there is refused to a client too.
  if (!SendMessageA(Window, WmUiQueryCommandEnabled, kKindCommands[kind - 1], 0)) return nullptr;
  std::string account = DdeTopicAccount(topic, false);
  if (account.size() > 50) account.resize(50);
  const DayNum first = DdeTopicDate(topic, true), last = DdeTopicDate(topic, false);
  // The reports take the day after the last one as their end; a missing last date stays 0 instead
  // of becoming day 1.
  const DayNum end = last ? DayNum(last + 1) : 0;
  switch (kind) {
    case 1:
    case 2: {
      // A sheet's topic ends in its period; only an account of the chart names a level.
      if (!account.empty() && !std::unique_ptr<TScetRec>(FindScetIfAny(PStr(account).b))) account.clear();
      const PStr code(account);
      // Without an account the code is passed as null and the flag after it is true.
      TObVedFrame* f = kind == 1 ? OpenObVed(account.empty() ? nullptr : code.b, account.empty())
                                 : OpenOstVed(account.empty() ? nullptr : code.b, account.empty());
      return GridOf(f);
    }
    case 3: return GridOf(OpenJournal());
    case 7: {
      const PStr code(account), second(DdeTopicAccount(topic, true));
      return GridOf(OpenDvizReport(code.b, PStr("").b, second.b, first, end, false, false));
    }
    // Kinds 4, 5, 6 and 8 arrive here, each with its own number in ReportKindOf.
    default: {
      const PStr code(account);
      return GridOf(OpenScetReport(code.b, PStr("").b, first, end, ReportKindOf(kind), false, false, false));
    }
  }
}

// Evaluates at once and keeps the outcome for CalcItemData. When no module can be made or the
// evaluation fails, the result text is the error's title, so the client still has something to
// read.
void TDdeMainFrame::StartCalc(const std::string& expression) {
  CalcSucceeded = false;
  CalcResult.clear();
  CalcPending = true;
  std::unique_ptr<TFormulaModule> module(TFormulaModule::Create(this, PStr("Calc").b, 3, nullptr));
  unsigned char value[256] = {};
  uint8_t type = 0;
  if (module) ClearModuleErrors(module.get());
  CalcSucceeded = module && EvalExprText(module.get(), expression.c_str(), value, type);
  PStr text;
  if (CalcSucceeded) TypedValueToText(value, type, text);
  else GetErrorTitle(text);
  CalcResult = std::string(text.View());
}

HDDEDATA TDdeMainFrame::CalcItemData(const std::string& item, HSZ itemHandle) {
  if (!CalcPending || item.empty()) return nullptr;
  // Only the first letter of the item counts.
  switch (CharUpper1251(uint8_t(item[0]))) {
    case 'R':
      // The result is given out once: afterwards both items are refused until the next
      // calculation. A client that wants the status therefore asks for "S" before "R".
      CalcPending = false;
      return DdeServer->MakeDataHandle(itemHandle, CalcResult);
    case 'S': return DdeServer->MakeDataHandle(itemHandle, CalcSucceeded ? "Processed" : "");
  }
  return nullptr;
}
