#pragma once
// A filled blank going out of its window: printed through the program's one
// print path with the blank's own print settings, handed to the printing
// program with a print command file, exported as a table to an office
// program or as DOS text for Ветрон-2, saved as text or a picture; and the
// blank's print settings, help and setup program as the blank language and
// the menus reach them.
#include <windows.h>

#include <string>
#include <vector>

class TModuleBase;
class TViewingMachine;
class TStrCollection;
struct TPrintOptions;
struct TSysParamHooks;

// What the shell knows of the office programs, the printing program and the
// settings; without a hook the answer is "not there" (false, empty).
struct TViewPrintHooks {
  bool (*WordPresent)() = nullptr;
  bool (*ExcelPresent)() = nullptr;
  bool (*OOCalcPresent)() = nullptr;
  bool (*OOWriterPresent)() = nullptr;
  bool (*PrintProgramPresent)() = nullptr;
  bool (*Vetron2Enabled)() = nullptr;
  std::string (*Vetron2Folder)() = nullptr;
  // The blank's help: its help file, the blank file as the topic text, the topic number.
  bool (*ShowHelp)(const std::string& file, const std::string& topicText, int topic) = nullptr;
};
void SetViewPrintHooks(const TViewPrintHooks& hooks);

// Export kinds: the office applications in the order of their commands.
enum : int { kExportWord = 0, kExportExcel = 1, kExportCalc = 2, kExportXml = 3, kExportWriter = 4 };
const char* ExportAppName(int kind);

// The view's commands of printing and export: true when the command was one of them.
bool HandleViewPrintCommand(TViewingMachine* view, unsigned command);
// Whether such a command is enabled now; false when it is none of them.
bool AnswerViewPrintQuery(TViewingMachine* view, unsigned command, LRESULT& enabled);

bool PrintBlank(TViewingMachine* view, bool withDialog, const TPrintOptions* request);
void PreviewBlank(TViewingMachine* view);
void PrintThroughProgram(TViewingMachine* view, int kind);
// The print command file "TRPRINT.TXT" of the filled page, line by line (code page 1251).
std::vector<std::string> PrintCommandLines(TViewingMachine& view);

// The office-export library's result (0 success); -100 when the table cannot be made.
int ExportViewTable(TViewingMachine* view, const std::string& app, const std::string& outFile);
int ExportViewTableReport(TViewingMachine* view, const std::string& app, const std::string& outFile);
void ExportViewTableTo(TViewingMachine* view, int kind);
bool ExportViewTableFailed(TViewingMachine* view, const std::string& app, const std::string& outFile);
// The export of the blank window a module runs for (ЭКСПОРТ_БЛАНКА): the
// library's result, -1 when the module has no blank window.
int ExportModuleView(TModuleBase* module, const std::string& app, const std::string& outFile);

// "Export:Text" (kind 0) or "Export:Spreadsheet" (1) of the blank's events.
bool HasExportEvent(TViewingMachine* view, int kind);
// True whenever the event exists: the caller's own export then does not run.
bool FireExportEvent(TViewingMachine* view, int kind, const std::string& app);

bool ExportForVetron2(TViewingMachine* view);
void SavePageToFile(TViewingMachine* view);

// "FieldL=10", "Horizontal=ДА" and the like.
void GetViewPrintSettings(TViewingMachine* view, TStrCollection* list);
void SetViewPrintSettings(TViewingMachine* view, TStrCollection* list);
// The user's own print settings of the blank in place of the header's, when the blank keeps them.
void ApplyCustomPrintSettings(TViewingMachine* view);
void AfterPrintSettingsChange(TViewingMachine* view, bool inform);

bool ShowBlankHelp(TViewingMachine* view, int mode);
void RunSetupProgram(TViewingMachine* view);

// "настройки печати" of the blank language, and the export of ЭКСПОРТ_БЛАНКА.
void InstallViewPrintParams(TSysParamHooks& params);
