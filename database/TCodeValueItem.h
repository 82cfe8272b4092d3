#pragma once
// Account fields of the account reports: the test that tells one account code from
// a mask or a list of codes, and the sorted list of account codes with a number
// attached to each.
#include <cstdint>

#include "core/PStr.h"
#include "core/TBaseObj.h"
#include "core/TItemList.h"

constexpr int kAccountCodeMax = 50;

// True for a text that cannot be one account code: empty, longer than 50
// characters, or holding "*" (a mask) or ";" (a list).
bool IsAccountMaskText(const unsigned char* text);

class TCodeValueItem : public TBaseObj {
 public:
  unsigned char Code[kAccountCodeMax + 1];  // short string, at most 50 characters
  int32_t Value;

  TCodeValueItem(const unsigned char* code, int32_t value);  // code cut to 50
  uint16_t InstanceSize() const override { return sizeof(TCodeValueItem); }
};

// Items in code order, one item per code.
class TCodeValueList : public TSortedObjList {
 public:
  TCodeValueList(int32_t limit, int32_t delta) : TSortedObjList(limit, delta) {}
  int Compare(const void* key1, const void* key2) override;
};
