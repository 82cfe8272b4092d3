// Opens a database folder the way the program does at start-up, without the
// window shell, and says what happened; the tests also run it as another
// workstation. Not shipped.
//
//   opendb <database folder> [options]
//     --user NAME --password TEXT   the login (default the Administrator, no password)
//     --add-scet CODE[=NAME]        stores an account after opening (may repeat);
//     --add-scets FILE              the same for each line CODE=NAME of a file in
//                                   code page 1251 (Wine passes no Cyrillic arguments);
//                                   NAME|UNIT stores an account keeping quantities
//     --scet-flags CODE FLAGS       sets an account's flags word (its group bit kept)
//     --add-op "DD.MM.YYYY DEBIT CREDIT KOPECKS[;DEBIT CREDIT KOPECKS...]"
//                                   stores an operation with its entries (may repeat)
//     --put-ost CODE KOPECKS        stores the initial balance of an existing account
//     --put-rekv NAME VALUE         stores a requisite
//     --add-ops N                   stores N operations of today without entries
//     --add-today-op D:C:KOPECKS[,D:C:KOPECKS...]  appends an operation of today (may repeat)
//     --sql TEXT                    runs a statement on the database, as damage would
//                                   change it (may repeat; after the additions)
//     --new-journal FOLDER DAYNUM   copies the data from the date (a day number)
//                                   into the database folder, keeping the keys
//     --save-shp FILE               writes an exchange file of the data
//     --add-named-op DD.MM.YYYY CONTENT DEBIT CREDIT KOPECKS
//                                   stores an operation (may repeat); several entries
//                                   as comma lists of the three: "60,10" "51,60" "100,5"
//     --list-ops                    prints each operation with its entries:
//                                   "OP <number in the journal> <dd.mm.yyyy> <content>"
//                                   (" *" after a marked one) and "  <debit> <credit> <kopecks>"
//     --list-rekv                   prints each requisite: "REKV <name>=<value>;<comment>"
//     --hold                        keeps the database open until killed; writes
//                                   "<folder>\ready_opendb" once open
//
// Settings files are taken from the current folder ("TRW.INI"). Every box the
// program would show is printed ("BOX: <text>") and answered with its default
// button; the login dialog logs in by itself with the given name; other
// dialogs are cancelled. Prints "OPENED <folder> <user>" or "NOT OPENED";
// exit code 0 when opened (and the account stored).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "accounting/HozOp.h"
#include "accounting/NewJournal.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/Rekv.h"
#include "accounting/exchange/ShpFiles.h"
#include "accounting/opening/OpenDatabase.h"
#include "core/CodePage.h"
#include "core/Dates.h"
#include "core/EnvLib.h"
#include "core/IniFile.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "database/DbCatalogue.h"
#include "database/Users.h"
#include "datawin/database/LoginDialog.h"

