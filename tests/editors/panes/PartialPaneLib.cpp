// A pane library that lacks one entry (ffcRegOutputAttr): the program must not use it.
#include <windows.h>

#include <cstdint>

// Each stub that returns a value answers 1, and the two Get entries do so without writing through
// their pointer, so a caller keeps whatever its variable held before. With every entry here
// answering the same way, the absent one is what a loader has to notice. extern "C" keeps C++
// mangling off the exported names.
#define ENTRY extern "C" __declspec(dllexport)
ENTRY uint32_t __stdcall ffcCreateEnv() { return 1; }
ENTRY void __stdcall ffcDestroyEnv(uint32_t) {}
ENTRY int __stdcall ffcSetEnvProp(uint32_t, int32_t, intptr_t) { return 1; }
ENTRY int __stdcall ffcGetEnvProp(uint32_t, int32_t, intptr_t*) { return 1; }
ENTRY int __stdcall ffcEnvEvent(uint32_t, int32_t, const void*, void*) { return 1; }
ENTRY uint32_t __stdcall ffcCreateOutput(const void*) { return 1; }
ENTRY uint32_t __stdcall ffcCreateChildOutput(const void*) { return 1; }
ENTRY void __stdcall ffcDestroyOutput(uint32_t) {}
ENTRY int __stdcall ffcSetOutProp(uint32_t, int32_t, intptr_t) { return 1; }
ENTRY int __stdcall ffcGetOutProp(uint32_t, int32_t, intptr_t*) { return 1; }
ENTRY int __stdcall ffcOutputText(uint32_t, const void*) { return 1; }
ENTRY int __stdcall ffcGoFind(uint32_t) { return 1; }
ENTRY int __stdcall ffcGoSilentFind(uint32_t, const void*) { return 1; }
