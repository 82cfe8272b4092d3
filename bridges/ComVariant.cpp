#include "bridges/ComVariant.h"

#include "bridges/BuiltinArgs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Numbers.h"
#include "core/PStr.h"
#include "core/TTypedValue.h"
#include "core/UiText.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/LangLogs.h"
#include "formula/runtime/Module.h"

namespace {

long double Num(const void* v) {
  long double x = 0;
  memcpy(&x, v, 10);
  return x;
}
void SetNum(void* v, long double x) {
  unsigned char bytes[16] = {};
  memcpy(bytes, &x, 10);
  memcpy(v, bytes, 10);
}
void SetPText(void* v, const std::string& s) {
  auto* p = static_cast<unsigned char*>(v);
  size_t n = s.size() > 255 ? 255 : s.size();
  p[0] = uint8_t(n);
  memcpy(p + 1, s.data(), n);
}

// Refuses a value whose type is not the one the variant type needs.
// Rounded to the nearest integer; a whole number (the usual argument) is taken as it is.
int32_t Whole(const void* value) {
  long double x = Num(value);
  if (x >= -2147483648.0L && x <= 2147483647.0L) {
    int32_t n = int32_t(x);
    if (static_cast<long double>(n) == x) return n;
  }
  return RoundToInt(x);
}

bool TypeFits(TModuleBase* m, uint8_t valueType, uint8_t expected, uint16_t declared, uint32_t& flags,
              uint32_t mask) {
  if (valueType == 0 || expected == 0 || valueType == expected) return true;
  PStr name;
  TypeNameOf(valueType, name);
  flags |= kComGeneral;
  ReportComError(m, ComText(22295) + std::string(name.View()) + ComText(22296) + VariantTypeName(declared), mask,
                 flags);
  return false;
}

bool Unsupported(TModuleBase* m, uint16_t vt, uint32_t& flags, uint32_t mask) {
  flags |= kComGeneral;
  ReportComError(m, VariantTypeName(vt) + ComText(22294), mask, flags);
  return false;
}

}  // namespace

const char* VariantTypeName(uint16_t vt) {
  static const char* const kLow[] = {"VT_EMPTY", "VT_NULL", "VT_I2", "VT_I4", "VT_R4", "VT_R8", "VT_CY",
                                     "VT_DATE", "VT_BSTR", "VT_DISPATCH", "VT_ERROR", "VT_BOOL", "VT_VARIANT",
                                     "VT_UNKNOWN", nullptr, nullptr, "VT_I1", "VT_UI1", "VT_UI2", "VT_UI4",
                                     nullptr, nullptr, "VT_INT", "VT_UINT", "VT_VOID", "VT_HRESULT", "VT_PTR",
                                     "VT_SAFEARRAY", "VT_CARRAY", "VT_USERDEFINED", "VT_LPSTR", "VT_LPWSTR"};
  static const char* const kHigh[] = {"VT_FILETIME", "VT_BLOB", "VT_STREAM", "VT_STORAGE", "VT_STREAMED_OBJECT",
                                      "VT_STORED_OBJECT", "VT_BLOB_OBJECT", "VT_CF", "VT_CLSID"};
  const char* name = nullptr;
  if (vt < std::size(kLow)) name = kLow[vt];
  else if (vt >= 64 && vt <= 72) name = kHigh[vt - 64];
  else if (vt == 4096) name = "VT_VECTOR";
  else if (vt == 8192) name = "VT_ARRAY";
  else if (vt == 16384) name = "VT_BYREF";
  else if (vt == 32768) name = "VT_RESERVED";
  return name ? name : "???";
}

uint16_t VariantTypeOfValueType(uint8_t type) {
  switch (type) {
    case kTypeNone: return VT_VARIANT;
    case kTypeNumber: return VT_R8;
    case kTypeString: case kTypeRequisite: return VT_BSTR;
    case kTypeDate: case kTypeTime: return VT_DATE;
    case kTypeLogical: return VT_BOOL;
    default: return VT_VOID;
  }
}

std::string ComText(uint16_t id) {
  PStr t;
  PStrFromResId(id, t);
  return std::string(t.View());
}

