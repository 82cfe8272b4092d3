#pragma once
// What compiled code reads of the accounting data: requisites and definitions
// by name, their store at the end of a run, and the codes of the chart of
// accounts for the accounts loop. The defaults go to the accounting layer;
// tests and tools install their own.
#include <cstdint>

class TTypedValue;

using TAccountVisit = bool (*)(const unsigned char* code, void* data);

struct TCodeDataServices {
  // A requisite first, then a definition; the value is the caller's.
  bool (*FindRekvOrOpr)(const unsigned char* name, TTypedValue*& value) = nullptr;
  bool (*StoreRekvOpr)(TTypedValue* value) = nullptr;
  // Visits every account's code from the first record while visit answers
  // true; false when the chart cannot be read.
  bool (*WalkAccounts)(TAccountVisit visit, void* data) = nullptr;
};
// Nil members fall back to the accounting layer's.
void SetCodeDataServices(const TCodeDataServices& services);
const TCodeDataServices& CodeServices();
