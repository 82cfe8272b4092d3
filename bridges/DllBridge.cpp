/*
 * Lets a program open native libraries that export imcDispatch, send them values, call their
 * functions and read results back. InterpretBridge fills a TBridgeArgs block straight from program
 * text; CompileBridge writes the same arguments as code, which LoadBridge turns into the same
 * block. RunDllBridge then takes the block, finds the library in a sorted list kept with the
 * module's resources, and hands it to RunOnLib, which converts values and goes through
 * TDllBridgeLib::Dispatch. A library must be opened before any request but close can reach it.
 * Failures come in two forms: a false answer given to the program, or a reported run error that
 * stops the request.
 */
#include "bridges/DllBridge.h"

#include "bridges/BuiltinArgs.h"

#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/EnvLib.h"
#include "core/Numbers.h"
#include "core/OutsideCall.h"
#include "core/PStr.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Diagnostics.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Interp.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/FormulaObject.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

using namespace builtins;

namespace {

// These codes go to the library's imcDispatch and are also stored in compiled code, so changing a
// value breaks both. kOpenText has no keyword: OpenLib sends it by itself after kOpen.
enum : int32_t { kOpen = 1, kClose = 2, kOpenText = 3, kClear = 4, kPrepare = 5, kWrite = 6, kCall = 7, kRead = 8,
                 kLastError = 9, kAlloc = 10, kSize = 11 };
// The order is load-bearing: kTypeNames lists the same types from code 1, and kTypeSizes is
// indexed by the code. kBool to kPointer must stay contiguous, because range tests use them to
// recognise the fixed-size types.
enum : int { kBool = 1, kChar, kWChar, kInt8, kUint8, kInt16, kUint16, kInt32, kUint32, kInt64, kUint64, kFloat32,
             kFloat64, kPointer, kZTString, kWZTString, kStruct };
// Must equal what ParseBridgeTarget returns for "this"; a write to this target passes an address
// instead of converted data.
enum : int { kTargetThis = 3 };
constexpr int kMaxSubscripts = 16;
// In bytes: a 4-byte error code followed by 2052 bytes of wide text, which is 1026 characters with
// the terminator.
constexpr int32_t kLastErrorSize = 2056;

// Matching is by position: ParseBridgeDataType returns index + 1, so "Bool" gives 1 and "Struct"
// gives 17.
const char* const kTypeNames[] = {"Bool", "Char", "WChar", "Int8", "Uint8", "Int16", "Uint16", "Int32", "Uint32",
                                  "Int64", "Uint64", "Float32", "Float64", "Pointer", "ZTString", "WZTString",
                                  "Struct"};
// Bytes of the fixed-size types; a pointer is as wide as the machine's.
const int kTypeSizes[] = {0, 1, 1, 2, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8, int(sizeof(void*))};

// Pairs the text number that TryKeyword looks for with the request it selects. Request codes start
// at 1, which leaves 0 to mean that no keyword matched.
struct TKeyword {
  uint16_t text;
  int32_t request;
};
const TKeyword kKeywords[] = {{17457, kOpen},  {17458, kClose},     {17459, kClear}, {17460, kPrepare},
                              {17461, kWrite}, {17462, kRead},      {17463, kCall},  {17464, kLastError},
                              {17465, kAlloc}, {17466, kSize}};

// The first byte holds the length and the characters follow it, so a string carries at most 255 of
// them.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The one block shared by the interpreter, the loader and the runner, always reached through a
// void pointer. No constructor is run on it here, so keep it to plain data that is valid when
// zeroed. Which fields count depends on request.
struct TBridgeArgs {
  unsigned char lib[256];
  int32_t request;
  unsigned char text[256];  // the opening text or the function name
  // Tells an opening text that was given but is empty from none at all; only a given one causes
  // the kOpenText message.
  bool hasText;
  TTypedValue* var;
  TTypedValue* var2;
  unsigned char value[256];
  uint8_t valueType;
  int32_t dataType;
  int32_t target;
  int32_t index;  // 0-based; -1 none
  // When false, a null name goes to the library. kAlloc and kSize set it at all times, and
  // RunOnLib turns their empty name into null.
  bool hasName;
  unsigned char name[256];
  // Passed on as written, without the step from 1-based to 0-based that index gets.
  int32_t subs[kMaxSubscripts];
  int32_t subCount;
  int32_t count;
};

void RunError(TModuleBase* m, const std::string& text) { ReportRunError(m, PStr(text).b); }

// Sets type to the code, or to 0 together with a reported error, so callers can simply chain it
// with ||.
bool CheckDataType(TModuleBase* m, const unsigned char* text, int32_t& type) {
  type = ParseBridgeDataType(Text(text));
  if (type) return true;
  RunError(m, "invalid data type: " + Text(text));
  return false;
}
bool CheckTarget(TModuleBase* m, const unsigned char* text, int32_t& target) {
  target = ParseBridgeTarget(Text(text));
  if (target) return true;
  RunError(m, "invalid target: " + Text(text));
  return false;
}

//--- Library list of a module run

class TDllBridgeLib {
 public:
  // The name as the program wrote it; upper and lower case are levelled only when Find compares.
  std::string name;
  HMODULE module = nullptr;
  TImcDispatch dispatch = nullptr;
  // Becomes true once kOpen has answered 0. The destructor sends kClose only then, so a library
  // that refused to open is unloaded without being told to close.
  bool initialised = false;
  ~TDllBridgeLib() {
    // kClose has to go out before FreeLibrary, since the dispatch function lives in the module
    // being unloaded.
    if (initialised) Dispatch(kClose, 0, nullptr, -1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr);
    if (module) {
      FPModeOutside();
      CallOutside([&] { FreeLibrary(module); });
      FPModeRestore();
    }
  }
  // The library's answer; a fault inside it answers -1.
  int32_t Dispatch(int32_t request, int32_t target, const char* text, int32_t index, int32_t type,
                   const int32_t* subs, int32_t count, const void* data, int32_t size, void* receive,
                   int32_t* receiveSize) {
    int32_t answer = -1;
    // The floating-point mode is switched around every stay in foreign code. The restore comes
    // before the test of ran, so that it also happens after a fault.
    FPModeOutside();
    bool ran = CallOutside([&] {
      answer = dispatch(request, target, text, index, type, subs, count, data, size, receive, receiveSize);
    });
    FPModeRestore();
    if (!ran) {
      faulted = true;
      return -1;
    }
    return answer;
  }
  // Set by Dispatch and cleared by NoteFault; it tells a crash apart from a library that itself
  // answered -1.
  bool faulted = false;
};

class TDllBridgeLibList : public TBaseObj {
 public:
  std::vector<std::unique_ptr<TDllBridgeLib>> libs;  // by upper-cased name
  // Returns the match or, if found is false, the place where the name belongs, so an insert there
  // keeps the order the binary search depends on. "Calc.dll" and "CALC.DLL" are the same entry.
  // The comparison must stay the same in both uses.
  std::vector<std::unique_ptr<TDllBridgeLib>>::iterator Find(const std::string& name, bool& found) {
    PStr key(name);
    auto it = std::lower_bound(libs.begin(), libs.end(), key, [](const auto& lib, const PStr& k) {
      return PStrCompareUpper(PStr(lib->name).b, k.b) < 0;
    });
    found = it != libs.end() && PStrCompareUpper(PStr((*it)->name).b, key.b) == 0;
    return it;
  }
};

// Creates the list at the first request and returns the same one afterwards. Null means the module
// has no resources, and RunDllBridge then gives up.
TDllBridgeLibList* LibList(TModuleBase* m) {
  TModuleResources* res = GetModuleResources(m);
  if (!res) return nullptr;
  auto* list = dynamic_cast<TDllBridgeLibList*>(res->GetBridgeState());
  if (!list) {
    list = new TDllBridgeLibList;
    res->SetBridgeState(list);
  }
  return list;
}

// A fault inside a library is recorded, as a failed answer is, and the program goes on.
void NoteFault(TModuleBase* m, TDllBridgeLib& lib) {
  if (!lib.faulted) return;
  // Cleared before recording, so one fault is noted once and does not show up again after a later,
  // successful request.
  lib.faulted = false;
  std::string text = "library fault: " + lib.name;
  bridges::NoteQuietError(m, text);
}

// Returns false, with no run error, if the name is already open or any step fails. Until the final
// insert the unique_ptr owns the library, so each early return unloads whatever was loaded.
bool OpenLib(TModuleBase* m, TDllBridgeLibList& list, const TBridgeArgs& a) {
  bool found;
  auto at = list.Find(Text(a.lib), found);
  if (found) return false;
  auto lib = std::make_unique<TDllBridgeLib>();
  lib->name = Text(a.lib);
  FPModeOutside();
  lib->module = LoadLibrarySilent(lib->name);
  FPModeRestore();
  if (!lib->module) return false;
  lib->dispatch = reinterpret_cast<TImcDispatch>(reinterpret_cast<void*>(GetProcAddress(lib->module, "imcDispatch")));
  if (!lib->dispatch) return false;
  if (lib->Dispatch(kOpen, 0, nullptr, -1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr) != 0) {
    // Must come before the return, because the library object, with its name and fault flag, is
    // destroyed there.
    NoteFault(m, *lib);
    return false;
  }
  // Set before the opening text is sent: if the library rejects that text, the destructor still
  // sends the kClose that matches the successful kOpen.
  lib->initialised = true;
  if (a.hasText) {
    wchar_t wide[257] = {};
    // n counts wide characters without a terminator, but the zeroed array of 257 leaves one behind
    // the text. An empty text skips the conversion, which would fail on a length of 0.
    int n = a.text[0] ? MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(a.text + 1), a.text[0], wide, 256) : 0;
    if (lib->Dispatch(kOpenText, 7, nullptr, 1, kWZTString, nullptr, 0, wide, n, nullptr, nullptr) != 0) {
      NoteFault(m, *lib);
      return false;
    }
  }
  // The position from Find is still good because nothing in between changes the vector; an insert
  // or erase before this point would invalidate it.
  list.libs.insert(at, std::move(lib));
  return true;
}

