#pragma once
// The stored form of passwords (users' passwords and those of exchange files). It is
// a fixed scramble, not protection: exchange files and user tables carry it, so it
// must stay exactly as it is, and nothing else may use it.
#include "core/PStr.h"

// In place, same length; only the first length characters take part. The result
// holds no zero byte and does not end in a blank.
void ScramblePassword(PStr& text, int length);
