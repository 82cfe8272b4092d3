#pragma once
// The test automation object and its class factory, shared by the in-process
// and the local server.
#include <windows.h>
#include <unknwn.h>

extern HMODULE gModule;  // the module whose TYPELIB resource describes the object
extern LONG gObjects;    // objects alive

constexpr CLSID kTestClsid = {0x6d0a7c4e, 0x2f4b, 0x4a55, {0x9c, 0x1e, 0x7a, 0x3b, 0x1c, 0x9e, 0x0d, 0x03}};
constexpr CLSID kTestLocalClsid = {0x6d0a7c4e, 0x2f4b, 0x4a55, {0x9c, 0x1e, 0x7a, 0x3b, 0x1c, 0x9e, 0x0d, 0x04}};

IClassFactory* TestFactory();