//--- Values to native data and back

bool Mismatch(TModuleBase* m, uint8_t got, uint8_t expected) {
  PStr text;
  TypeMismatchText(got, expected, text);
  ReportRunError(m, text.b);
  return false;
}

// Accepts 0x or 0X followed by hexadecimal digits up to the end, the form BridgePointerText
// produces. p is written only on success.
bool ParsePointer(const std::string& s, uintptr_t& p) {
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
  char* end = nullptr;
  // strtoull signals overflow only through errno and never resets it, so an old value would make a
  // good number look bad.
  errno = 0;
  unsigned long long v = strtoull(s.c_str() + 2, &end, 16);
  // The digit test on s[2] is needed because strtoull skips spaces and takes a sign: "0x-1" would
  // otherwise pass as a huge address.
  if (*end || errno || !isxdigit(uint8_t(s[2]))) return false;
  if (sizeof(uintptr_t) < 8 && v > UINTPTR_MAX) return false;
  p = uintptr_t(v);
  return true;
}

// Reads a number with optional spaces around it and rounds it to a whole one. False means empty
// text, leftover characters, infinity, NaN or a value out of range.
bool Parse64(const std::string& s, bool isSigned, uint64_t& out) {
  const char* p = s.c_str();
  while (*p == ' ') ++p;
  if (!*p) return false;
  char* end = nullptr;
  long double x = strtold(p, &end);
  while (end && *end == ' ') ++end;
  if (!end || *end || !std::isfinite(x)) return false;
  x = std::nearbyint(x);
  // A negative value takes the signed path even for an unsigned type, so "-1" as Uint64 becomes
  // eight bytes of 0xFF. The limits are tested before the cast because converting an out-of-range
  // floating value is undefined; the upper limit is exclusive, as 2^63 itself does not fit.
  if (isSigned || x < 0) {
    if (x < -9223372036854775808.0L || x >= 9223372036854775808.0L) return false;
    out = uint64_t(int64_t(x));
  } else {
    if (x >= 18446744073709551616.0L) return false;
    out = uint64_t(x);
  }
  return true;
}

