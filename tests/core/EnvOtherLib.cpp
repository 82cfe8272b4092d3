// A library with the environment library's start entries that answers another
// interface number: the binding must refuse and unload it.
#include <windows.h>
#include <cstdint>

extern "C" __declspec(dllexport) uint32_t __stdcall envGetFPMode() { return 0x12345678; }
extern "C" __declspec(dllexport) void __stdcall envInit() {}
