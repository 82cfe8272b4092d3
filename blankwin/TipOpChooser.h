#pragma once
// What adding an operation in the journal offers first: the typical
// operations. The typical operations install the offer; without it adding
// goes straight on to the operation dialog.
class TUiObject;

// True when a typical operation ran (or failed and reported): the command is
// over. False with cancelled set when the user closed the list; false with
// cancelled clear for "В&ручную" or when there is nothing to offer.
bool OfferTipOpsForAdd(TUiObject* owner, bool& cancelled);
void SetTipOpOffer(bool (*offer)(TUiObject* owner, bool& cancelled));