// The text of a string kind or a list (its items joined with nothing between).
bool TextOfValue(TModuleBase* m, const unsigned char* value, uint8_t type, std::string& text) {
  if (IsStringKind(type)) {
    text = Text(value);
    return true;
  }
  if (type == kTypeList) {
    if (TListObject* list = ListOfValue(value)) {
      char* joined = list->JoinAll("");
      text = joined ? joined : "";
      // JoinAll hands over an array the caller must free, and it may be null, which counts as
      // empty text.
      delete[] joined;
      return true;
    }
  }
  ReportPossibleType(m, (TTypeSet(1) << kTypeString) | (TTypeSet(1) << kTypeList));
  return false;
}

// The send buffer of a value: its bytes and the size argument.
bool ValueToBridgeData(TModuleBase* m, const TBridgeArgs& a, std::vector<uint8_t>& data, int32_t& size) {
  // What size means depends on the type: bytes for the fixed-size types, characters without the
  // terminator for the two text types. "ABC" as WZTString fills 8 bytes and gives size 3.
  const int t = a.dataType;
  const uint8_t vt = a.valueType;
  // Reports the mismatch itself, so a case only has to return false.
  auto need = [&](uint8_t type) { return vt == type || Mismatch(m, vt, type); };
  if (t >= kBool && t <= kPointer) {
    // The buffer gets its full width here, before the switch, because the cases copy straight into
    // it.
    data.assign(size_t(kTypeSizes[t]), 0);
    size = kTypeSizes[t];
  }
  switch (t) {
    case kBool:
      if (!need(kTypeLogical)) return false;
      data[0] = a.value[0] ? 1 : 0;
      return true;
    case kChar: case kWChar:
      if (!need(kTypeString)) return false;
      // value[0] is the length, so both the empty string and longer strings are refused.
      if (a.value[0] != 1) {
        RunError(m, "invalid char value");
        return false;
      }
      if (t == kChar) {
        data[0] = a.value[1];
      } else {
        wchar_t w = 0;
        MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(a.value + 1), 1, &w, 1);
        memcpy(data.data(), &w, 2);
      }
      return true;
    // 300 sent as Int8 arrives as 44, since 0x12C keeps only 0x2C. Uint8 has its own case, where a
    // failed CheckByteValue ends the request instead.
    case kInt8: case kInt16: case kInt32: case kUint16: case kUint32: {
      if (!need(kTypeNumber)) return false;
      int64_t n = 0;
      WholeNumber(Num(a.value), n);
      memcpy(data.data(), &n, data.size());  // the low bytes: cut to the type's width
      return true;
    }
    case kUint8:
      return need(kTypeNumber) && CheckByteValue(m, data[0], Num(a.value));
    case kInt64: case kUint64: {
      if (!need(kTypeString)) return false;
      uint64_t n;
      if (!Parse64(Text(a.value), t == kInt64, n)) {
        RunError(m, "invalid 64bit value");
        return false;
      }
      memcpy(data.data(), &n, 8);
      return true;
    }
    case kFloat32: {
      if (!need(kTypeNumber)) return false;
      float f = float(Num(a.value));
      memcpy(data.data(), &f, 4);
      return true;
    }
    case kFloat64: {
      if (!need(kTypeNumber)) return false;
      double d = double(Num(a.value));
      memcpy(data.data(), &d, 8);
      return true;
    }
    case kPointer: {
      if (!need(kTypeString)) return false;
      uintptr_t p;
      if (!ParsePointer(Text(a.value), p)) {
        RunError(m, "invalid pointer value: " + Text(a.value));
        return false;
      }
      memcpy(data.data(), &p, sizeof p);
      return true;
    }
    case kZTString: case kWZTString: {
      std::string text;
      if (!TextOfValue(m, a.value, vt, text)) return false;
      if (t == kZTString) {
        data.assign(text.begin(), text.end());
        data.push_back(0);
        size = int32_t(text.size());
      } else {
        // Reserves one wide character per source byte plus the terminator. A multi-byte code page
        // may need fewer, which is why size comes from the conversion and not from the text
        // length.
        data.assign(text.size() * 2 + 2, 0);
        int n = text.empty() ? 0
                             : MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()),
                                                   reinterpret_cast<wchar_t*>(data.data()), int(text.size()));
        size = n;
      }
      return true;
    }
  }
  // Reached by Struct, which has a name and a code but no conversion here. It can still be written
  // to the "this" target, where no conversion takes place.
  RunError(m, "invalid data type");
  return false;
}

