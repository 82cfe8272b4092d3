// The DDE export of a table to Excel or Lotus 1-2-3: the client window of
// one raw DDE conversation, the connection steps of each spreadsheet, the
// pokes of headings and cells, the formatting commands and the dialog.
#include "tables/DdeExport.h"

#include <dde.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/AppFonts.h"
#include "core/IniFile.h"
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "tables/DdeCells.h"
#include "tables/TDdeTableGrid.h"
#include "tables/TTableGrid.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"

namespace {

// These bound the wait before the user is asked: seven executes of 1000 ms take at most about 7
// seconds, three pokes of 500 ms about 1.5 seconds.
constexpr DWORD kExecuteWait = 1000, kPokeWait = 500, kTerminateWait = 500;
constexpr int kExecuteTries = 7, kPokeTries = 3;
// A spreadsheet started from its registration is given this long to answer.
constexpr DWORD kStartWait = 10000;

const char* const kRetryText = "Сервер занят или не может выполнить команду. Повторить"_ru;

// Heading format: font name, style, size, font colour, outline, left, top,
// right and bottom border, pattern, interior colour.
struct THeadFormat {
  // The values are pasted as text into the commands, so each must already be in the target
  // program's syntax. An empty one leaves its Excel argument blank.
  std::string Font, Style, Size, FontColour, Outline, Left, Top, Right, Bottom, Pattern, Interior;
};

std::string TableFontName() { return AppFonts[3].lfFaceName[0] ? AppFonts[3].lfFaceName : "Arial"; }

// Font and style carry their own quotes because FONT.PROPERTIES takes them as macro strings. The
// borders here run left, top, right, bottom, but the command is written left, right, top, bottom,
// so 1, 5, 1, 5 goes out as BORDER(,1,1,5,5).
THeadFormat ExcelFormat() {
  return {"\"" + TableFontName() + "\"", "\"BOLD\"", "14", "", "", "1", "5", "1", "5", "1", "15"};
}
THeadFormat LotusFormat() { return {TableFontName(), "off", "12", "", "", "0", "2", "0", "2", "", "95"}; }

// Waits for a posted message of the kind in the window's queue, up to the time.
bool AwaitPosted(HWND window, UINT message, DWORD ms, MSG& msg) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (PeekMessageA(&msg, window, message, message, PM_REMOVE)) return true;
    // The unsigned difference stays right when the tick counter wraps. Other messages can end the
    // wait early, so the remaining time is worked out anew on each pass.
    const DWORD spent = GetTickCount() - start;
    if (spent >= ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_POSTMESSAGE | QS_SENDMESSAGE);
  }
}

// The program path of a WIN.INI "embedding" entry: from the drive letter
// before the first "\" up to the first "," after it.
std::string RegisteredProgram(const char* key) {
  char entry[255] = {};
  GetProfileStringA("embedding", key, "", entry, 254);
  std::string path = entry;
  // For example, "Sheet,Excel Sheet,C:\XL\EXCEL.EXE,pic" is first cut to start at C: and then
  // ended at the comma, leaving C:\XL\EXCEL.EXE. Without a backslash only the cut at the first
  // comma applies.
  const size_t slash = path.find('\\');
  if (slash != std::string::npos && slash >= 2) path.erase(0, slash - 2);
  const size_t comma = path.find(',');
  if (comma != std::string::npos) path.erase(comma);
  return path;
}

// Connects to the application's "SYSTEM" topic, starting it from its
// registration when it does not answer; false after the error box.
bool ConnectSystem(TDdeClientWindow* client, const char* application, const char* key, const char* notFound,
                   const char* noAnswer) {
  if (client->Connect(application, "SYSTEM")) return true;
  char entry[255] = {};
  GetProfileStringA("embedding", key, "", entry, 254);
  if (!entry[0]) {
    ShowErrorBox(nullptr, notFound);
    return false;
  }
  WinExec(RegisteredProgram(key).c_str(), SW_SHOWNORMAL);
  // The started program needs a moment for its window: asked again, for a bounded time.
  const DWORD start = GetTickCount();
  // The time is tested after an attempt, so at least one is made after the start and the last may
  // run past the 10 seconds.
  do {
    MSG msg;
    AwaitPosted(nullptr, WM_NULL, 250, msg);
    if (client->Connect(application, "SYSTEM")) return true;
  } while (GetTickCount() - start < kStartWait);
  ShowErrorBox(nullptr, noAnswer);
  return false;
}

