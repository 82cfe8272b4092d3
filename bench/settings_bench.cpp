// OK on the settings notebook with the journal of 250,000 operations (about
// 700,000 entries, 10,000 accounts, the report benchmarks' journal) and a
// turnover sheet of a quarter open in the main window: the journal's document
// column and the thousands separator of sums changed, from OK until both
// windows are repainted, against the two windows' own refresh commands in the
// same run. The rounds alternate, the refresh commands first, ten times.
// Prints wall and processor times, the ratio, the notices each OK raised and
// the time until the notebook closed (under Wine on a display without a window
// manager a managed dialog's end waits about 2 s, which that part shows);
// asserts nothing (ends non-zero when the set-up or a change fails).
//
//   settings_bench [operations] [accounts]   (250000 10000)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCheck.h"
#include "BenchLayer.h"
#include "BenchWindow.h"
#include "JournalLayer.h"
#include "TurnoverLayer.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvGrid.h"
#include "accwindows/ReportSettings.h"
#include "accwindows/TurnoverSheet.h"
#include "core/AppFonts.h"
#include "core/CodePage.h"
#include "core/IniFile.h"
#include "core/ModalSeam.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "core/TItemList.h"
#include "core/UiText.h"
#include "database/TEventNetTable.h"
#include "database/Users.h"
#include "formula/compiler/CompilerOptions.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "shell/SettingsNotebook.h"
#include "tables/TTableGrid.h"

namespace {

using bench::Now;
using bench::ThreadCpu;
using namespace turnoverlayer;

class BenchCommands : public TFrameCommands {
 public:
  void HandleCommand(uint16_t&) override {}
  bool IsCommandEnabled(uint16_t) override { return false; }
};

struct Round {
  double wall = 0, cpu = 0;
};

struct Windows {
  TMainFrame* main = nullptr;
  TJournalFrame* journal = nullptr;
  TObVedFrame* sheet = nullptr;
};

// Both windows and the journal's entries pane painted.
void PaintBoth(const Windows& w) {
  bench::Pump();
  THozOpGrid* j = w.journal->Journal();
  UpdateWindow(w.journal->Window);
  UpdateWindow(j->Window);
  if (j->EntriesGrid) UpdateWindow(j->EntriesGrid->Window);
  UpdateWindow(w.sheet->Window);
  UpdateWindow(w.sheet->Sheet()->Window);
}

// The refresh command of each window, as its menu sends it.
Round RefreshCommands(const Windows& w) {
  Round r;
  double w0 = Now(), c0 = ThreadCpu();
  SendMessageA(w.journal->Window, WM_COMMAND, CmdGridRefresh, 0);
  SendMessageA(w.sheet->Window, WM_COMMAND, CmdGridRefresh, 0);
  PaintBoth(w);
  r.wall = Now() - w0;
  r.cpu = ThreadCpu() - c0;
  return r;
}

// The check boxes of a page in creation order.
std::vector<HWND> CheckBoxes(HWND page) {
  std::vector<HWND> out;
  EnumChildWindows(
      page,
      [](HWND c, LPARAM p) {
        char name[32] = "";
        GetClassNameA(c, name, sizeof name);
        LONG type = GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK;
        if (_stricmp(name, "Button") == 0 && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX))
          reinterpret_cast<std::vector<HWND>*>(p)->push_back(c);
        return TRUE;
      },
      LPARAM(&out));
  return out;
}

// A box clicked as the user clicks it.
bool Toggle(TSettingsNotebook* d, int index) {
  std::vector<HWND> boxes = CheckBoxes(d->CurrentPage()->Window);
  if (int(boxes.size()) <= index) return false;
  HWND b = boxes[index];
  SendMessageA(b, BM_SETCHECK, SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  SendMessageA(GetParent(b), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED), LPARAM(b));
  return true;
}

