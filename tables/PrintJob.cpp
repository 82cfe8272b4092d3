#include "tables/PrintJob.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/MessageBox.h"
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
  HWND owner = window && window->Window ? GetAncestor(window->Window, GA_ROOT) : nullptr;
  return owner ? owner : MainWindowHandle();
}

HDC abortedDC = nullptr;

}  // namespace

//--- TPrinterChoice

TPrinterChoice::TPrinterChoice() {
  ResetOptions();
  LoadDefaultPrinter();
}

TPrinterChoice::~TPrinterChoice() {
  if (DevMode) GlobalFree(DevMode);
  if (DevNames) GlobalFree(DevNames);
}

void TPrinterChoice::ResetOptions() {
  Flags = PD_HIDEPRINTTOFILE | PD_COLLATE;
  if (IsVistaOrLater()) Flags |= PD_USEDEVMODECOPIESANDCOLLATE;
  MinPage = MaxPage = FromPage = ToPage = 0xFFFF;
  Copies = 1;
  LastError = 0;
}

void TPrinterChoice::LoadDefaultPrinter() {
  if (DevMode) GlobalFree(DevMode);
  if (DevNames) GlobalFree(DevNames);
  DevMode = DevNames = nullptr;
  bool ok = false;
  CallPrintDlg(nullptr, PD_RETURNDEFAULT, ok);
}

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
  pd.nCopies = Copies;
  {
    TKeepCurrentDir keep;
    ok = PrintDlgA(&pd) != 0;
  }
  DevMode = pd.hDevMode;
  DevNames = pd.hDevNames;
  if (!ok) {
    LastError = CommDlgExtendedError();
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
  uint32_t flags = (Flags | PD_RETURNDC) & ~uint32_t(PD_PRINTSETUP | PD_RETURNDEFAULT);
  HDC dc = CallPrintDlg(window, flags, ok);
  if (!ok && LastError == PDERR_DEFAULTDIFFERENT) {
    if (DevMode) GlobalFree(DevMode);
    if (DevNames) GlobalFree(DevNames);
    DevMode = DevNames = nullptr;
    dc = CallPrintDlg(window, flags, ok);
  }
  return dc;
}

bool TPrinterChoice::RunSetupDialog(TUiObject* window, TPageSetup* setup) {
  PutOrientation(setup);
  bool ok = false;
  CallPrintDlg(window, PD_PRINTSETUP, ok);
  TakeOrientation(setup);
  return ok;
}

HDC TPrinterChoice::GetPrinterDC(TUiObject* window, bool showDialog, TPageSetup* setup) {
  PutOrientation(setup);
  HDC dc = showDialog ? nullptr : CreatePrinterDC();
  if (!dc) dc = RunPrintDialog(window);
  TakeOrientation(setup);
  return dc;
}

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