bool ExcelSelect(TDdeClientWindow* c, const std::string& range) { return c->SendExecute("[Select(\"" + range + "\")]"); }

void ExcelFormatRange(TDdeClientWindow* c, const std::string& range, const THeadFormat& f) {
  // The selection comes first because none of the three commands names a range: they act on
  // whatever is selected.
  ExcelSelect(c, range);
  c->SendExecute("[FONT.PROPERTIES(" + f.Font + "," + f.Style + "," + f.Size + ",,,,,,," + f.FontColour + ")]");
  c->SendExecute("[BORDER(" + f.Outline + "," + f.Left + "," + f.Right + "," + f.Top + "," + f.Bottom + ")]");
  c->SendExecute("[PATTERNS(" + f.Pattern + ",," + f.Interior + ")]");
}

bool LotusRun(TDdeClientWindow* c, const std::string& command) { return c->SendExecute("[run(\"" + command + "\")]"); }

void LotusFormatRange(TDdeClientWindow* c, const std::string& range, const THeadFormat& f) {
  LotusRun(c, "{STYLE-FONT-ALL " + f.Font + ";" + f.Size + ";" + f.Style + ";off;off;" + range + "}");
  // Only an empty text skips a side. The "0" that LotusFormat gives left and right is not empty,
  // so those commands are sent too, and just the outline is left out.
  const std::pair<const std::string*, const char*> borders[] = {{&f.Outline, "outline"}, {&f.Left, "left"},
                                                                {&f.Right, "right"},     {&f.Top, "top"},
                                                                {&f.Bottom, "bottom"}};
  for (const auto& [border, side] : borders)
    if (!border->empty()) LotusRun(c, std::string("{STYLE-BORDER ") + side + ";on;" + range + ";0;" + *border + "}");
  LotusRun(c, "{STYLE-INTERIOR " + f.Interior + ";;;;on;" + range + "}");
}

TDdeClientWindow* NewClient() {
  auto* client = new TDdeClientWindow();
  if (!client->CreateHandle()) {
    TUiObject::Free(client);
    return nullptr;
  }
  ShowWindow(client->Window, SW_HIDE);
  return client;
}

bool DdeConnectExcel(TDdeClientWindow* c, const std::string& book, const std::string& sheet) {
  if (!ConnectSystem(c, "EXCEL", "ExcelWorksheet", "Microsoft Excel не найден на Вашем компьютере"_ru,
                     "Microsoft Excel не отвечает"_ru))
    return false;
  c->SendExecute("[error(false)]");
  if (book.empty() || sheet.empty()) return true;
  c->Terminate();
  const std::string bookTopic = book + ".XLS";
  // The first try succeeds when the book is already open. Otherwise SYSTEM is asked to open it and
  // the topic is tried again, with the outcome read from Connected.
  if (!c->Connect("EXCEL", bookTopic)) {
    c->Connect("EXCEL", "SYSTEM");
    c->SendExecute("[OPEN(\"" + bookTopic + "\")]");
    c->Connect("EXCEL", bookTopic);
  }
  if (!c->Connected) {
    ShowErrorBox(nullptr, "Невозможно установить связь с книгой Excel "_ru + book);
    return false;
  }
  // The conversation moves from the book to the sheet, for example to [TRW.XLS]TRW, so that items
  // such as r4c1 mean cells of that sheet.
  c->Terminate();
  if (c->Connect("EXCEL", "[" + bookTopic + "]" + sheet)) return true;
  ShowErrorBox(nullptr, "Невозможно установить связь с листом Excel "_ru + sheet);
  return false;
}

bool DdeConnectLotus(TDdeClientWindow* c, const std::string& file, const std::string& sheet) {
  if (!ConnectSystem(c, "123W", "123Worksheet", "LOTUS не найден на Вашем компьютере"_ru,
                     "Lotus 1-2-3 не отвечает"_ru))
    return false;
  if (!sheet.empty()) {
    c->Terminate();
    if (!c->Connect("123W", file)) {
      c->Connect("123W", "SYSTEM");
      LotusRun(c, "{FILE-NEW " + file + "}");
      c->Terminate();
      if (!c->Connect("123W", file)) {
        ShowErrorBox(nullptr, "Невозможно установить связь с файлом LOTUS "_ru + file);
        return false;
      }
    }
  }
  // The new sheet goes in front and becomes A, the letter LotusItem puts in each item. The cells
  // therefore land on it, and the sheets already there move along by one.
  LotusRun(c, "{INSERT-SHEETS before;1;a:a1}");
  return true;
}

