#pragma once
// A node chain of texts kept in a vector, for the controls that take one.
#include <string>
#include <vector>

#include "core/TListNode.h"

// The texts in their order; nil when one node cannot be made.
TStrNode* NewStrList(const std::vector<std::string>& texts);