bool AssignTo(TModuleBase* m, TTypedValue* var, const void* value, uint8_t type) {
  return AssignVariable(TextModule(m), var, const_cast<void*>(value), type);
}

// A received text into a variable: a list takes all of it in pieces of 255.
bool BridgeTextToValue(TModuleBase* m, const std::string& text, TTypedValue* var) {
  if (var->Kind == kTypeList) {
    if (auto* list = dynamic_cast<TListObject*>(var)) {
      list->AssignText(text.c_str());
      return true;
    }
  }
  // A variable without a type yet is accepted and becomes a string below; one that has a string
  // kind keeps it.
  if (var->Kind != kTypeNone && !IsStringKind(var->Kind)) {
    ReportPossibleType(m, (TTypeSet(1) << kTypeString) | (TTypeSet(1) << kTypeList));
    return false;
  }
  PStr s(text);
  return AssignTo(m, var, s.b, var->Kind == kTypeNone ? uint8_t(kTypeString) : var->Kind);
}

// Builds the value in the type's natural kind, then assigns it. Small integers and floats become
// numbers, Bool a logical, and characters, 64-bit integers and pointers become strings. data must
// hold at least the type's size; memcpy is used because it need not be aligned.
bool BridgeDataToValue(TModuleBase* m, int t, const uint8_t* data, TTypedValue* var) {
  alignas(16) unsigned char value[256] = {};
  uint8_t natural = kTypeNumber;
  long double x = 0;
  switch (t) {
    case kBool: natural = kTypeLogical; value[0] = data[0] ? 1 : 0; break;
    case kChar: natural = kTypeString; value[0] = 1; value[1] = data[0]; break;
    case kWChar: {
      natural = kTypeString;
      wchar_t w;
      memcpy(&w, data, 2);
      // Gives c a defined value should the conversion fail.
      char c = '?';
      WideCharToMultiByte(CP_ACP, 0, &w, 1, &c, 1, nullptr, nullptr);
      value[0] = 1;
      value[1] = uint8_t(c);
      break;
    }
    case kInt8: x = int8_t(data[0]); break;
    case kUint8: x = data[0]; break;
    case kInt16: { int16_t v; memcpy(&v, data, 2); x = v; break; }
    case kUint16: { uint16_t v; memcpy(&v, data, 2); x = v; break; }
    case kInt32: case kUint32: { int32_t v; memcpy(&v, data, 4); x = v; break; }
    case kFloat32: { float v; memcpy(&v, data, 4); x = v; break; }
    case kFloat64: { double v; memcpy(&v, data, 8); x = v; break; }
    case kInt64: case kUint64: {
      natural = kTypeString;
      int64_t v;
      memcpy(&v, data, 8);
      SetText(value, PStr(std::to_string(v)));
      break;
    }
    case kPointer: {
      natural = kTypeString;
      uintptr_t p;
      memcpy(&p, data, sizeof p);
      SetText(value, PStr(BridgePointerText(p)));
      break;
    }
    default:
      RunError(m, "invalid data type");
      return false;
  }
  if (natural == kTypeNumber) SetNum(value, x);
  // No conversion is tried: reading an Int64 into a number variable is an error, because its
  // natural kind is string. An untyped variable takes the natural kind.
  if (var->Kind != kTypeNone && var->Kind != natural) return Mismatch(m, var->Kind, natural);
  return AssignTo(m, var, value, natural);
}

