#pragma once
// The program's printer choice, the print settings every table printout uses,
// and the print job that drives a page layout on the printer with an abort
// dialog. Preview and printing call the same layout operations in the same order.
#include <windows.h>
#include <commdlg.h>
#include <cstdint>
#include <string>

#include "core/TBaseObj.h"
#include "core/TPageLayout.h"
#include "winframe/TUiDialog.h"

class TUiObject;
class TUiValueBox;

class TPrinterChoice : public TBaseObj {
 public:
  uint32_t Flags = 0;
  uint16_t Copies = 1;
  uint16_t MinPage = 0xFFFF, MaxPage = 0xFFFF, FromPage = 0xFFFF, ToPage = 0xFFFF;
  HGLOBAL DevMode = nullptr;
  HGLOBAL DevNames = nullptr;
  uint32_t LastError = 0;

  TPrinterChoice();
  ~TPrinterChoice() override;

  void ResetOptions();
  void LoadDefaultPrinter();
  HDC CallPrintDlg(TUiObject* window, uint32_t flags, bool& ok);
  HDC RunPrintDialog(TUiObject* window);
  bool RunSetupDialog(TUiObject* window, TPageSetup* setup);
  HDC GetPrinterDC(TUiObject* window, bool showDialog, TPageSetup* setup);
  HDC CreateDCQuiet(TPageSetup* setup);
  HDC CreatePrinterDC();
  bool GetDevNames(std::string& driver, std::string& device, std::string& port);
  std::string GetDeviceName();
  std::string GetPortName();
  // Device name, "на", port name.
  std::string GetPrinterTitle();
  std::string GetAppDefaultPrinterName();
  void PutOrientation(TPageSetup* setup);
  void TakeOrientation(TPageSetup* setup);
  bool HasPrinter() const { return DevNames != nullptr; }
  void SetFlags(uint32_t bits) { Flags |= bits; }
  void ClearFlags(uint32_t bits) { Flags &= ~bits; }
  // From Vista on the DEVMODE carries the copies too.
  void SetCopies(int copies);
  // The named printer becomes the current one, with the options reset.
  bool SelectPrinterByName(const std::string& name);
  // Another printer for one run; RestorePrinter puts the previous one back.
  // Not nested: a second switch before the restore is refused.
  bool SwitchPrinter(const std::string& name);
  void RestorePrinter();
  bool Switched() const { return saved_ != nullptr; }
  // The paper of the current printer in millimetres, turned in landscape.
  void GetPaperSizeMM(int& width, int& height);

 private:
  struct TSaved {
    uint32_t Flags;
    uint16_t Copies, MinPage, MaxPage, FromPage, ToPage;
    HGLOBAL DevMode, DevNames;
  };
  TSaved* saved_ = nullptr;
};

// Copies a DEVMODE asks for: dmCopies when it gives them, else 1.
int GetDevModeCopies(HGLOBAL devMode);
void SetDevModeCopies(HGLOBAL devMode, int copies);
// The paper size in millimetres that a DEVMODE's fields give, the missing ones
// from the paper number's table (25 millimetres to the inch); 0 for what neither
// gives. Landscape when the DEVMODE says so.
void DevModePaperSizeMM(const DEVMODEA& mode, int& width, int& height, bool& landscape);

// The printer names through the environment library; empty without it.
std::string GetSysDefaultPrinterName();
std::string EnvGetAppDefaultPrinterName(HGLOBAL devNames, HGLOBAL devMode);
bool EnvSetAppDefaultPrinter(HGLOBAL& devNames, HGLOBAL& devMode, const std::string& name);
bool ListAllPrinterNames(int list);

// The system's print dialog as the printer choice calls it: true when it
// answered, else the extended error (0 when the user cancelled). Tests put a
// printerless system in its place; nil puts the system's back.
using TPrintDlgCall = bool (*)(PRINTDLGA* dialog, DWORD& error);
void SetPrintDlgCall(TPrintDlgCall call);

extern TPrinterChoice* PrinterChoice;
extern TPageSetup DefaultPrintSettings;

void PrinterChoiceInit();
void PrinterChoiceDone();
// Start-up and exit of printing: the settings are read, the printer chosen.
void PrintSettingsInit();
void PrintSettingsSave();
void PrintSettingsDone();

// Checks page setup values read from a settings file: false with the reason's
// text id when the margins leave no printable room on the paper or the paper
// has no size. Paper sizes are in millimetres.
bool PageSetupFits(const TPageSetup& setup, int paperWidthMm, int paperHeightMm, uint16_t& reasonTextId);

class TPrintAbortDialog : public TUiDialog {
 public:
  HDC PrinterDC;
  TUiValueBox* Counter = nullptr;
  uint16_t PageCount;

  TPrintAbortDialog(TUiObject* parent, int pages, HDC dc, const std::string& port, const std::string& device,
                    const char* document);
  void AfterCreate() override;
  void HandleCommand(TUiMessage& m) override;
  void ShowPage(int page);

 private:
  std::string lines_[2];
};

void SetAbortedDC(HDC dc);
HDC GetAbortedDC();
BOOL CALLBACK PrintAbortProc(HDC dc, int error);

// What a caller imposes on one run: another printer, an output file ("*" and
// a name: the spooler job's name instead), the copies and the page range; -1 and
// empty texts for what is not given.
struct TPrintOptions {
  std::string PrinterName;
  std::string OutputFile;
  int32_t Copies = -1, FirstPage = -1, LastPage = -1;
};

// The layout's switches: print only the selection, banding wanted, the mark of
// graphics-only bands, the short setup form.
constexpr int kLayoutSelection = 0, kLayoutBanding = 1, kLayoutGraphicsMark = 2, kLayoutShortSetup = 3;

// Layout flag word of BeginPrint and PrintPage: the band's output kind in the low
// two bits (1 graphics, 2 text), banding, only the selection.
constexpr uint32_t kPrintBanding = 4;
constexpr uint32_t kPrintSelectionOnly = 8;

class TPrintJob : public TBaseObj {
 public:
  int32_t Status = 0;
  // The copies made by the driver or here, as the printer choice asked.
  bool Print(TUiObject* window, TPageLayout* layout, bool showDialog);
  // Page limits below 1 come from the layout; a page count above 0 is taken as given.
  bool PrintWithOptions(TUiObject* window, TPageLayout* layout, bool showDialog, int minPage, int maxPage,
                        int pageCount, const TPrintOptions* options);
  bool PrintPages(TUiObject* window, TPageLayout* layout, int first, int last, const std::string& outputFile = "");
  virtual TPrintAbortDialog* Start(TUiObject* window, const char* document, int pages, HDC dc);
  // A run that did not end well tells the user why.
  virtual void ReportError(TUiObject* window, TPageLayout* layout);
};