// The heading texts of the columns, from the heading row's chain or cell by cell.
std::vector<std::string> HeadingTexts(TTableGrid* grid) {
  std::vector<std::string> texts;
  auto join = [](TTaggedStrNode* node) {
    std::string text;
    for (TTaggedStrNode* n = node; n; n = static_cast<TTaggedStrNode*>(n->Next)) {
      if (!text.empty()) text += ' ';
      if (n->Text) text.append(reinterpret_cast<const char*>(n->Text + 1), n->Text[0]);
    }
    return text;
  };
  if (TTaggedStrNode* chain = grid->GetRowCells(kHeaderRow)) {
    // In the row chain each node is one column. A node without text still adds an empty heading,
    // or the later headings would shift one column to the left.
    for (TTaggedStrNode* n = chain; n; n = static_cast<TTaggedStrNode*>(n->Next))
      texts.emplace_back(n->Text ? std::string(reinterpret_cast<const char*>(n->Text + 1), n->Text[0]) : "");
    ListFreeAll(chain);
    return texts;
  }
  for (int32_t column = 0, n = grid->ColumnCount(); column < n; ++column) {
    TTaggedStrNode* cell = grid->GetCellText(column, kHeaderRow);
    texts.push_back(join(cell));
    ListFreeAll(cell);
  }
  return texts;
}

// Headings to row 4 and the cells from row 5, each poked to its item.
void PokeHeadings(TDdeClientWindow* c, TTableGrid* grid, std::string (*item)(int32_t row, int32_t column)) {
  const std::vector<std::string> headings = HeadingTexts(grid);
  // Index 0 goes to column 1, so the first heading lands in r4c1 or A:A4. The loop ends once the
  // conversation is no longer connected.
  for (size_t i = 0; i < headings.size() && c->Connected; ++i)
    c->SendPoke(item(4, int32_t(i) + 1), DdeCellText(headings[i], 0, true));
}

void PokeCells(TDdeClientWindow* c, TTableGrid* grid, const RECT& rect,
               std::string (*item)(int32_t row, int32_t column)) {
  VisitDdeCells(
      grid, rect, true,
      [&](const TDdeCell& cell) {
        // Row 0, column 0 goes to row 5, column 1; row 2, column 3 becomes r7c4 or A:D7. An empty
        // cell sends nothing, so whatever its target holds stays there.
        if (!cell.Text.empty() && c->Connected) c->SendPoke(item(cell.Row + 5, cell.Column + 1), cell.Text);
      },
      nullptr);
}

std::string ExcelItem(int32_t row, int32_t column) { return "r" + std::to_string(row) + "c" + std::to_string(column); }
std::string LotusItem(int32_t row, int32_t column) { return "A:" + ColumnLetters(column) + std::to_string(row); }

//--- the dialog

class TDdeExportDialog : public TUiDialog {
 public:
  explicit TDdeExportDialog(TUiObject* gridWindow) : TUiDialog(gridWindow, "", 2) {}
  bool BuildControls() override {
    auto* book = TUiInputLine::Construct(this, 2, 2, 20, 1, 20);
    auto* sheet = TUiInputLine::Construct(this, 2, 4, 20, 1, 20);
    // The order of the list fixes the application index: 0 is Excel and 1 is Lotus, both in
    // LASTAPP and in the choice DdeExportTable makes.
    TStrNode* apps = NewStrNode(PStr("Microsoft Excel ").b, NewStrNode(PStr("Lotus 1-2-3 ").b, nullptr));
    auto* app = TUiComboBox::ConstructDropList(this, 2, 6, apps);
    auto* selection = TUiGridCheckBox::Construct(this, "передавать только выделенное"_ru, 2, 8);
    return book && sheet && app && selection && AddControl(book, "Введите имя рабочей книги(файла)"_ru) &&
           AddControl(sheet, "Введите наименование листа(таблицы)"_ru) &&
           AddControl(app, "Выберите приложение для DDE обмена"_ru) && AddControl(selection, nullptr) &&
           AddStdButtons(0x40 | 0x100);
  }
};

// Transfer record: workbook and sheet (short strings of 20), application index, selection.
constexpr size_t kNameSize = 21, kRecordSize = 2 * kNameSize + 4;

}  // namespace

//--- the client window

TDdeClientWindow::TDdeClientWindow() : TUiWindow(nullptr, "DDE WinDow") { Style = 0; }

