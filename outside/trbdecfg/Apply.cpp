// trbdecfg.exe /A "<result file>": applies the fixes the diagnosis chose.
// Exit code 0 when every fix took.
#include <windows.h>

#include <string>

#include "outside/trbdecfg/Checks.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR line, int) {
  std::wstring args = line ? line : L"";
  if (args.rfind(L"/A ", 0) != 0 && args.rfind(L"/a ", 0) != 0) return 2;
  std::wstring file = args.substr(3);
  if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"') file = file.substr(1, file.size() - 2);
  return bdecfg::ApplyFixes(file) ? 0 : 1;
}
