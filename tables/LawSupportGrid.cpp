#include "tables/LawSupportGrid.h"

namespace {
TLawSupportGridCall gCall = nullptr;
}

void SetLawSupportGridCall(TLawSupportGridCall call) { gCall = call; }

bool LawSupportGridCall(TTableGrid* grid) { return gCall && grid && gCall(grid); }