bool TDdeClientWindow::Dispatch(TUiMessage& m) {
  switch (m.Msg) {
    // The answer to WM_DDE_INITIATE is sent, not posted, and arrives here while Connect is still
    // inside its broadcast. Acknowledgements of executes and pokes are posted; AwaitAck takes them
    // straight from the queue, and those it missed can be dispatched to this case.
    case WM_DDE_ACK:
      HandleAck(reinterpret_cast<HWND>(m.WParam), m.LParam);
      m.Result = 0;
      return true;
    case WM_DDE_TERMINATE:
      HandleTerminate(reinterpret_cast<HWND>(m.WParam));
      m.Result = 0;
      return true;
  }
  return TUiWindow::Dispatch(m);
}

bool TDdeClientWindow::Connect(const std::string& application, const std::string& topic) {
  const ATOM app = GlobalAddAtomA(application.c_str()), top = GlobalAddAtomA(topic.c_str());
  // Set before the broadcast, because HandleAck runs inside it and fills Server only while Awaited
  // names the initiate. The return value of the send says nothing about a connection; Server alone
  // decides.
  Awaited = WM_DDE_INITIATE;
  Server = nullptr;
  // Each window answers within its own time: a hung one is passed over.
  DWORD_PTR result = 0;
  SendMessageTimeoutA(HWND_BROADCAST, WM_DDE_INITIATE, WPARAM(Window), MAKELPARAM(app, top), SMTO_ABORTIFHUNG,
                      kExecuteWait, &result);
  Awaited = 0;
  if (app) GlobalDeleteAtom(app);
  if (top) GlobalDeleteAtom(top);
  Connected = Server != nullptr;
  return Connected;
}

void TDdeClientWindow::HandleAck(HWND from, LPARAM lParam) {
  if (Awaited == WM_DDE_INITIATE) {
    Server = from;
    // In this answer the two halves of lParam are plain atoms for application and topic, and the
    // receiver must delete them. A new conversation also clears an earlier No, so pokes go out
    // again.
    if (LOWORD(lParam)) GlobalDeleteAtom(LOWORD(lParam));
    if (HIWORD(lParam)) GlobalDeleteAtom(HIWORD(lParam));
    Failed = 0;
    return;
  }
  UINT_PTR status = 0, second = 0;
  UnpackDDElParam(WM_DDE_ACK, lParam, &status, &second);
  FreeDDElParam(WM_DDE_ACK, lParam);
  // The second value is the item atom after a poke but the command's memory after an execute.
  // Awaited tells them apart, and when it is 0 only the packed parameter has been freed.
  if (Awaited == WM_DDE_POKE) GlobalDeleteAtom(ATOM(second));
  else if (Awaited == WM_DDE_EXECUTE) GlobalFree(HGLOBAL(second));
  Awaited = 0;
}

bool TDdeClientWindow::AwaitAck(DWORD ms, LPARAM& lParam) {
  MSG msg;
  if (!AwaitPosted(Window, WM_DDE_ACK, ms, msg)) return false;
  lParam = msg.lParam;
  return true;
}

bool TDdeClientWindow::Execute(const std::string& command) {
  if (!Server) return false;
  HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, command.size() + 1);
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), command.c_str(), command.size() + 1);
  GlobalUnlock(memory);
  Awaited = WM_DDE_EXECUTE;
  if (!PostMessageA(Server, WM_DDE_EXECUTE, WPARAM(Window), LPARAM(memory))) {
    GlobalFree(memory);
    Awaited = 0;
    return false;
  }
  LPARAM lParam = 0;
  // After a timeout the block is not freed and Awaited stays set, because the server may still
  // read the command. If its acknowledgement is dispatched later in that state, HandleAck frees
  // the block.
  if (!AwaitAck(kExecuteWait, lParam)) return false;
  UINT_PTR status = 0, handle = 0;
  UnpackDDElParam(WM_DDE_ACK, lParam, &status, &handle);
  FreeDDElParam(WM_DDE_ACK, lParam);
  LastStatus = uint16_t(status);
  GlobalFree(memory);
  Awaited = 0;
  // Bit 0x8000 is fAck, the server's yes; a busy or negative answer returns false and leads to
  // another try.
  return (status & 0x8000) != 0;
}