//--- Running a request on its library

bool RunOnLib(TModuleBase* m, TDllBridgeLib& lib, TBridgeArgs& a, bool& answer) {
  const char* name = a.hasName ? reinterpret_cast<const char*>(a.name + 1) : nullptr;
  const int32_t* subs = a.subCount ? a.subs : nullptr;
  // Texts go zero-terminated.
  a.name[a.name[0] + 1 < 256 ? a.name[0] + 1 : 255] = 0;
  switch (a.request) {
    case kClear: case kCall:
      answer = lib.Dispatch(a.request, 0, nullptr, -1, 0, nullptr, 0, nullptr, 0, nullptr, nullptr) == 0;
      return true;
    case kPrepare: {
      std::string fn = Text(a.text);
      if (fn.empty()) return false;
      // The target tells plain names from dotted ones: "Add" goes out with 1, "Math.Add" with 2.
      answer = lib.Dispatch(kPrepare, fn.find('.') != std::string::npos ? 2 : 1, fn.c_str(), -1, 0, nullptr, 0,
                            nullptr, 0, nullptr, nullptr) == 0;
      return true;
    }
    case kWrite: {
      // The value is the text of an address, such as "0x1F00", and that address itself becomes the
      // data argument with size 0. Values that are not strings are refused whatever the data type,
      // which only selects the message.
      if (a.target == kTargetThis) {
        if (!IsStringKind(a.valueType) && a.dataType != kPointer) {
          RunError(m, "invalid type for this pointer");
          return false;
        }
        uintptr_t p;
        if (!IsStringKind(a.valueType) || !ParsePointer(Text(a.value), p)) {
          RunError(m, "invalid pointer value: " + (IsStringKind(a.valueType) ? Text(a.value) : std::string()));
          return false;
        }
        answer = lib.Dispatch(kWrite, a.target, name, a.index, a.dataType, subs, a.subCount,
                              reinterpret_cast<const void*>(p), 0, nullptr, nullptr) == 0;
        return true;
      }
      std::vector<uint8_t> data;
      int32_t size = 0;
      if (!ValueToBridgeData(m, a, data, size)) return false;
      answer = lib.Dispatch(kWrite, a.target, name, a.index, a.dataType, subs, a.subCount, data.data(), size, nullptr,
                            nullptr) == 0;
      return true;
    }
    case kRead: {
      const int t = a.dataType;
      const bool text = t == kZTString || t == kWZTString;
      if (!text && (t < kBool || t > kPointer)) {
        RunError(m, "invalid data type");
        return false;
      }
      // Counted in characters for texts and in bytes otherwise; the lambda below turns it into
      // bytes and adds the terminator. The first try of 255 takes 256 bytes as ZTString and 512 as
      // WZTString.
      int32_t capacity = text ? 255 : int32_t(kTypeSizes[t]);
      auto bytes = [&](int32_t c) { return size_t(t == kZTString ? c + 1 : t == kWZTString ? c * 2 + 2 : c); };
      std::vector<uint8_t> buffer(bytes(capacity), 0);
      int32_t needed = capacity;
      int32_t rc = lib.Dispatch(kRead, a.target, name, a.index, t, subs, a.subCount, nullptr, 0, buffer.data(), &needed);
      // The library reports the length it needs through the last argument. If it answers 0 with
      // needed at 1000, a WZTString is read a second time into 2002 bytes. There is no third try.
      if (rc == 0 && needed > capacity) {
        if (!text) return false;  // a fixed-size buffer cannot grow
        capacity = needed;
        buffer.assign(bytes(capacity), 0);
        rc = lib.Dispatch(kRead, a.target, name, a.index, t, subs, a.subCount, nullptr, 0, buffer.data(), &needed);
      }
      answer = rc == 0;
      // The variable keeps its old value when the library refuses.
      if (!answer) return true;
      if (!text) return BridgeDataToValue(m, t, buffer.data(), a.var);
      std::string s;
      if (t == kZTString) {
        // The search for the end is bounded by capacity, so a reply without a terminator cannot
        // lead past the buffer.
        s.assign(reinterpret_cast<const char*>(buffer.data()), strnlen(reinterpret_cast<const char*>(buffer.data()), size_t(capacity)));
      } else {
        const wchar_t* w = reinterpret_cast<const wchar_t*>(buffer.data());
        int len = int(wcsnlen(w, size_t(capacity)));
        // The first call only measures, the second converts. Both get an explicit length, so no
        // terminator is counted in n.
        int n = len ? WideCharToMultiByte(CP_ACP, 0, w, len, nullptr, 0, nullptr, nullptr) : 0;
        s.assign(size_t(n), '\0');
        if (n) WideCharToMultiByte(CP_ACP, 0, w, len, s.data(), n, nullptr, nullptr);
      }
      return BridgeTextToValue(m, s, a.var);
    }
    case kLastError: {
      std::vector<uint8_t> buffer(kLastErrorSize, 0);
      int32_t size = kLastErrorSize;
      answer = lib.Dispatch(kLastError, 0, nullptr, -1, 0, nullptr, 0, nullptr, 0, buffer.data(), &size) == 0;
      if (!answer) return true;
      // Forces a terminator into the last wide character, because the conversion below runs with
      // length -1 and reads until it finds one.
      buffer[kLastErrorSize - 2] = buffer[kLastErrorSize - 1] = 0;
      const wchar_t* w = reinterpret_cast<const wchar_t*>(buffer.data() + 4);
      char narrow[1024] = {};
      int n = WideCharToMultiByte(CP_ACP, 0, w, -1, narrow, sizeof narrow - 1, nullptr, nullptr);
      std::string s(narrow, n > 0 ? strnlen(narrow, sizeof narrow) : 0);
      // A string's length has to fit in one byte.
      if (s.size() > 255) s.resize(255);
      int32_t code;
      memcpy(&code, buffer.data(), 4);
      alignas(16) unsigned char number[16] = {};
      SetNum(number, code);
      PStr ps(s);
      // The text is stored first; if that assignment fails, the second variable is left alone.
      return AssignTo(m, a.var, ps.b, kTypeString) && AssignTo(m, a.var2, number, kTypeNumber);
    }
    case kAlloc: {
      void* p = nullptr;
      int32_t size = int32_t(sizeof p);
      // An empty name means none here and in kSize, whereas a read or write passes a given empty
      // name on as an empty string.
      const char* n = a.name[0] ? name : nullptr;
      // Target 6 is the code ParseBridgeTarget gives for "temp". The library writes the new
      // address into p, which the program receives as text it can later use as a pointer value.
      answer = lib.Dispatch(kAlloc, 6, n, a.index, a.dataType, nullptr, a.count, nullptr, 0, &p, &size) == 0;
      if (!answer) return true;
      PStr text(BridgePointerText(reinterpret_cast<uintptr_t>(p)));
      return AssignTo(m, a.var, text.b, kTypeString);
    }
    case kSize: {
      int32_t size = 0;
      const char* n = a.name[0] ? name : nullptr;
      answer = lib.Dispatch(kSize, 0, n, -1, a.dataType, nullptr, a.count, nullptr, 0, nullptr, &size) == 0;
      if (!answer) return true;
      alignas(16) unsigned char number[16] = {};
      SetNum(number, size);
      return AssignTo(m, a.var, number, kTypeNumber);
    }
  }
  return false;
}

