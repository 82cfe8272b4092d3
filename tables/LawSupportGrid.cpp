/*
 * Holds two replaceable function pointers, null at the start, and forwards a grid or a text to
 * them. The forwarders answer false when the pointer or the argument is null.
 */
#include "tables/LawSupportGrid.h"

namespace {
TLawSupportGridCall gCall = nullptr;
TLawSupportPresentRef gPresent = nullptr;
}

void SetLawSupportGridCall(TLawSupportGridCall call) { gCall = call; }

bool LawSupportGridCall(TTableGrid* grid) { return gCall && grid && gCall(grid); }

bool LawSupportGridAvailable() { return gCall != nullptr; }

void SetLawSupportPresentRef(TLawSupportPresentRef present) { gPresent = present; }

bool LawSupportPresentRef(const unsigned char* text) { return gPresent && text && gPresent(text); }
