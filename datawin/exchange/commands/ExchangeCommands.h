#pragma once
// The commands that save the accounting data to a file and load it from one:
// the main menu, the journal window (which also saves its current view) and
// the chart window call SaveExchangeFile and LoadExchangeFile; the blank
// language calls the ...As forms with a name and no dialog; a file dropped on
// the main window or named on the command line reaches OpenFileByName.
//
// Data kinds: 0 the chart of accounts, 1 the operations, 2 everything. The
// dBASE format is offered for kinds 0 and 1 (the chart or the operations
// layout); exchange files carry everything.
//
// Saving and loading need the import and export rights, checked where the
// data is read or written. A load replaces the data inside one transaction
// with the file's: a refused question, a wrong file or a failed read leave the
// data as it was.
#include <cstdint>
#include <string>

enum : uint8_t { kExchangeChart = 0, kExchangeOps = 1, kExchangeAll = 2 };

void SaveExchangeFile(uint8_t kind, bool viewOnly);
void SaveExchangeFileAs(uint8_t kind, bool viewOnly, bool ask, const std::string& fileName);
void LoadExchangeFile(uint8_t kind);
void LoadExchangeFileAs(uint8_t kind, bool ask, const std::string& fileName, bool silent);
// The load without the file dialog and the application hooks; true when it got
// as far as reading.
bool LoadExchangeData(const std::string& fileName, uint8_t kind, bool silent);
// A file given from outside: exchange files are loaded, others offered to the
// application's AcceptFile hook. Always false.
bool OpenFileByName(const std::string& fileName);
// The blank language's statement that starts a new exchange file: nothing to do.
void NewExchangeFile();

// The file dialog starting with "*.SHP" in the database folder; mode 1 open, 2 save.
struct TFilterNode;
bool ChooseExchangeFile(const std::string& title, TFilterNode* filters, std::string& fileName, int& filterIndex,
                        int mode);

// What the application installs: its AcceptFile hook (the argument is the
// name in double quotes); without it other files are refused with a message.
struct TExchangeCommandHooks {
  bool (*AcceptFile)(const std::string& argument) = nullptr;
};
void SetExchangeCommandHooks(const TExchangeCommandHooks& hooks);
