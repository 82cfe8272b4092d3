/*
 * Chooses printers and runs print jobs. TPrinterChoice owns the DEVMODE and DEVNAMES memory the
 * system's print dialog works on and makes device contexts from it. TPrintJob::PrintWithOptions
 * sets pages and copies there, gets a context, lets PrintPages spool the layout and puts the
 * former printer back. During the run an abort dialog notes a stop request in abortedDC, which
 * PrintAbortProc reads while it pumps messages. PrintSettingsInit must come first: it creates the
 * shared PrinterChoice, without which PrintWithOptions answers false.
 */
#include "tables/PrintJob.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/EnvLib.h"

#include "core/MessageBox.h"
#include "core/SmallText.h"
#include "core/Text1251.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiObject.h"
#include "winframe/TUiValueBox.h"

TPrinterChoice* PrinterChoice = nullptr;
TPageSetup DefaultPrintSettings{};

namespace {

// Printer drivers may change the current folder inside the system's dialogs.
class TKeepCurrentDir {
 public:
  // Remembers the folder for the length of one block; the destructor sets it only when it has
  // changed.
  TKeepCurrentDir() { GetCurrentDirectoryA(MAX_PATH, dir_); }
  ~TKeepCurrentDir() {
    char now[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, now);
    if (std::strcmp(now, dir_) != 0) SetCurrentDirectoryA(dir_);
  }

 private:
  char dir_[MAX_PATH] = {};
};

// The system's dialogs are owned by a top-level window: a child owner would be
// disabled and activated in the frame's place.
HWND OwnerHandle(TUiObject* window) {
  // A child window gives the top-level window above it; without a window, or with one not yet
  // created, the main window serves.
  HWND owner = window && window->Window ? GetAncestor(window->Window, GA_ROOT) : nullptr;
  return owner ? owner : MainWindowHandle();
}

HDC abortedDC = nullptr;

bool SystemPrintDlg(PRINTDLGA* dialog, DWORD& error) {
  const bool ok = PrintDlgA(dialog) != 0;
  // The extended error belongs to the last common dialog call, so it is read at once. It is 0 when
  // the user just cancelled, which is how callers tell a cancel from a failure.
  error = ok ? 0 : CommDlgExtendedError();
  return ok;
}

TPrintDlgCall printDlgCall = SystemPrintDlg;

template <typename F>
F EnvEntry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetEnvProc(name)));
}

}  // namespace

// Null puts the system's dialog back, so printDlgCall can be called without a test.
void SetPrintDlgCall(TPrintDlgCall call) { printDlgCall = call ? call : SystemPrintDlg; }

//--- printer names through the environment library

std::string GetSysDefaultPrinterName() {
  // A missing entry leaves the zeroed buffer alone and the answer is an empty name. Reading stops
  // at 255 characters even if the buffer is filled to the end.
  auto entry = EnvEntry<BOOL(WINAPI*)(char*)>("envPrnGetSysDefaultPrinterName");
  char buffer[256] = {};
  if (entry) entry(buffer);
  return std::string(buffer, strnlen(buffer, 255));
}

std::string EnvGetAppDefaultPrinterName(HGLOBAL devNames, HGLOBAL devMode) {
  auto entry = EnvEntry<BOOL(WINAPI*)(HGLOBAL, HGLOBAL, char*)>("envPrnGetAppDefaultPrinterName");
  char buffer[256] = {};
  if (entry) entry(devNames, devMode, buffer);
  return std::string(buffer, strnlen(buffer, 255));
}

// The handles are passed by address, so the entry can replace them; the caller must use the values
// found there afterwards.
bool EnvSetAppDefaultPrinter(HGLOBAL& devNames, HGLOBAL& devMode, const std::string& name) {
  auto entry = EnvEntry<BOOL(WINAPI*)(HGLOBAL*, HGLOBAL*, const char*)>("envPrnSetAppDefaultPrinter");
  if (!entry) return false;
  char buffer[256] = {};
  // At most 255 bytes are copied into 256 zeroed ones, so the name keeps its closing zero.
  std::memcpy(buffer, name.data(), std::min<size_t>(name.size(), 255));
  return entry(&devNames, &devMode, buffer) != FALSE;
}

bool ListAllPrinterNames(int list) {
  auto entry = EnvEntry<BOOL(WINAPI*)(int)>("envPrnGetAllPrinterNames");
  return entry && entry(list) != FALSE;
}

//--- copies and paper of a DEVMODE

int GetDevModeCopies(HGLOBAL devMode) {
  auto mode = devMode ? static_cast<DEVMODEA*>(GlobalLock(devMode)) : nullptr;
  if (!mode) return 1;
  // dmCopies means something only when its bit in dmFields is set; without the bit, or without a
  // DEVMODE, the count is 1.
  const int copies = (mode->dmFields & DM_COPIES) ? mode->dmCopies : 1;
  GlobalUnlock(devMode);
  return copies;
}

