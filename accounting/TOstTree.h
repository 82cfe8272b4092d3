#pragma once
// The roll-up of per-account figures to the ancestor groups of the chart: one
// node per ancestor account, each leaf added into its immediate parent's node,
// then the tree carries the figures up level by level, netting each collapsed
// group on the way. The totals caches and the cache of initial balances both
// roll up here, each with a node kind of its own.
#include <cstdint>

#include "core/PStr.h"
#include "core/TItemList.h"

class TCodeTable;
class TScetRec;

class TOstTreeNode {
 public:
  PStr Code;                       // at most 50 characters
  int32_t Level = -1;              // number of level separators of the code
  TOstTreeNode* Parent = nullptr;  // not owned; nil at the top level
  bool NetMark = false;            // the account nets its sub-accounts (NetsSubBalances)

  explicit TOstTreeNode(const unsigned char* code);
  TOstTreeNode(const TOstTreeNode&) = delete;
  TOstTreeNode& operator=(const TOstTreeNode&) = delete;
  virtual ~TOstTreeNode() = default;
  virtual void Net() = 0;
  virtual void AddToParent() = 0;
};

class TOstTree : public TSortedList {
 public:
  int32_t DeepestLevel = -1;

  TOstTree() : TSortedList(100, 100) {}
  ~TOstTree() override { FreeAll(); }
  void FreeItem(void* item) override { delete static_cast<TOstTreeNode*>(item); }
  int Compare(const void* a, const void* b) override;
  const void* KeyOf(void* item) override;

  // Inserts the node at the index the search gave for its code.
  bool InsertNode(int32_t index, TOstTreeNode* node);
  TOstTreeNode* NodeAt(int32_t index) { return static_cast<TOstTreeNode*>(At(index)); }
  // From the deepest level up to 0: a node is netted when marked, then added
  // into its parent, so it is complete before it passes its figures up.
  void RollUp();

  // Makes sure of the nodes of the account's ancestors and links them; answers
  // the node of the immediate parent, into which the caller adds the account's
  // figures, or nil when the account is not rolled up. The climb ends at an
  // ancestor the chart does not hold, and an off-balance account climbs only
  // through off-balance ancestors. make gives a new node of the kind in use.
  TOstTreeNode* ClimbAncestors(TCodeTable* chart, TScetRec* account,
                               TOstTreeNode* (*make)(const unsigned char* code));
};

void SetNodeParent(TOstTreeNode* node, TOstTreeNode* parent);
