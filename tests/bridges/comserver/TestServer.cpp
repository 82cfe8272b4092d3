// The test object served in process ("Trw.TestServer"); its registration
// also names the local server beside it ("Trw.TestLocal").
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <cwchar>
#include <string>

#include "TestObject.h"

namespace {

// Creates the key or opens an existing one. A null name writes the key's default value. The size
// is in bytes with the terminator: "Apartment" takes (9 + 1) * 2 = 20.
bool SetKey(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
  HKEY k;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr)) return false;
  LONG rc = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return rc == 0;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  // Registration and the loading of the type library both derive the file's path from this handle.
  if (reason == DLL_PROCESS_ATTACH) gModule = module;
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  // The local server's class is refused here, since only its executable registers a factory for
  // it.
  if (clsid != kTestClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return TestFactory()->QueryInterface(iid, out);
}

// Only living objects hold the DLL; the static factory does not count.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return gObjects ? S_FALSE : S_OK; }

// The class under its ProgID and the type library, both in the prefix's registry.
extern "C" HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(gModule, path, MAX_PATH);
  // Must spell the same GUID as kTestClsid, or COM would ask DllGetClassObject for a class it
  // refuses.
  const wchar_t* clsid = L"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D03}";
  std::wstring base = std::wstring(L"CLSID\\") + clsid;
  // The chain stops at the first failure, and keys written before it remain.
  bool ok = SetKey((base + L"\\InprocServer32").c_str(), nullptr, path) &&
            SetKey((base + L"\\InprocServer32").c_str(), L"ThreadingModel", L"Apartment") &&
            SetKey((base + L"\\ProgID").c_str(), nullptr, L"Trw.TestServer") &&
            SetKey(L"Trw.TestServer\\CLSID", nullptr, clsid);
  std::wstring exe(path);
  // Keeps the folder with its separator and swaps the file name: C:\t\x.dll gives
  // C:\t\trwcomlocal.exe. The local server must therefore lie beside the DLL.
  exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"trwcomlocal.exe";
  const wchar_t* local = L"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D04}";
  std::wstring localBase = std::wstring(L"CLSID\\") + local;
  ok = ok && SetKey((localBase + L"\\LocalServer32").c_str(), nullptr, exe.c_str()) &&
       SetKey((localBase + L"\\ProgID").c_str(), nullptr, L"Trw.TestLocal") && SetKey(L"Trw.TestLocal\\CLSID", nullptr, local);
  if (!ok) return SELFREG_E_CLASS;
  ITypeLib* lib = nullptr;
  // Loaded for the sake of registering it, so the returned interface is released at once and the
  // load's result becomes the function's.
  HRESULT hr = LoadTypeLibEx(path, REGKIND_REGISTER, &lib);
  if (lib) lib->Release();
  return hr;
}
