#pragma once
// A list item holding one heap copy of a short string: the item of string lists.
#include <new>

#include "core/PStr.h"
#include "core/TBaseObj.h"

class TStrItem : public TBaseObj {
 public:
  HeapPStr Text = nullptr;  // nil for the empty text
  ~TStrItem() override { DisposeHeapPStr(Text); }
  // Nil when out of memory.
  static TStrItem* Create(const unsigned char* text) {
    TStrItem* item = NewObj<TStrItem>();
    if (item) SetHeapPStr(item->Text, text);
    return item;
  }
};
