// An in-process automation server for the bridge's tests: one class
// ("Trw.TestServer") whose dispatch interface shows every variant type the
// bridge converts, output and VARIANT parameters, a read-only property, a
// Russian helpstring, a server exception, a method that moves the current
// folder and one that faults. Its type library is a resource of the DLL.
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>

#include <cwchar>
#include <string>

namespace {

const CLSID kClsid = {0x6d0a7c4e, 0x2f4b, 0x4a55, {0x9c, 0x1e, 0x7a, 0x3b, 0x1c, 0x9e, 0x0d, 0x03}};
const IID kIid = {0x6d0a7c4e, 0x2f4b, 0x4a55, {0x9c, 0x1e, 0x7a, 0x3b, 0x1c, 0x9e, 0x0d, 0x02}};
HMODULE gModule = nullptr;
LONG gObjects = 0;

ITypeInfo* LoadInfo() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(gModule, path, MAX_PATH);
  ITypeLib* lib = nullptr;
  ITypeInfo* info = nullptr;
  if (SUCCEEDED(LoadTypeLibEx(path, REGKIND_NONE, &lib))) {
    lib->GetTypeInfoOfGuid(kIid, &info);
    lib->Release();
  }
  return info;
}

// The i-th parameter (from the first), by-reference variants followed.
VARIANT* Arg(DISPPARAMS* p, UINT i) {
  if (i >= p->cArgs) return nullptr;
  VARIANT* v = &p->rgvarg[p->cArgs - 1 - i];
  if (v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
  return v;
}

bool Get(DISPPARAMS* p, UINT i, VARTYPE vt, VARIANT& out) {
  VariantInit(&out);
  VARIANT* v = Arg(p, i);
  return v && SUCCEEDED(VariantChangeType(&out, v, 0, vt));
}

class TTest : public IDispatch {
 public:
  TTest() { InterlockedIncrement(&gObjects); }
  virtual ~TTest() {
    if (info_) info_->Release();
    InterlockedDecrement(&gObjects);
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIid) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (!n) delete this;
    return ULONG(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (index) return DISP_E_BADINDEX;
    if (!info_) info_ = LoadInfo();
    if (!info_) return TYPE_E_CANTLOADLIBRARY;
    info_->AddRef();
    *out = info_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!info_) info_ = LoadInfo();
    return info_ ? DispGetIDsOfNames(info_, names, count, ids) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* ex, UINT*) override;

 private:
  LONG refs_ = 1;
  long count_ = 0;
  ITypeInfo* info_ = nullptr;
};