bool TDdeClientWindow::Poke(const std::string& item, const std::string& text) {
  // After a No this counts as done, which makes RetryAsking stop at the first try instead of
  // asking about every remaining cell. SendPoke still returns false, through Failed.
  if (Failed) return true;
  if (!Server) return false;
  const ATOM atom = GlobalAddAtomA(item.c_str());
  // Four bytes of flags and format come first, then the text and its terminator: "12" needs 7 of
  // the 8 bytes allocated.
  HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, text.size() + 6);
  if (!memory) {
    GlobalDeleteAtom(atom);
    return false;
  }
  auto* p = static_cast<uint8_t*>(GlobalLock(memory));
  const uint16_t header[2] = {0xA000, CF_TEXT};  // fRelease and the high reserved bit
  std::memcpy(p, header, sizeof header);
  std::memcpy(p + 4, text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  const LPARAM packed = PackDDElParam(WM_DDE_POKE, UINT_PTR(memory), atom);
  Awaited = WM_DDE_POKE;
  if (!PostMessageA(Server, WM_DDE_POKE, WPARAM(Window), packed)) {
    // The message was never queued for the server, so the packed parameter, the atom and the
    // memory are all still the client's to release.
    FreeDDElParam(WM_DDE_POKE, packed);
    GlobalDeleteAtom(atom);
    GlobalFree(memory);
    Awaited = 0;
    return false;
  }
  LPARAM lParam = 0;
  UINT_PTR status = 0, itemAtom = 0;
  if (AwaitAck(kPokeWait, lParam)) {
    UnpackDDElParam(WM_DDE_ACK, lParam, &status, &itemAtom);
    FreeDDElParam(WM_DDE_ACK, lParam);
    GlobalDeleteAtom(ATOM(itemAtom));
  }
  Awaited = 0;
  LastStatus = uint16_t(status);
  // Accepted data is the spreadsheet's to free.
  if (status & 0x8000) return true;
  GlobalFree(memory);
  return false;
}

// Tries the attempt so many times; when the last fails the user is asked,
// and Yes gives as many more. No marks the conversation failed.
template <class Attempt>
bool RetryAsking(TDdeClientWindow* c, int tries, Attempt attempt) {
  for (;;) {
    // A missing Server fails at once without waiting, so the question then comes immediately. A
    // successful attempt still yields false while Failed is set from an earlier No.
    for (int i = 0; i < tries; ++i)
      if (attempt()) return !c->Failed;
    if (!AskYesNo(nullptr, kRetryText, MB_YESNO | MB_ICONQUESTION)) {
      c->Failed = 1;
      return false;
    }
  }
}

bool TDdeClientWindow::SendExecute(const std::string& command) {
  return RetryAsking(this, kExecuteTries, [&] { return Execute(command); });
}

bool TDdeClientWindow::SendPoke(const std::string& item, const std::string& text) {
  return RetryAsking(this, kPokeTries, [&] { return Poke(item, text); });
}

void TDdeClientWindow::Terminate() {
  HWND server = Server;
  // Cleared first, so that a terminate handled meanwhile no longer matches Server and
  // HandleTerminate does not start this again. A second call finds nothing to end.
  Server = nullptr;
  if (server && IsWindow(server)) {
    PostMessageA(server, WM_DDE_TERMINATE, WPARAM(Window), 0);
    MSG msg;
    AwaitPosted(Window, WM_DDE_TERMINATE, kTerminateWait, msg);
  }
  Connected = 0;
}

void TDdeClientWindow::HandleTerminate(HWND from) {
  if (from && from == Server) Terminate();
}

void TDdeClientWindow::Done() {
  Terminate();
  TUiObject::Free(this);
}

//--- the export

