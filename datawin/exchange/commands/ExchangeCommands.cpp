/*
 * Saves the accounting tables to an exchange or dBASE file and loads them back. Both directions
 * turn a file name, given or picked in the dialog, into a format: the extension DBF selects the
 * dBASE routines, and anything else is handled as an exchange file. A load goes from
 * LoadExchangeFileAs, which runs the shell hooks around it, to LoadExchangeData, which picks the
 * reader. The work is done on the global tables PlScetDb, HozOpDb and PlOstDb, and the chosen name
 * is left in ConfigSettings.ExchangeFileName.
 */
#include "datawin/exchange/commands/ExchangeCommands.h"

#include <windows.h>

#include <memory>

#include "accounting/AppNotices.h"
#include "accounting/ConfigFile.h"
#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accounting/exchange/DbfExchange.h"
#include "accounting/exchange/ExchangeOptions.h"
#include "accounting/exchange/ShpFiles.h"
#include "accounting/exchange/ShpOldFiles.h"
#include "accounting/opening/OpenDatabase.h"
#include "core/FileUtils.h"
#include "core/MessageBox.h"
#include "core/ProgramFolders.h"
#include "core/UiText.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiApp.h"

namespace {

TExchangeCommandHooks gHooks;

// The cast through uint8_t keeps Cyrillic letters, negative in a signed char, from reaching the
// 1251 upper-casing as negative codes.
std::string UpperExt(const std::string& name) {
  std::string ext = FileExtPart(name);
  for (char& c : ext) c = static_cast<char>(CharUpper1251(static_cast<uint8_t>(c)));
  return ext;
}

std::string Fill(uint16_t pattern, const std::string& value) {
  PStr out;
  FormatPStr1(PStr(trw::UiText(pattern)), PStr(value), out);
  return std::string(out.View());
}

// A table that is not open (null) counts as empty.
bool HasRecords(TDbTable* table) { return table && GetRecordCount(table) > 0; }

// The one question before the data is replaced, in words about the data; the
// "?" keeps to its word, so that the box measures it with the text.
bool ConfirmReplace(uint16_t question, std::initializer_list<TDbTable*> tables) {
  // With no records in the listed tables the answer is yes without a box. Counting stops at the
  // first table that has records.
  bool any = false;
  for (TDbTable* t : tables) any = any || HasRecords(t);
  return !any || AskYesNo(nullptr, trw::UiText(question) + "?", kMbWarning | kMbDefButton2);
}

bool ConfirmReplaceAll() { return ConfirmReplace(14421, {HozOpDb, PlScetDb, PlOstDb}); }
bool ConfirmReplaceOps() { return ConfirmReplace(14244, {HozOpDb}); }

}  // namespace

void SetExchangeCommandHooks(const TExchangeCommandHooks& hooks) { gHooks = hooks; }

bool ChooseExchangeFile(const std::string& title, TFilterNode* filters, std::string& fileName, int& filterIndex,
                        int mode) {
  PStr name(AddBackslash(GetDataCatalogDir()) + "*.SHP");
  // On cancel fileName keeps the caller's value.
  if (!ChooseFile(nullptr, title, filters, filterIndex, mode, name)) return false;
  fileName = std::string(name.View());
  return true;
}

void SaveExchangeFile(uint8_t kind, bool viewOnly) { SaveExchangeFileAs(kind, viewOnly, true, std::string()); }