void TPrinterChoice::PutOrientation(TPageSetup* setup) {
  if (!setup || !DevMode) return;
  auto mode = static_cast<DEVMODEA*>(GlobalLock(DevMode));
  if (!mode) return;
  mode->dmOrientation = (setup->Flags & kPageLandscape) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  GlobalUnlock(DevMode);
}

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
    reasonTextId = 0;
    return false;
  }
  const bool landscape = (setup.Flags & kPageLandscape) != 0;
  const int w = landscape ? paperHeightMm : paperWidthMm, h = landscape ? paperWidthMm : paperHeightMm;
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
  EnableMenuItem(GetSystemMenu(Window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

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

BOOL CALLBACK PrintAbortProc(HDC dc, int error) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (UiApplication && UiApplication->FilterMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (abortedDC == dc || abortedDC == reinterpret_cast<HDC>(-1)) {
    abortedDC = nullptr;
    return FALSE;
  }
  return error == 0 || error == SP_OUTOFDISK;
}

//--- print job

TPrintAbortDialog* TPrintJob::Start(TUiObject* window, const char* document, int pages, HDC dc) {
  std::string device = PrinterChoice ? PrinterChoice->GetDeviceName() : "";
  std::string port = PrinterChoice ? PrinterChoice->GetPortName() : "";
  auto dialog = new TPrintAbortDialog(window, pages, dc, port, device, document);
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
  if (!window || !layout) return false;
  if (!PrinterChoice || (!PrinterChoice->HasPrinter() && !showDialog)) {
    // Without any printer the system's own words are shown by its dialog.
    if (PrinterChoice) PrinterChoice->LoadDefaultPrinter();
    if (!PrinterChoice || !PrinterChoice->HasPrinter()) {
      ShowMessageBox(window, "Принтер не установлен"_ru, kMbError);
      return false;
    }
  }
  int16_t minPage = 1, maxPage = -1;
  layout->GetPageRange(minPage, maxPage);
  PrinterChoice->MinPage = uint16_t(minPage);
  PrinterChoice->MaxPage = uint16_t(maxPage);
  PrinterChoice->Flags &= ~uint32_t(PD_SELECTION | PD_PAGENUMS);
  PrinterChoice->Flags |= PD_NOSELECTION;
  if (minPage != 0) {
    PrinterChoice->Flags &= ~uint32_t(PD_NOPAGENUMS);
    PrinterChoice->FromPage = uint16_t(minPage);
    PrinterChoice->ToPage = uint16_t(maxPage);
  } else {
    PrinterChoice->Flags |= PD_NOPAGENUMS;
  }
  HDC dc = PrinterChoice->GetPrinterDC(window, showDialog, layout->Setup);
  if (!dc) {
    if (PrinterChoice->LastError != 0) {
      ShowMessageBox(window, "Принтер недоступен"_ru, kMbError);
    }
    return false;
  }
  layout->SetDC(dc);
  const int pages = std::max<int>(1, layout->PageCount());
  int first = 1, last = pages;
  if (showDialog && (PrinterChoice->Flags & PD_PAGENUMS)) {
    first = PrinterChoice->FromPage;
    last = PrinterChoice->ToPage;
  }
  first = std::min(first, pages);
  last = std::min(last, pages);
  bool ok = PrintPages(window, layout, first, last);
  layout->SetDC(nullptr);
  DeleteDC(dc);
  return ok;
}

bool TPrintJob::PrintPages(TUiObject* window, TPageLayout* layout, int first, int last) {
  if (!window || !layout) return false;
  SetAbortedDC(nullptr);
  Status = 1;
  HWND focus = GetFocus();
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HDC dc = layout->DC;
  if (!dc) return false;
  last = std::max(last, first);
  SIZE page{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  TPrintAbortDialog* dialog = Start(window, layout->Name, last - first + 1, dc);
  SetCursor(previous);
  if (!dialog) return false;
  HWND main = MainWindowHandle();
  const bool wasEnabled = main && IsWindowEnabled(main);
  if (main) EnableWindow(main, FALSE);
  if (SetAbortProc(dc, PrintAbortProc) > 0) {
    const int copies = std::max<int>(1, PrinterChoice ? PrinterChoice->Copies : 1);
    for (int run = 0; run < copies && Status > 0; ++run) {
      DOCINFOA info{};
      info.cbSize = sizeof(info);
      info.lpszDocName = layout->Name ? layout->Name : "";
      {
        TKeepCurrentDir keep;
        Status = StartDocA(dc, &info);
      }
      if (Status < 1) break;
      layout->BeginPrint(first, last, 3);
      for (int p = first; Status > 0 && p <= last && layout->HasPage(int16_t(p)); ++p) {
        dialog->ShowPage(p);
        Status = StartPage(dc);
        if (Status < 1) break;
        RECT band{0, 0, page.cx, page.cy};
        DPtoLP(dc, reinterpret_cast<POINT*>(&band), 2);
        layout->BeginMapping(dc, page);
        layout->PrintPage(dc, int16_t(p), 3, band);
        layout->EndMapping(dc);
        Status = EndPage(dc);
        // Not every spooler asks the abort procedure: the Stop button is heard here too.
        if (Status > 0 && !PrintAbortProc(dc, 0)) Status = SP_USERABORT;
      }
      if (Status > 0) {
        EndDoc(dc);
      } else {
        // A run that stopped half-way leaves no open job in the spooler.
        AbortDoc(dc);
      }
      layout->EndPrint();
    }
  }
  if (main) EnableWindow(main, wasEnabled);
  TUiObject::Free(dialog);
  // The keys go back where they were before the run, not to a window behind.
  if (main && wasEnabled) SetActiveWindow(main);
  if (focus && IsWindow(focus)) SetFocus(focus);
  if (GetAbortedDC() == dc) SetAbortedDC(nullptr);
  if (Status <= 0) ReportError(window, layout);
  return Status > 0;
}
