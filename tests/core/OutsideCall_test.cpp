// The guard around calls into outside code: faults end the call and nothing
// else, the caller's registers and our own exceptions come through unchanged.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>

#include "core/OutsideCall.h"

namespace {
void WriteNull() { *static_cast<volatile int*>(nullptr) = 1; }
void ReadWild() { (void)*reinterpret_cast<volatile int*>(uintptr_t(0x10)); }
void Illegal() { __asm__ __volatile__("ud2"); }
void DivideByZero() { __asm__ __volatile__("xorl %%ecx, %%ecx\n movl $1, %%eax\n cltd\n idivl %%ecx" ::: "rax", "rcx", "rdx"); }
void ForeignThrow() { RaiseException(0xE06D7363, 0, 0, nullptr); }  // another compiler's C++ throw

// Every register the caller may keep a value in is spoiled before the fault.
void SpoilThenFault() {
  __asm__ __volatile__(
      "movq $-1, %%rbx\n movq $-1, %%rsi\n movq $-1, %%rdi\n movq $-1, %%rbp\n"
      "movq $-1, %%r12\n movq $-1, %%r13\n movq $-1, %%r14\n movq $-1, %%r15\n"
      "pcmpeqd %%xmm6, %%xmm6\n pcmpeqd %%xmm7, %%xmm7\n pcmpeqd %%xmm15, %%xmm15\n"
      "xorl %%eax, %%eax\n movl %%eax, (%%rax)\n" ::: "rax", "rbx", "rsi", "rdi", "r12", "r13", "r14", "r15",
      "xmm6", "xmm7", "xmm15", "memory");
}
// Rounding toward zero with flush-to-zero in SSE, single precision rounding
// up in x87, two values left on the x87 stack and the direction flag set: then
// the fault.
void SpoilFloatingPointThenFault() {
  uint32_t mxcsr = 0x1F80 | 0x6000 | 0x8000;
  uint16_t cw = (0x037F & ~0x0F00) | 0x0800;
  __asm__ __volatile__(
      "ldmxcsr %0\n fldcw %1\n fld1\n fldpi\n std\n"
      "xorl %%eax, %%eax\n movl %%eax, (%%rax)\n" ::"m"(mxcsr),
      "m"(cw)
      : "rax", "memory");
}

struct FpState {
  uint32_t mxcsr = 0;
  uint16_t cw = 0, tags = 0;
  uint64_t flags = 0;
};

FpState FpNow() {
  FpState s;
  uint16_t env[14] = {};  // fnstenv's 28 bytes: control, status, tag words first
  __asm__ __volatile__("stmxcsr %0\n fnstenv %1\n fldcw %1\n pushfq\n popq %2"
                       : "=m"(s.mxcsr), "=m"(env), "=r"(s.flags)::"memory");
  s.cw = env[0];
  s.tags = env[4];
  return s;
}

void PutBack(const FpState& s) {
  __asm__ __volatile__("cld\n fninit\n fldcw %0\n ldmxcsr %1" ::"m"(s.cw), "m"(s.mxcsr) : "memory");
}
}  // namespace

TEST(OutsideCallTest, ACallThatWorksRunsOnce) {
  int runs = 0;
  EXPECT_TRUE(CallOutside([&] { ++runs; }));
  EXPECT_EQ(runs, 1);
}

TEST(OutsideCallTest, EachKindOfFaultEndsTheCallOnly) {
  struct Case {
    const char* name;
    void (*body)();
  } cases[] = {{"null write", WriteNull},      {"wild read", ReadWild},         {"illegal instruction", Illegal},
               {"divide by zero", DivideByZero}, {"foreign exception", ForeignThrow}, {"spoiled registers", SpoilThenFault}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int before = 0, after = 0;
    EXPECT_FALSE(CallOutside([&] {
      ++before;
      c.body();
      ++after;
    }));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);
    // The same thread calls again at once.
    EXPECT_TRUE(CallOutside([] {}));
  }
}

TEST(OutsideCallTest, TheCallersValuesSurviveAFault) {
  // Many values live across the call, so the compiler keeps some in the
  // registers that SpoilThenFault spoils.
  volatile uint64_t seed = 7;
  uint64_t v[10];
  for (int i = 0; i < 10; ++i) v[i] = seed * uint64_t(i + 3);
  double d1 = double(seed) * 1.5, d2 = double(seed) / 4;
  EXPECT_FALSE(CallOutside([] { SpoilThenFault(); }));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(v[i], 7u * uint64_t(i + 3));
  EXPECT_EQ(d1, 10.5);
  EXPECT_EQ(d2, 1.75);
}

TEST(OutsideCallTest, OurOwnExceptionsAndInnerGuardsPassThrough) {
  EXPECT_THROW(CallOutside([] { throw std::runtime_error("ours"); }), std::runtime_error);
  bool inner = true;
  EXPECT_TRUE(CallOutside([&] { inner = CallOutside([] { WriteNull(); }); }));
  EXPECT_FALSE(inner);
}

TEST(OutsideCallTest, AFaultLeavesTheCallersArithmeticAsItWas) {
  FpState before = FpNow();
  bool ran = CallOutside([] { SpoilFloatingPointThenFault(); });
  FpState after = FpNow();
  // Arithmetic that rounds otherwise under the spoiled modes, done before the
  // state is put back for the checks (a direction flag left set would hang them).
  volatile double one = 1.0, three = 3.0;
  volatile double third = one / three;
  volatile long double two = 2.0L;
  volatile double twoThirds = (double)(two / 3.0L);
  PutBack(before);
  EXPECT_FALSE(ran);
  EXPECT_EQ(after.mxcsr & 0xFFC0, before.mxcsr & 0xFFC0);  // control bits; the flags may gather
  EXPECT_EQ(after.cw & 0x1F3F, before.cw & 0x1F3F);
  EXPECT_EQ(after.tags, 0xFFFF);       // the x87 stack empty
  EXPECT_EQ(after.flags & 0x400, 0u);  // direction flag clear
  EXPECT_EQ(third, 1.0 / 3.0);
  EXPECT_EQ(twoThirds, 2.0 / 3.0);
}