void ReportComError(TModuleBase* m, const std::string& text, uint32_t mask, uint32_t flags) {
  PStr t(text);
  if (mask & flags) {
    ReportRunError(m, t.b);
    return;
  }
  bridges::NoteQuietError(m, text);
}

std::string ComResultText(HRESULT hr) {
  char text[257] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(hr),
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, 256, nullptr);
  std::string s(text, n);
  while (!s.empty() && (uint8_t(s.back()) < '!' || s.back() == '.')) s.pop_back();
  if (!s.empty()) return s;
  char buf[40];
  uint32_t code = uint32_t(hr);
  if (code >= 0x80040200u && code <= 0x8004FFFFu)
    snprintf(buf, sizeof buf, "IDispatch error: 0x%04X", unsigned(code - 0x80040200u));
  else
    snprintf(buf, sizeof buf, "Unknown error: 0x%08X", unsigned(code));
  return buf;
}

bool CheckComResult(TModuleBase* m, HRESULT hr, uint32_t mask, uint32_t& flags) {
  if (hr >= 0) return true;
  flags |= kComCallFailed;
  ReportComError(m, ComText(22275) + ComResultText(hr), mask, flags);
  return false;
}

uint16_t OleDateToDayNum(double d) { return uint16_t(int32_t(std::trunc(d)) - 2); }
int32_t OleDateToTimeSecs(double d) { return int32_t((d - std::trunc(d)) * 86400.0); }
double DayNumToOleDate(uint16_t day) { return double(day) + 2.0; }
double TimeSecsToOleDate(int32_t secs) { return double(secs) / 86400.0; }

std::wstring PStrToWideText(const unsigned char* text) {
  wchar_t buf[257] = {};
  int n = text[0] ? MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(text + 1), text[0], buf, 256) : 0;
  return std::wstring(buf, size_t(n > 0 ? n : 0));
}

std::string WideTextToPStr(const wchar_t* text) {
  if (!text || !*text) return {};
  char buf[1024] = {};
  size_t len = wcslen(text);
  int n = WideCharToMultiByte(CP_ACP, 0, text, int(len > 254 ? 254 : len), buf, sizeof buf, nullptr, nullptr);
  std::string s(buf, size_t(n > 0 ? n : 0));
  if (s.size() > 254) s.resize(254);
  return s;
}

bool ValueToVariant(TModuleBase* m, uint16_t declared, const void* value, uint32_t& flags, uint32_t mask,
                    VARIANT& out, uint8_t valueType) {
  auto number = [&] { return TypeFits(m, valueType, kTypeNumber, declared, flags, mask); };
  switch (declared) {
    case VT_I2: case VT_UI2:
      if (!number()) return false;
      out.iVal = int16_t(Whole(value));
      break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
      if (!number()) return false;
      out.lVal = Whole(value);
      break;
    case VT_R4:
      if (!number()) return false;
      out.fltVal = float(Num(value));
      break;
    case VT_R8:
      if (!number()) return false;
      out.dblVal = double(Num(value));
      break;
    case VT_CY:
      if (!number() || !CheckComResult(m, VarCyFromR8(double(Num(value)), &out.cyVal), mask, flags)) return false;
      break;
    case VT_DATE:
      if (valueType == kTypeTime) {
        int32_t secs;
        memcpy(&secs, value, 4);
        out.date = TimeSecsToOleDate(secs);
      } else {
        if (!TypeFits(m, valueType, kTypeDate, declared, flags, mask)) return false;
        uint16_t day;
        memcpy(&day, value, 2);
        out.date = DayNumToOleDate(day);
      }
      break;
    case VT_BSTR: {
      if (!TypeFits(m, valueType, kTypeString, declared, flags, mask)) return false;
      std::wstring w = PStrToWideText(static_cast<const unsigned char*>(value));
      out.bstrVal = SysAllocStringLen(w.data(), UINT(w.size()));
      if (!out.bstrVal) {
        flags |= kComGeneral;
        return false;
      }
      break;
    }
    case VT_BOOL:
      if (!TypeFits(m, valueType, kTypeLogical, declared, flags, mask)) return false;
      out.boolVal = *static_cast<const uint8_t*>(value);
      break;
    case VT_VARIANT: {
      uint16_t vt = VariantTypeOfValueType(valueType);
      if (vt == VT_VARIANT) return true;  // no value: the variant stays empty
      VARIANT temp;
      VariantInit(&temp);
      bool ok = ValueToVariant(m, vt, value, flags, mask, temp, valueType) &&
                CheckComResult(m, VariantCopy(&out, &temp), mask, flags);
      VariantClear(&temp);
      return ok;
    }
    case VT_I1: case VT_UI1: {
      if (!number()) return false;
      uint8_t b;
      if (!CheckByteValue(m, b, Num(value))) {
        flags |= kComByteRange;
        return false;
      }
      out.bVal = b;
      break;
    }
    case VT_VOID:
      break;
    default:
      return Unsupported(m, declared, flags, mask);
  }
  out.vt = declared;
  return true;
}

