// The hooks of the typed fields.
#include "winframe/FieldServices.h"

static TFieldServices gServices;

// Copies the whole struct, so a hook left null in the argument replaces one installed earlier.
void SetFieldServices(const TFieldServices& services) { gServices = services; }
const TFieldServices& FieldServices() { return gServices; }

bool RunCalculator(HWND edit, const PStr& text, PStr& result, int maxLength) {
  // An uninstalled hook gives false and leaves result untouched.
  return gServices.RunCalculator && gServices.RunCalculator(edit, text, result, maxLength);
}

bool SelectScet(TUiObject* owner, const PStr& caption, PStr& code, int mode) {
  return gServices.SelectScet && gServices.SelectScet(owner, caption, code, mode);
}