void SetDevModeCopies(HGLOBAL devMode, int copies) {
  auto mode = devMode ? static_cast<DEVMODEA*>(GlobalLock(devMode)) : nullptr;
  if (!mode) return;
  // Drivers look at dmFields first, and without this bit the count would be ignored.
  mode->dmFields |= DM_COPIES;
  mode->dmCopies = short(copies);
  GlobalUnlock(devMode);
}

namespace {

// Up to three paper numbers share one size; unused places hold 0. The sides are whole millimetres.
struct TPaperEntry {
  int numbers[3];
  int w, h;
};
// Inches at 25 millimetres to the inch, as MulDiv rounds them.
constexpr int Inch(int numerator, int denominator) { return (numerator * 25 * 2 + denominator) / (2 * denominator); }
// Inch rounds to the nearest millimetre at 25 to the inch: Inch(17, 2) is (17 * 50 + 2) / 4 = 213,
// and Inch(11, 1) is (11 * 50 + 1) / 2 = 275.
const TPaperEntry kPapers[] = {
    {{1, 2, 18}, Inch(17, 2), Inch(11, 1)}, {{3, 17, 0}, Inch(11, 1), Inch(17, 1)},
    {{4, 0, 0}, Inch(17, 1), Inch(11, 1)},  {{5, 0, 0}, Inch(17, 2), Inch(14, 1)},
    {{6, 0, 0}, Inch(11, 2), Inch(17, 2)},  {{7, 0, 0}, Inch(15, 2), Inch(21, 2)},
    {{8, 0, 0}, 297, 420},                  {{9, 10, 0}, 210, 297},
    {{11, 0, 0}, 148, 210},                 {{12, 0, 0}, 250, 354},
    {{13, 0, 0}, 182, 257},                 {{14, 0, 0}, Inch(17, 2), Inch(13, 1)},
    {{15, 0, 0}, 215, 275},                 {{16, 0, 0}, Inch(10, 1), Inch(14, 1)},
    {{19, 0, 0}, Inch(31, 8), Inch(71, 8)}, {{20, 0, 0}, Inch(33, 8), Inch(19, 2)},
    {{21, 0, 0}, Inch(9, 2), Inch(83, 8)},  {{22, 0, 0}, Inch(9, 2), Inch(11, 1)},
    {{23, 0, 0}, Inch(5, 1), Inch(23, 2)},
};

}  // namespace

// Sides written in the DEVMODE itself go before the paper number and come in tenths: 2100 is 210
// mm. The table fills only a side still 0, and a number it lacks leaves that side 0. Landscape is
// reported but the sides are not swapped here.
void DevModePaperSizeMM(const DEVMODEA& mode, int& width, int& height, bool& landscape) {
  width = height = 0;
  landscape = (mode.dmFields & DM_ORIENTATION) && mode.dmOrientation == DMORIENT_LANDSCAPE;
  if (mode.dmFields & DM_PAPERWIDTH) width = mode.dmPaperWidth / 10;
  if (mode.dmFields & DM_PAPERLENGTH) height = mode.dmPaperLength / 10;
  if ((width == 0 || height == 0) && (mode.dmFields & DM_PAPERSIZE)) {
    for (const TPaperEntry& e : kPapers) {
      if (std::find(std::begin(e.numbers), std::end(e.numbers), mode.dmPaperSize) == std::end(e.numbers)) continue;
      if (width == 0) width = e.w;
      if (height == 0) height = e.h;
      break;
    }
  }
}

//--- TPrinterChoice

TPrinterChoice::TPrinterChoice() {
  // The options come first because loading the default printer passes them to the dialog call.
  ResetOptions();
  LoadDefaultPrinter();
}

TPrinterChoice::~TPrinterChoice() {
  // While another printer is switched in, the original handles are kept aside. Restoring frees the
  // temporary pair and brings the originals back, and the lines below then free those.
  RestorePrinter();
  if (DevMode) GlobalFree(DevMode);
  if (DevNames) GlobalFree(DevNames);
}

void TPrinterChoice::ResetOptions() {
  Flags = PD_HIDEPRINTTOFILE | PD_COLLATE;
  if (IsVistaOrLater()) Flags |= PD_USEDEVMODECOPIESANDCOLLATE;
  // 0xFFFF stands for a range not set; PrintWithOptions reads it in MaxPage as an open end.
  MinPage = MaxPage = FromPage = ToPage = 0xFFFF;
  Copies = 1;
  LastError = 0;
}

