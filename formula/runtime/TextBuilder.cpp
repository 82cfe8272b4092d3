// The text builder: capacity grows by doubling from 32, so appending stays
// linear however the pieces come; a builder that took nothing holds no memory.
#include "formula/runtime/TextBuilder.h"

#include <cstring>

#include "core/MemBlocks.h"

// Collects pieces into one zero-terminated heap text. The adding methods all end in Append, which
// keeps end_ at text_ + length_ with a zero there. Clear and Detach go back to the inline empty_,
// which must never be passed to CStrDispose.
void TTextBuilder::AddStr(const unsigned char* text) {
  if (text && text[0]) Append(reinterpret_cast<const char*>(text + 1), text[0]);
}

void TTextBuilder::AddText(const char* text) {
  if (!text || !IsUsablePointer(text)) return;
  size_t n = std::strlen(text);
  if (n) Append(text, int32_t(n));
}

void TTextBuilder::AddCharOnce(char c) {
  if (length_ > 0 && text_[length_ - 1] == c) return;
  Append(&c, 1);
}

bool TTextBuilder::Append(const char* chars, int32_t count) {
  if (count <= 0) return true;
  // Counted in 64 bits so the sum cannot overflow: 5 characters after 30 need 36 with the zero,
  // and capacity goes from 32 to 64.
  int64_t needed = int64_t(count) + length_ + 1;
  int64_t capacity = capacity_ ? capacity_ : 32;
  while (capacity < needed) capacity *= 2;
  if (capacity > INT32_MAX) return false;
  if (capacity != capacity_) {
    char* grown = CStrAlloc(size_t(capacity));
    if (!grown) return false;
    std::memcpy(grown, text_, size_t(length_) + 1);
    // chars must not point into this builder's text, because the old block goes before they are
    // copied.
    if (capacity_) CStrDispose(text_);
    text_ = grown;
    end_ = text_ + length_;
    capacity_ = int32_t(capacity);
  }
  std::memcpy(end_, chars, size_t(count));
  end_ += count;
  *end_ = 0;
  length_ += count;
  return true;
}

char* TTextBuilder::Detach() {
  char* text = text_;
  // The inline text lives inside the builder and cannot be handed out.
  if (!capacity_) {
    text = CStrAlloc(1);
    if (text) text[0] = 0;
  }
  text_ = end_ = empty_;
  length_ = capacity_ = 0;
  return text;
}

void TTextBuilder::Clear() {
  if (capacity_) CStrDispose(text_);
  text_ = end_ = empty_;
  length_ = capacity_ = 0;
}

char* NewPCharFromStr(const unsigned char* text) {
  size_t n = text ? text[0] : 0;
  char* copy = CStrAlloc(n + 1);
  if (!copy) return nullptr;
  if (n) std::memcpy(copy, text + 1, n);
  copy[n] = 0;
  return copy;
}

char* NewPCharFromStrOrNil(const unsigned char* text) {
  return text && text[0] ? NewPCharFromStr(text) : nullptr;
}
