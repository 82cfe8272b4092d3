#pragma once
// БИБЛ_ПОСРЕДНИК: a program drives a library that exports imcDispatch through
// a small request protocol (open, close, clear, prepare, write, call, read,
// last error, allocate, size). Values of the language become native data of
// seventeen named types and back. Pointers travel at the machine's width.
#include <cstdint>
#include <string>

// The entry every such library exports.
using TImcDispatch = int32_t(__stdcall*)(int32_t request, int32_t target, const char* name, int32_t index,
                                         int32_t dataType, const int32_t* subscripts, int32_t count,
                                         const void* data, int32_t dataSize, void* receive, int32_t* receiveSize);

// Data type names and target names to their codes; 0 when unknown.
int ParseBridgeDataType(const std::string& name);
int ParseBridgeTarget(const std::string& name);
// "0x" and the pointer's hexadecimal digits at the machine's width.
std::string BridgePointerText(uintptr_t p);

bool RegisterDllBridgeGroups();
bool RunDllBridge(class TModuleBase* context, void* args, void* result, uint8_t* type);