//--- Reading the arguments: written programs

int32_t Index1(long double x) {
  int32_t n = WholeNumber32(x);
  return n - 1;
}

// Parses and evaluates in one pass, so arguments take effect in written order and an error leaves
// the later ones unevaluated. The grammar must stay in step with CompileBridge.
bool InterpretBridge(TModuleBase* context, void* args) {
  auto& a = *static_cast<TBridgeArgs*>(args);
  // Only index is preset, since its empty value is -1. The block has to arrive zeroed: request is
  // tested and subCount incremented without being set first.
  a.index = -1;
  TFormulaModule* m = TextModule(context);
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, a.lib, kTypeString) || !ExpectChar(m, ',')) return false;
  for (const TKeyword& k : kKeywords)
    if (TryKeyword(m, k.text)) {
      a.request = k.request;
      break;
    }
  if (!a.request) {
    RunError(context, "invalid request");
    return false;
  }
  unsigned char n[16] = {}, typeText[256] = {}, targetText[256] = {};
  auto str = [&](unsigned char* f) { return ExpectChar(m, ',') && EvalArgOfType(m, f, kTypeString); };
  auto num = [&](int32_t& out, bool index) {
    if (!ExpectChar(m, ',') || !EvalNumberArg(m, n)) return false;
    out = index ? Index1(Num(n)) : WholeNumber32(Num(n));
    return true;
  };
  auto var = [&](TTypedValue*& v) { return ExpectChar(m, ',') && (v = ParseVariableRef(m, true)) != nullptr; };
  // kClose, kClear and kCall have no case because they take nothing after the keyword; they go
  // straight to the closing bracket.
  switch (a.request) {
    case kOpen:
      if (TryChar(m, ',')) {
        a.hasText = true;
        if (!EvalArgOfType(m, a.text, kTypeString)) return false;
      }
      break;
    case kPrepare:
      if (!str(a.text)) return false;
      break;
    case kWrite: case kRead:
      if (a.request == kWrite ? !(ExpectChar(m, ',') && EvalArg(m, a.value, a.valueType)) : !var(a.var)) return false;
      if (!str(typeText) || !CheckDataType(context, typeText, a.dataType) || !str(targetText) ||
          !CheckTarget(context, targetText, a.target))
        return false;
      // The optional arguments are nested: a name can follow only an index, and the bracketed
      // subscripts only a name.
      if (TryChar(m, ',')) {
        if (!EvalNumberArg(m, n)) return false;
        a.index = Index1(Num(n));
        if (TryChar(m, ',')) {
          a.hasName = true;
          if (!EvalArgOfType(m, a.name, kTypeString)) return false;
          if (TryChar(m, ',')) {
            if (!ExpectChar(m, '[')) return false;
            do {
              // Tested before the next subscript is stored, so the sixteenth is accepted and the
              // seventeenth reported.
              if (a.subCount == kMaxSubscripts) {
                ReportSyntaxError(context, PStr(std::string_view("too many subscripts")).b);
                return false;
              }
              if (!EvalNumberArg(m, n)) return false;
              a.subs[a.subCount++] = WholeNumber32(Num(n));
            } while (TryChar(m, ','));
            if (!ExpectChar(m, ']')) return false;
          }
        }
      }
      break;
    case kLastError:
      if (!var(a.var) || !var(a.var2)) return false;
      break;
    case kAlloc:
      if (!var(a.var) || !num(a.index, true) || !str(typeText) || !CheckDataType(context, typeText, a.dataType) ||
          !str(a.name) || !num(a.count, false))
        return false;
      a.hasName = true;
      break;
    case kSize:
      if (!var(a.var) || !str(typeText) || !CheckDataType(context, typeText, a.dataType) || !str(a.name) ||
          !num(a.count, false))
        return false;
      a.hasName = true;
      break;
  }
  return ExpectChar(m, ')');
}