void TPrinterChoice::LoadDefaultPrinter() {
  // PD_RETURNDEFAULT fails unless both handles are null, so the old ones are freed and cleared
  // first. With this flag the system shows no dialog and only fills the handles.
  if (DevMode) GlobalFree(DevMode);
  if (DevNames) GlobalFree(DevNames);
  DevMode = DevNames = nullptr;
  bool ok = false;
  CallPrintDlg(nullptr, PD_RETURNDEFAULT, ok);
}

// The one way to the system's print dialog: it copies the fields in, makes the call and copies
// them out. The context it returns, if one was asked for, belongs to the caller.
HDC TPrinterChoice::CallPrintDlg(TUiObject* window, uint32_t flags, bool& ok) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = OwnerHandle(window);
  pd.hDevMode = DevMode;
  pd.hDevNames = DevNames;
  pd.Flags = flags;
  pd.nFromPage = FromPage;
  pd.nToPage = ToPage;
  pd.nMinPage = MinPage;
  pd.nMaxPage = MaxPage;
  pd.nCopies = IsVistaOrLater() ? WORD(std::max<int>(Copies, GetDevModeCopies(DevMode))) : Copies;
  DWORD error = 0;
  {
    TKeepCurrentDir keep;
    ok = printDlgCall(&pd, error);
  }
  // Taken back even after a failure, because the dialog may have freed or replaced the memory and
  // the old handles would then be stale. The other fields keep their former values when the call
  // fails.
  DevMode = pd.hDevMode;
  DevNames = pd.hDevNames;
  if (!ok) {
    LastError = error;
    return nullptr;
  }
  Flags = pd.Flags;
  FromPage = pd.nFromPage;
  ToPage = pd.nToPage;
  MinPage = pd.nMinPage;
  MaxPage = pd.nMaxPage;
  Copies = IsVistaOrLater() ? 1 : pd.nCopies;
  LastError = 0;
  return pd.hDC;
}

HDC TPrinterChoice::RunPrintDialog(TUiObject* window) {
  bool ok = false;
  // Flags holds what the previous call returned, so PD_RETURNDEFAULT or PD_PRINTSETUP may still be
  // in it; left there, they would replace the print dialog with another action.
  uint32_t flags = (Flags | PD_RETURNDC) & ~uint32_t(PD_PRINTSETUP | PD_RETURNDEFAULT);
  HDC dc = CallPrintDlg(window, flags, ok);
  // The stored names say "default printer", but the system's default is now another one. Empty
  // handles make the dialog start from the present default; this is tried once.
  if (!ok && LastError == PDERR_DEFAULTDIFFERENT) {
    if (DevMode) GlobalFree(DevMode);
    if (DevNames) GlobalFree(DevNames);
    DevMode = DevNames = nullptr;
    dc = CallPrintDlg(window, flags, ok);
  }
  return dc;
}

bool TPrinterChoice::RunSetupDialog(TUiObject* window, TPageSetup* setup) {
  // The orientation goes into the DEVMODE before the dialog and comes back after it, so a change
  // made there reaches the page setup.
  PutOrientation(setup);
  bool ok = false;
  CallPrintDlg(window, PD_PRINTSETUP, ok);
  TakeOrientation(setup);
  return ok;
}

HDC TPrinterChoice::GetPrinterDC(TUiObject* window, bool showDialog, TPageSetup* setup) {
  PutOrientation(setup);
  // Without a dialog the context is made directly; if that fails the dialog opens after all, so
  // showDialog = false is no promise of silence. The orientation must be in the DEVMODE
  // beforehand, since a context takes it when it is created.
  HDC dc = showDialog ? nullptr : CreatePrinterDC();
  if (!dc) dc = RunPrintDialog(window);
  TakeOrientation(setup);
  return dc;
}

// Answers null where GetPrinterDC would open the dialog.
HDC TPrinterChoice::CreateDCQuiet(TPageSetup* setup) {
  PutOrientation(setup);
  HDC dc = CreatePrinterDC();
  TakeOrientation(setup);
  return dc;
}

HDC TPrinterChoice::CreatePrinterDC() {
  if (!DevMode) return nullptr;
  std::string driver, device, port;
  if (!GetDevNames(driver, device, port)) return nullptr;
  auto mode = static_cast<DEVMODEA*>(GlobalLock(DevMode));
  HDC dc = CreateDCA(driver.c_str(), device.c_str(), port.c_str(), mode);
  GlobalUnlock(DevMode);
  return dc;
}

