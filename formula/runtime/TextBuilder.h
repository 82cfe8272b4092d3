#pragma once
// Long texts the language builds piece by piece (list descriptions, logs,
// object dumps, exports): a growing zero-terminated text, and the copies of a
// short string into a new zero-terminated text. Heap texts here come from
// CStrAlloc: free them with CStrDispose.
#include <cstdint>

#include "core/PStr.h"

class TTextBuilder {
 public:
  TTextBuilder() = default;
  ~TTextBuilder() { Clear(); }
  TTextBuilder(const TTextBuilder&) = delete;
  TTextBuilder& operator=(const TTextBuilder&) = delete;

  void AddStr(const unsigned char* text);  // a short string; nil adds nothing
  void AddText(const char* text);          // nil, unusable or empty adds nothing
  void AddCharOnce(char c);                // unless the text already ends with c
  // The common step; false when memory runs out (the text is left as it was).
  bool Append(const char* chars, int32_t count);

  // Owned by the builder, valid until the next append, Clear or Detach.
  const char* Text() const { return text_; }
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }
  // The text for the caller to free; never nil (an empty builder gives a new
  // one-byte text, nil only when even that cannot be had). The builder is empty after.
  char* Detach();
  void Clear();

 private:
  char empty_[1] = {0};
  char* text_ = empty_;
  char* end_ = empty_;
  int32_t length_ = 0;
  int32_t capacity_ = 0;  // 0 while the inline empty text is in use
};

// A new heap text of the short string; nil when memory runs out.
char* NewPCharFromStr(const unsigned char* text);
// Nil for an empty string.
char* NewPCharFromStrOrNil(const unsigned char* text);
