#pragma once
// Levels of account codes (and of the other hierarchical code lists): "/" separates
// the levels, level 0 is the first part, and a code's level is its number of "/".
#include <cstdint>

#include "core/PStr.h"

constexpr int kAcctCodeMax = 50;

int32_t AcctCodeLevelCount(const unsigned char* code);
// The ancestor at level (parts 0..level), cut to 50 characters; the code itself at
// its own level or deeper.
void AcctCodeParent(const unsigned char* code, int level, PStr& result);
// The code is root itself or lies below it: root is always a literal prefix of a
// matching code, so renaming an account can replace that prefix.
bool AcctCodeMatches(const unsigned char* code, const unsigned char* root);
// The code falls under a mask as the user types it: the mask's account (blanks around
// it ignored) or one of its sub-accounts.
bool AcctCodeInMask(const unsigned char* code, const unsigned char* mask);

// Two parts of codes: equal texts 0; a number (PStrToLongInt) before a text, of two
// numbers the shorter text first and equal lengths by value, else text order.
int CompareCodePart(const unsigned char* a, const unsigned char* b);
// The order of account codes: 1 when a sorts after b, -1 before, 0 equal. Level by
// level the two codes cut at that level are compared with CompareCodePart.
int CompareScetCodes(const unsigned char* a, const unsigned char* b);
