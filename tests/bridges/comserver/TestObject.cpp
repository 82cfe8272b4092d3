// The automation object of the bridge's tests: its dispatch interface shows
// every variant type the bridge converts, output and VARIANT parameters, a
// read-only property, a Russian helpstring, a server exception, a method that
// moves the current folder and one that faults. Served in process by
// trwcomtest.dll ("Trw.TestServer") and as a local server by trwcomlocal.exe
// ("Trw.TestLocal"); the type library is a resource of both.
#include <windows.h>
#include <oleauto.h>

#include <cstring>

#include "TestObject.h"

// Must be set before the first type information is asked for, since LoadInfo finds the type
// library through this module's path. DllMain and WinMain do so at their start.
HMODULE gModule = nullptr;
// Counted by the constructor and destructor of TTest. The DLL's unload answer and the local
// server's loop both depend on it reaching zero.
LONG gObjects = 0;

namespace {

// Serves twice: as the interface QueryInterface accepts and as the entry looked up in the type
// library, so the library must describe the object under this same GUID.
const IID kIid = {0x6d0a7c4e, 0x2f4b, 0x4a55, {0x9c, 0x1e, 0x7a, 0x3b, 0x1c, 0x9e, 0x0d, 0x02}};

// REGKIND_NONE reads the library without registering it. The result is null if the library or the
// entry is not found; otherwise the caller owns a reference, which stays valid after the library
// itself is released.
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
  // Null stands for a parameter that was not passed; the callers test for it.
  if (i >= p->cArgs) return nullptr;
  // Automation passes arguments last first: of three, parameter 0 is rgvarg[2] and parameter 2 is
  // rgvarg[0].
  VARIANT* v = &p->rgvarg[p->cArgs - 1 - i];
  if (v->vt == (VT_VARIANT | VT_BYREF)) v = v->pvarVal;
  return v;
}

// Converts into a copy and leaves the caller's argument as it was. False means missing or not
// convertible. After a VT_BSTR conversion the copy owns a string that the caller must clear; the
// numeric types need no clearing.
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
    // The new count is kept in a local because refs_ is gone once the object has deleted itself.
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
    // Loaded on first use and kept until the destructor; a failed load is tried again on the next
    // call. The caller gets a reference of its own.
    if (!info_) info_ = LoadInfo();
    if (!info_) return TYPE_E_CANTLOADLIBRARY;
    info_->AddRef();
    *out = info_;
    return S_OK;
  }
  // The names and their numbers come from the type library, so the case numbers in Invoke must
  // match the ids declared there.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!info_) info_ = LoadInfo();
    return info_ ? DispGetIDsOfNames(info_, names, count, ids) : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                                   EXCEPINFO* ex, UINT*) override;

 private:
  // Starts at 1 for the creator, who must release it; CreateInstance does.
  LONG refs_ = 1;
  long count_ = 0;
  ITypeInfo* info_ = nullptr;
};

