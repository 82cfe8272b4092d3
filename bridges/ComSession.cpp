/*
 * Drives a COM automation object by the names of its members. CreateObject has to succeed first:
 * it obtains the interface description, creates the object and has BuildMemberTable turn the
 * described functions into a table from names to function indexes. Method calls and property
 * access then share Invoke, which looks up the table, builds variants from the program's values,
 * calls the server and stores results back into variables. Creation and invocation run inside
 * CallServer, and errors on the way are collected in the caller's flags.
 */
#include "bridges/ComSession.h"

#include <cstring>

#include "core/EnvLib.h"
#include "core/OutsideCall.h"
#include "core/TTypedValue.h"
#include "formula/runtime/ErrorReport.h"

namespace {

constexpr LCID kLocale = 0x400;
// Servers in this process or on this machine are asked for, not remote ones.
constexpr DWORD kContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

template <class T>
void ReleaseOnce(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// An outside call inside the floating-point switch and the fault guard: a
// fault in the server is its failure, not the program's.
template <class F>
HRESULT CallServer(F&& body) {
  // After a fault hr may not describe what happened, so RPC_E_SERVERFAULT is returned instead. The
  // floating-point mode is restored on both outcomes.
  HRESULT hr = E_FAIL;
  FPModeOutside();
  bool ran = CallOutside([&] { hr = body(); });
  FPModeRestore();
  return ran ? hr : RPC_E_SERVERFAULT;
}

// The result is always false, so a caller can report and fail in one expression, as ResolveClass
// does after ||.
bool BadText(TModuleBase* m, uint16_t id, const std::string& text, uint32_t mask, uint32_t& flags) {
  flags |= kComGeneral;
  ReportComError(m, ComText(id) + " (" + text + ")", mask, flags);
  return false;
}

// Every level of VT_PTR is followed down to the type it points to.
TComTypeRec StripPointers(const TYPEDESC& t) {
  // A pointer to a pointer to VT_I4 gives levels 2 and vt VT_I4.
  TComTypeRec r;
  const TYPEDESC* d = &t;
  while (d->vt == VT_PTR && d->lptdesc) {
    ++r.levels;
    d = d->lptdesc;
  }
  r.vt = d->vt;
  return r;
}

// Takes over the BSTR and frees it, so the caller must not use it afterwards. SysFreeString
// accepts null, which stands for a missing text.
std::string Narrow(BSTR s) {
  std::string t = WideTextToPStr(s);
  SysFreeString(s);
  return t;
}

// Copies the functions of a type description into desc. It borrows info, which must outlive it,
// and holds the TYPEATTR until destruction. Its flags are separate from the caller's, who has to
// merge them.
class TComTypeInfoReader {
 public:
  TComTypeInfoReader(ITypeInfo* info, TComInterfaceDesc& desc) : info_(info), desc_(desc) {}
  ~TComTypeInfoReader() {
    if (attr_) info_->ReleaseTypeAttr(attr_);
  }
  // 1: read; 0: a step failed (flags hold why).
  bool Read(TModuleBase* m, uint32_t mask) {
    if (!CheckComResult(m, info_->GetTypeAttr(&attr_), mask, flags)) return false;
    if (attr_->typekind != TKIND_DISPATCH) {
      flags |= kComGeneral;
      ReportComError(m, ComText(22293), mask, flags);
      return false;
    }
    // The name table stores positions in this list, so a new read starts from an empty one.
    desc_.funcs.clear();
    for (UINT i = 0; i < attr_->cFuncs; ++i)
      if (!ReadFuncDesc(i)) {
        flags |= kComGeneral;
        return false;
      }
    return true;
  }
  uint32_t flags = 0;

 private:
  bool ReadFuncDesc(UINT index) {
    FUNCDESC* f = nullptr;
    if (FAILED(info_->GetFuncDesc(index, &f))) return false;
    TComFuncDesc d;
    BSTR name = nullptr, doc = nullptr;
    // The FUNCDESC must be given back below, so a failure here skips the copying instead of
    // returning.
    bool ok = SUCCEEDED(info_->GetDocumentation(f->memid, &name, &doc, nullptr, nullptr));
    if (ok) {
      d.id = f->memid;
      d.name = Narrow(name);
      d.doc = Narrow(doc);
      d.result = StripPointers(f->elemdescFunc.tdesc);
      d.kind = uint16_t(f->invkind);
      d.funcFlags = f->wFuncFlags;
      for (SHORT p = 0; p < f->cParams; ++p)
        d.params.push_back({StripPointers(f->lprgelemdescParam[p].tdesc), f->lprgelemdescParam[p].paramdesc.wParamFlags});
      desc_.funcs.push_back(std::move(d));
    }
    info_->ReleaseFuncDesc(f);
    return ok;
  }
  ITypeInfo* info_;
  TComInterfaceDesc& desc_;
  TYPEATTR* attr_ = nullptr;
};

// The argument record of one call; clears every variant it made, whatever happened.
class TComDispParams {
 public:
  ~TComDispParams() {
    // Clearing a slot marked VT_BYREF does not free what it points to, so the holders' data is
    // freed once, by the second loop.
    for (VARIANT& v : args_) VariantClear(&v);
    for (VARIANT& h : holders_) VariantClear(&h);
  }
  // Fills one slot for each declared parameter. A plain input sits in the slot itself; an output
  // or VT_VARIANT parameter sits in a holder that the slot points to. Too many arguments are
  // refused, missing trailing ones are marked as omitted.
  bool Build(TModuleBase* m, TComArgList* given, const TComFuncDesc& f, uint32_t mask, uint32_t& flags) {
    const size_t count = given ? given->size() : 0;
    const size_t n = f.params.size();
    if (count > n) {
      flags |= kComGeneral;
      ReportComError(m, ComText(22288) + f.name + " (" + ComText(22289) + std::to_string(n) + ")", mask, flags);
      return false;
    }
    args_.resize(n);
    for (VARIANT& v : args_) VariantInit(&v);
    for (size_t p = 0; p < n; ++p) {
      // With three parameters the first goes to slot 2 and the third to slot 0.
      VARIANT& slot = args_[n - 1 - p];  // IDispatch takes the last parameter first
      const TComParamDesc& pd = f.params[p];
      const bool out = (pd.flags & PARAMFLAG_FOUT) != 0;
      if (p >= count) {
        // A VT_ERROR variant with DISP_E_PARAMNOTFOUND is automation's mark for an omitted
        // argument. An output parameter needs the mark by reference, so the code lives in a
        // holder.
        VARIANT* h = NewHolder();
        h->vt = VT_ERROR;
        h->scode = DISP_E_PARAMNOTFOUND;
        if (out) {
          slot.vt = VT_ERROR | VT_BYREF;
          slot.pscode = &h->scode;
        } else {
          slot.vt = VT_ERROR;
          slot.scode = DISP_E_PARAMNOTFOUND;
        }
        continue;
      }
      const TComArg& a = (*given)[p];
      // Zeroed because GetValue does not write to it for a variable that has no value yet.
      alignas(16) unsigned char value[256] = {};
      uint8_t type = 0;
      if (!a.GetValue(value, type)) return Refuse(m, 22290, p, mask, flags);
      // A plain input goes straight into its slot, as a copy of a holder would.
      const bool held = out || pd.type.vt == VT_VARIANT;
      VARIANT* h = held ? NewHolder() : &slot;
      if (!ValueToVariant(m, pd.type.vt, value, flags, mask, *h, type)) return false;
      // Tested before out, because a VT_VARIANT parameter gets a reference to the whole holder in
      // either direction.
      if (pd.type.vt == VT_VARIANT) {
        slot.vt = VT_VARIANT | VT_BYREF;
        slot.pvarVal = h;
      } else if (out) {
        slot.vt = h->vt | VT_BYREF;
        slot.byref = &h->lVal;  // the data of the holder, whatever its type
      }
      if (out) {
        // An output needs a variable to land in, so a plain value is refused.
        if (!a.IsVariable()) return Refuse(m, 22291, p, mask, flags);
        writeBacks_.push_back({pd.type, h, a.variable});
      }
    }
    params_.cArgs = UINT(n);
    params_.rgvarg = n ? args_.data() : nullptr;
    // A property put must name its value with DISPID_PROPERTYPUT. The pointer refers to a member
    // of this object, which must therefore stay in place until the call is over.
    if (f.kind == DISPATCH_PROPERTYPUT && n) {
      if (n != 1) {
        flags |= kComGeneral;
        ReportComError(m, "PROPERTYPUT too many arguments", mask, flags);
        return false;
      }
      params_.cNamedArgs = 1;
      params_.rgdispidNamedArgs = &putId_;
    }
    return true;
  }
  // In the order recorded: from the last parameter to the first.
  bool WriteBack(TModuleBase* m, uint32_t mask, uint32_t& flags) {
    // The first store that fails ends the loop; variables written before it keep their new values.
    for (auto it = writeBacks_.rbegin(); it != writeBacks_.rend(); ++it)
      if (!StoreVariantInVariable(m, it->type, *it->holder, flags, mask, it->variable)) return false;
    return true;
  }
  DISPPARAMS* Params() { return &params_; }

 private:
  struct TWriteBack {
    TComTypeRec type;
    VARIANT* holder;
    TTypedValue* variable;
  };
  // The slots point into the holders: room for all is made at once, so they never move.
  VARIANT* NewHolder() {
    // A parameter takes at most one holder, so args_.size() is enough, and args_ must have its
    // final size by now. Reallocation would leave the slots and the write-back records pointing at
    // freed memory.
    if (holders_.empty()) holders_.reserve(args_.size());
    holders_.emplace_back();
    VariantInit(&holders_.back());
    return &holders_.back();
  }
  bool Refuse(TModuleBase* m, uint16_t id, size_t p, uint32_t mask, uint32_t& flags) {
    flags |= kComGeneral;
    ReportComError(m, ComText(id) + " (" + ComText(22292) + std::to_string(p + 1) + ")", mask, flags);
    return false;
  }
  DISPPARAMS params_ = {};
  std::vector<VARIANT> args_;
  std::vector<VARIANT> holders_;
  std::vector<TWriteBack> writeBacks_;
  DISPID putId_ = DISPID_PROPERTYPUT;
};

}  // namespace

TComArg TComArg::Value(const void* value256, uint8_t type) {
  TComArg a;
  a.type = type;
  // Copies 256 bytes whatever the type, so the source buffer must be that long even for a number.
  memcpy(a.value, value256, 256);
  return a;
}

TComArg TComArg::Variable(TTypedValue* variable) {
  TComArg a;
  // Only the pointer is kept, so the variable must live until the call has written back to it.
  a.variable = variable;
  return a;
}

bool TComArg::GetValue(void* value256, uint8_t& type) const {
  if (!variable) {
    memcpy(value256, value, 256);
    type = this->type;
    return true;
  }
  type = 0;
  // A variable without a value yet is passed as nothing (an output parameter, say).
  return variable->Kind == kTypeNone || variable->GetValue(value256, type);
}

bool IsGuidText(const std::string& text) { return !text.empty() && text[0] == '{'; }

// IsGuidText looks at the first character only; the full form is checked here, and malformed text
// gives false.
bool TextToGuid(const std::string& text, GUID& guid) {
  PStr p(text);
  std::wstring w = PStrToWideText(p.b);
  return SUCCEEDED(IIDFromString(w.c_str(), &guid));
}

// Gives the GUID without braces, 36 characters out of 38, or an empty string on failure.
// IsGuidText does not accept the result until the braces are put back.
std::string NewGuidText() {
  std::string out;
  if (FAILED(CoInitialize(nullptr))) return out;
  GUID g;
  wchar_t text[256] = {};
  if (SUCCEEDED(CoCreateGuid(&g)) && StringFromGUID2(g, text, 255) > 0) {
    out = WideTextToPStr(text);
    if (out.size() >= 2 && out.front() == '{' && out.back() == '}') out = out.substr(1, out.size() - 2);
  }
  CoUninitialize();
  return out;
}

// S_FALSE, returned when COM is already initialised on the thread, also counts as success and
// needs its own CoUninitialize.
TComSession::TComSession() { comInit_ = SUCCEEDED(CoInitialize(nullptr)); }

// The interfaces are released before CoUninitialize, which may unload the servers behind them.
TComSession::~TComSession() {
  FPModeOutside();
  ReleaseOnce(typeLib_);
  ReleaseOnce(typeInfo_);
  ReleaseOnce(dispatch_);
  FPModeRestore();
  if (comInit_) CoUninitialize();
}

bool TComSession::CheckCreated(TModuleBase* m) const {
  if (dispatch_) return true;
  ReportRunError(m, PStr(ComText(22276)).b);
  return false;
}

bool TComSession::LoadTypeLibrary(TModuleBase* m, const std::string& text, uint32_t mask, uint32_t& flags) {
  HRESULT hr;
  // A text in braces names a registered library, requested as version 1.0; other text is taken as
  // a file name.
  if (IsGuidText(text)) {
    GUID g;
    if (!TextToGuid(text, g)) return BadText(m, 22278, text, mask, flags);
    hr = LoadRegTypeLib(g, 1, 0, kLocale, &typeLib_);
  } else {
    std::wstring w = PStrToWideText(PStr(text).b);
    hr = LoadTypeLib(w.c_str(), &typeLib_);
  }
  return CheckComResult(m, hr, mask, flags);
}

// Needs typeLib_ to be loaded. The id left in desc_.iid is used again for the trial creation in
// CreateObject.
bool TComSession::FindInterface(TModuleBase* m, const std::string& text, uint32_t mask, uint32_t& flags) {
  if (!TextToGuid(text, desc_.iid)) return BadText(m, 22279, text, mask, flags);
  return CheckComResult(m, typeLib_->GetTypeInfoOfGuid(desc_.iid, &typeInfo_), mask, flags);
}

bool TComSession::ResolveClass(TModuleBase* m, const std::string& text, uint32_t mask, uint32_t& flags) {
  if (IsGuidText(text)) return TextToGuid(text, clsid_) || BadText(m, 22280, text, mask, flags);
  std::wstring w = PStrToWideText(PStr(text).b);
  return SUCCEEDED(CLSIDFromProgID(w.c_str(), &clsid_)) || BadText(m, 22281, text, mask, flags);
}

bool TComSession::CreateObject(TModuleBase* m, const std::string& classText, const std::string& interfaceText,
                               const std::string& typeLibText, const std::string& options, uint32_t mask,
                               uint32_t& flags) {
  // Words are split at commas, stripped of blanks and compared without case, so "x, usedoc " turns
  // useDoc_ on. Unknown words are ignored.
  for (size_t at = 0; at <= options.size();) {
    size_t comma = options.find(',', at);
    if (comma == std::string::npos) comma = options.size();
    std::string word = options.substr(at, comma - at);
    while (!word.empty() && uint8_t(word.back()) <= ' ') word.pop_back();
    while (!word.empty() && uint8_t(word.front()) <= ' ') word.erase(0, 1);
    for (char& c : word) c = char(toupper(uint8_t(c)));
    if (word == "USEDOC") useDoc_ = true;
    at = comma + 1;
  }
  // With both texts empty the object describes itself; giving either one selects the path through
  // a type library.
  typeInfoFromObject_ = typeLibText.empty() && interfaceText.empty();
  if (!typeInfoFromObject_ && (!LoadTypeLibrary(m, typeLibText, mask, flags) ||
                               !FindInterface(m, interfaceText, mask, flags)))
    return false;
  if (!ResolveClass(m, classText, mask, flags)) return false;
  if (!typeInfoFromObject_) {
    // Checks that the class supports the named interface before the real object is made. This
    // instance is released at once and is not the one used later.
    IUnknown* trial = nullptr;
    HRESULT hr = CallServer([&] { return CoCreateInstance(clsid_, nullptr, kContext, desc_.iid, reinterpret_cast<void**>(&trial)); });
    if (FAILED(hr)) {
      flags |= kComCallFailed;
      ReportComError(m, ComText(22277), mask, flags);
      return false;
    }
    CallServer([&] { trial->Release(); return S_OK; });
  }
  IUnknown* unknown = nullptr;
  HRESULT hr = CallServer([&] {
    HRESULT r = CoCreateInstance(clsid_, nullptr, kContext, IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (SUCCEEDED(r)) r = OleRun(unknown);
    if (SUCCEEDED(r)) r = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
    return r;
  });
  // dispatch_ holds its own reference, so the IUnknown can go whether or not the steps above
  // succeeded.
  if (unknown) CallServer([&] { unknown->Release(); return S_OK; });
  if (FAILED(hr)) dispatch_ = nullptr;  // a faulting server gave nothing we may use
  if (!CheckComResult(m, hr, mask, flags)) return false;
  if (typeInfoFromObject_ &&
      !CheckComResult(m, CallServer([&] { return dispatch_->GetTypeInfo(0, kLocale, &typeInfo_); }), mask, flags))
    return false;
  return BuildMemberTable(m, mask, flags);
}

// One name may carry a method, a getter and a setter at once. A later function of the same name
// and kind replaces the earlier index; other kinds leave the entry's indexes alone.
void TComSession::AddMemberName(const std::string& name, uint16_t kind, int32_t index) {
  TComMemberName& e = names_[name];
  if (kind == DISPATCH_METHOD) e.method = index;
  else if (kind == DISPATCH_PROPERTYGET) e.get = index;
  else if (kind == DISPATCH_PROPERTYPUT) e.put = index;
}

bool TComSession::BuildMemberTable(TModuleBase* m, uint32_t mask, uint32_t& flags) {
  TComTypeInfoReader reader(typeInfo_, desc_);
  if (!reader.Read(m, mask)) {
    flags |= reader.flags | kComGeneral;
    return false;
  }
  names_.clear();
  for (size_t i = 0; i < desc_.funcs.size(); ++i) AddMemberName(desc_.funcs[i].name, desc_.funcs[i].kind, int32_t(i));
  // Documentation texts become extra names for the same functions. Being added second, a text
  // equal to an existing name of the same kind takes over that index.
  if (useDoc_)
    for (size_t i = 0; i < desc_.funcs.size(); ++i)
      if (!desc_.funcs[i].doc.empty()) AddMemberName(desc_.funcs[i].doc, desc_.funcs[i].kind, int32_t(i));
  return true;
}

bool TComSession::Invoke(TModuleBase* m, const std::string& name, uint16_t kind, uint32_t& flags, uint32_t mask,
                         TTypedValue* result, TComArgList* args) {
  auto it = names_.find(name);
  if (it == names_.end()) {
    flags |= kComMember;
    ReportComError(m, ComText(kind == DISPATCH_METHOD ? 22283 : 22282) + name, mask, flags);
    return false;
  }
  const TComMemberName& e = it->second;
  int32_t index = kind == DISPATCH_METHOD ? e.method : kind == DISPATCH_PROPERTYGET ? e.get : e.put;
  // A negative index means the name is known but not for this kind of access. Writing to a
  // property that has only a getter gets a message of its own.
  if (index < 0 || index >= int32_t(desc_.funcs.size())) {
    flags |= kComMember;
    if (kind == DISPATCH_PROPERTYPUT && e.get >= 0)
      ReportComError(m, ComText(22284) + name, mask, flags);
    else
      ReportComError(m, name + ComText(kind == DISPATCH_METHOD ? 22286 : 22285), mask, flags);
    return false;
  }
  const TComFuncDesc& f = desc_.funcs[size_t(index)];
  if (f.kind != kind) {
    flags |= kComMember;
    ReportComError(m, ComText(22287) + name, mask, flags);
    return false;
  }
  // Must outlive the call: the server writes into its holders, and WriteBack reads them before the
  // destructor clears them.
  TComDispParams params;
  if (!params.Build(m, args, f, mask, flags)) return false;
  VARIANT out;
  VariantInit(&out);
  // Zeroed so that the three strings can be freed below whether or not the server filled them.
  EXCEPINFO ex = {};
  UINT argError = 0;
  HRESULT hr = CallServer([&] {
    return dispatch_->Invoke(f.id, IID_NULL, kLocale, f.kind, params.Params(), &out, &ex, &argError);
  });
  // DISP_E_EXCEPTION says only that the member failed; scode, when set, carries the server's own
  // error.
  if (hr == DISP_E_EXCEPTION && ex.scode != 0) hr = ex.scode;
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrHelpFile);
  bool ok = CheckComResult(m, hr, mask, flags);
  // A member that returns nothing leaves the result variable unchanged, and a null result means
  // the value is not wanted.
  if (ok && result && out.vt != VT_EMPTY && out.vt != VT_VOID && out.vt != VT_NULL)
    ok = StoreVariantInVariable(m, f.result, out, flags, mask, result);
  // Output variables are written last, so a failed call or a failed store of the result leaves
  // them untouched.
  ok = ok && params.WriteBack(m, mask, flags);
  VariantClear(&out);
  return ok;
}

bool TComSession::CallMethod(TModuleBase* m, const std::string& name, uint32_t& flags, uint32_t mask,
                             TTypedValue* result, TComArgList* args) {
  return Invoke(m, name, DISPATCH_METHOD, flags, mask, result, args);
}

bool TComSession::GetProperty(TModuleBase* m, const std::string& name, uint32_t& flags, uint32_t mask,
                              TTypedValue* result) {
  // No arguments are given, so parameters the getter declares are passed as omitted.
  return Invoke(m, name, DISPATCH_PROPERTYGET, flags, mask, result, nullptr);
}

bool TComSession::PutProperty(TModuleBase* m, const std::string& name, uint32_t& flags, uint32_t mask, uint8_t type,
                              const void* value) {
  // The value travels as the only argument and must point to 256 readable bytes.
  TComArgList args{TComArg::Value(value, type)};
  return Invoke(m, name, DISPATCH_PROPERTYPUT, flags, mask, nullptr, &args);
}
