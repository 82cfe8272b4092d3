// Node lists.
#include "core/TListNode.h"

#include <iterator>
#include <new>

#include "core/StrList.h"
#include "core/UiText.h"

namespace {
// A text node of type N; nil when it or its text cannot be made.
template <class N>
N* MakeTextNode(const unsigned char* text, TListNode* next) {
  N* node = new (std::nothrow) N(next);
  // When the text copy fails, only the node itself goes: its destructor does not follow Next, so
  // the chain passed in stays with the caller.
  if (node && !node->SetText(text)) {
    delete node;
    return nullptr;
  }
  return node;
}
}  // namespace

// The old text is disposed of before the copy is made, so text must not point into this node's own
// Text. Nil or a length byte of 0 succeeds without allocating.
bool TStrNode::SetText(const unsigned char* text) {
  DisposeHeapPStr(Text);
  if (!text || text[0] == 0) return true;
  Text = NewHeapPStr(text);
  return Text != nullptr;
}

TStrNode* TStrNode::Create(const unsigned char* text, TListNode* next) {
  return MakeTextNode<TStrNode>(text, next);
}

TTaggedStrNode* TTaggedStrNode::Create(const unsigned char* text, TListNode* next, int32_t tag) {
  auto* node = MakeTextNode<TTaggedStrNode>(text, next);
  if (node) node->Tag = tag;
  return node;
}

TRecStrNode* TRecStrNode::Create(const unsigned char* text, TListNode* next, int32_t value,
                                 uint8_t flag) {
  auto* node = MakeTextNode<TRecStrNode>(text, next);
  if (node) {
    node->Value = value;
    node->Flag = flag;
  }
  return node;
}

TStrNode* NewStrNode(const unsigned char* text, TListNode* next) {
  return TStrNode::Create(text, next);
}

TStrNode* NewStrNodeRes(uint16_t id, TListNode* next) {
  return TStrNode::Create(PStr(trw::UiText(id)), next);
}

TStrNode* NewStrList(const std::vector<std::string>& texts) {
  TStrNode* first = nullptr;
  // Going from the last text to the first lets each new node go in front: for A, B the node of B
  // is made first and A then points to it. A failure frees what was built; no texts at all also
  // give nil.
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    TStrNode* node = NewStrNode(PStr(*it).b, first);
    if (!node) {
      ListFreeAll(first);
      return nullptr;
    }
    first = node;
  }
  return first;
}

TStrNode* NewStrListRes(std::initializer_list<uint16_t> ids) {
  TStrNode* first = nullptr;
  for (auto it = std::rbegin(ids); it != std::rend(ids); ++it) first = NewStrNodeRes(*it, first);
  return first;
}

TPtrNode* NewPtrNode(void* pointer, TListNode* next) {
  return new (std::nothrow) TPtrNode(pointer, next);
}

TTaggedStrNode* NewTaggedStrNode(const unsigned char* text, int32_t tag, TListNode* next) {
  return TTaggedStrNode::Create(text, next, tag);
}

TRecStrNode* NewRecStrNode(const unsigned char* text, int32_t value, uint8_t flag,
                           TListNode* next) {
  return TRecStrNode::Create(text, next, value, flag);
}

// Original and clone lead to the same following nodes, so only one of them may stay in an owning
// list; otherwise those nodes would be deleted twice.
TTaggedStrNode* CloneTaggedStrNode(const TTaggedStrNode* node) {
  return TTaggedStrNode::Create(node->Text, node->Next, node->Tag);
}

uint16_t ListCount(const TListNode* first) {
  uint16_t n = 0;
  for (; first; first = first->Next) ++n;
  return n;
}

namespace trw {

void ListAppendNode(TListNode*& first, TListNode* node) {
  // link addresses the pointer to be changed, first itself or a node's Next, so an empty list
  // needs no case of its own.
  TListNode** link = &first;
  while (*link) link = &(*link)->Next;
  *link = node;
}

void ListFreeAllNodes(TListNode*& first) {
  while (first) {
    TListNode* next = first->Next;
    delete first;
    first = next;
  }
}

TListNode* ListReverseNodes(TListNode* first) {
  TListNode* reversed = nullptr;
  while (first) {
    // Saved first, because the next line turns this link backwards.
    TListNode* next = first->Next;
    first->Next = reversed;
    reversed = first;
    first = next;
  }
  return reversed;
}

bool ListRemoveNode(TListNode*& first, TListNode* node) {
  for (TListNode** link = &first; *link; link = &(*link)->Next) {
    // Compared by address alone, so a node outside the list is not dereferenced.
    if (*link == node) {
      *link = node->Next;
      delete node;
      return true;
    }
  }
  return false;
}

}  // namespace trw
