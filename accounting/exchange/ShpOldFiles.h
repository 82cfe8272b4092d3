#pragma once
// Exchange files of versions 1.0, 1.07 and 2.0: 16-bit counts, the chart of
// accounts as a tree, texts in code page 866 (when the conversion is on).
// Version 2.0 is written; all three are read (ReadShpV2, in ShpFiles.h).
#include <string>

class TScetRec;
class TPlScetTable;
class THozOpTable;

// Writes version 2.0 of the chart, the balances and the operations (only those
// of the journal's current view with viewOnly); true when the file was written.
// More than 65,535 accounts on one level, or operations, do not fit: refused.
bool WriteShpV2(const std::string& fileName, bool viewOnly);
// The tolerant reading of a file that ReadShpV2 could not read whole: the
// chart's counts are not trusted (doubtful accounts are asked about) and each
// 2.0 entry's quantity is checked by reading on. Runs inside the caller's load.
bool ReadShpV2Damaged(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName);
// The old formats' limits for one account: a code of at most 20 characters;
// a name over 50 is cut with the user's consent (name gets the cut one).
// False stops the writing.
bool OldShpLimits(TScetRec* account, unsigned char* name);