//--- Compiled programs

bool CompileBridge(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',')) return false;
  int32_t request = 0;
  for (const TKeyword& k : kKeywords)
    if (TryKeyword(c, k.text)) {
      request = k.request;
      break;
    }
  if (!request) {
    ReportSyntaxError(c, PStr(std::string_view("invalid request")).b);
    return false;
  }
  if (!b->AppendU32(uint32_t(request))) return false;
  uint8_t t = 0;
  auto str = [&] { return ExpectChar(c, ',') && CompileExprOfType(c, b, kTypeString); };
  auto num = [&] { return ExpectChar(c, ',') && CompileExprOfType(c, b, kTypeNumber); };
  auto var = [&] { return ExpectChar(c, ',') && CompileVarRef(c, b, 0, 1); };
  switch (request) {
    case kOpen: {
      bool text = TryChar(c, ',');
      if (!b->AppendByte(text) || (text && !CompileExprOfType(c, b, kTypeString))) return false;
      break;
    }
    case kPrepare:
      if (!str()) return false;
      break;
    case kWrite: case kRead: {
      if (request == kWrite ? !(ExpectChar(c, ',') && CompileExpr(c, b, t)) : !var()) return false;
      if (!str() || !str()) return false;
      bool more = TryChar(c, ',');
      if (!b->AppendByte(more) || (more && !CompileExprOfType(c, b, kTypeNumber))) return false;
      more = more && TryChar(c, ',');
      if (!b->AppendByte(more) || (more && !CompileExprOfType(c, b, kTypeString))) return false;
      more = more && TryChar(c, ',');
      if (!b->AppendByte(more)) return false;
      if (more) {
        if (!ExpectChar(c, '[')) return false;
        // The subscripts are compiled into a buffer of their own because their count has to stand
        // before them and is known only after the last one.
        std::unique_ptr<TCompileBuffer> subs(TCompileBuffer::Create(32));
        uint32_t count = 0;
        do {
          if (count == kMaxSubscripts) {
            ReportSyntaxError(c, PStr(std::string_view("too many subscripts")).b);
            return false;
          }
          if (!subs || !CompileExprOfType(c, subs.get(), kTypeNumber)) return false;
          ++count;
        } while (TryChar(c, ','));
        if (!ExpectChar(c, ']') || !b->AppendU32(count) || !subs->AppendTo(b)) return false;
      }
      break;
    }
    case kLastError:
      if (!var() || !var()) return false;
      break;
    case kAlloc:
      if (!var() || !num() || !str() || !str() || !num()) return false;
      break;
    case kSize:
      if (!var() || !str() || !str() || !num()) return false;
      break;
  }
  return ExpectChar(c, ')');
}

