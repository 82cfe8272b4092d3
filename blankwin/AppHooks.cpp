#include "blankwin/AppHooks.h"

const TAppHook* GetAppHook(int) { return nullptr; }

bool CallAppHook(TUiObject*, const TAppHook*) { return false; }
bool CallAppHookArg(TUiObject*, const TAppHook*, const std::string&) { return false; }
bool AskAppHook(TUiObject*, const TAppHook*) { return false; }
bool AskAppHookArg(TUiObject*, const TAppHook*, const std::string&) { return false; }

std::string AppHookTextArg(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    s += c;
    if (c == '"') s += '"';
  }
  return s + "\"";
}

void LoadAppHooks() {}
void FreeAppHooks() {}
