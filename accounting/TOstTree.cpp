/*
 * Builds a forest of group nodes above the accounts and carries figures up through it.
 * ClimbAncestors comes first, for each account, and the caller adds the figures to the node it
 * returns. RollUp must then run once, after the last account: a second run would add the same
 * figures to the parents again.
 */
#include "accounting/TOstTree.h"

#include <memory>

#include "accounting/PlScet.h"
#include "core/AcctCode.h"
#include "database/TCodeTable.h"

TOstTreeNode::TOstTreeNode(const unsigned char* code) { CopyScetCode(code, Code); }

int TOstTree::Compare(const void* a, const void* b) {
  return PStrCompare(static_cast<const unsigned char*>(a), static_cast<const unsigned char*>(b));
}

const void* TOstTree::KeyOf(void* item) { return static_cast<TOstTreeNode*>(item)->Code.b; }

bool TOstTree::InsertNode(int32_t index, TOstTreeNode* node) {
  if (!AtInsert(index, node)) return false;
  // RollUp starts from this level; a deeper node not counted here would be passed over.
  if (node->Level > DeepestLevel) DeepestLevel = node->Level;
  return true;
}

void TOstTree::RollUp() {
  for (int32_t level = DeepestLevel; level >= 0; --level)
    for (int32_t i = 0; i < Count; ++i) {
      TOstTreeNode* node = NodeAt(i);
      if (node->Level != level) continue;
      if (node->NetMark) node->Net();
      if (node->Parent) node->AddToParent();
    }
}

TOstTreeNode* TOstTree::ClimbAncestors(TCodeTable* chart, TScetRec* account,
                                       TOstTreeNode* (*make)(const unsigned char* code)) {
  bool offBalance = GetScetSide(account) == 0;
  TOstTreeNode* below = nullptr;
  TOstTreeNode* first = nullptr;
  // With ScetCodeLevels giving 2, levels 1 and 0 are visited; with 0 the loop is skipped and the
  // answer is nil.
  for (int level = ScetCodeLevels(account->Code) - 1; level >= 0; --level) {
    PStr code;
    ScetCodeAtLevel(account->Code, level, code);
    std::unique_ptr<TScetRec> ancestor;
    // The chart is read only when needed: a balance-sheet account whose ancestor already has a
    // node skips the lookup.
    auto loadAncestor = [&] {
      if (!ancestor) ancestor.reset(static_cast<TScetRec*>(FindCodeItem(chart, code)));
      return ancestor.get();
    };
    // Off-balance figures never reach a balance-sheet group.
    if (offBalance && (!loadAncestor() || GetScetSide(ancestor.get()) != 0)) break;
    int32_t index;
    TOstTreeNode* node;
    if (Search(code.b, index)) {
      node = NodeAt(index);
    } else {
      // Leaving the loop keeps the links made so far, so the figures still climb as far as those
      // reach.
      if (!loadAncestor()) break;
      node = make(code);
      if (!node) break;
      node->Level = level;
      node->NetMark = NetsSubBalances(ancestor.get());
      if (!InsertNode(index, node)) {
        delete node;
        break;
      }
    }
    if (!first) first = node;
    if (below) SetNodeParent(below, node);
    below = node;
  }
  return first;
}

void SetNodeParent(TOstTreeNode* node, TOstTreeNode* parent) { node->Parent = parent; }