// Fills the same block from compiled code that InterpretBridge fills from text. A failed load of
// any item ends it with false.
bool LoadBridge(TModuleBase* context, void* args) {
  auto& a = *static_cast<TBridgeArgs*>(args);
  a.index = -1;
  if (!LoadValue(context, a.lib, 256, kTypeString)) return false;
  const uint8_t* p = TakeCode(context, 4);
  // Copied with memcpy because a position in the code need not be aligned for a 32-bit read.
  if (!p) return false;
  memcpy(&a.request, p, 4);
  unsigned char typeText[256] = {}, targetText[256] = {};
  long double x = 0;
  auto flag = [&](bool& on) {
    const uint8_t* f = TakeCode(context, 1);
    on = f && *f;
    return f != nullptr;
  };
  auto str = [&](unsigned char* f) { return LoadValue(context, f, 256, kTypeString); };
  auto var = [&](TTypedValue*& v) { return (v = TakeVarRef(context, 0)) != nullptr; };
  switch (a.request) {
    case kOpen:
      if (!flag(a.hasText) || (a.hasText && !str(a.text))) return false;
      return true;
    case kClose: case kClear: case kCall:
      return true;
    case kPrepare:
      return str(a.text);
    case kWrite: case kRead: {
      if (a.request == kWrite ? !LoadAny(context, a.value, a.valueType) : !var(a.var)) return false;
      if (!str(typeText) || !str(targetText) || !CheckDataType(context, typeText, a.dataType) ||
          !CheckTarget(context, targetText, a.target))
        return false;
      bool more;
      if (!flag(more)) return false;
      if (more) {
        if (!LoadNumber(context, x)) return false;
        a.index = Index1(x);
        if (!flag(more)) return false;
        if (more) {
          a.hasName = true;
          if (!str(a.name) || !flag(more)) return false;
          if (more) {
            const uint8_t* n = TakeCode(context, 4);
            if (!n) return false;
            uint32_t count;
            memcpy(&count, n, 4);
            // The count comes out of the code, so it is checked before the loop fills the fixed
            // array.
            if (count > kMaxSubscripts) return false;
            for (uint32_t i = 0; i < count; ++i) {
              if (!LoadNumber(context, x)) return false;
              a.subs[a.subCount++] = WholeNumber32(x);
            }
          }
        }
      }
      return true;
    }
    case kLastError:
      return var(a.var) && var(a.var2);
    case kAlloc:
      if (!var(a.var) || !LoadNumber(context, x)) return false;
      a.index = Index1(x);
      if (!str(typeText) || !CheckDataType(context, typeText, a.dataType) || !str(a.name) || !LoadNumber(context, x))
        return false;
      a.count = WholeNumber32(x);
      a.hasName = true;
      return true;
    case kSize:
      if (!var(a.var) || !str(typeText) || !CheckDataType(context, typeText, a.dataType) || !str(a.name) ||
          !LoadNumber(context, x))
        return false;
      a.count = WholeNumber32(x);
      a.hasName = true;
      return true;
  }
  RunError(context, "invalid request");
  return false;
}

}  // namespace

// The comparison is exact, so "int32" is unknown; 0 stands for unknown, which is why the type
// codes start at 1.
int ParseBridgeDataType(const std::string& name) {
  for (int i = 0; i < int(std::size(kTypeNames)); ++i)
    if (name == kTypeNames[i]) return i + 1;
  return 0;
}

// Returns 0 for an unknown name. The codes go to the library as they are, and 3 has to match
// kTargetThis.
int ParseBridgeTarget(const std::string& name) {
  return name == "this" ? 3 : name == "param" ? 4 : name == "return" ? 5 : name == "temp" ? 6 : 0;
}

// Pads with zeros to the full pointer width: 255 gives 0x00000000000000FF on a 64-bit machine.
// ParsePointer reads this form back, and the longest result, 18 characters, fits the buffer
// easily.
std::string BridgePointerText(uintptr_t p) {
  char buf[32];
  snprintf(buf, sizeof buf, "0x%0*" PRIXPTR, int(sizeof p * 2), p);
  return buf;
}

// Ties the three argument functions to one group. The size passed must be that of TBridgeArgs,
// since each of them casts the block it is given to that type.
bool RegisterDllBridgeGroups() {
  return RegisterArgGroup(137, InterpretBridge, CompileBridge, LoadBridge, sizeof(TBridgeArgs));
}

// Returning true puts a logical in result; returning false leaves result unset.
bool RunDllBridge(TModuleBase* context, void* args, void* result, uint8_t*) {
  auto& a = *static_cast<TBridgeArgs*>(args);
  TDllBridgeLibList* list = LibList(context);
  if (!list) return false;
  // Handled before the lookup below, because opening expects the name to be absent and OpenLib
  // does its own search.
  if (a.request == kOpen) {
    SetLogical(result, OpenLib(context, *list, a));
    return true;
  }
  bool found;
  auto at = list->Find(Text(a.lib), found);
  if (a.request == kClose) {
    // Erasing destroys the library object, and its destructor sends kClose and unloads the module.
    // Closing a library that is not open just answers false, while the other requests report an
    // error.
    if (found) list->libs.erase(at);
    SetLogical(result, found);
    return true;
  }
  if (!found) {
    RunError(context, "library not open: " + Text(a.lib));
    return false;
  }
  bool answer = false;
  if (!RunOnLib(context, **at, a, answer)) return false;
  NoteFault(context, **at);
  SetLogical(result, answer);
  return true;
}
