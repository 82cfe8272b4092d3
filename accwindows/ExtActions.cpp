#include "accwindows/ExtActions.h"

namespace {
TExtActionServices gServices;
}  // namespace

void SetExtActionServices(const TExtActionServices& services) { gServices = services; }
const TExtActionServices& GetExtActionServices() { return gServices; }

bool RunExtAction(TUiObject* owner, int kind, unsigned command, const std::string& argument) {
  std::string text;
  if (!gServices.GetCommand || !gServices.RunCodeLine || !gServices.GetCommand(kind, command, text) || text.empty())
    return false;
  return gServices.RunCodeLine(owner, text + "(" + argument + ")");
}

bool RunExtActionByKey(HWND window, int kind, WPARAM key) {
  return gServices.RunByKey && window && gServices.RunByKey(window, kind, key);
}
