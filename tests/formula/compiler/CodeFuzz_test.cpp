// Mutated code files and closed libraries: the readers answer a result code,
// never crash, never read on forever, and a code file they accept holds only
// counts, offsets and indexes that fit it. A fixed seed makes every run the same.
//   TRW_FUZZ_RUNS  mutations per file kind (default 200; tools/fuzz-compiler.sh runs more)
//   TRW_FUZZ_SEED  the first seed (default 1)
#include <cstdlib>
#include <random>

#include "CodeFileBuilder.h"
#include "FileFixture.h"
#include "core/TStrItem.h"
#include "formula/compiler/ClosedLibrary.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"

namespace {

int EnvInt(const char* name, int fallback) {
  const char* v = getenv(name);
  return v && *v ? atoi(v) : fallback;
}

class FuzzTest : public FileFixture {
 protected:
  std::mt19937 rng;
  int Pick(int n) { return n > 0 ? int(rng() % unsigned(n)) : 0; }

  // Cuts, flips, overwrites bytes or puts a boundary value into a 32-bit field.
  std::string Mutate(std::string b) {
    if (b.empty()) return b;
    switch (Pick(5)) {
      case 0:
        b.resize(Pick(int(b.size())));
        break;
      case 1:
        for (int i = 0, n = 1 + Pick(8); i < n; i++) b[Pick(int(b.size()))] ^= char(1 << Pick(8));
        break;
      case 2: {
        size_t at = Pick(int(b.size()));
        for (size_t i = 0, n = 1 + Pick(16); i < n && at + i < b.size(); i++) b[at + i] = char(Pick(256));
        break;
      }
      case 3: {
        static const uint32_t kWords[] = {0, 1, 0xFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 3};
        size_t at = Pick(int(b.size()));
        uint32_t w = kWords[Pick(8)];
        for (int i = 0; i < 4 && at + i < b.size(); i++) b[at + i] = char(w >> (8 * i));
        break;
      }
      default:
        b.insert(Pick(int(b.size())), std::string(1 + Pick(8), char(Pick(256))));
        break;
    }
    return b;
  }
};

// What the executor relies on in a loaded file.
void CheckLoaded(TCodeFile& code) {
  ASSERT_NE(code.Program, nullptr);
  EXPECT_GE(code.Program->InitLength, 0);
  EXPECT_LE(code.Program->InitLength, code.Program->CodeSize);
  for (int32_t i = 0; i < code.Functions.Count; ++i) {
    auto* f = static_cast<TFunctionCode*>(code.Functions.At(i));
    EXPECT_GE(f->ExitOffset, 0);
    EXPECT_LE(f->ExitOffset, f->CodeSize);
    EXPECT_GE(f->SourceIndex, -1);
    EXPECT_LT(f->SourceIndex, code.Sources.Count);
    for (int32_t v = 0; v < f->VarCount; ++v) EXPECT_LE(f->Vars[v].type, 20);
  }
}

}  // namespace

TEST_F(FuzzTest, CodeFilesAndClosedLibraries) {
  const int runs = EnvInt("TRW_FUZZ_RUNS", 200);
  const int seed = EnvInt("TRW_FUZZ_SEED", 1);

  // A larger file of this version, besides the small one of each older version.
  std::vector<std::string> seeds;
  for (const char* v : {"1.005", "1.007", "1.009", "1.021"}) {
    codefile::FileShape s;
    s.version = v;
    seeds.push_back(codefile::BuildFile(s));
  }
  {
    TCodeFile code;
    ASSERT_EQ(code.Load(Path("S.TRX") + "", 0), kCodeMissing);
    WriteAll(Path("S.TRX"), seeds.back());
    ASSERT_EQ(code.Load(Path("S.TRX"), 0), kCodeLoaded);
    code.PositionsFlag = 1;
    for (int i = 0; i < 3; ++i) {
      TFunctionCode* f = TFunctionCode::Create(40, 2, 1);
      f->NamesFlag = 1;
      f->ExitOffset = 10;
      SetHeapPStr(f->Name, PStr("FN" + std::to_string(i)));
      SetHeapPStr(f->IndexVarNames[0], PStr("IX"));
      code.Functions.Insert(f);
    }
    ASSERT_TRUE(code.Save(Path("S.TRX"), 0));
    seeds.push_back(ReadAll(Path("S.TRX")));
  }
  std::string kcl;
  {
    TObjList lines(8, 8);
    for (int i = 0; i < 20; ++i)
      lines.Insert(TStrItem::Create(PStr("line " + std::to_string(i) + " /* c */ x = \"y\"")));
    ASSERT_TRUE(WriteClosedLibrary(Path("S.KCL"), &lines));
    kcl = ReadAll(Path("S.KCL"));
  }

  int loaded = 0, refused = 0;
  for (int run = 0; run < runs; ++run) {
    rng.seed(seed + run);
    std::string bytes = Mutate(seeds[Pick(int(seeds.size()))]);
    if (Pick(3) == 0) bytes = Mutate(bytes);
    WriteAll(Path("M.TRX"), bytes);
    TCodeFile code;
    int rc = code.Load(Path("M.TRX"), Pick(2) ? 0 : kCodeKindSource);
    ASSERT_GE(rc, 0) << "run " << run << " seed " << seed;
    ASSERT_LE(rc, 6) << "run " << run << " seed " << seed;
    if (rc == kCodeLoaded) {
      ++loaded;
      CheckLoaded(code);
      // The executor's check walks whatever was loaded without leaving it.
      int check = CheckCodeFile(&code);
      EXPECT_TRUE(check == kCodeSound || check == kCodeDamaged);
      if (HasFailure()) FAIL() << "run " << run << " seed " << seed;
    } else {
      ++refused;
    }

    rng.seed(seed + run);
    WriteAll(Path("M.KCL"), Mutate(kcl));
    TObjList lines(8, 8);
    bool ok = ReadClosedLibrary(Path("M.KCL"), &lines);
    ASSERT_LE(lines.Count, 20 + 0xFFFF) << "run " << run;
    (void)ok;
  }
  EXPECT_GT(refused, 0);
  printf("code files: %d loaded, %d refused in %d runs from seed %d\n", loaded, refused, runs, seed);
}
