// Whole numbers that compiled code computes as integers give the very bytes
// the x87 gives: each operation, a variable's value after a program, and the
// counter of a counted loop, also where the x87's mode forbids the integers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CompileFixture.h"
#include "formula/compiler/CodeExec.h"
#include "formula/compiler/CodeFile.h"
#include "formula/compiler/CodeRun.h"

namespace {

constexpr int64_t k53 = int64_t(1) << 53;

std::string Bytes(const void* p) {
  std::string out;
  char h[3];
  for (int i = 0; i < 10; ++i) {
    snprintf(h, sizeof h, "%02x", static_cast<const uint8_t*>(p)[i]);
    out += h;
  }
  return out;
}
std::string X87Bytes(long double x) {
  uint8_t b[16] = {};
  StoreNumber(b, x);
  return Bytes(b);
}

uint16_t X87Word() {
  uint16_t word;
  __asm__ __volatile__("fnstcw %0" : "=m"(word));
  return word;
}
void SetX87Word(uint16_t word) { __asm__ __volatile__("fldcw %0" : : "m"(word)); }

}  // namespace

TEST(CodeNumbers, WholeNumbersAreTheBytesTheX87Stores) {
  for (int64_t v : {int64_t(0), int64_t(1), int64_t(-1), int64_t(2), int64_t(-7), int64_t(1000000007),
                    int64_t(1) << 52, k53 - 1, 1 - k53, int64_t(123456789012345)}) {
    SCOPED_TRACE(v);
    uint8_t b[16] = {};
    WholeToBytes(v, b);
    EXPECT_EQ(Bytes(b), X87Bytes((long double)v));
    int64_t back = 99;
    EXPECT_TRUE(WholeFromBytes(b, back));
    EXPECT_EQ(back, v);
  }
  // Not whole below 2^53: a fraction, 2^53 and more, a negative zero, the
  // specials, a denormal, and a number without its integer bit (an unnormal,
  // which the x87 refuses).
  std::vector<std::string> refused;
  for (long double x : {0.5L, -2.25L, (long double)k53, 1e300L, -0.0L, (long double)INFINITY, (long double)NAN,
                        1e-4940L}) {
    uint8_t b[16] = {};
    StoreNumber(b, x);
    refused.push_back(Bytes(b));
  }
  uint8_t unnormal[16] = {};
  WholeToBytes(5, unnormal);
  unnormal[7] &= 0x7f;
  refused.push_back(Bytes(unnormal));
  for (const std::string& hex : refused) {
    SCOPED_TRACE(hex);
    uint8_t b[16] = {};
    for (int i = 0; i < 10; ++i) b[i] = uint8_t(std::stoi(hex.substr(size_t(2 * i), 2), nullptr, 16));
    int64_t v;
    EXPECT_FALSE(WholeFromBytes(b, v));
  }
  int64_t v;
  EXPECT_TRUE(WholeOf(-12.0L, v) && v == -12);
  EXPECT_FALSE(WholeOf(-0.0L, v));
  EXPECT_FALSE(WholeOf((long double)k53, v));
  EXPECT_FALSE(WholeOf(2.5L, v));
}

