/*
 * Forwards the question to one installed function, clearing cancelled first so that a missing
 * offer never reads as a cancel.
 */
#include "blankwin/TipOpChooser.h"

namespace {
bool (*gOffer)(TUiObject*, bool&) = nullptr;
}

void SetTipOpOffer(bool (*offer)(TUiObject* owner, bool& cancelled)) { gOffer = offer; }

bool OfferTipOpsForAdd(TUiObject* owner, bool& cancelled) {
  cancelled = false;
  return gOffer && gOffer(owner, cancelled);
}
