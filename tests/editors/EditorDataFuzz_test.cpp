// Mutated copies of editor data and of a private clipboard block: the readers
// never crash, never read past the bytes they are given, and a clipboard block
// they take is whole. A fixed seed makes every run the same.
//   TRW_FUZZ_RUNS  mutations per form (default 300)
//   TRW_FUZZ_SEED  the first seed (default 1)
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "ObjectFixture.h"
#include "core/TMemBlockStream.h"
#include "editors/TEditorBlock.h"

namespace {
int EnvInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && *v ? atoi(v) : fallback;
}

std::unique_ptr<TMemBlockStream> Stream(const std::string& bytes) {
  std::unique_ptr<TMemBlockStream> s(TMemBlockStream::Create(0, 4096));
  for (size_t done = 0; done < bytes.size();) {
    uint16_t n = uint16_t(std::min<size_t>(bytes.size() - done, 0xFFFF));
    s->Write(bytes.data() + done, n);
    done += n;
  }
  s->Seek(0);
  return s;
}

std::string Bytes(TMemBlockStream& s) {
  std::string b(size_t(s.GetSize()), '\0');
  s.Seek(0);
  s.Read(b.data(), uint16_t(b.size()));
  return b;
}

class Fuzz {
 public:
  std::mt19937 rng;
  explicit Fuzz(unsigned seed) : rng(seed) {}
  int Pick(int n) { return int(rng() % unsigned(n)); }
  // Flips, overwrites or cuts bytes, mostly past the first `keep` so the reader gets in.
  std::string Mutate(std::string b, size_t keep) {
    if (b.empty()) return b;
    size_t from = Pick(4) ? std::min(keep, b.size() - 1) : 0;
    auto at = [&] { return from + size_t(Pick(int(b.size() - from))); };
    switch (Pick(4)) {
      case 0: b.resize(at()); break;
      case 1:
        for (int i = 0, n = 1 + Pick(8); i < n; ++i) b[at()] ^= char(1 << Pick(8));
        break;
      case 2:
        for (int i = 0, n = 1 + Pick(16); i < n; ++i) b[at()] = char(Pick(256));
        break;
      default: {
        static const uint16_t kWords[] = {0, 1, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 255, 256};
        size_t p = at();
        uint16_t w = kWords[Pick(8)];
        if (p + 1 < b.size()) b[p] = char(w & 0xFF), b[p + 1] = char(w >> 8);
        break;
      }
    }
    return b;
  }
};

std::string SampleData(TUniEditor* e) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + std::string(size_t(i % 7), 'x') + "\n";
  e->SetText(text.data(), text.size());
  static const uint16_t kKinds[] = {1, 2, 3, 4, 6, 7, 8};  // the kinds editor data holds
  for (int i = 0; i < 12; ++i) e->AddObject(MakeObject(1 + i % 9, 1 + i * 3, 1 + i % 4, 1 + i % 3, kKinds[i % 7]));
  auto s = Stream("");
  e->StoreData(*s);
  return Bytes(*s);
}
}  // namespace

TEST(EditorDataFuzz, MutatedDataIsReadSafely) {
  TUniEditor* source = TObjectEditor::Make(nullptr);
  std::string whole = SampleData(source);
  TUiObject::Free(source);
  int runs = EnvInt("TRW_FUZZ_RUNS", 300), seed = EnvInt("TRW_FUZZ_SEED", 1);
  for (int r = 0; r < runs; ++r) {
    Fuzz f(unsigned(seed + r));
    std::string bytes = f.Mutate(whole, 44);
    auto s = Stream(bytes);
    TUniEditor* e = TObjectEditor::Make(nullptr);
    e->LoadData(*s, f.Pick(2) != 0);
    ASSERT_GE(e->LineCount(), 1) << r;
    // Every line came from a record within the bytes: 3 bytes each at least.
    ASSERT_LE(int64_t(e->LineCount()) * 3, int64_t(bytes.size()) + 3) << r;
    for (int32_t i = 0; i < e->Objects->Count; ++i) {
      TBlankObject* o = e->Objects->Object(i);
      // Geometry reads as stored, signs kept; only the kinds editor data holds get in.
      ASSERT_TRUE(o->TypeCode >= 1 && o->TypeCode <= 8 && o->TypeCode != 5) << r;
    }
    unsigned char line[256];
    for (int32_t i = 1; i <= e->LineCount(); ++i) e->BuildDisplayLine(i, nullptr, line);
    TUiObject::Free(e);
  }
}

TEST(EditorDataFuzz, MutatedClipboardBlocksAreTakenWholeOrNotAtAll) {
  TUniEditor* e = TObjectEditor::Make(nullptr);
  TBlockData d;
  d.Rect = {2, 1, 9, 6};
  for (int i = 0; i < 6; ++i) d.Lines.InsertAt(i, TCStrObj::Create(("text " + std::to_string(i)).c_str()));
  for (int i = 0; i < 4; ++i) d.Objects.Insert(MakeObject(2 + i, 1 + i, 2, 1, uint16_t(i)));
  auto s = Stream("");
  e->Block->WriteBlock(*s, d);
  std::string whole = Bytes(*s);
  int runs = EnvInt("TRW_FUZZ_RUNS", 300), seed = EnvInt("TRW_FUZZ_SEED", 1);
  for (int r = 0; r < runs; ++r) {
    Fuzz f(unsigned(seed + r));
    std::string bytes = f.Mutate(whole, 16);
    auto in = Stream(bytes);
    TBlockData got;
    bool taken = e->Block->ReadBlock(*in, got);
    if (!taken) {
      ASSERT_EQ(got.Lines.Count + got.Objects.Count, 0) << r;
      continue;
    }
    ASSERT_EQ(in->Status, 0) << r;
    ASSERT_LE(in->GetPos(), int32_t(bytes.size())) << r;
    ASSERT_LE(int64_t(got.Lines.Count) * 3, int64_t(bytes.size())) << r;
  }
  TUiObject::Free(e);
}
