#pragma once
// The account choice: the chart (or the initial or closing balances, as the
// user last chose with "Вид") in a dialog that walks the account tree; every
// account field of the program opens it.
#include "core/PStr.h"

class TUiObject;

// Shows the choice positioned at code (its level opened, the account
// selected); true with the chosen code on OK, code unchanged otherwise.
// options bit 0: confirming a group account opens its level instead.
bool SelectScetDialog(TUiObject* owner, const PStr& caption, PStr& code, int options);

// Gives the typed account fields of every dialog and table the chart: their
// lookup, their "not found" message and the choice above.
void InstallScetFieldServices();