bool VariantToValue(TModuleBase* m, const VARIANT& v, void* value, uint32_t& flags, uint32_t mask,
                    uint8_t& type) {
  const bool ref = (v.vt & VT_BYREF) != 0;
  const uint16_t vt = v.vt & ~VT_BYREF;
  switch (vt) {
    case VT_I2: case VT_UI2:
      SetNum(value, ref ? *v.piVal : v.iVal);
      type = kTypeNumber;
      return true;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
      SetNum(value, ref ? *v.plVal : v.lVal);
      type = kTypeNumber;
      return true;
    case VT_I1: case VT_UI1:
      SetNum(value, ref ? *v.pbVal : v.bVal);
      type = kTypeNumber;
      return true;
    case VT_R4:
      SetNum(value, ref ? *v.pfltVal : v.fltVal);
      type = kTypeNumber;
      return true;
    case VT_R8:
      SetNum(value, ref ? *v.pdblVal : v.dblVal);
      type = kTypeNumber;
      return true;
    case VT_CY: {
      double d = 0;
      if (!CheckComResult(m, VarR8FromCy(ref ? *v.pcyVal : v.cyVal, &d), mask, flags)) return false;
      SetNum(value, d);
      type = kTypeNumber;
      return true;
    }
    case VT_DATE: {
      double d = ref ? *v.pdate : v.date;
      bool time = type == kTypeTime || (type != kTypeDate && d < 1.0);
      if (time) {
        int32_t secs = OleDateToTimeSecs(d);
        memcpy(value, &secs, 4);
        type = kTypeTime;
      } else {
        uint16_t day = OleDateToDayNum(d);
        memcpy(value, &day, 2);
        type = kTypeDate;
      }
      return true;
    }
    case VT_BSTR:
      SetPText(value, WideTextToPStr(ref ? *v.pbstrVal : v.bstrVal));
      type = kTypeString;
      return true;
    case VT_BOOL:
      *static_cast<uint8_t*>(value) = (ref ? *v.pboolVal : v.boolVal) != 0;
      type = kTypeLogical;
      return true;
    case VT_VARIANT:
      if (ref && v.pvarVal) return VariantToValue(m, *v.pvarVal, value, flags, mask, type);
      break;
    case VT_VOID:
      type = kTypeNone;
      return true;
  }
  return Unsupported(m, vt, flags, mask);
}

bool ConvertVariantToValue(TModuleBase* m, uint16_t declared, const VARIANT& v, void* value, uint32_t& flags,
                           uint32_t mask, uint8_t& type) {
  if (declared == VT_VARIANT || declared == (v.vt & ~VT_BYREF))
    return VariantToValue(m, v, value, flags, mask, type);
  VARIANT temp;
  VariantInit(&temp);
  bool ok = CheckComResult(m, VariantChangeType(&temp, const_cast<VARIANT*>(&v), 0, declared), mask, flags) &&
            VariantToValue(m, temp, value, flags, mask, type);
  VariantClear(&temp);
  return ok;
}

bool StoreVariantInVariable(TModuleBase* m, const TComTypeRec& declared, const VARIANT& v, uint32_t& flags,
                            uint32_t mask, TTypedValue* variable) {
  alignas(16) unsigned char value[256] = {};
  uint8_t type = variable->Kind;
  if (!ConvertVariantToValue(m, declared.vt, v, value, flags, mask, type)) return false;
  if (type == kTypeNone) return true;  // a void result leaves the variable as it was
  if (variable->Kind != type) variable->SetType(type);
  if (variable->Assign(value, type)) return true;
  flags |= kComGeneral;
  return false;
}