// Every pair of a table under the four operators: where the integers answer,
// their bytes are the x87's; where they decline, the x87 computes it.
TEST(CodeNumbers, OperationsOnWholeNumbersGiveTheX87sValue) {
  const int64_t values[] = {0, 1, -1, 3, -3, 7, 12, (int64_t(1) << 26) + 1, int64_t(94906267), int64_t(1) << 52,
                            k53 - 1, 1 - k53};
  ASSERT_TRUE(X87KeepsWholes());
  int answered = 0;
  for (int64_t a : values) {
    for (int64_t b : values) {
      for (uint8_t op = 1; op <= 4; ++op) {
        if (op == 4 && b == 0) continue;
        SCOPED_TRACE(std::to_string(a) + " op" + std::to_string(op) + " " + std::to_string(b));
        long double expected;
        bool finite = NumberArith(op, (long double)a, (long double)b, expected);
        ASSERT_TRUE(finite);
        int64_t r;
        if (WholeArith(op, a, b, r)) {
          ++answered;
          uint8_t bytes[16] = {};
          WholeToBytes(r, bytes);
          EXPECT_EQ(Bytes(bytes), X87Bytes(expected));
        }
        // The same through the numbers in hand, as the executor takes them.
        uint8_t x[16] = {}, y[16] = {}, out[16] = {};
        WholeToBytes(a, x);
        WholeToBytes(b, y);
        TCodeNumber nx, ny, nr;
        NumberFromBytes(x, nx);
        NumberFromBytes(y, ny);
        int8_t mode = -1;
        ASSERT_TRUE(NumberOperator(nullptr, op, nx, ny, nr, mode));
        NumberToBytes(nr, out);
        EXPECT_EQ(Bytes(out), X87Bytes(expected));
      }
    }
  }
  EXPECT_GT(answered, 300);
  // Declined: negative zeros, fractions and what leaves 2^53.
  int64_t r;
  EXPECT_FALSE(WholeArith(3, 0, -3, r));
  EXPECT_FALSE(WholeArith(3, -3, 0, r));
  EXPECT_FALSE(WholeArith(4, 0, -3, r));
  EXPECT_FALSE(WholeArith(4, 7, 2, r));
  EXPECT_FALSE(WholeArith(1, k53 - 1, 1, r));
  EXPECT_FALSE(WholeArith(3, int64_t(1) << 52, int64_t(1) << 52, r));
  EXPECT_TRUE(WholeArith(2, 3, 3, r) && r == 0);
  EXPECT_TRUE(WholeArith(1, -3, 3, r) && r == 0);
}

