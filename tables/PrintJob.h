#pragma once
// The program's printer choice, the print settings every table printout uses,
// and the print job that drives a page layout on the printer with an abort
// dialog. Preview and printing call the same layout operations in the same order.
#include <windows.h>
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
  void PutOrientation(TPageSetup* setup);
  void TakeOrientation(TPageSetup* setup);
  bool HasPrinter() const { return DevNames != nullptr; }
};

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

class TPrintJob : public TBaseObj {
 public:
  int32_t Status = 0;
  // The copies made by the driver or here, as the printer choice asked.
  bool Print(TUiObject* window, TPageLayout* layout, bool showDialog);
  bool PrintPages(TUiObject* window, TPageLayout* layout, int first, int last);
  virtual TPrintAbortDialog* Start(TUiObject* window, const char* document, int pages, HDC dc);
  // A run that did not end well tells the user why.
  virtual void ReportError(TUiObject* window, TPageLayout* layout);
};
