#pragma once
// A stream over a byte vector for tests: keeps the stream rules (sticky status, reads
// past the end fail with -3 and give zero bytes) and records what tests look at.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/TDataStream.h"

class VectorStream : public TDataStream {
 public:
  std::vector<unsigned char> data;
  int32_t pos = 0;
  int corruptReports = 0;
  std::vector<uint16_t> writeSizes;

  VectorStream() = default;
  explicit VectorStream(std::vector<unsigned char> bytes) : data(std::move(bytes)) {}

  int32_t GetPos() override { return pos; }
  int32_t GetSize() override { return static_cast<int32_t>(data.size()); }
  void Read(void* buffer, uint16_t count) override {
    if (Status != 0 || pos + count > GetSize()) {
      std::memset(buffer, 0, count);
      if (Status == 0) Error(stReadError, 0);
      return;
    }
    std::memcpy(buffer, data.data() + pos, count);
    pos += count;
  }
  void Write(const void* buffer, uint16_t count) override {
    if (Status != 0) return;
    writeSizes.push_back(count);
    auto* p = static_cast<const unsigned char*>(buffer);
    if (pos + count > GetSize()) data.resize(pos + count);
    std::copy(p, p + count, data.begin() + pos);
    pos += count;
  }
  void Seek(int32_t position) override {
    if (Status != 0) return;
    if (position < 0 || position > GetSize()) Error(stSeekError, position);
    else pos = position;
  }
  void Truncate() override {
    if (Status == 0) data.resize(pos);
  }
  void ReportCorrupt() override { ++corruptReports; }
};
