// The guard is a small assembly frame with a language handler of its own: the
// handler sees only exceptions that the outside code did not handle itself
// (it is reached on the normal search through the frames, after the library's
// own handlers), and resumes in the guard's epilogue, which puts back every
// register the caller relies on from the guard's own copies. Nothing is
// unwound through the library's frames, so a library with damaged state still
// comes back. mingw-w64 GCC has no __try/__except, hence the frame by hand.
#include "core/OutsideCall.h"

#include <windows.h>

#include <cstdint>

extern "C" {
int TrwGuardedCall(void (*call)(void*), void* data);
void TrwGuardFault();
EXCEPTION_DISPOSITION TrwGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void* dispatch);
}

namespace {
// GCC's own C++ throw ("GCC" in the code): our exceptions unwind normally.
constexpr DWORD kGccThrow = 0x20474343;

bool TakenOver(const EXCEPTION_RECORD* r) {
  if (r->ExceptionFlags & (EXCEPTION_NONCONTINUABLE | EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return false;
  switch (r->ExceptionCode) {
    case kGccThrow:
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_SINGLE_STEP:
    case EXCEPTION_STACK_OVERFLOW:  // the guard page is gone: resuming would fault again at once
      return false;
    default:
      return true;
  }
}
}  // namespace

// Frame (rsp after the prologue): 32 bytes of home space, xmm6..xmm15 at 32..191,
// the caller's MXCSR at 192 and x87 control word at 196, then rbx rsi rdi
// r12..r15 rbp pushed on entry.
//
// A fault resumes with the floating-point state and flags the faulting code
// left (a library may change rounding or precision, or fault with the
// direction flag set): the failure exit puts back the caller's control words,
// empties the x87 stack and clears the direction flag, so that the program's
// arithmetic goes on as before the call.
asm(R"(
    .text
    .p2align 4
    .globl TrwGuardedCall
    .def TrwGuardedCall; .scl 2; .type 32; .endef
    .seh_proc TrwGuardedCall
TrwGuardedCall:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %r15
    .seh_pushreg %r15
    pushq %r14
    .seh_pushreg %r14
    pushq %r13
    .seh_pushreg %r13
    pushq %r12
    .seh_pushreg %r12
    pushq %rdi
    .seh_pushreg %rdi
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rbx
    .seh_pushreg %rbx
    subq $200, %rsp
    .seh_stackalloc 200
    movaps %xmm6, 32(%rsp)
    .seh_savexmm %xmm6, 32
    movaps %xmm7, 48(%rsp)
    .seh_savexmm %xmm7, 48
    movaps %xmm8, 64(%rsp)
    .seh_savexmm %xmm8, 64
    movaps %xmm9, 80(%rsp)
    .seh_savexmm %xmm9, 80
    movaps %xmm10, 96(%rsp)
    .seh_savexmm %xmm10, 96
    movaps %xmm11, 112(%rsp)
    .seh_savexmm %xmm11, 112
    movaps %xmm12, 128(%rsp)
    .seh_savexmm %xmm12, 128
    movaps %xmm13, 144(%rsp)
    .seh_savexmm %xmm13, 144
    movaps %xmm14, 160(%rsp)
    .seh_savexmm %xmm14, 160
    movaps %xmm15, 176(%rsp)
    .seh_savexmm %xmm15, 176
    .seh_endprologue
    .seh_handler TrwGuardHandler, @except
    stmxcsr 192(%rsp)
    fnstcw 196(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    movl $1, %eax
    jmp 1f
    .globl TrwGuardFault
TrwGuardFault:
    cld
    fninit
    fldcw 196(%rsp)
    ldmxcsr 192(%rsp)
    xorl %eax, %eax
1:
    movaps 32(%rsp), %xmm6
    movaps 48(%rsp), %xmm7
    movaps 64(%rsp), %xmm8
    movaps 80(%rsp), %xmm9
    movaps 96(%rsp), %xmm10
    movaps 112(%rsp), %xmm11
    movaps 128(%rsp), %xmm12
    movaps 144(%rsp), %xmm13
    movaps 160(%rsp), %xmm14
    movaps 176(%rsp), %xmm15
    addq $200, %rsp
    popq %rbx
    popq %rsi
    popq %rdi
    popq %r12
    popq %r13
    popq %r14
    popq %r15
    popq %rbp
    retq
    .seh_endproc
)");

// Phase one of the search only: the context becomes the guard's own frame at
// its failure exit. The establisher frame is the guard's rsp after its prologue.
extern "C" EXCEPTION_DISPOSITION TrwGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void*) {
  if (!TakenOver(record)) return ExceptionContinueSearch;
  context->Rsp = reinterpret_cast<DWORD64>(frame);
  context->Rip = reinterpret_cast<DWORD64>(&TrwGuardFault);
  return ExceptionContinueExecution;
}

bool CallOutside(void (*call)(void* data), void* data) { return TrwGuardedCall(call, data) != 0; }
