#pragma once
// The blank language's built-ins that act on the accounting data and its
// windows: deleting a requisite or a definition, moving entries to another
// account, the exchange, requisites and definitions files, the report period,
// and account reports shown or exported. They take the places of their rows
// in the registry.
#include <string>

void InstallAcctBuiltins();

// The mode and kind of ЗАГРУЗИТЬ_SHP and СОХРАНИТЬ_SHP: with the flag the
// dBASE exchange of the chart (true) or the operations (false) in a file named
// with "DBF"; without it everything, in the file the extension names (REK
// requisites, OPR definitions, any other the exchange file).
struct TShpRequest {
  int Mode = 2;  // 0 chart, 1 operations, 2 everything
  int Kind = 0;  // 0 exchange file, 1 dBASE, 2 requisites, 3 definitions
  std::string File;
};
TShpRequest ShpRequest(const std::string& file, bool flagGiven, bool flag);