std::string ColumnLetters(int n) {
  std::string letters;
  // There is no zero digit, hence the n - 1: 28 gives B, then 27 / 26 = 1 gives A, so AB; 702
  // gives ZZ. For 0 or less the result is empty.
  for (; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return letters;
}

std::string PStrBeforeDot(const std::string& name) { return name.substr(0, name.find('.')); }

RECT GetExportRect(TTableGrid* grid, bool selection) {
  if (selection) return DdeSelectionRect(grid);
  // Right and bottom are inclusive: 10 columns and 3 rows give 0, 0, 9, 2. An empty table is held
  // at 0, 0, 0, 0 instead of reaching -1.
  return RECT{0, 0, std::max(0, grid->ColumnCount() - 1), std::max(0, grid->RowCount() - 1)};
}

bool DdeExportToExcel(TTableGrid* grid, bool selection, const std::string& book, const std::string& sheet) {
  TDdeClientWindow* c = NewClient();
  if (!c) return false;
  bool done = false;
  if (DdeConnectExcel(c, book, sheet)) {
    const RECT rect = GetExportRect(grid, selection);
    const int32_t columns = grid->ColumnCount();
    PokeHeadings(c, grid, ExcelItem);
    ExcelFormatRange(c, "r4c1:r4c" + std::to_string(columns), ExcelFormat());
    PokeCells(c, grid, rect, ExcelItem);
    // COLUMN.WIDTH names no columns here, so they are selected first; a right edge of 9 selects
    // c1:c10.
    ExcelSelect(c, "c1:c" + std::to_string(rect.right + 1));
    c->SendExecute("[COLUMN.WIDTH(,,,3)]");
    c->SendExecute("[SAVE()]");
    done = true;
  }
  c->Done();
  return done;
}

bool DdeExportToLotus(TTableGrid* grid, bool selection, const std::string& file, const std::string& sheet) {
  TDdeClientWindow* c = NewClient();
  if (!c) return false;
  bool done = false;
  if (DdeConnectLotus(c, file, sheet)) {
    const RECT rect = GetExportRect(grid, selection);
    const int32_t columns = grid->ColumnCount();
    PokeHeadings(c, grid, LotusItem);
    LotusFormatRange(c, ColumnLetters(1) + "4.." + ColumnLetters(columns) + "4", LotusFormat());
    PokeCells(c, grid, rect, LotusItem);
    // The range takes in the headings and the last data row: right 7 and bottom 2 give a1..H7.
    LotusRun(c, "{COLUMN-WIDTH-FIT-WIDEST a1.." + ColumnLetters(rect.right + 1) + std::to_string(rect.bottom + 5) + "}");
    done = true;
  }
  c->Done();
  return done;
}

int DdeExportTable(TTableGrid* grid) {
  if (!grid) return -1;
  auto* dialog = NewUiDialog<TDdeExportDialog>(grid);
  if (!dialog) return -1;
  size_t size = 0;
  // The controls report their sizes first. The sum must be 46, two names of 21 bytes and two
  // 16-bit numbers, or the record filled below would not match what they exchange.
  dialog->ForEachChild([&](TUiObject* c) {
    if (c->HasFlag(UiFlagExchange)) size += c->ExchangeData(nullptr, UiExchangeSize);
  });
  if (size != kRecordSize) {
    TUiObject::Free(dialog);
    return -1;
  }
  uint8_t record[kRecordSize] = {};
  const PStr book(SysIniReadString("DDE", "BOOKNAME", "TRW").substr(0, 20));
  const PStr sheet(SysIniReadString("DDE", "SHEETNAME", "TRW").substr(0, 20));
  std::memcpy(record, book.b, book.Len() + 1);
  std::memcpy(record + kNameSize, sheet.b, sheet.Len() + 1);
  const uint16_t app = uint16_t(std::atoi(SysIniReadString("DDE", "LASTAPP", "0").c_str()));
  const uint16_t selection = grid->HasBlock() ? 1 : 0;
  std::memcpy(record + 2 * kNameSize, &app, 2);
  std::memcpy(record + 2 * kNameSize + 2, &selection, 2);
  // The dialog is gone after this call whatever the answer, so it is not freed here. A cancel
  // leaves the saved settings as they were.
  if (!RunDialogAndFree(dialog, record)) return 0;
  const std::string newBook(reinterpret_cast<const char*>(record + 1), std::min<size_t>(record[0], 20));
  const std::string newSheet(reinterpret_cast<const char*>(record + kNameSize + 1),
                             std::min<size_t>(record[kNameSize], 20));
  uint16_t chosen = 0, selected = 0;
  std::memcpy(&chosen, record + 2 * kNameSize, 2);
  std::memcpy(&selected, record + 2 * kNameSize + 2, 2);
  // Saved before the export, so the choices are kept even if it fails. The name is stored with its
  // extension, which is cut only for the export: sales.xls becomes sales.
  SysIniWriteString("DDE", "BOOKNAME", newBook);
  SysIniWriteString("DDE", "SHEETNAME", newSheet);
  SysIniWriteString("DDE", "LASTAPP", std::string(1, char('0' + chosen % 10)));
  bool ok = false;
  if (chosen == 0) ok = DdeExportToExcel(grid, selected != 0, PStrBeforeDot(newBook), newSheet);
  else if (chosen == 1) ok = DdeExportToLotus(grid, selected != 0, PStrBeforeDot(newBook), newSheet);
  return ok ? 1 : -1;
}

void InstallDdeExport() {
  SetDdeExportTable([](TTableGrid* grid) { DdeExportTable(grid); });
}
