// Presence of the office programs and the export helpers.
#include "shell/OfficeApps.h"

#include <windows.h>
#include <objbase.h>

#include "core/FileUtils.h"
#include "core/IniFile.h"
#include "shell/LawSupport.h"

namespace {

bool gWord = false, gExcel = false, gOpenOffice = false, gXmlExport = false, gPrintProgram = false;
bool gVetron2 = false;
std::string gVetron2Folder;

}  // namespace

// The helpers come with the program: a file of that name in whatever folder
// the program was started from is never taken for them.
std::string BesideProgram(const std::string& name) { return JoinDirFile(ProgramFolder(), name); }

void DetectOfficeApps() {
  gWord = IsComServerRegistered("Word.Application");
  gExcel = IsComServerRegistered("Excel.Application");
  gOpenOffice = IsComServerRegistered("com.sun.star.ServiceManager");
  gXmlExport = FileExistsFF(BesideProgram("TRXML.EXE"));
  std::string ini = AppIniPath();
  gPrintProgram = IniReadBool(ini, "Export", "trprint", false) && FileExistsFF(BesideProgram("TRPRINT.EXE")) && (gWord || gExcel);
  gVetron2 = IniReadBool(ini, "KESTRA", "EnableVetron2", false);
  gVetron2Folder = IniReadString(ini, "KESTRA", "Vetron2Folder", "");
}

bool WordPresent() { return gWord; }
bool ExcelPresent() { return gExcel; }
bool OOCalcPresent() { return gOpenOffice; }
bool OOWriterPresent() { return gOpenOffice; }
bool XmlExportPresent() { return gXmlExport; }
bool PrintProgramPresent() { return gPrintProgram; }
bool Vetron2ExportEnabled() { return gVetron2; }
std::string GetVetron2Folder() { return gVetron2Folder; }

void StartTrxmlProgram() {
  if (!gXmlExport) return;
  RunProgram(BesideProgram("TRXML.EXE"), {"/A", "/T=AUTO"});
}
