/*
 * Defines the program-wide filter pointer, which starts null.
 */
#include "accounting/THozOpFilter.h"

THozOpFilter* HozOpFilter = nullptr;