namespace {

std::string gIni;


void Say(const std::string& text1251) {
  std::string out = trw::AnsiToUtf8(text1251) + "\n";
  fwrite(out.data(), 1, out.size(), stdout);
  fflush(stdout);
}

void ListOps() {
  RereadCursors(HozOpDb);
  int number = 0;
  ForEachRecord(HozOpDb, [&number](TDbRecord* r) {
    auto* op = static_cast<THozOpRec*>(r);
    int d, m, y;
    DecodeDayNum(op->Date, d, m, y);
    char date[16];
    snprintf(date, sizeof date, "%02d.%02d.%04d", d, m, y);
    std::string line = "OP " + std::to_string(++number) + " " + date;
    if (op->Content) line += " " + std::string(reinterpret_cast<const char*>(op->Content + 1), op->Content[0]);
    if (op->OpFlags & 1) line += " *";
    Say(line);
    for (int32_t i = 0; op->Entries && i < op->Entries->Count; ++i) {
      TProvRec* e = op->Entries->Entry(i);
      Say("  " + std::string(e->Debit.View()) + " " + std::string(e->Credit.View()) + " " + std::to_string(e->Sum));
    }
    return false;
  });
}

// The chart as stored: "SCET code flags name", and "OST code sum" per initial balance.
void ListScets() {
  RereadCursors(PlScetDb);
  ForEachRecord(PlScetDb, [](TDbRecord* r) {
    auto* a = static_cast<TScetRec*>(r);
    Say("SCET " + std::string(a->Code.View()) + " " + std::to_string(a->Flags) + " " + std::string(a->Name.View()));
    TOstValues values;
    if (GetScetOst(a, values) && (values.Sum || values.Qty)) Say("OST " + std::string(a->Code.View()) + " " + std::to_string(values.Sum));
    return false;
  });
}

void ListRekv() {
  if (!RekvDb) return;
  RereadCursors(RekvDb);
  ForEachRecord(RekvDb, [](TDbRecord* r) {
    auto* rec = static_cast<TRekvRec*>(r);
    auto text = [](HeapPStr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : std::string(); };
    Say("REKV " + text(rec->Name) + "=" + text(rec->Value) + ";" + text(rec->Comment));
    return false;
  });
}

// One operation of one entry.
bool AddOp(const std::vector<std::string>& a) {
  std::unique_ptr<THozOpRec> op(NewHozOpRec(TextToDayNum(PStr(a[0]).b)));
  if (!op || op->Date == kNoDate) return false;
  SetHeapPStr(op->Content, PStr(a[1]).b);
  auto split = [](const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1)
      out.push_back(text.substr(at, comma - at));
    out.push_back(text.substr(at));
    return out;
  };
  auto debits = split(a[2]), credits = split(a[3]), sums = split(a[4]);
  for (size_t i = 0; i < debits.size() && i < credits.size() && i < sums.size(); ++i) {
    TProvRec* e = NewProvRec();
    e->Debit = PStr(debits[i]);
    e->Credit = PStr(credits[i]);
    e->Sum = std::stoll(sums[i]);
    op->Entries->Insert(e);
  }
  AssignHozOpUuid(op.get());
  return AppendHozOp(HozOpDb, op.get()) == 0;
}

