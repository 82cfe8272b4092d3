#pragma once
// The checks themselves and the fixes, shared by the library and the program.
#include <string>
#include <vector>

namespace bdecfg {

struct Check {
  std::wstring name, value;
  bool ok = true;
  std::wstring fix;  // "KEY=VALUE" for the result file; empty when it cannot be fixed here
};

// Code pages 866 and 1251, the user's temporary folder (local and writable),
// byte-range locks in the database folder (the current folder).
std::vector<Check> RunChecks();
// The engine's configuration, "name = value" a line.
std::vector<std::wstring> EngineConfig();
// Applies the fixes of a result file; false when one fails.
bool ApplyFixes(const std::wstring& resultFile);

}  // namespace bdecfg