HRESULT TTest::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO* ex, UINT*) {
  VARIANT a, b, c, d;
  VARIANT dummy;
  if (!r) r = &dummy;
  VariantInit(r);
  switch (id) {
    case 1:
      if (!Get(p, 0, VT_I4, a) || !Get(p, 1, VT_I4, b)) return DISP_E_TYPEMISMATCH;
      r->vt = VT_I4;
      r->lVal = a.lVal + b.lVal;
      return S_OK;
    case 2:
      if (flags & DISPATCH_PROPERTYPUT) {
        if (!Get(p, 0, VT_I4, a)) return DISP_E_TYPEMISMATCH;
        count_ = a.lVal;
        return S_OK;
      }
      r->vt = VT_I4;
      r->lVal = count_;
      return S_OK;
    case 3:
      r->vt = VT_BSTR;
      r->bstrVal = SysAllocString(L"Тестовый сервер");
      return S_OK;
    case 4: {
      VARIANT* v = Arg(p, 0);
      r->vt = VT_I4;
      r->lVal = v ? v->vt : -1;
      return S_OK;
    }
    case 5:
      if (!Get(p, 0, VT_R8, a)) return DISP_E_TYPEMISMATCH;
      r->vt = VT_R8;
      r->dblVal = a.dblVal;
      return S_OK;
    case 6: {
      if (p->cArgs != 6) return DISP_E_BADPARAMCOUNT;
      VARIANT* v = p->rgvarg;  // the last parameter first
      if (v[5].vt == (VT_I4 | VT_BYREF)) *v[5].plVal = 42;
      if (v[4].vt == (VT_BSTR | VT_BYREF)) {
        SysFreeString(*v[4].pbstrVal);
        *v[4].pbstrVal = SysAllocString(L"Привет");
      }
      if (v[3].vt == (VT_R8 | VT_BYREF)) *v[3].pdblVal = 2.5;
      if (v[2].vt == (VT_BOOL | VT_BYREF)) *v[2].pboolVal = VARIANT_TRUE;
      if (v[1].vt == (VT_DATE | VT_BYREF)) *v[1].pdate = 36526.5;
      if (v[0].vt == (VT_CY | VT_BYREF)) v[0].pcyVal->int64 = 123400;
      return S_OK;
    }
    case 7: {
      long n = 0;
      for (UINT i = 0; i < 3; ++i) {
        VARIANT* v = Arg(p, i);
        if (v && v->vt != VT_ERROR) ++n;
      }
      r->vt = VT_I4;
      r->lVal = n;
      return S_OK;
    }
    case 8:
      if (!Get(p, 0, VT_I4, a)) return DISP_E_TYPEMISMATCH;
      r->vt = VT_I4;
      r->lVal = a.lVal * 2;
      return S_OK;
    case 9:
      if (ex) {
        memset(ex, 0, sizeof *ex);
        ex->scode = LONG(0x80040777);
        ex->bstrDescription = SysAllocString(L"refused");
      }
      return DISP_E_EXCEPTION;
    case 10:
      if (!Get(p, 0, VT_BSTR, a)) return DISP_E_TYPEMISMATCH;
      r->vt = VT_BOOL;
      r->boolVal = SetCurrentDirectoryW(a.bstrVal) ? VARIANT_TRUE : VARIANT_FALSE;
      VariantClear(&a);
      return S_OK;
    case 11: {
      VARIANT* v = Arg(p, 0);
      r->vt = VT_I4;
      r->lVal = v && v->vt == VT_UI1 ? v->bVal : -1;
      return S_OK;
    }
    case 12:
      r->vt = VT_UNKNOWN;
      r->punkVal = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    case 13:
      *static_cast<volatile int*>(nullptr) = 1;
      return S_OK;
    case 14: {
      VARIANT* v = Arg(p, 0);
      return v ? VariantCopy(r, v) : DISP_E_PARAMNOTFOUND;
    }
    case 15: {
      VARIANT* v = Arg(p, 0);
      r->vt = VT_I4;
      r->lVal = v && v->vt == VT_BOOL ? v->boolVal : -100;
      return S_OK;
    }
    case 16:
      if (!Get(p, 0, VT_R8, a) || !Get(p, 1, VT_R8, b) || !Get(p, 2, VT_R8, c) || !Get(p, 3, VT_R8, d))
        return DISP_E_TYPEMISMATCH;
      r->vt = VT_R8;
      r->dblVal = a.dblVal + b.dblVal + c.dblVal + d.dblVal;
      return S_OK;
    case 17:
      return S_OK;  // empty
    case 18:
      if (!Get(p, 0, VT_BSTR, a)) return DISP_E_TYPEMISMATCH;
      r->vt = VT_BSTR;
      r->bstrVal = SysAllocStringLen(nullptr, SysStringLen(a.bstrVal) + 1);
      r->bstrVal[0] = L'[';
      memcpy(r->bstrVal + 1, a.bstrVal, SysStringLen(a.bstrVal) * sizeof(wchar_t));
      VariantClear(&a);
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

class TFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    TTest* t = new TTest;
    HRESULT hr = t->QueryInterface(iid, out);
    t->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
TFactory gFactory;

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
  if (reason == DLL_PROCESS_ATTACH) gModule = module;
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (clsid != kClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return gFactory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return gObjects ? S_FALSE : S_OK; }

// The class under its ProgID and the type library, both in the prefix's registry.
extern "C" HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(gModule, path, MAX_PATH);
  const wchar_t* clsid = L"{6D0A7C4E-2F4B-4A55-9C1E-7A3B1C9E0D03}";
  std::wstring base = std::wstring(L"CLSID\\") + clsid;
  bool ok = SetKey((base + L"\\InprocServer32").c_str(), nullptr, path) &&
            SetKey((base + L"\\InprocServer32").c_str(), L"ThreadingModel", L"Apartment") &&
            SetKey((base + L"\\ProgID").c_str(), nullptr, L"Trw.TestServer") &&
            SetKey(L"Trw.TestServer\\CLSID", nullptr, clsid);
  if (!ok) return SELFREG_E_CLASS;
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadTypeLibEx(path, REGKIND_REGISTER, &lib);
  if (lib) lib->Release();
  return hr;
}