bool TPrinterChoice::GetDevNames(std::string& driver, std::string& device, std::string& port) {
  if (!DevNames) return false;
  auto names = static_cast<DEVNAMES*>(GlobalLock(DevNames));
  if (!names) return false;
  const char* base = reinterpret_cast<const char*>(names);
  // The offsets count from the start of the DEVNAMES block. The names are copied, at most 127
  // characters each, so they stay usable after the unlock.
  auto take = [&](WORD offset) { return std::string(base + offset, strnlen(base + offset, 127)); };
  driver = take(names->wDriverOffset);
  device = take(names->wDeviceOffset);
  port = take(names->wOutputOffset);
  GlobalUnlock(DevNames);
  return true;
}

std::string TPrinterChoice::GetDeviceName() {
  std::string driver, device, port;
  GetDevNames(driver, device, port);
  return device;
}

std::string TPrinterChoice::GetPortName() {
  std::string driver, device, port;
  GetDevNames(driver, device, port);
  return port;
}

std::string TPrinterChoice::GetPrinterTitle() {
  return GetDeviceName() + " " + "на"_ru + " " + GetPortName();
}

std::string TPrinterChoice::GetAppDefaultPrinterName() { return EnvGetAppDefaultPrinterName(DevNames, DevMode); }

void TPrinterChoice::SetCopies(int copies) {
  Copies = uint16_t(copies);
  if (IsVistaOrLater()) SetDevModeCopies(DevMode, copies);
}

bool TPrinterChoice::SelectPrinterByName(const std::string& name) {
  if (!EnvSetAppDefaultPrinter(DevNames, DevMode, name)) return false;
  // Success sets flags, page range and copies back to their starting values, so a caller must set
  // its own after choosing the printer.
  ResetOptions();
  return true;
}

bool TPrinterChoice::SwitchPrinter(const std::string& name) {
  // One level only: a second switch is refused until RestorePrinter, or the original handles would
  // be lost.
  if (saved_) return false;
  saved_ = new (std::nothrow) TSaved{Flags, Copies, MinPage, MaxPage, FromPage, ToPage, DevMode, DevNames};
  if (!saved_) return false;
  // The saved record owns the old handles now; clearing them makes the choice below build a new
  // pair and leave the old one alone. If that choice fails the saved state remains, so the caller
  // must still call RestorePrinter.
  DevMode = DevNames = nullptr;
  return SelectPrinterByName(name);
}

// Does nothing when no switch was made, so the destructor and the end of a job can call it without
// asking.
void TPrinterChoice::RestorePrinter() {
  if (!saved_) return;
  if (DevMode) GlobalFree(DevMode);
  if (DevNames) GlobalFree(DevNames);
  Flags = saved_->Flags;
  Copies = saved_->Copies;
  MinPage = saved_->MinPage;
  MaxPage = saved_->MaxPage;
  FromPage = saved_->FromPage;
  ToPage = saved_->ToPage;
  DevMode = saved_->DevMode;
  DevNames = saved_->DevNames;
  LastError = 0;
  delete saved_;
  saved_ = nullptr;
}

// Looks for the size in the DEVMODE and the paper table, then at the driver, and last takes A4,
// 210 by 297.
void TPrinterChoice::GetPaperSizeMM(int& width, int& height) {
  width = height = 0;
  bool landscape = false;
  auto mode = DevMode ? static_cast<DEVMODEA*>(GlobalLock(DevMode)) : nullptr;
  if (mode) {
    DevModePaperSizeMM(*mode, width, height, landscape);
    if ((width == 0 || height == 0) && (mode->dmFields & DM_PAPERSIZE)) {
      // The printer knows its own paper numbers, in tenths of a millimetre.
      const std::string port = GetPortName();
      const char* device = reinterpret_cast<const char*>(mode->dmDeviceName);
      // With no buffer the call returns how many papers there are; a failure is negative and skips
      // the search.
      const int n = DeviceCapabilitiesA(device, port.c_str(), DC_PAPERS, nullptr, mode);
      if (n > 0) {
        // The two lists run side by side: the size at place i belongs to the paper number at place
        // i.
        std::vector<WORD> numbers(size_t(n), 0);
        std::vector<POINT> sizes(size_t(n), POINT{0, 0});
        DeviceCapabilitiesA(device, port.c_str(), DC_PAPERS, reinterpret_cast<char*>(numbers.data()), mode);
        DeviceCapabilitiesA(device, port.c_str(), DC_PAPERSIZE, reinterpret_cast<char*>(sizes.data()), mode);
        for (int i = 0; i < n; ++i) {
          if (numbers[size_t(i)] != mode->dmPaperSize) continue;
          width = sizes[size_t(i)].x / 10;
          height = sizes[size_t(i)].y / 10;
          break;
        }
      }
    }
    GlobalUnlock(DevMode);
  }
  if (width == 0) width = 210;
  if (height == 0) height = 297;
  // The sides are upright until here, so the swap comes last and applies to the A4 fallback too.
  if (landscape) std::swap(width, height);
}

