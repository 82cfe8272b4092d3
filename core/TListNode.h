#pragma once
// Singly linked node lists of short texts, pointers and small records. A list is a
// pointer to its first node (nil: empty) and owns its nodes. Lists are usually built
// backwards, each new node in front, or with ListAppend, and turned with ListReverse.
#include <cstdint>
#include <initializer_list>

#include "core/PStr.h"

class TListNode {
 public:
  TListNode* Next;
  explicit TListNode(TListNode* next = nullptr) : Next(next) {}
  TListNode(const TListNode&) = delete;
  TListNode& operator=(const TListNode&) = delete;
  virtual ~TListNode() = default;
};

class TPtrNode : public TListNode {
 public:
  void* Value;  // not owned
  TPtrNode(void* value, TListNode* next) : TListNode(next), Value(value) {}
};

class TStrNode : public TListNode {
 public:
  HeapPStr Text = nullptr;  // nil for the empty text
  explicit TStrNode(TListNode* next) : TListNode(next) {}
  ~TStrNode() override { DisposeHeapPStr(Text); }
  // Nil when the copy of a non-empty text cannot be made.
  static TStrNode* Create(const unsigned char* text, TListNode* next);
  bool SetText(const unsigned char* text);  // false when out of memory
};

class TTaggedStrNode : public TStrNode {
 public:
  int32_t Tag = 0;
  using TStrNode::TStrNode;
  static TTaggedStrNode* Create(const unsigned char* text, TListNode* next, int32_t tag);
};

class TRecStrNode : public TStrNode {
 public:
  int32_t Value = 0;
  uint8_t Flag = 0;
  using TStrNode::TStrNode;
  static TRecStrNode* Create(const unsigned char* text, TListNode* next, int32_t value,
                             uint8_t flag);
};

// A new node in front of next; nil when it cannot be made.
TStrNode* NewStrNode(const unsigned char* text, TListNode* next);
// The node holds user-interface text number id.
TStrNode* NewStrNodeRes(uint16_t id, TListNode* next);
// A chain of the user-interface texts ids in their order; its first node.
TStrNode* NewStrListRes(std::initializer_list<uint16_t> ids);
TPtrNode* NewPtrNode(void* pointer, TListNode* next);
TTaggedStrNode* NewTaggedStrNode(const unsigned char* text, int32_t tag, TListNode* next);
TRecStrNode* NewRecStrNode(const unsigned char* text, int32_t value, uint8_t flag,
                           TListNode* next);
TTaggedStrNode* CloneTaggedStrNode(const TTaggedStrNode* node);  // same tag and next

namespace trw {
void ListAppendNode(TListNode*& first, TListNode* node);
void ListFreeAllNodes(TListNode*& first);
TListNode* ListReverseNodes(TListNode* first);
bool ListRemoveNode(TListNode*& first, TListNode* node);
}  // namespace trw

// Links node after the last node; the node's own Next is left as it is.
template <class N>
void ListAppend(N*& first, N* node) {
  TListNode* f = first;
  trw::ListAppendNode(f, node);
  first = static_cast<N*>(f);
}
template <class N>
void ListFreeAll(N*& first) {
  TListNode* f = first;
  trw::ListFreeAllNodes(f);
  first = nullptr;
}
uint16_t ListCount(const TListNode* first);
template <class N>
N* ListReverse(N* first) {
  return static_cast<N*>(trw::ListReverseNodes(first));
}
// Unlinks, destroys and frees the node; false (nothing freed) when it is not in the list.
template <class N>
bool ListRemove(N*& first, TListNode* node) {
  TListNode* f = first;
  bool removed = trw::ListRemoveNode(f, node);
  first = static_cast<N*>(f);
  return removed;
}
