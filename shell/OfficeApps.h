#pragma once
// The office programs and the export helpers the file menu offers exports to,
// looked for when the main menu is built, and the export settings.
#include <string>

// Looks for Word, Excel and OpenOffice by their COM names, for "TRXML.EXE"
// and the print program beside the program.
void DetectOfficeApps();
// The full name of a file in the program's own folder.
std::string BesideProgram(const std::string& name);
bool WordPresent();
bool ExcelPresent();
bool OOCalcPresent();
bool OOWriterPresent();  // OpenOffice answers for both
bool XmlExportPresent();
bool PrintProgramPresent();
// Section "KESTRA" of the program settings file: "EnableVetron2", "Vetron2Folder".
bool Vetron2ExportEnabled();
std::string GetVetron2Folder();
// Command 50022: "TRXML.EXE /A /T=AUTO" when it is there.
void StartTrxmlProgram();