void TPrinterChoice::PutOrientation(TPageSetup* setup) {
  if (!setup || !DevMode) return;
  auto mode = static_cast<DEVMODEA*>(GlobalLock(DevMode));
  if (!mode) return;
  mode->dmOrientation = (setup->Flags & kPageLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  GlobalUnlock(DevMode);
}

// The reverse of PutOrientation. Without a setup or a DEVMODE, or when it cannot be locked, the
// setup keeps its orientation.
void TPrinterChoice::TakeOrientation(TPageSetup* setup) {
  if (!setup || !DevMode) return;
  auto mode = static_cast<DEVMODEA*>(GlobalLock(DevMode));
  if (!mode) return;
  if (mode->dmOrientation == DMORIENT_LANDSCAPE)
    setup->Flags |= kPageLandscape;
  else
    setup->Flags &= ~kPageLandscape;
  GlobalUnlock(DevMode);
}

// A repeated call keeps the existing object and its chosen printer.
void PrinterChoiceInit() {
  if (!PrinterChoice) PrinterChoice = new TPrinterChoice;
}

void PrinterChoiceDone() {
  delete PrinterChoice;
  PrinterChoice = nullptr;
}

//--- print settings

bool PageSetupFits(const TPageSetup& setup, int paperWidthMm, int paperHeightMm, uint16_t& reasonTextId) {
  if (paperWidthMm <= 0 || paperHeightMm <= 0) {
    // Reason 0 is for paper without a size and 1 for margins that do not fit; on success the
    // reason is not written.
    reasonTextId = 0;
    return false;
  }
  const bool landscape = (setup.Flags & kPageLandscape) != 0;
  // The paper is given upright and turned for landscape: A4 is then tested as 297 wide and 210
  // high.
  const int w = landscape ? paperHeightMm : paperWidthMm, h = landscape ? paperWidthMm : paperHeightMm;
  // Something must remain between the margins: on 210 mm, 100 and 110 are refused because nothing
  // is left.
  if (setup.Left < 0 || setup.Right < 0 || setup.Top < 0 || setup.Bottom < 0 ||
      setup.Left + setup.Right >= w || setup.Top + setup.Bottom >= h) {
    reasonTextId = 1;
    return false;
  }
  return true;
}

void PrintSettingsInit() {
  LoadPrinterDefaults(DefaultPrintSettings);
  // Margins that leave no room on A4 fall back to the defaults: the printout
  // would otherwise divide by an empty page.
  uint16_t reason = 0;
  if (!PageSetupFits(DefaultPrintSettings, 210, 297, reason)) {
    // The user's flags are kept over the reset, so only the rest of the setup goes back to the
    // defaults.
    const uint32_t flags = DefaultPrintSettings.Flags;
    DefaultPageSetup(DefaultPrintSettings, false);
    DefaultPrintSettings.Flags = flags;
    ShowMessageBox(nullptr, "Поля страницы в настройках печати не оставляют места; взяты поля по умолчанию"_ru,
                   kMbWarning);
  }
  PrinterChoiceInit();
}

void PrintSettingsSave() { SavePrinterDefaults(DefaultPrintSettings); }

void PrintSettingsDone() { PrinterChoiceDone(); }

//--- abort dialog

void SetAbortedDC(HDC dc) { abortedDC = dc; }
HDC GetAbortedDC() { return abortedDC; }

TPrintAbortDialog::TPrintAbortDialog(TUiObject* parent, int pages, HDC dc, const std::string& port,
                                     const std::string& device, const char* document)
    : TUiDialog(parent, "Печать"_ru, 1), PrinterDC(dc), PageCount(uint16_t(pages)) {
  lines_[0] = std::string(document ? document : "").substr(0, 31);
  lines_[1] = std::string("на"_ru) + " " + device + " " + "на"_ru + " " + port;
  TUiValueBox::Construct(this, lines_[0].c_str(), 2, 2, 40);
  TUiValueBox::Construct(this, lines_[1].c_str(), 2, 3, 40);
  Counter = TUiValueBox::Construct(this, "", 2, 4, 30);
  AddStdButtons(0x800);
}

void TPrintAbortDialog::AfterCreate() {
  TUiDialog::AfterCreate();
  // The dialog must last as long as the run, since PrintPages still writes the page number to it
  // and frees it itself; its close command is therefore greyed.
  EnableMenuItem(GetSystemMenu(Window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

// Only notes the wish to stop. PrintAbortProc finds it when the spooler calls it or at the check
// after each page.
void TPrintAbortDialog::HandleCommand(TUiMessage& m) {
  // Stop, Enter and Escape all stop the run; the dialog stays until it ends.
  SetAbortedDC(PrinterDC);
  m.Result = 0;
}

void TPrintAbortDialog::ShowPage(int page) {
  if (!Counter) return;
  char text[64];
  std::snprintf(text, sizeof text, "Страница %d из %d"_ru, page, std::max<int>(PageCount, 1));
  PStr shown{std::string_view(text)};
  Counter->UpdateText(shown);
}

// Printing holds the program's thread, so this loop delivers the messages that let the Stop button
// work. FALSE tells the system to cancel the job.
BOOL CALLBACK PrintAbortProc(HDC dc, int error) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (UiApplication && UiApplication->FilterMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The value -1 stops a job on any context. The request is used up here, so it cannot stop a
  // later job.
  if (abortedDC == dc || abortedDC == reinterpret_cast<HDC>(-1)) {
    abortedDC = nullptr;
    return FALSE;
  }
  // Being short of disk space for the moment is no reason to stop, as the spooler may free some;
  // other errors end the job.
  return error == 0 || error == SP_OUTOFDISK;
}

//--- print job

TPrintAbortDialog* TPrintJob::Start(TUiObject* window, const char* document, int pages, HDC dc) {
  std::string device = PrinterChoice ? PrinterChoice->GetDeviceName() : "";
  std::string port = PrinterChoice ? PrinterChoice->GetPortName() : "";
  auto dialog = new TPrintAbortDialog(window, pages, dc, port, device, document);
  // A dialog that cannot be built is freed here, and the null answer makes PrintPages give up
  // before anything is spooled.
  if (dialog->Status != 0 || !dialog->CreateHandle()) {
    TUiObject::Free(dialog);
    return nullptr;
  }
  ShowWindow(dialog->Window, SW_SHOW);
  return dialog;
}

void TPrintJob::ReportError(TUiObject* window, TPageLayout*) {
  ShowMessageBox(window, Status == SP_USERABORT ? "Печать прервана"_ru : "Ошибка печати: задание не выполнено"_ru,
                 Status == SP_USERABORT ? kMbWarning : kMbError);
}

bool TPrintJob::Print(TUiObject* window, TPageLayout* layout, bool showDialog) {
  // The -1 values leave the page range and the page count to the layout.
  return PrintWithOptions(window, layout, showDialog, -1, -1, -1, nullptr);
}

bool TPrintJob::PrintWithOptions(TUiObject* window, TPageLayout* layout, bool showDialog, int minPage, int maxPage,
                                 int pageCount, const TPrintOptions* options) {
  if (!window || !layout || !PrinterChoice) return false;
  TPrinterChoice& choice = *PrinterChoice;
  bool ok = false;
  if (options && !options->PrinterName.empty() && !choice.SwitchPrinter(options->PrinterName)) {
    // SwitchPrinter may fail after putting the old printer aside, so it has to be brought back
    // here.
    choice.RestorePrinter();
    return false;
  }
  if (minPage < 1 || maxPage < 1) {
    // A last page of -1 turns into 0xFFFF as an unsigned 16-bit number, which further down means
    // no known end.
    int16_t first = 1, last = -1;
    layout->GetPageRange(first, last);
    choice.MinPage = uint16_t(first);
    choice.MaxPage = uint16_t(last);
  } else {
    choice.MinPage = uint16_t(minPage);
    choice.MaxPage = uint16_t(maxPage);
  }
  // The two flags exclude each other: PD_NOSELECTION disables the dialog's selection choice and
  // PD_SELECTION chooses it.
  if (layout->Switches[kLayoutSelection]) {
    choice.ClearFlags(PD_NOSELECTION);
    choice.SetFlags(PD_SELECTION);
  } else {
    choice.ClearFlags(PD_SELECTION);
    choice.SetFlags(PD_NOSELECTION);
  }
  bool rangeGiven = false;
  if (choice.MinPage != 0) {
    choice.ClearFlags(PD_NOPAGENUMS);
    if (options && options->FirstPage > 0 && options->LastPage > 0) {
      choice.FromPage = uint16_t(options->FirstPage);
      choice.ToPage = uint16_t(options->LastPage);
      choice.SetFlags(PD_PAGENUMS);
      rangeGiven = true;
    } else if (layout->LastPage() > 0) {
      choice.FromPage = uint16_t(layout->LastPage());
      choice.ToPage = choice.MaxPage;
      choice.SetFlags(PD_PAGENUMS);
    }
    // The system's dialog refuses to open when the range lies outside the limits: with limits 1 to
    // 10, a wish for 3 to 12 becomes 3 to 10. clamp needs MinPage not above MaxPage.
    choice.FromPage = std::clamp(choice.FromPage, choice.MinPage, choice.MaxPage);
    choice.ToPage = std::clamp(choice.ToPage, choice.MinPage, choice.MaxPage);
  } else {
    choice.SetFlags(PD_NOPAGENUMS);
  }
  // Must follow SwitchPrinter, which sets the count back to 1.
  if (options && options->Copies > 0) choice.SetCopies(options->Copies);
  HDC dc = choice.GetPrinterDC(window, showDialog, layout->Setup);
  if (dc) {
    // The layout needs the printer's context before its pages are counted below.
    layout->SetDC(dc);
    // "All" chosen in the dialog over a selection: the pages are those of the
    // whole layout, counted after the switch is cleared.
    if (showDialog && !(choice.Flags & PD_SELECTION) && layout->Switches[kLayoutSelection]) {
      layout->Switches[kLayoutSelection] = 0;
      layout->ResetPages();
    }
    const int pages = pageCount > 0 ? pageCount : std::max<int>(1, layout->PageCount());
    unsigned first, last;
    // The numbers count only when the user could see them in the dialog or the options gave them;
    // otherwise the layout's whole range is printed.
    if ((showDialog || rangeGiven) && (choice.Flags & PD_PAGENUMS)) {
      first = choice.FromPage;
      last = choice.ToPage;
    } else if (choice.MaxPage == 0xFFFF) {
      first = 1;
      // The layout takes page numbers as signed 16-bit values, so this is the largest; the cut to
      // the page count follows.
      last = 0x7FFF;
    } else {
      first = choice.MinPage;
      last = choice.MaxPage;
    }
    // Both ends are cut to the pages there are: 5 to 40 of 12 pages becomes 5 to 12.
    first = std::min(first, unsigned(pages));
    last = std::min(last, unsigned(pages));
    ok = PrintPages(window, layout, int(first), int(last), options ? options->OutputFile : std::string());
    // The layout must let go of the context before it is deleted.
    layout->SetDC(nullptr);
    DeleteDC(dc);
  } else if (choice.LastError == PDERR_NODEFAULTPRN || choice.LastError == PDERR_NODEVICES) {
    ShowMessageBox(window, "Принтер не установлен"_ru, kMbError);
  } else if (choice.LastError != 0) {
    // A cancelled dialog leaves no error and no message.
    ShowMessageBox(window, "Принтер недоступен"_ru, kMbError);
  }
  // Reached whether the printing went well, failed or was cancelled; without a switched printer it
  // does nothing.
  choice.RestorePrinter();
  return ok;
}

namespace {

// The band's kind of output: with BANDINFO the driver says; without it the
// first band of a page that covers it all is text, later ones graphics or both.
uint32_t BandKind(HDC dc, bool bandInfo, const RECT& band, SIZE page, bool firstBand, uint32_t flags) {
  if (bandInfo) {
    struct {
      BOOL graphics, text;
      RECT rect;
    } info{};
    Escape(dc, BANDINFO, 0, nullptr, &info);
    // The lowest two bits say what to draw, 1 graphics and 2 text; the bits above them pass
    // through unchanged.
    return (flags & ~3u) | (info.graphics ? 1 : 0) | (info.text ? 2 : 0);
  }
  if (firstBand && band.left <= 0 && band.top <= 0 && band.right >= page.cx && band.bottom >= page.cy)
    return (flags & ~3u) | 2;
  // After a graphics-only band the kind stays as it is; otherwise the band gets both bits, so 2
  // becomes 3.
  return (flags & 3u) == 1 ? flags : (flags | 3u);
}

}  // namespace

bool TPrintJob::PrintPages(TUiObject* window, TPageLayout* layout, int first, int last, const std::string& outputFile) {
  if (!window || !layout) return false;
  // A stop request left from an earlier run would otherwise end this one at once.
  SetAbortedDC(nullptr);
  // Above 0 the run goes on; 0 or less is a spooler error or a stop, and each loop below tests it.
  Status = 1;
  HWND focus = GetFocus();
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HDC dc = layout->DC;
  if (!dc) {
    SetCursor(previous);
    return false;
  }
  last = std::max(last, first);
  SIZE page{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  TPrintAbortDialog* dialog = Start(window, layout->Name, last - first + 1, dc);
  SetCursor(previous);
  if (!dialog) return false;
  HWND main = MainWindowHandle();
  // The abort procedure delivers messages during the run, so the main window is disabled to keep
  // the user from working in it. Its former state is noted, because it may have been disabled
  // already.
  const bool wasEnabled = main && IsWindowEnabled(main);
  if (main) EnableWindow(main, FALSE);
  if (SetAbortProc(dc, PrintAbortProc) > 0) {
    const bool banding = layout->Switches[kLayoutBanding] && (GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING);
    bool bandInfo = false;
    if (banding) {
      // Asks whether the driver knows BANDINFO; if not, BandKind judges by the band's rectangle.
      int escape = BANDINFO;
      bandInfo = Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<LPCSTR>(&escape), nullptr) > 0;
    }
    const uint32_t flags = PrinterChoice ? PrinterChoice->Flags : PD_COLLATE;
    const int copies = std::max<int>(1, PrinterChoice ? PrinterChoice->Copies : 1);
    // Uncollated: each page repeated within one document; collated: a document a copy.
    const bool uncollated = copies > 1 && !(flags & PD_COLLATE);
    // For 3 copies of pages 1 and 2, collated output is three documents of 1, 2; uncollated output
    // is one document of 1, 1, 1, 2, 2, 2.
    const int runs = uncollated ? 1 : copies, repeats = uncollated ? copies : 1;
    std::string document = layout->Name ? layout->Name : "";
    std::string output;
    if (!outputFile.empty()) {
      // A leading '*' gives the document's name, not a file: "*Report" prints as "Report" to the
      // printer itself, while "Report" without it is taken as the output file.
      if (outputFile[0] == '*')
        document = outputFile.substr(1);
      else
        output = outputFile;
    }
    // The spooler takes the job's name as it comes: in UTF-16 a Russian name
    // stays Russian in the queue and in the printed file.
    const std::wstring wideDocument = trw::Widen(document), wideOutput = trw::Widen(output);
    for (int run = 0; run < runs && Status > 0; ++run) {
      DOCINFOW info{};
      info.cbSize = sizeof(info);
      info.lpszDocName = wideDocument.c_str();
      info.lpszOutput = output.empty() ? nullptr : wideOutput.c_str();
      {
        TKeepCurrentDir keep;
        Status = StartDocW(dc, &info);
      }
      if (Status < 1) break;
      uint32_t pageFlags = banding ? kPrintBanding : 3;
      if (flags & PD_SELECTION) pageFlags |= kPrintSelectionOnly;
      layout->BeginPrint(first, last, pageFlags);
      // Ends early when the layout has no such page, which allows for a page count set too high.
      for (int p = first; Status > 0 && p <= last && layout->HasPage(int16_t(p)); ++p) {
        dialog->ShowPage(p);
        for (int copy = 0; copy < repeats && Status > 0; ++copy) {
          RECT band{0, 0, page.cx, page.cy};
          // The first NEXTBAND opens the page and gives its first band; without banding StartPage
          // does so and the band is the whole page.
          Status = banding ? Escape(dc, NEXTBAND, 0, nullptr, &band) : StartPage(dc);
          if (Status < 1) break;
          bool firstBand = true;
          uint32_t bandFlags = pageFlags;
          do {
            if (banding) {
              bandFlags = BandKind(dc, bandInfo, band, page, firstBand, bandFlags);
              if (layout->Switches[kLayoutGraphicsMark] && (bandFlags & 3) == 1) SetPixel(dc, 0, 0, RGB(0, 0, 0));
            }
            RECT logical = band;
            // The band comes in device pixels; the layout gets it in the context's logical units,
            // converted before BeginMapping changes them.
            DPtoLP(dc, reinterpret_cast<POINT*>(&logical), 2);
            layout->BeginMapping(dc, page);
            layout->PrintPage(dc, int16_t(p), bandFlags, logical);
            layout->EndMapping(dc);
            firstBand = false;
            // An empty rectangle means that the page is complete and already sent, so EndPage is
            // called only without banding.
            if (banding) Status = Escape(dc, NEXTBAND, 0, nullptr, &band);
          } while (banding && Status > 0 && !IsRectEmpty(&band));
          if (!banding && Status > 0) Status = EndPage(dc);
          // Not every spooler asks the abort procedure: the Stop button is heard here too.
          if (Status > 0 && !PrintAbortProc(dc, 0)) Status = SP_USERABORT;
        }
      }
      if (Status > 0) {
        // The spooler may still fail the job as it closes it.
        Status = EndDoc(dc);
        if (Status <= 0) Status = SP_ERROR;
      } else {
        // A run that stopped half-way leaves no open job in the spooler.
        AbortDoc(dc);
      }
      // Pairs with BeginPrint for each run, stopped ones included.
      layout->EndPrint();
    }
  }
  // The main window is enabled before the dialog goes; otherwise Windows could activate another
  // program's window in its place.
  if (main) EnableWindow(main, wasEnabled);
  TUiObject::Free(dialog);
  // The keys go back where they were before the run, not to a window behind.
  if (main && wasEnabled) SetActiveWindow(main);
  if (focus && IsWindow(focus)) SetFocus(focus);
  // A stop pressed too late to be noticed is dropped here.
  if (GetAbortedDC() == dc) SetAbortedDC(nullptr);
  // The message waits until the dialog is gone and the main window works again.
  if (Status <= 0) ReportError(window, layout);
  return Status > 0;
}
