#pragma once
// What the typed fields ask of the layers above the window framework: the
// calculator of the shell and the chart of accounts with its choice dialog.
// Those layers install the hooks at start-up; until then the calculator does
// nothing and account codes are taken unchecked.
#include <windows.h>
#include "core/PStr.h"

class TUiObject;

enum class TScetLookup { None, Found, HasSubScets };

struct TFieldServices {
  // The calculator on the field's text; true with the result when the user took it.
  bool (*RunCalculator)(HWND edit, const PStr& text, PStr& result, int maxLength) = nullptr;
  // The account choice positioned at `code`; true with the chosen code.
  bool (*SelectScet)(TUiObject* owner, const PStr& caption, PStr& code, int mode) = nullptr;
  // None also for an account hidden from the user.
  TScetLookup (*FindScet)(const PStr& code) = nullptr;
  void (*ShowScetNotFound)(TUiObject* owner, const PStr& code) = nullptr;
};

// Installs all of them at once; an empty TFieldServices uninstalls.
void SetFieldServices(const TFieldServices& services);
const TFieldServices& FieldServices();

bool RunCalculator(HWND edit, const PStr& text, PStr& result, int maxLength);
bool SelectScet(TUiObject* owner, const PStr& caption, PStr& code, int mode);
