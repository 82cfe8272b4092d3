#pragma once
// Exchange files of versions 1.0, 1.07 and 2.0: 16-bit counts, the chart of
// accounts as a tree, texts in code page 866 (when the conversion is on).
// Version 2.0 is written; all three are read (ReadShpV2, in ShpFiles.h).
#include <memory>
#include <string>

class TScetRec;
class TPlScetTable;
class THozOpTable;

// Writes version 2.0 of the chart, the balances and the operations (only those
// of the journal's current view with viewOnly); true when the file was written.
// More than 65,535 accounts on one level, or operations, do not fit: refused.
bool WriteShpV2(const std::string& fileName, bool viewOnly);
// A 1.0, 1.07 or 2.0 file for ReadShpFile: Read takes it into memory and asks
// every question (a damaged file: whether to read it tolerantly, doubtful
// accounts, unresolved entries) before the load begins; Store stores it inside
// the load's transaction; ShowNotices shows what the storing had to say once
// the load has ended.
class TOldLoader;
class TOldShpFile {
 public:
  TOldShpFile(TPlScetTable* chart, THozOpTable* ops, const std::string& fileName, bool replace);
  ~TOldShpFile();
  bool Read();
  bool Store();
  void ShowNotices();
  // After Read: the review of entries on accounts with sub-accounts, before
  // anything is stored; false when the user ended it.
  bool Review();
  // Why the write refused an operation of the file; empty otherwise.
  std::string Refusal() const;

 private:
  TPlScetTable* chart_;
  THozOpTable* ops_;
  std::string name_;
  bool replace_;
  std::unique_ptr<TOldLoader> loader_;
};
// The old formats' limits for one account: a code of at most 20 characters;
// a name over 50 is cut with the user's consent (name gets the cut one).
// False stops the writing.
bool OldShpLimits(TScetRec* account, unsigned char* name);