// The login dialog closes by itself with the command line's name and password.
int Answer(const TModalRequest& r) {
  if (r.kind == TModalKind::Box) {
    Say("BOX: " + r.text);
    return DefaultButtonOf(r.style);
  }
  if (r.kind == TModalKind::Dialog) {
    auto* login = dynamic_cast<TLoginDialog*>(static_cast<TUiObject*>(r.dialog));
    if (login && login->OpenForScript()) {
      DWORD start = GetTickCount();
      while (login->Window && GetTickCount() - start < 10000) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      }
      return IDCANCEL;
    }
    Say("DIALOG: " + r.caption);
  }
  return r.kind == TModalKind::PopupMenu ? 0 : IDCANCEL;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Say("usage: opendb <database folder> [--user NAME] [--password TEXT] [--add-scet CODE] [--hold]");
    return 2;
  }
  std::string folder = argv[1], user, password, ostCode, ostSum, rekvName, rekvValue, shpFile;
  std::vector<std::string> addScets, opTexts;
  std::vector<std::pair<std::string, int>> scetFlags;
  bool hold = false, listOps = false, listScets = false, listRekv = false;
  int plainOps = 0;
  std::vector<std::string> todayOps, sqls;
  std::string newJournal;
  long newJournalDate = 0;
  std::vector<std::vector<std::string>> namedOps;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--user" && i + 1 < argc) user = argv[++i];
    else if (a == "--password" && i + 1 < argc) password = argv[++i];
    else if (a == "--add-scet" && i + 1 < argc) addScets.push_back(argv[++i]);
    else if (a == "--add-scets" && i + 1 < argc) {
      std::ifstream in(argv[++i]);
      for (std::string line; std::getline(in, line);)
        if (!line.empty()) addScets.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
    } else if (a == "--save-shp" && i + 1 < argc) shpFile = argv[++i];
    else if (a == "--list-ops") listOps = true;
    else if (a == "--add-ops" && i + 1 < argc) plainOps = std::atoi(argv[++i]);
    else if (a == "--add-op" && i + 1 < argc) opTexts.push_back(argv[++i]);
    else if (a == "--scet-flags" && i + 2 < argc) {
      scetFlags.push_back({argv[i + 1], std::stoi(argv[i + 2])});
      i += 2;
    }
    else if (a == "--list-scets") listScets = true;
    else if (a == "--add-today-op" && i + 1 < argc) todayOps.push_back(argv[++i]);
    else if (a == "--sql" && i + 1 < argc) sqls.push_back(argv[++i]);
    else if (a == "--new-journal" && i + 2 < argc) {
      newJournal = argv[++i];
      newJournalDate = std::stol(argv[++i]);
    }
    else if (a == "--list-rekv") listRekv = true;
    else if (a == "--add-named-op" && i + 5 < argc) {
      namedOps.push_back({argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4], argv[i + 5]});
      i += 5;
    }
    else if (a == "--put-ost" && i + 2 < argc) {
      ostCode = argv[++i];
      ostSum = argv[++i];
    } else if (a == "--put-rekv" && i + 2 < argc) {
      rekvName = argv[++i];
      rekvValue = argv[++i];
    } else if (a == "--hold") hold = true;
  }
  BindLangLibrary();
  LoadEnvLibrary();
  gIni = trw::CurrentFolder() + "\\TRW.INI";
  TAppIniNames names;
  names.UserIniName = [](std::string* name) {
    *name = gIni;
    return true;
  };
  names.ProgramIniName = names.UserIniName;
  names.DatabaseIniName = [](uint32_t, std::string* name) {
    *name = gIni;
    return true;
  };
  SetAppIniNames(names);
  FolderSettings().startFolder = trw::CurrentFolder();
  SetDatabaseDescFile(DescFileOfFolder(folder));
  if (user.empty()) user = trw::UiText(18503);
  SetLoginCommandLine(true, user, true, password);
  SetModalScript(Answer);
  InstallDatabaseDialogs();

  bool opened = OpenDatabase();
  bool ok = opened;
  if (opened) {
    PStr name;
    GetCurrentUserName(name);
    Say("OPENED " + DatabaseFolder() + " " + std::string(name.View()));
    for (const std::string& addScet : addScets) {
      size_t eq = addScet.find('=');
      std::string code = addScet.substr(0, eq);
      std::string title = eq == std::string::npos ? "account " + code : addScet.substr(eq + 1);
      size_t bar = title.find('|');
      std::string unit = bar == std::string::npos ? "" : title.substr(bar + 1);
      title = title.substr(0, bar);
      // "code=name|unit|side": the side (0 to 3) after a second bar, active without one.
      size_t sideBar = unit.find('|');
      uint16_t side = sideBar == std::string::npos ? 1 : uint16_t(std::stoi(unit.substr(sideBar + 1)) & 3);
      unit = unit.substr(0, sideBar);
      TScetRec* account = NewScetRec(PStr(code), unit.empty() ? side : side | sfQuantity, PStr(title));
      if (account && !unit.empty()) account->Unit = PStr(unit.substr(0, 3));
      ok = account && PlScetDb && PlScetDb->Insert(account) == 0;
      delete account;
      Say(ok ? "STORED " + code : "NOT STORED " + code);
      if (!ok) break;
    }
    for (auto& [code, flags] : scetFlags) {
      if (!ok) break;
      std::unique_ptr<TScetRec> account(FindScet(PStr(code)));
      if (account) account->Flags = uint16_t((account->Flags & sfGroup) | flags);
      ok = account && PlScetDb->Update(account.get());
      Say(ok ? "FLAGS " + code : "NO FLAGS " + code);
    }
    for (const std::string& line : opTexts) {
      if (!ok) break;
      // "DD.MM.YYYY" then entries "DEBIT CREDIT KOPECKS" separated by ";".
      std::string date = line.substr(0, line.find(' '));
      DayNum day = TextToDayNum(PStr(date).b);
      std::unique_ptr<THozOpRec> op(NewHozOpRec(day));
      SetHeapPStr(op->Content, PStr("op " + date));
      std::string rest = line.substr(date.size());
      size_t start = 0;
      while (ok && start < rest.size()) {
        size_t semi = rest.find(';', start);
        std::string part = rest.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        char debit[64] = {}, credit[64] = {};
        long long sum = 0;
        ok = sscanf(part.c_str(), "%63s %63s %lld", debit, credit, &sum) == 3;
        if (ok) {
          TProvRec* p = NewProvRec();
          p->Debit = PStr(debit);
          p->Credit = PStr(credit);
          p->Sum = sum;
          op->Entries->Insert(p);
        }
        if (semi == std::string::npos) break;
        start = semi + 1;
      }
      if (ok) AssignHozOpUuid(op.get());
      ok = ok && day != kNoDate && HozOpDb && HozOpDb->Insert(op.get()) == 0;
      Say(ok ? "STORED OP " + date : "NOT STORED OP " + line);
    }
    if (ok && !ostCode.empty()) {
      TScetRec* account = FindScet(PStr(ostCode));
      TOstValues values;
      values.Sum = std::stoll(ostSum);
      ok = account && PutScetOst(account, values, false);
      delete account;
      Say(ok ? "STORED OST " + ostCode : "NOT STORED OST " + ostCode);
    }
    if (ok && !rekvName.empty()) {
      ok = PutRekv(PStr(rekvName), PStr(rekvValue), PStr(""));
      Say(ok ? "STORED REKV " + rekvName : "NOT STORED REKV " + rekvName);
    }
    for (size_t k = 0; ok && k < todayOps.size(); ++k) {
      THozOpRec* op = NewHozOpRec(TodayDayNum());
      std::string list = todayOps[k] + ",";
      for (size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1) {
        std::string item = list.substr(from, comma - from);
        size_t c1 = item.find(':'), c2 = item.rfind(':');
        if (c1 == std::string::npos || c2 == c1) continue;
        TProvRec* e = NewProvRec();
        e->Debit = PStr(item.substr(0, c1));
        e->Credit = PStr(item.substr(c1 + 1, c2 - c1 - 1));
        e->Sum = std::stoll(item.substr(c2 + 1));
        op->Entries->Insert(e);
      }
      AssignHozOpUuid(op);
      ok = HozOpDb && HozOpDb->Insert(op) == 0;
      Say(ok ? "STORED OP " + std::to_string(op->Id) : "NOT STORED OP " + todayOps[k]);
      delete op;
    }
    for (size_t k = 0; ok && k < sqls.size(); ++k) {
      ok = ExecSqlDirect(EngineDb, sqls[k].c_str()) == 0;
      Say(ok ? "DONE " + sqls[k] : "NOT DONE " + sqls[k]);
    }
    if (ok && !newJournal.empty()) {
      DbeDatabase* newDb = nullptr;
      ok = OpenDbHandle(newDb, PStr(newJournal), false);
      Say("COPYING");
      ok = ok && CopyToNewJournal(newDb, static_cast<DayNum>(newJournalDate), true);
      if (newDb) CloseDbHandle(newDb);
      Say(ok ? "COPIED" : "NOT COPIED");
    }
    if (ok && !shpFile.empty()) {
      ok = WriteShpV8(shpFile, false);
      Say(ok ? "WRITTEN " + shpFile : "NOT WRITTEN " + shpFile);
    }
    for (auto& a : namedOps) {
      if (!ok) break;
      ok = AddOp(a);
      Say(ok ? "STORED OP " + a[1] : "NOT STORED OP " + a[1]);
    }
    if (ok && listRekv) ListRekv();
    // Operations of today without entries, contents "operation 1", "operation 2"...
    for (int n = 1; ok && n <= plainOps; ++n) {
      THozOpRec* op = NewHozOpRec(TodayDayNum());
      if (op) {
        SetHeapPStr(op->Content, PStr("operation " + std::to_string(n)));
        AssignHozOpUuid(op);  // as the operation dialog gives a new one
      }
      ok = op && HozOpDb && AppendHozOp(HozOpDb, op) == 0;
      delete op;
      if (!ok) Say("NOT STORED operation " + std::to_string(n));
    }
    if (ok && plainOps > 0) Say("STORED " + std::to_string(plainOps) + " operations");
    if (ok && listOps) ListOps();
    if (ok && listScets) ListScets();
    if (hold) {
      HANDLE ready = CreateFileA((folder + "\\ready_opendb").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                 nullptr);
      CloseHandle(ready);
      for (;;) Sleep(1000);
    }
  } else {
    Say("NOT OPENED");
  }
  FreeDatabaseTables();
  CloseDatabase();
  return ok ? 0 : 1;
}