// A result below 2^24 that is not a sum's or difference's 0 is the x87's in
// every mode: 24 bits, rounding down, up or toward zero.
TEST(CodeNumbers, SmallResultsAreTheSameInEveryMode) {
  const int64_t values[] = {0, 1, -1, 3, -3, 4095, -4096, (int64_t(1) << 23) + 1, (int64_t(1) << 24) - 1};
  uint16_t own = X87Word();
  int checked = 0;
  for (uint16_t mode : {0x0000, 0x0400, 0x0800, 0x0C00, 0x0700}) {
    for (int64_t a : values) {
      for (int64_t b : values) {
        for (uint8_t op = 1; op <= 4; ++op) {
          int64_t r;
          if ((op == 4 && b == 0) || !WholeArith(op, a, b, r) || WholeNeedsMode(op, r)) continue;
          volatile long double x = (long double)a, y = (long double)b;
          long double e;
          SetX87Word(uint16_t((own & ~0x0F00) | mode));
          NumberArith(op, x, y, e);
          // A volatile store stays before the next volatile asm: the sum
          // cannot move past the restored mode.
          volatile long double expected = e;
          SetX87Word(own);
          uint8_t bytes[16] = {};
          WholeToBytes(r, bytes);
          EXPECT_EQ(Bytes(bytes), X87Bytes(expected)) << a << " op" << int(op) << " " << b << " mode " << mode;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 500);
  EXPECT_TRUE(WholeNeedsMode(2, 0));
  EXPECT_FALSE(WholeNeedsMode(3, 0));
  EXPECT_TRUE(WholeNeedsMode(1, int64_t(1) << 24));
  EXPECT_FALSE(WholeNeedsMode(1, (int64_t(1) << 24) - 1));
}

class CodeNumbersTest : public CompileFixture {
 protected:
  TFormulaProgram* run = nullptr;

  void TearDown() override {
    SetCodeDecoding(true);
    delete run;
    run = nullptr;
    CompileFixture::TearDown();
  }
  // The lines compiled and run (decoded or from the byte code): the status.
  int Run(const std::vector<std::string>& lines, bool decoded) {
    TearDown();
    SetUp();
    for (const std::string& l : lines) c->AddLine(PStr(trw::Utf8ToAnsi(l)));
    c->AddLine(PStr(trw::Utf8ToAnsi("КОНЕЦ")));
    SetWholeTextIsFormula(c, true);
    if (!CompileFormula(c)) return 99;
    run = TFormulaProgram::Create(nullptr, c->Code);
    c->Code = nullptr;
    if (!run) return 98;
    list->Clear();
    SetCodeDecoding(decoded);
    int status = run->RunProgram();
    SetCodeDecoding(true);
    return status;
  }
  // A variable's stored bytes, "?" for none.
  std::string Stored(const char* utf8) {
    PStr wanted(trw::Utf8ToAnsi(utf8));
    for (int32_t i = 0; run && i < run->LocalVars->Count(); ++i) {
      auto* v = static_cast<TTypedValue*>(run->LocalVars->At(i));
      PStr name;
      v->GetName(name);
      if (name.View() == wanted.View()) return v->Kind == kTypeNumber ? Bytes(v->Data) : "type " + std::to_string(v->Kind);
    }
    return "?";
  }
};

// Programs whose numbers the x87 alone decides (a fraction, 2^53 and more, a
// negative zero) or the integers: each variable as the x87 computes it, run
// both ways.
TEST_F(CodeNumbersTest, ProgramsKeepTheX87sNumbers) {
  struct Case {
    std::vector<std::string> text;
    const char* variable;
    long double expected;
  } cases[] = {
      {{"А = 94906267", "Б = А * А"}, "Б", 9007199515875289.0L},  // past 2^53, exact at 64 bits
      {{"А = 9007199254740991", "Б = А + 1 - 1"}, "Б", 9007199254740991.0L},
      {{"А = 0", "Б = А * (0 - 3)"}, "Б", -0.0L},
      {{"А = 0", "Б = А / (0 - 3)"}, "Б", -0.0L},
      {{"А = 7", "Б = А / 2 * 4"}, "Б", 14.0L},
      {{"А = 3", "Б = А - 3", "В = 1", "ЕСЛИ Б < 1 ТО В = Б * 5 КОНЕЦ_ЕСЛИ"}, "В", 0.0L},
      {{"Н = 0", "ЦИКЛ ДЛЯ (И = -3, 3, 3) Н = Н * 10 + И КОНЕЦ_ЦИКЛА"}, "Н", -297.0L},
      // A first value that rounds to a negative zero: the counter takes it.
      {{"ЦИКЛ ДЛЯ (И = -0.4, 2) СТОП КОНЕЦ_ЦИКЛА"}, "И", -0.0L},
      // The last step leaves 2^53; the end past it is counted by the x87.
      {{"Н = 0", "ЦИКЛ ДЛЯ (И = 9007199254740989, 9007199254740991, 2) Н++ КОНЕЦ_ЦИКЛА"}, "Н", 2.0L},
      {{"Н = 0", "ЦИКЛ ДЛЯ (И = 9007199254740990, 9007199254740993) Н++ КОНЕЦ_ЦИКЛА"}, "Н", 4.0L},
      {{"Н = 0", "ЦИКЛ ДЛЯ (И = 9007199254740990, 9007199254740993) Н++ КОНЕЦ_ЦИКЛА"}, "И", 9007199254740993.0L},
      {{"Н = 0", "ЦИКЛ ДЛЯ (И = 10, 1, -2.6) Н = Н + И КОНЕЦ_ЦИКЛА"}, "Н", 22.0L},
      {{"А = 9007199254740991", "А++"}, "А", 9007199254740992.0L},
      {{"А = 0.5", "А--"}, "А", -0.5L},
      {{"А = -1", "А++"}, "А", 0.0L},
  };
  for (const Case& t : cases) {
    for (bool decoded : {false, true}) {
      SCOPED_TRACE(t.text.back() + (decoded ? " (decoded)" : " (byte code)"));
      ASSERT_EQ(Run(t.text, decoded), kRunEnd) << Messages();
      EXPECT_EQ(Stored(t.variable), X87Bytes(t.expected));
    }
  }
}

// With the x87 at 24 bits or rounding down, whole numbers are the x87's own:
// rounded, and a difference of equals a negative zero.
TEST_F(CodeNumbersTest, TheX87sModeDecidesAsItWould) {
  uint16_t own = X87Word();
  struct Case {
    uint16_t mode;  // precision and rounding bits
    std::vector<std::string> text;
    const char* variable;
    long double expected;
  } cases[] = {
      {0x0000, {"А = 16777216", "Б = А + 1"}, "Б", 16777216.0L},
      {0x0000, {"А = 16777216", "Б = 0", "ЕСЛИ А + 1 > А ТО Б = 1 КОНЕЦ_ЕСЛИ"}, "Б", 0.0L},
      {0x0700, {"А = 3", "Б = А - 3"}, "Б", -0.0L},
      {0x0700, {"А = 3", "Б = А - 1 - 2"}, "Б", -0.0L},
      {0x0700, {"Н = 1", "ЦИКЛ ДЛЯ (И = -3, 3, 3) ЕСЛИ И > -1 И И < 1 ТО Н = И КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА"}, "Н", -0.0L},
      {0x0700, {"А = -1", "А++"}, "А", -0.0L},
      {0x0000, {"А = 16777216", "А++"}, "А", 16777216.0L},
      {0x0300, {"Н = 1", "ЦИКЛ ДЛЯ (И = -3, 3, 3) ЕСЛИ И > -1 И И < 1 ТО Н = И КОНЕЦ_ЕСЛИ КОНЕЦ_ЦИКЛА"}, "Н", 0.0L},
  };
  for (const Case& t : cases) {
    for (bool decoded : {false, true}) {
      SCOPED_TRACE(t.text.back() + (decoded ? " (decoded)" : " (byte code)"));
      SetX87Word(uint16_t((own & ~0x0F00) | t.mode));
      int status = Run(t.text, decoded);
      SetX87Word(own);
      ASSERT_EQ(status, kRunEnd) << Messages();
      EXPECT_EQ(Stored(t.variable), X87Bytes(t.expected));
    }
  }
}

// A counted loop whose body may run other code reads the x87's mode again
// after every pass: a body that turns rounding down after the mode was read
// makes the counter's step from -2^24 to 0 the x87's negative zero.
TEST(CodeNumbers, ACountedLoopReadsTheModeAgainAfterABodyThatMayChangeIt) {
  const uint16_t own = X87Word();
  constexpr long double k24 = 16777216.0L;
  struct Source {
    TTypedValue* counter;
    uint16_t down;
    std::vector<std::string> seen;
    static bool Put(uint8_t* v, uint8_t& t, long double x) {
      StoreNumber(v, x);
      t = kTypeNumber;
      return true;
    }
    bool First(uint8_t* v, uint8_t& t) { return Put(v, t, -2 * k24); }
    TTypedValue* Counter(uint8_t) { return counter; }
    bool Last(uint8_t* v, uint8_t& t) { return Put(v, t, 0); }
    bool Step(uint8_t* v, uint8_t& t) { return Put(v, t, k24); }
    int Caption(uint8_t*, uint8_t&) { return 0; }
    bool BodyFits() { return true; }
    uint8_t Body() {
      seen.push_back(Bytes(counter->Data));
      if (seen.size() == 2) SetX87Word(down);  // the step to -2^24 read the mode already
      return kRunNext;
    }
    void ToEnd() {}
  };
  TTypedValue* counter = TTypedValue::Create(PStr("I").b, kTypeNumber);
  Source s{counter, uint16_t((own & ~0x0F00) | 0x0700), {}};
  uint8_t status = RunCountedLoop(nullptr, s);
  SetX87Word(own);
  delete counter;
  EXPECT_EQ(status, kRunNext);
  EXPECT_EQ(s.seen, (std::vector<std::string>{X87Bytes(-2 * k24), X87Bytes(-k24), X87Bytes(-0.0L)}));
}
