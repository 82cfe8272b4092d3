#pragma once
// Code lists: tables whose records are identified by a hierarchical code in
// which "/" separates the levels (01, 01/2, 01/2/15). Items are selected level
// by level through SQL, or, between LoadCodeList and ReleaseCodeList, from a
// sorted copy of the whole list in memory, and looked up by code.
//
// Codes reach SQL texts only as quoted literals (CodeSqlLiteral), and prefix
// tests compare SUBSTRINGs, so "%" and "_" in a code match only themselves.
#include <cstdint>
#include <string>

#include "core/TItemList.h"
#include "database/TDbTable.h"

constexpr int kCodeNameMax = 200;

class TCodeItem : public TDbRecord {
 public:
  PStr Code;  // at most 50 characters; the table's key
  PStr Name;  // at most 200 characters; may hold CR and LF

  bool InitFields() override;
  // The fixed image: code as a length byte and 50 characters, name as a length
  // byte and 200 characters.
  void SaveTo(TDataStream& stream) override;
  // Code and name as short strings.
  bool StoreCompact(TDataStream& stream) override;
  uint16_t InstanceSize() const override;
  // The key, MCOD, and MNAME unless bit 0 of the context's mode is set.
  bool PutFields(TDbTable* table, TRecordContext& context) override;
  // True makes the in-memory list build the item's sub-item lists.
  virtual bool HasChildren() { return false; }
  virtual void Assign(TCodeItem* from);
  // A new copy of the item; nil for the plain code item.
  virtual TCodeItem* Clone() { return nullptr; }

  // Reads MCOD and MNAME of the cursor record.
  bool InitFromCursor(TDbTable* table, TRecordContext* context);
  // Record state, code and name of another item.
  bool InitCopy(TCodeItem* from);
  // Loading step of the compact form.
  bool Load(TDataStream& stream);
};

class TCodeNodeList;

class TCodeTable : public TDbTable {
 public:
  int32_t ListUsers = 0;               // LoadCodeList uses not yet released
  TCodeNodeList* CodeList = nullptr;   // the in-memory list while loaded

  using TDbTable::TDbTable;
  ~TCodeTable() override;
  uint8_t CompareRecords(TDbRecord* a, TDbRecord* b) override;
  // An extra condition for item selections, appended as it stands (it begins
  // with " AND"); empty for none.
  virtual void ItemFilterSql(const unsigned char* code, std::string& out) { out.clear(); }
};

// One item of the in-memory list with the lists of the items below it, built on
// first use (the items in them belong to their own nodes).
class TCodeNode : public TBaseObj {
 public:
  TCodeItem* Item = nullptr;
  TItemList* All = nullptr;
  TItemList* Direct = nullptr;

  explicit TCodeNode(TCodeItem* item) : Item(item) {}
  ~TCodeNode() override;
};

class TCodeNodeList : public TSortedList {
 public:
  TCodeNodeList() : TSortedList(100, 100) {}
  ~TCodeNodeList() override { FreeAll(); }
  void FreeItem(void* item) override { delete static_cast<TCodeNode*>(item); }
  int Compare(const void* a, const void* b) override;
};

// A code (or prefix) as an SQL text literal. A code holding both quote characters
// is refused with warning 16044 naming shownCode: no stored code may hold them.
bool CodeSqlLiteral(const unsigned char* code, const unsigned char* shownCode, std::string& literal);

// Walks items and calls the action with each until it answers true, whose
// identifier is the result. Empty code: the whole table, or with directOnly the
// first level; a code: every item below it, or with directOnly those exactly one
// level below. -1 when no action answered true, for a code of 50 characters or
// more, and when the selection failed; -2 when reading the selection failed.
// The action must not keep the item.
using TCodeItemAction = bool (*)(TCodeItem* item, void* data);
int32_t SelectCodeItemsFn(TCodeTable* table, const unsigned char* code, TCodeItemAction action, void* data,
                          bool directOnly);
template <class Action>
int32_t SelectCodeItems(TCodeTable* table, const unsigned char* code, Action&& action, bool directOnly) {
  using A = std::remove_reference_t<Action>;
  return SelectCodeItemsFn(
      table, code, [](TCodeItem* item, void* data) { return static_cast<bool>((*static_cast<A*>(data))(item)); },
      &action, directOnly);
}

// A new item that the caller frees, or nil (also for a code the user may not see).
TCodeItem* FindCodeItem(TCodeTable* table, const unsigned char* code);
// The stored record with the item's code, or nil.
TCodeItem* FindCodeRecord(TCodeTable* table, TCodeItem* item);
// The item of the code's parent; nil for a first-level code.
TCodeItem* FindParentCodeItem(TCodeTable* table, const unsigned char* code);
int32_t CountDirectSubCodes(TCodeTable* table, const unsigned char* code);
// Items at any depth below the code; 0 when the count fails.
int32_t CountSubCodes(TCodeTable* table, const unsigned char* code);
bool HasSubCodes(TCodeTable* table, const unsigned char* code);

// Bracket a period in which lookups and walks are answered from memory; they nest.
bool LoadCodeList(TCodeTable* table);
void ReleaseCodeList(TCodeTable* table);

// The name on one line: CR and LF become blanks.
void CodeNameOneLine(const unsigned char* name, PStr& out);
// Code, blank and the name in double quotes: 01/2 "Name".
void GetCodeNameText(TCodeItem* item, PStr& out);
// GetCodeNameText of the stored item, else the code itself.
void GetCodeNameOrCode(TCodeTable* table, const unsigned char* code, PStr& out);