HRESULT TTest::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* r, EXCEPINFO* ex, UINT*) {
  VARIANT a, b, c, d;
  VARIANT dummy;
  // A caller that wants no result passes null. The local takes its place, so the cases can write
  // through r without asking.
  if (!r) r = &dummy;
  VariantInit(r);
  switch (id) {
    case 1:
      if (!Get(p, 0, VT_I4, a) || !Get(p, 1, VT_I4, b)) return DISP_E_TYPEMISMATCH;
      r->vt = VT_I4;
      r->lVal = a.lVal + b.lVal;
      return S_OK;
    case 2:
      // One id serves reading and writing; the flag tells them apart, and the new value arrives as
      // parameter 0.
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
      // Reports the type just as it arrived, without conversion: a VT_I4 gives 3, a VT_BSTR 8, no
      // argument -1.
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
      // Each output is written only if the argument has exactly the by-reference type expected;
      // others are left untouched. v[5] is the first parameter, v[0] the last.
      if (v[5].vt == (VT_I4 | VT_BYREF)) *v[5].plVal = 42;
      if (v[4].vt == (VT_BSTR | VT_BYREF)) {
        // The variable owns its old string, which must be freed before the pointer is overwritten.
        SysFreeString(*v[4].pbstrVal);
        *v[4].pbstrVal = SysAllocString(L"Привет");
      }
      if (v[3].vt == (VT_R8 | VT_BYREF)) *v[3].pdblVal = 2.5;
      if (v[2].vt == (VT_BOOL | VT_BYREF)) *v[2].pboolVal = VARIANT_TRUE;
      // Automation dates count days, with the time as fraction: 36526 is 1 January 2000 and .5 is
      // noon.
      if (v[1].vt == (VT_DATE | VT_BYREF)) *v[1].pdate = 36526.5;
      // Currency is an integer in ten-thousandths, so 123400 is 12.34.
      if (v[0].vt == (VT_CY | VT_BYREF)) v[0].pcyVal->int64 = 123400;
      return S_OK;
    }
    case 7: {
      long n = 0;
      for (UINT i = 0; i < 3; ++i) {
        VARIANT* v = Arg(p, i);
        // An optional argument left out between others arrives as VT_ERROR, one left out at the
        // end may not arrive at all; neither counts. With the first and third given the result is
        // 2.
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
      // The caller may pass no EXCEPINFO. Zeroing it first leaves the unused strings null, and the
      // description then belongs to the caller.
      if (ex) {
        memset(ex, 0, sizeof *ex);
        ex->scode = LONG(0x80040777);
        ex->bstrDescription = SysAllocString(L"refused");
      }
      return DISP_E_EXCEPTION;
    case 10:
      if (!Get(p, 0, VT_BSTR, a)) return DISP_E_TYPEMISMATCH;
      r->vt = VT_BOOL;
      // The current folder belongs to the whole process, so when served in process this moves the
      // caller's folder too.
      r->boolVal = SetCurrentDirectoryW(a.bstrVal) ? VARIANT_TRUE : VARIANT_FALSE;
      VariantClear(&a);
      return S_OK;
    case 11: {
      VARIANT* v = Arg(p, 0);
      r->vt = VT_I4;
      // No conversion here: any type but a byte gives -1, which a byte value cannot be.
      r->lVal = v && v->vt == VT_UI1 ? v->bVal : -1;
      return S_OK;
    }
    case 12:
      r->vt = VT_UNKNOWN;
      r->punkVal = static_cast<IUnknown*>(this);
      // The result carries a reference that its receiver will release.
      AddRef();
      return S_OK;
    case 13:
      *static_cast<volatile int*>(nullptr) = 1;
      return S_OK;
    case 14: {
      VARIANT* v = Arg(p, 0);
      // VariantCopy clears its destination first, which is why r has to be initialised before the
      // switch.
      return v ? VariantCopy(r, v) : DISP_E_PARAMNOTFOUND;
    }
    case 15: {
      VARIANT* v = Arg(p, 0);
      r->vt = VT_I4;
      // Returns the raw value, -1 for true and 0 for false, so -100 clearly marks an argument that
      // is not a boolean.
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
      // Allocates one character more than the text and works by length, not by terminator: "ab"
      // becomes "[ab", and embedded nulls are kept.
      r->bstrVal = SysAllocStringLen(nullptr, SysStringLen(a.bstrVal) + 1);
      r->bstrVal[0] = L'[';
      memcpy(r->bstrVal + 1, a.bstrVal, SysStringLen(a.bstrVal) * sizeof(wchar_t));
      VariantClear(&a);
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

}  // namespace

// A static object that is never deleted, so its reference counts are constants. Neither holding it
// nor LockServer keeps a server running; only living TTest objects are counted.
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
    // The object starts with one reference and a successful query adds the caller's. Releasing the
    // first leaves the caller as sole owner, or destroys the object if the interface was refused.
    HRESULT hr = t->QueryInterface(iid, out);
    t->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

IClassFactory* TestFactory() {
  static TFactory factory;
  return &factory;
}

