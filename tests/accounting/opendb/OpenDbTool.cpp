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
//     --put-ost CODE KOPECKS        stores the initial balance of an existing account
//     --put-rekv NAME VALUE         stores a requisite
//     --save-shp FILE               writes an exchange file of the data
//     --add-op DD.MM.YYYY CONTENT DEBIT CREDIT KOPECKS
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
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ModalScript.h"
#include "accounting/HozOp.h"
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
#include "database/dialogs/LoginDialog.h"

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
  std::vector<std::string> addScets;
  bool hold = false, listOps = false, listRekv = false;
  std::vector<std::vector<std::string>> addOps;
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
    else if (a == "--list-rekv") listRekv = true;
    else if (a == "--add-op" && i + 5 < argc) {
      addOps.push_back({argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4], argv[i + 5]});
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
      TScetRec* account = NewScetRec(PStr(code), unit.empty() ? 1 : 1 | sfQuantity, PStr(title));
      if (account && !unit.empty()) account->Unit = PStr(unit.substr(0, 3));
      ok = account && PlScetDb && PlScetDb->Insert(account) == 0;
      delete account;
      Say(ok ? "STORED " + code : "NOT STORED " + code);
      if (!ok) break;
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
    if (ok && !shpFile.empty()) {
      ok = WriteShpV8(shpFile, false);
      Say(ok ? "WRITTEN " + shpFile : "NOT WRITTEN " + shpFile);
    }
    for (auto& a : addOps) {
      if (!ok) break;
      ok = AddOp(a);
      Say(ok ? "STORED OP " + a[1] : "NOT STORED OP " + a[1]);
    }
    if (ok && listOps) ListOps();
    if (ok && listRekv) ListRekv();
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
