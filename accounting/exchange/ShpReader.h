#pragma once
// The reading of exchange files with every count and length checked against
// what is left of the file: a read past the end, a negative length or a text
// longer than its field marks the file damaged (reported once by the file
// layer's "Файл … поврежден") and every later read answers zero. A quiet
// reader (the tolerant reading's guesses) reports nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/CodePage.h"
#include "core/PStr.h"
#include "core/TBufferedFile.h"
#include "core/TDataStream.h"

class TShpReader {
 public:
  explicit TShpReader(TBufferedFile* file) : f_(file) {}
  bool quiet = false;

  bool Ok() const { return !bad_ && f_->Status == 0; }
  int32_t Pos() { return f_->GetPos(); }
  // Back to a place read before; a failure meanwhile is forgotten.
  void Rewind(int32_t pos) {
    bad_ = false;
    f_->Seek(pos);
  }
  void Fail() {
    if (!bad_ && !quiet) f_->ReportCorrupt();
    bad_ = true;
  }
  // At least n more bytes, else the file is damaged.
  bool Need(int64_t n) {
    if (Ok() && (n < 0 || n > f_->GetSize() - f_->GetPos())) Fail();
    return Ok();
  }
  uint8_t U8() { return Need(1) ? StreamReadU8(*f_) : 0; }
  uint16_t U16() { return Need(2) ? StreamReadU16(*f_) : 0; }
  int32_t I32() { return Need(4) ? static_cast<int32_t>(StreamReadU32(*f_)) : 0; }
  int64_t I64() {
    int64_t v = 0;
    if (Need(8)) f_->Read(&v, 8);
    return v;
  }
  // A stored value that is no number reads as 0.
  double F64() {
    double v = 0;
    if (Need(8)) f_->Read(&v, 8);
    return std::isfinite(v) ? v : 0;
  }
  void Bytes(void* out, uint16_t n) {
    if (Need(n)) f_->Read(out, n);
    else memset(out, 0, n);
  }
  void Skip(int32_t n) {
    if (Need(n)) f_->Seek(f_->GetPos() + n);
  }
  // A short string of at most max characters (a longer one is damage), taken
  // from code page 866 with convert.
  bool Text(PStr& out, int max, bool convert) {
    out = PStr();
    uint8_t len = U8();
    if (!Ok()) return false;
    if (len > max || !Need(len)) {
      Fail();
      return false;
    }
    out.b[0] = len;
    if (len) f_->Read(out.b + 1, len);
    if (convert) PStrDosToWin(out);
    return Ok();
  }
  // A unit of at most 3 characters in 4 bytes.
  void Unit(PStr& out, bool convert) {
    uint8_t raw[4] = {};
    Bytes(raw, 4);
    out = PStr();
    out.b[0] = std::min<uint8_t>(raw[0], 3);
    memcpy(out.b + 1, raw + 1, out.b[0]);
    if (convert) PStrDosToWin(out);
  }
  // A word record: what fits into size bytes, the rest zero, the excess skipped.
  bool WordRec(uint8_t* buffer, uint16_t size) {
    memset(buffer, 0, size);
    uint16_t len = U16();
    if (!Ok()) return false;
    if (len < 2 || !Need(len - 2)) {
      Fail();
      return false;
    }
    uint16_t take = len < size ? len : size;
    memcpy(buffer, &len, 2);
    if (take > 2) f_->Read(buffer + 2, take - 2);
    if (len > take) f_->Seek(f_->GetPos() + (len - take));
    return Ok();
  }

 private:
  TBufferedFile* f_;
  bool bad_ = false;
};
