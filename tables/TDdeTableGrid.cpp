/*
 * Publishes each table grid as a DDE topic and passes copying on to the main window. The topic
 * name is built from the owner window's caption, which gives the table kind, and from the report
 * parts the grid supplies; the two parsing functions take dates and accounts back out of such a
 * name. A grid's topic is made after creation, renewed when its data opens and removed when its
 * window is destroyed. The server and the exporter are installed from outside and may be nil.
 */
#include "tables/TDdeTableGrid.h"

#include <algorithm>

#include "core/Text1251.h"
#include "winframe/TCommandWindow.h"
#include "winframe/TUiApp.h"

namespace {
TDdeTopicServer* gServer = nullptr;
TDdeExportTable gExport = nullptr;

// The place in this array plus one is the table kind, and DdeTopicName switches on these numbers,
// so the order must not change.
const char* const kTableNames[8] = {
    "Оборотная ведомость"_ru, "Ведомость остатков"_ru, "Хозяйственные Операции"_ru, "Журнал-ордер"_ru,
    "Шахматка"_ru,            "Главная книга"_ru,      "Движение средств"_ru,       "Ведомость к ж.о."_ru,
};

// A short string with its length byte in front. The literal is split because the hex escape would
// otherwise take the two letters d as further digits. DdeTopicDate relies on the width of 8.
const unsigned char kDayPicture[] = "\x08" "dd:mm:yy";

std::string DayText(DayNum day) {
  PStr text;
  FormatDatePicture(kDayPicture, day, text);
  std::string s(text.View());
  if (s.size() > 51) s.resize(51);
  return s;
}

// Equal ignoring case (1251) over the shorter of the two.
bool AgreeOverShorter(const std::string& a, const std::string& b) {
  // An empty text agrees with everything, so callers have to rule it out first.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (CharUpper1251(uint8_t(a[i])) != CharUpper1251(uint8_t(b[i]))) return false;
  return true;
}

}  // namespace

// The linked copy is made by the main window; one that does not take it yet
// leaves copying (and cutting, which only copies here) with nothing to do.
bool LinkedCopyTaken() {
  HWND main = MainWindowHandle();
  return main && SendMessageA(main, WmUiQueryCommandEnabled, CmdCopyWithLink, 0) != 0;
}

void SetDdeTopicServer(TDdeTopicServer* server) { gServer = server; }
TDdeTopicServer* DdeTopicServer() { return gServer; }
void SetDdeExportTable(TDdeExportTable exporter) { gExport = exporter; }

// The first match wins: the bare caption "Ведомость" gives kind 2, although it also begins the
// name of kind 8.
int TableKindOfCaption(const std::string& caption) {
  if (caption.empty()) return 0;
  for (int kind = 1; kind <= 8; ++kind)
    if (AgreeOverShorter(caption, kTableNames[kind - 1])) return kind;
  return 0;
}

// Kind 7 with accounts 51 and 62 ends in "> 51(62)", the form DdeTopicAccount takes apart. An
// unknown kind gives a single blank.
std::string DdeTopicName(int kind, const TDdeReportParts& parts) {
  if (kind < 1 || kind > 8) return " ";
  std::string topic = std::string(kTableNames[kind - 1]) + " ";
  const std::string dates = "<" + DayText(parts.First) + "-" + DayText(parts.Last) + "> ";
  switch (kind) {
    case 1:
    case 2: topic += parts.Period; break;
    case 3: break;
    case 7: topic += dates + parts.Account + "(" + parts.Second + ")"; break;
    default: topic += dates + parts.Account; break;
  }
  if (topic.size() > 255) topic.resize(255);
  return topic;
}

std::string DdeTopicOfTable(TDdeTableGrid* grid) {
  std::string caption;
  if (TUiObject* owner = grid->GetOwnerWindow(); owner && owner->Window) {
    char text[256] = {};
    GetWindowTextA(owner->Window, text, sizeof text);
    caption = text;
  }
  TDdeReportParts parts;
  const int kind = TableKindOfCaption(caption);
  // The grid is asked for its parts only when the caption names a known table.
  if (kind) grid->GetDdeReportParts(parts);
  return DdeTopicName(kind, parts);
}

DayNum DdeTopicDate(const std::string& topic, bool first) {
  const size_t open = topic.find('<'), close = topic.find('>');
  if (open == std::string::npos || close == std::string::npos) return 0;
  const std::string inside = close > open ? topic.substr(open + 1, close - open - 1) : std::string();
  // In "01:02:24-29:02:24" the first date starts at 0 and the second at 9, after the dash. The
  // size test keeps substr from throwing on a shorter text.
  const std::string day = inside.size() > (first ? 0u : 9u) ? inside.substr(first ? 0 : 9, 8) : std::string();
  return ParseDatePicture(kDayPicture, PStr(day));
}

// The account is what follows the last blank, so it must not contain blanks itself: from "51(62)"
// the first is 51 and the second 62.
std::string DdeTopicAccount(const std::string& topic, bool second) {
  const size_t blank = topic.rfind(' ');
  if (blank == std::string::npos || blank + 1 == topic.size()) return {};
  const std::string account = topic.substr(blank + 1);
  const size_t open = account.find('(');
  if (!second) return account.substr(0, open);
  if (open == std::string::npos) return {};
  // Up to the topic's last character, the closing parenthesis.
  return account.substr(open + 1, account.size() - open - 2);
}

//--- the grid

void TDdeTableGrid::RenewTopic() {
  TDdeTopicServer* server = DdeTopicServer();
  if (!server) return;
  // The old topic goes first, as the name may have changed since it was added.
  server->RemoveTopic(Topic);
  Topic = server->AddTopic(DdeTopicOfTable(this));
}

void TDdeTableGrid::AfterCreate() {
  TTableGrid::AfterCreate();
  RenewTopic();
}

void TDdeTableGrid::HandleDestroy(TUiMessage& m) {
  // Done before the inherited handler, while the grid is still whole; clearing the pointer keeps a
  // removed topic from being used again.
  if (TDdeTopicServer* server = DdeTopicServer()) server->RemoveTopic(Topic);
  Topic = nullptr;
  TTableGrid::HandleDestroy(m);
}

bool TDdeTableGrid::OpenData() {
  if (!TTableGrid::OpenData()) return false;
  // The period may have changed: the topic goes under its new name, and linked clients fetch again.
  if (TDdeTopicServer* server = DdeTopicServer()) {
    // Renewing replaces Topic, so it must come before the advise, which would otherwise go to the
    // removed one.
    RenewTopic();
    server->PostAdvise(Topic);
  }
  return true;
}

void TDdeTableGrid::DoCommand(uint16_t& command) {
  TTableGrid::DoCommand(command);
  // A command the inherited handler has already zeroed falls to the default and is left alone.
  switch (command) {
    case CmdDdeExport:
      if (gExport) gExport(this);
      break;
    case CmdCut:  // copies and never deletes
    case CmdCopy: CopyToClipboard(); break;
    default: return;
  }
  command = 0;
}

bool TDdeTableGrid::IsCommandEnabled(unsigned command) {
  if (command == CmdDdeExport) return true;
  if (command == CmdCopy || command == CmdCut) return CanCopy() && LinkedCopyTaken();
  return TTableGrid::IsCommandEnabled(command);
}

void TDdeTableGrid::CopyToClipboard() {
  // The main window does the copying; the grid's window handle goes along to tell it which table
  // is meant.
  if (HWND main = MainWindowHandle()) SendMessageA(main, WM_COMMAND, CmdCopyWithLink, reinterpret_cast<LPARAM>(Window));
}