void ChooseTab(TSettingsNotebook* d, int index) {
  NMHDR n{d->Tabs->Window, 0, UINT(TCN_SELCHANGING)};
  SendMessageA(d->Window, WM_NOTIFY, 0, LPARAM(&n));
  SendMessageA(d->Tabs->Window, TCM_SETCURSEL, WPARAM(index), 0);
  n.code = UINT(TCN_SELCHANGE);
  SendMessageA(d->Window, WM_NOTIFY, 0, LPARAM(&n));
  bench::Pump();
}

struct NotebookRound {
  Round time, closed;  // closed: OK until the notebook is gone, before the notices
  bool changed = false, applied = false, sheetInvalidated = false;
  std::vector<WPARAM> notices;
};

// The notebook opened on its journal page, the document column and the
// thousands separator of sums clicked, then OK timed until both windows are
// painted.
NotebookRound NotebookOk(const Windows& w) {
  NotebookRound r;
  double w0 = 0, c0 = 0;
  uint16_t flags = JournalDisplayFlags(), switches = NumberFormatSettings.switches;
  SetModalScript([&](const TModalRequest& q) {
    if (q.kind != TModalKind::Dialog) {
      std::printf("  box: %s\n", trw::AnsiToUtf8(q.text.empty() ? q.caption : q.text).c_str());
      return IDOK;
    }
    auto* d = dynamic_cast<TSettingsNotebook*>(static_cast<TUiObject*>(q.dialog));
    if (!d || !d->OpenForScript() || !d->CurrentPage()) return IDCANCEL;
    bool ok = Toggle(d, 1);  // "Номер документа"
    ChooseTab(d, spFormats);
    ok = ok && d->CurrentPage() && Toggle(d, 0);  // "Выделение тысяч"
    if (!ok) {
      SendMessageA(d->Window, WM_COMMAND, IDCANCEL, LPARAM(GetDlgItem(d->Window, IDCANCEL)));
      return IDCANCEL;
    }
    w0 = Now();
    c0 = ThreadCpu();
    SendMessageA(d->Window, WM_COMMAND, IDOK, LPARAM(GetDlgItem(d->Window, IDOK)));
    return IDOK;
  });
  TCompilerSettings compiler = GetCompilerSettings();
  r.applied = ShowSettings(spJournal, &compiler);
  SetModalScript(nullptr);
  r.closed.wall = Now() - w0;
  r.closed.cpu = ThreadCpu() - c0;
  // The notices the apply raised, handled by the main window as its loop would.
  MSG msg;
  std::vector<MSG> posted;
  while (PeekMessageA(&msg, w.main->Window, kAppNotifyMessage, kAppNotifyMessage, PM_REMOVE)) posted.push_back(msg);
  for (MSG& m : posted) {
    r.notices.push_back(m.wParam);
    DispatchMessageA(&m);
  }
  r.sheetInvalidated = GetUpdateRect(w.sheet->Sheet()->Window, nullptr, FALSE) != 0;
  PaintBoth(w);
  r.time.wall = Now() - w0;
  r.time.cpu = ThreadCpu() - c0;
  r.changed = JournalDisplayFlags() == (flags ^ jfDocument) && NumberFormatSettings.switches == (switches ^ kNfSepInSums);
  return r;
}

std::string gUserIni;

}  // namespace

