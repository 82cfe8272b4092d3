// Stand-ins for subsystems not yet in the program (see the header).
#include "shell/PendingServices.h"

#include <cstring>

#include "accounting/THozOpFilter.h"
#include "accwindows/HozOpFilter.h"
#include "core/FileUtils.h"
#include "core/ProgramFolders.h"
#include "core/TBaseObj.h"
#include "core/TDataStream.h"
#include "core/UiText.h"

namespace {

// The program-wide operations filter as the configuration file keeps it.
class TProgramOpFilter : public TBaseObj, public THozOpFilter {
 public:
  THozOpFilterFile File;
  bool WriteTo(TDataStream& s, uint16_t) override {
    File.folder = FolderSettings().filtersDir;
    File.fileName = ConfigSettings.FilterFile;
    return WriteHozOpFilter(s, File);
  }
};

// Kind names and option words of the five report kinds and the user's kind.
constexpr uint16_t kFormNames[] = {14531, 14532, 14535, 14536, 14485, 14491};
constexpr uint16_t kFormFlags[] = {12, 3, 103, 4143, 4163, 0};

class TPendingForm : public TBaseObj {
 public:
  PStr Name, Accounts;
  uint8_t Block[40] = {};

  explicit TPendingForm(int kind) {
    if (kind < 0 || kind > 5) kind = 5;
    Block[0] = uint8_t(kFormFlags[kind]);
    Block[1] = uint8_t(kFormFlags[kind] >> 8);
    Block[2] = Block[4] = 2;  // maximal orders of correspondent accounts and subaccounts
    Block[6] = uint8_t(kind);
    Block[7] = 4;  // detail: decades
    if (kind != 5) Name = PStr(trw::UiText(kFormNames[kind]));
  }
  bool WriteTo(TDataStream& s, uint16_t) override {
    StreamWritePStrDos(s, Name);
    StreamWritePStrDos(s, Accounts);
    s.Write(Block, sizeof Block);
    return s.Status == 0;
  }
};

}  // namespace

TConfigObjectMakers PendingConfigObjectMakers() {
  TConfigObjectMakers m;
  m.NewFilter = []() -> TBaseObj* {
    auto* filter = new TProgramOpFilter;
    ResetHozOpFilter(*filter);
    return filter;
  };
  m.LoadFilter = [](TBaseObj* f, TDataStream& s, int version) {
    auto* filter = static_cast<TProgramOpFilter*>(f);
    return LoadHozOpFilter(*filter, s, version, filter->File);
  };
  m.FilterNames = [](TBaseObj* f, std::string& folder, std::string& file) {
    auto* filter = static_cast<TProgramOpFilter*>(f);
    folder = filter->File.folder;
    file = filter->File.fileName;
    return true;
  };
  m.FilterOn = [](TBaseObj* f) { return static_cast<TProgramOpFilter*>(f)->IsEnabled(); };
  m.SwitchFilter = [](TBaseObj* f, bool on) {
    auto* filter = static_cast<TProgramOpFilter*>(f);
    filter->Flags = uint8_t(on ? (filter->Flags | hfEnabled) : (filter->Flags & ~hfEnabled));
  };
  m.FilterFileName = [](std::string_view name) { return JoinDirFile(GetFiltersDir(), AddDefaultExt(name, "FLT")); };
  m.NewForm = [](int kind) -> TBaseObj* { return new TPendingForm(kind); };
  m.LoadForm = [](TDataStream& s, int version) -> TBaseObj* {
    auto* form = new TPendingForm(5);
    bool convert = version != 4;
    bool ok = StreamReadPStrOpt(s, form->Name.b, 255, convert) && StreamReadPStrOpt(s, form->Accounts.b, 255, convert) &&
              StreamReadOk(s, form->Block, sizeof form->Block);
    if (ok) return form;
    delete form;
    return nullptr;
  };
  m.SetOldForm = [](TBaseObj* f, int kind, const unsigned char* name, const unsigned char* accounts, uint8_t field) {
    auto* form = static_cast<TPendingForm*>(f);
    TPendingForm fresh(kind);
    std::memcpy(form->Block, fresh.Block, sizeof form->Block);
    std::memcpy(form->Name.b, name, size_t(name[0]) + 1);
    std::memcpy(form->Accounts.b, accounts, size_t(accounts[0]) + 1);
    form->Block[8] = field;
  };
  m.CompareForms = [](TBaseObj* a, TBaseObj* b) {
    return static_cast<TPendingForm*>(a)->Name.View().compare(static_cast<TPendingForm*>(b)->Name.View());
  };
  return m;
}

void HelpInit() {}
void HelpDone() {}
void CreateSyntaxScheme() {}
void FreeSyntaxScheme() {}
void LoadEditorControl() {}
void UnloadEditorControl() {}
void OutputPanesCreate() {}
void OutputPanesSave() {}
void OutputPanesDestroy() {}
bool IsOutputPaneReady() { return false; }
void FindInFiles(HWND) {}
bool BackupLibLoad() { return false; }
bool BackupAvailable(int) { return false; }
void BackupRun(int, HWND) {}
void BackupPeriodic(HWND) {}
void BackupLibFree() {}
void BackupOnStart(TUiObject*) {}
void BackupOnExit(TUiObject*) {}
void LoadStartInf() {}
void RenewSyntaxNames() {}
void LoadGraphDefs(int) {}
void SaveGraphDefs() {}
void InitBuiltins() {}
void DoneBuiltins() {}
void LawSupportInit() {}
void LoadExtActionLists() {}
void FreeExtActionLists() {}
void LoadTipOpList() {}
void LoadRecentLists() {}
void FreeRecentLists() {}
void BdeSettingsCheck(TUiObject*) {}
void SysResMonitorStart() {}
void SysResMonitorStop() {}
void FreeRegisteredObjects() {}