void SaveExchangeFileAs(uint8_t kind, bool viewOnly, bool ask, const std::string& fileName) {
  if (!CheckExchangeRight(false)) return;
  std::string name = fileName;
  int filterIndex = 1;
  if (ask) {
    TFilterNode* filters = nullptr;
    if (kind == kExchangeChart || kind == kExchangeOps) filters = AddFileFilter(trw::UiText(14364), "DBF", filters);
    filters = AddFileFilter(trw::UiText(14361), "SHP", filters);
    filters = AddFileFilter(trw::UiText(14976), "SHP", filters);
    filters = AddFileFilter(trw::UiText(14363), "SHP", filters);
    name = DefaultExchangeName("");
    if (!ChooseExchangeFile(trw::UiText(14348), filters, name, filterIndex, 2)) return;
  }
  ConfigSettings.ExchangeFileName = name;
  // The extension outranks the filter picked in the dialog, so a typed name ending in .dbf goes to
  // dBASE under any filter.
  if (UpperExt(name) == "DBF") {
    if (kind == kExchangeChart) ExportScetDbf(name, PlScetDb, PlOstDb, false);
    if (kind == kExchangeOps) ExportHozOpDbf(name, PlScetDb, HozOpDb, false, viewOnly);
    return;
  }
  // The index is the filter's place in the dialog's list, so the AddFileFilter calls above and
  // these tests must change together. Without the dialog it stays 1, which means WriteShpV8 and no
  // options dialog.
  if (filterIndex == 1 || filterIndex == 2) {
    TakeJournalWidths(ExchangeOptions);
    if (ask && !ExchangeOptionsDialog(ExchangeOptions, name)) return;
  }
  if (filterIndex >= 3) WriteShpV2(name, viewOnly);
  else if (filterIndex == 2) WriteShpV3(name, viewOnly);
  else WriteShpV8(name, viewOnly);
}

void LoadExchangeFile(uint8_t kind) { LoadExchangeFileAs(kind, true, std::string(), false); }

void LoadExchangeFileAs(uint8_t kind, bool ask, const std::string& fileName, bool silent) {
  std::string name = fileName;
  if (ask) {
    int filterIndex = 1;
    TFilterNode* filters = AddFileFilter(trw::UiText(14757), "*", nullptr);
    filters = AddFileFilter(trw::UiText(14903), "BAK", filters);
    if (kind == kExchangeChart || kind == kExchangeOps) filters = AddFileFilter(trw::UiText(14364), "DBF", filters);
    filters = AddFileFilter(trw::UiText(14363), "SHP", filters);
    if (!ChooseExchangeFile(trw::UiText(14359), filters, name, filterIndex, 1)) return;
  }
  // Loading brackets the change like closing and reopening the database.
  const TDatabaseShellHooks& shell = GetDatabaseShellHooks();
  if (shell.RunDoneFunc) shell.RunDoneFunc();
  if (shell.ClearIndicators) shell.ClearIndicators();
  // The result is not looked at: the closing hooks have already run, so the reopening ones below
  // must follow even a refused load.
  LoadExchangeData(name, kind, silent);
  PostDirNotifies();
  PumpMessages();
  if (shell.UpdateMainTitle) shell.UpdateMainTitle();
  if (shell.RunInitFunc) shell.RunInitFunc();
}

bool LoadExchangeData(const std::string& fileName, uint8_t kind, bool silent) {
  ConfigSettings.ExchangeFileName = fileName;
  if (!CheckExchangeRight(true)) return false;
  const bool dbf = UpperExt(fileName) == "DBF";
  // The file is read and checked first; the question comes just before the
  // data would be replaced.
  std::unique_ptr<TReplaceQuestion> question;
  // The object is never passed on; it acts by existing, so it is declared outside the if to live
  // until the readers return. Operations from a DBF ask about HozOpDb alone, while an exchange
  // file asks about all three tables even when kind is kExchangeOps.
  if (!silent)
    question = std::make_unique<TReplaceQuestion>(dbf && kind == kExchangeOps ? ConfirmReplaceOps : ConfirmReplaceAll);
  if (!dbf) ReadShpFile(PlScetDb, HozOpDb, fileName, silent, true);
  else if (kind == kExchangeChart) ImportScetDbf(fileName, PlScetDb, PlOstDb, HozOpDb != nullptr);
  else if (kind == kExchangeOps) ImportHozOpDbf(fileName, PlScetDb, HozOpDb, true);
  return true;
}

bool OpenFileByName(const std::string& fileName) {
  if (UpperExt(fileName) == "SHP") {
    LoadExchangeFileAs(kExchangeAll, false, fileName, false);
    return false;
  }
  // The quotes keep a path with spaces one argument. A hook that answers false leads to the same
  // message as no hook.
  if (gHooks.AcceptFile && gHooks.AcceptFile("\"" + fileName + "\"")) return false;
  ShowErrorBox(nullptr, Fill(14947, "SHP"));
  return false;
}

void NewExchangeFile() {}