int main(int argc, char** argv) {
  int operations = argc > 1 ? std::atoi(argv[1]) : 250000;
  int accounts = argc > 2 ? std::atoi(argv[2]) : 10000;
  BindLangLibrary();
  SetDefaultAppFonts();
  CreateMainFonts();
  bench::LayerFolder folder("trwset");
  Check(folder.ok, "database folder");
  // The program's settings file, written by the apply, in the bench folder.
  gUserIni = folder.folder + "\\TRW.INI";
  TAppIniNames names;
  names.UserIniName = [](std::string* name) {
    *name = gUserIni;
    return true;
  };
  names.DatabaseIniName = [](uint32_t, std::string* name) {
    *name = gUserIni;
    return true;
  };
  SetAppIniNames(names);
  Check(bench::OpenJournalTables(folder.db, true), "tables");
  UserDb->CurrentUser->Rights = kAdminRights;
  double start = Now();
  int32_t entries = 0;
  Chart chart = MakeBooksInUse(accounts, operations, entries, 0);
  std::printf("settings_bench: %d operations, %d entries, %zu leaf accounts (made in %.1f s)\n", operations, entries,
              chart.leaves.size(), Now() - start);

  bench::BenchApp app;
  BenchCommands commands;
  THotkeyList hotkeys;
  TMenuNode* tree = BuildMainMenuItems();
  Windows w;
  w.main = new TMainFrame(&commands, tree, "main", &hotkeys);
  FreeMenuTree(tree);
  w.main->X = w.main->Y = 0;
  w.main->W = 1000;
  w.main->H = 740;
  bool refused = false;
  app.CreateChecked(w.main, refused);
  app.MainWindow = w.main;
  ShowWindow(w.main->Window, SW_SHOW);
  bench::Pump();

  // The journal with its entries pane; the sheet of a quarter, every account with its group levels.
  SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfFirstSum);
  w.journal = OpenJournal();
  Check(w.journal && w.journal->Journal(), "journal window");
  SetSettingsWord(ReportingBlock, kReportPeriodStartByte, EncodeDayNum(1, 4, 2026));
  SetSettingsWord(ReportingBlock, kReportPeriodEndByte, EncodeDayNum(1, 7, 2026));
  SetSettingsWord(ReportingBlock, kReportFlagsByte, uint16_t(1 | rfExpandedChart | rfShowUnused));
  ReportingBlock[kMaxCorrOrderByte] = 3;
  w.sheet = OpenObVed(nullptr, true);
  Check(w.sheet && w.sheet->Sheet(), "turnover sheet");
  PaintBoth(w);
  std::printf("  journal %d rows, turnover sheet %d rows\n", w.journal->Journal()->RowCount(),
              w.sheet->Sheet()->RowCount());
  RefreshCommands(w);  // warm: both windows read once more

  constexpr int kRounds = 10;
  Round refresh[kRounds];
  NotebookRound ok[kRounds];
  for (int i = 0; i < kRounds; ++i) {
    refresh[i] = RefreshCommands(w);
    ok[i] = NotebookOk(w);
    if (!bench::Expect(ok[i].applied && ok[i].changed, "the notebook applied the changed flag and format")) break;
  }
  std::printf("  %-5s %-34s %-34s %s\n", "round", "refresh commands: wall, processor", "OK until painted: wall, processor",
              "of it until the notebook closed; notices");
  Round a, b, closed;
  for (int i = 0; i < kRounds; ++i) {
    std::string notices;
    for (WPARAM n : ok[i].notices) notices += " " + std::to_string(n);
    std::printf("  %5d %9.3f s %9.3f s %14s %9.3f s %9.3f s %14s %.3f s, %.3f s;%s%s\n", i + 1, refresh[i].wall,
                refresh[i].cpu, "", ok[i].time.wall, ok[i].time.cpu, "", ok[i].closed.wall, ok[i].closed.cpu,
                notices.c_str(), ok[i].sheetInvalidated ? "" : " (sheet not invalidated)");
    a.wall += refresh[i].wall;
    a.cpu += refresh[i].cpu;
    b.wall += ok[i].time.wall;
    b.cpu += ok[i].time.cpu;
    closed.wall += ok[i].closed.wall;
    closed.cpu += ok[i].closed.cpu;
  }
  std::printf("  totals: refresh commands %.3f s wall %.3f s processor; OK %.3f s wall %.3f s processor, "
              "of it until the notebook closed %.3f s wall %.3f s processor\n",
              a.wall, a.cpu, b.wall, b.cpu, closed.wall, closed.cpu);
  std::printf("  ratio OK / refresh commands: %.3f wall, %.3f processor (goal 1.2)\n", a.wall > 0 ? b.wall / a.wall : 0.0,
              a.cpu > 0 ? b.cpu / a.cpu : 0.0);

  TUiObject::Free(w.main);
  app.MainWindow = nullptr;
  bench::Pump();
  bench::CloseJournalTables();
  return bench::Outcome();
}
