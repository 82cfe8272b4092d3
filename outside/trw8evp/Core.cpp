// Start and end, the floating-point mode, system information, keyboard
// layouts, printers and the small shared helpers of the library.
#include <windows.h>
#include <winspool.h>
#include <commdlg.h>
#include <xmmintrin.h>
#include <cstdio>
#include <cstring>
#include "outside/trw8evp/EnvInternal.h"

namespace evp {


// The caller's buffer must hold kEnvTextSize characters, terminator included. Longer text is cut
// to kEnvTextSize - 1 so the closing zero always fits, and a null buffer is ignored.
void PutText(char* out, const std::string& text) {
  if (!out) return;
  size_t n = std::min(text.size(), (size_t)kEnvTextSize - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
}

void PutWide(wchar_t* out, const std::wstring& text) {
  if (!out) return;
  size_t n = std::min(text.size(), (size_t)kEnvTextSize - 1);
  std::wmemcpy(out, text.data(), n);
  out[n] = 0;
}

void Trace(EnvTraceProc trace, const std::string& text) {
  if (trace) trace(text.c_str());
}

// The zeroed buffer makes a failed lookup end as plain "Error N". Inserts are left unexpanded
// because no arguments are passed for them. The system text ends in a line break, which is trimmed
// so that callers can put the result inside a sentence.
std::string ErrorText(DWORD code) {
  char buf[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                 sizeof buf, nullptr);
  std::string text = buf;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  char head[32];
  std::snprintf(head, sizeof head, "Error %lu", (unsigned long)code);
  return text.empty() ? head : std::string(head) + ": " + text;
}

}  // namespace evp

//--- floating point
// The word is in the _controlfp layout; both the x87 control word and MXCSR follow it.
namespace {
// One exception in the three layouts. In each of them a set bit masks the exception, so bits can
// be carried across without inverting.
struct FpBit {
  uint32_t word, x87, sse;
};
// Exception masks: _controlfp bit, x87 bit, MXCSR bit.
constexpr FpBit kMaskBits[] = {
    {0x00010, 0x01, 0x0080},  // invalid
    {0x80000, 0x02, 0x0100},  // denormal
    {0x00008, 0x04, 0x0200},  // division by zero
    {0x00004, 0x08, 0x0400},  // overflow
    {0x00002, 0x10, 0x0800},  // underflow
    {0x00001, 0x20, 0x1000},  // inexact
};
constexpr uint32_t kWordRounding = 0x300, kWordPrecision = 0x30000, kWordInfinity = 0x40000;

// Worked example: 0x027F has all six mask bits set, giving 0x8001F, rounding 0 and precision field
// 2, which adds 0x10000. The result is 0x9001F.
uint32_t WordFromX87(uint16_t cw) {
  uint32_t word = 0;
  for (const auto& b : kMaskBits)
    if (cw & b.x87) word |= b.word;
  word |= ((cw >> 10) & 3u) << 8;                     // rounding: same order in both
  switch ((cw >> 8) & 3u) {                           // precision
    case 0: word |= 0x20000; break;                   // 24 bits
    case 2: word |= 0x10000; break;                   // 53 bits
    default: break;                                   // 64 bits
  }
  if (cw & 0x1000) word |= kWordInfinity;
  return word;
}

// Only the fields the word describes are replaced; the remaining bits of cw are kept as read. This
// is the inverse of WordFromX87: 0x9001F over a cw of 0x027F gives 0x027F again.
uint16_t X87FromWord(uint32_t word, uint16_t cw) {
  cw &= ~(0x3F | 0x0300 | 0x0C00 | 0x1000);
  for (const auto& b : kMaskBits)
    if (word & b.word) cw |= b.x87;
  cw |= ((word & kWordRounding) >> 8) << 10;
  uint32_t pc = word & kWordPrecision;
  // Both remaining patterns, 0 and 0x30000, select 64-bit precision.
  cw |= (pc == 0x20000 ? 0 : pc == 0x10000 ? 2 : 3) << 8;
  if (word & kWordInfinity) cw |= 0x1000;
  return cw;
}

// MXCSR has no precision or infinity field, so those parts of the word are dropped. Rounding sits
// in bits 13 and 14: 0x300 in the word becomes 0x6000. Bits outside the cleared fields keep their
// value.
uint32_t MxcsrFromWord(uint32_t word, uint32_t csr) {
  csr &= ~(0x1F80u | 0x6000u | 0x3Fu);  // masks, rounding, pending flags
  for (const auto& b : kMaskBits)
    if (word & b.word) csr |= b.sse;
  csr |= ((word & kWordRounding) >> 8) << 13;
  return csr;
}
}  // namespace

// Works like _controlfp: only bits set in mask are taken from value, and the word in force before
// the call is returned, so a caller can restore it later. With an old word of 0x9001F, value 0 and
// mask 0x8 give 0x90017, which unmasks division by zero alone. The setting belongs to the calling
// thread.
TRW8EVP_API uint32_t TRW8EVP_CALL envSetFPMode(uint32_t value, uint32_t mask) {
  return evp::Guarded<uint32_t>(0, [&]() -> uint32_t {
    uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    uint32_t old = WordFromX87(cw);
    // A zero mask is a pure query: neither register is written.
    if (mask == 0) return old;
    uint32_t word = (old & ~mask) | (value & mask);
    // Pending flags are cleared first, or unmasking one would raise at once.
    uint16_t newCw = X87FromWord(word, cw);
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(newCw));
    // The word was read from the x87 side alone, so this also overwrites any masks or rounding
    // that MXCSR held differently.
    _mm_setcsr(MxcsrFromWord(word, _mm_getcsr()));
    return old;
  });
}

//--- start and end
namespace {
// Indexed by the selector itself, 1 or 2, so slot 0 is never written.
bool gAuxSwitch[3];
}

// Returns a constant and reads no register; the current mode word comes from envSetFPMode with a
// zero mask.
TRW8EVP_API uint32_t TRW8EVP_CALL envGetFPMode() {
  return evp::Guarded<uint32_t>(0, [&]() -> uint32_t { return kEnvInterfaceNumber; });
}

TRW8EVP_API void TRW8EVP_CALL envInit() {
  evp::Guarded([&] { });
}

TRW8EVP_API void TRW8EVP_CALL envDone() {
  evp::Guarded([&] {
    evp::HttpShutdown();
    evp::BitsShutdown();
    evp::ProgressWindowsShutdown();
    evp::TaskbarShutdown();
  });
  envStopSysResMonitoring();
}

// The tip window is the library's one modeless window that takes keys.
TRW8EVP_API int TRW8EVP_CALL envPreTranslate(HWND, MSG* msg) {
  // The help window is asked only when the tip window's call returned false. A null message gives
  // 0.
  return evp::Guarded<int>(0, [&]() -> int { return msg && (evp::TipWindowMessage(msg) || evp::HelpWindowMessage(msg)) ? 1 : 0; });
}

TRW8EVP_API void TRW8EVP_CALL envAuxSwitch(int selector, BOOL on) {
  evp::Guarded([&] {
    if (selector >= 1 && selector <= 2) gAuxSwitch[selector] = on != 0;
  });
}

// No custom translation of office-export texts is configured.
TRW8EVP_API void TRW8EVP_CALL envGetCustomStrTranslation(int32_t* first, int32_t* second) {
  evp::Guarded([&] {
    if (first) *first = 0;
    if (second) *second = 0;
  });
}

//--- system information
namespace {
// For fixed-size information classes: out must be the structure that belongs to cls and size its
// exact size. On false, out must not be relied on.
bool TokenInfo(TOKEN_INFORMATION_CLASS cls, void* out, DWORD size) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD got = 0;
  bool ok = GetTokenInformation(token, cls, out, size, &got) != 0;
  CloseHandle(token);
  return ok;
}

// Membership counts only if the group is enabled in the token. An administrator running without
// elevation holds it as deny-only and gets false here, while kSysInfoElevationNeeded answers true.
bool IsAdminMember() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                0, 0, 0, 0, &admins))
    return false;
  BOOL member = FALSE;
  if (!CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
  FreeSid(admins);
  return member != 0;
}
std::string RegText(HKEY root, const char* key, const char* name) {
  char value[256] = {};
  // One byte is held back because a registry string may be stored without its terminator; the
  // zeroed last byte then ends it. A value over 255 bytes fails the query and gives an empty text.
  DWORD size = sizeof value - 1;
  HKEY k;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return {};
  LONG r = RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(k);
  std::string text = r == ERROR_SUCCESS ? value : "";
  // Leading spaces are padding, not part of the name; a value of nothing but spaces becomes empty.
  size_t from = text.find_first_not_of(' ');
  return from == std::string::npos ? std::string() : text.substr(from);
}

// The shift divides by 1048576 and rounds down: 8589934592 bytes give 8192.
std::string Megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + evp::Narrow(L" МБ"); }

// An empty text stands for failure, which envSysInfo turns into FALSE.
std::string SysInfoText(int code, const std::string& input) {
  constexpr const char* kCurrent = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  switch (code) {
    case kSysInfoProcessor:
      return RegText(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "ProcessorNameString");
    case kSysInfoCores: {
      SYSTEM_INFO si{};
      // Counts logical processors, so hyper-threads are included. The native call describes the
      // real machine even to a 32-bit process on 64-bit Windows.
      GetNativeSystemInfo(&si);
      return std::to_string(si.dwNumberOfProcessors);
    }
    case kSysInfoSystem: return RegText(HKEY_LOCAL_MACHINE, kCurrent, "ProductName");
    case kSysInfoVersion: {
      OSVERSIONINFOW v{};
      v.dwOSVersionInfoSize = sizeof v;
      using TGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
      // RtlGetVersion reports the real version, whereas GetVersionEx answers according to the
      // program's manifest.
      auto get = (TGetVersion)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion");
      if (!get || get(&v) != 0) return {};
      return std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
             std::to_string(v.dwBuildNumber);
    }
    case kSysInfoMemory: {
      MEMORYSTATUSEX m{};
      // The length must be set before the call, or it fails.
      m.dwLength = sizeof m;
      return GlobalMemoryStatusEx(&m) ? Megabytes(m.ullTotalPhys) : std::string();
    }
    case kSysInfoFreeSpace: {
      ULARGE_INTEGER free{};
      // This is the space available to the calling user, which a disk quota can make smaller than
      // the free space of the volume.
      return !input.empty() && GetDiskFreeSpaceExA(input.c_str(), &free, nullptr, nullptr) ? Megabytes(free.QuadPart)
                                                                                            : std::string();
    }
  }
  return {};
}
}  // namespace

// Two kinds of question share this entry. Yes/no codes write "true" or "false" and return TRUE, a
// failed query counting as "false". Text codes return FALSE when there is no text, and unknown
// codes write an empty text and return FALSE.
TRW8EVP_API BOOL TRW8EVP_CALL envSysInfo(int code, const char* input, char* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    bool answer;
    switch (code) {
      case kSysInfoElevated: {
        TOKEN_ELEVATION e{};
        answer = TokenInfo(TokenElevation, &e, sizeof e) && e.TokenIsElevated;
        break;
      }
      case kSysInfoAdmin: answer = IsAdminMember(); break;
      case kSysInfoElevationNeeded: {
        TOKEN_ELEVATION_TYPE t = TokenElevationTypeDefault;
        // The limited type means a filtered token with a full one linked to it, as UAC gives an
        // administrator. Standard users and systems without UAC have the default type and get
        // "false".
        answer = TokenInfo(TokenElevationType, &t, sizeof t) && t == TokenElevationTypeLimited;
        break;
      }
      case kSysInfoWine:
        // Wine's ntdll exports this function and the Windows one does not.
        answer = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
        break;
      case kSysInfoProcessor:
      case kSysInfoCores:
      case kSysInfoSystem:
      case kSysInfoVersion:
      case kSysInfoMemory:
      case kSysInfoFreeSpace: {
        std::string text = SysInfoText(code, evp::TextOrEmpty(input));
        evp::PutText(result, text);
        return !text.empty();
      }
      default:
        evp::PutText(result, "");
        return FALSE;
    }
    evp::PutText(result, answer ? "true" : "false");
    return TRUE;
  });
}

//--- keyboard layouts (selector 1)
TRW8EVP_API BOOL TRW8EVP_CALL envGetAuxStr(int selector, int, char* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // The name is eight hex digits and a terminator, such as "00000409" for US English. When FALSE
    // is returned, result is left untouched.
    char name[KL_NAMELENGTH] = {};
    if (selector != 1 || !GetKeyboardLayoutNameA(name)) return FALSE;
    evp::PutText(result, name);
    return TRUE;
  });
}

// Takes a name in the form envGetAuxStr gives, loads that layout if needed and makes it active.
TRW8EVP_API BOOL TRW8EVP_CALL envSetAuxStr(int selector, int, const char* text) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (selector != 1 || !text || !*text) return FALSE;
    return LoadKeyboardLayoutA(text, KLF_ACTIVATE) != nullptr;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envGetAuxList(int selector, int, int list) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (selector != 1) return FALSE;
    HKL layouts[64];
    int n = GetKeyboardLayoutList(64, layouts);
    auto& items = evp::List(list);
    for (int i = 0; i < n; ++i) {
      char name[16];
      // The low word of a layout handle is its language; the high word, which tells layouts of one
      // language apart, is dropped. So 0x04090409 becomes "00000409", and two layouts of one
      // language give the same entry twice.
      std::snprintf(name, sizeof name, "%08X", (unsigned)((uintptr_t)layouts[i] & 0xFFFF));
      items.push_back(name);
    }
    return TRUE;
  });
}

//--- printers: whatever Windows reports
TRW8EVP_API BOOL TRW8EVP_CALL envPrnGetSysDefaultPrinterName(char* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    char name[kEnvTextSize] = {};
    DWORD size = sizeof name;
    bool ok = GetDefaultPrinterA(name, &size) != 0;
    evp::PutText(result, ok ? name : "");
    return ok;
  });
}

TRW8EVP_API BOOL TRW8EVP_CALL envPrnGetAllPrinterNames(int list) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto& items = evp::List(list);
    DWORD needed = 0, count = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    // The first call only asks for the size. Level 4 carries little more than the names and is
    // read without contacting the printers.
    EnumPrintersA(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) return TRUE;
    std::vector<BYTE> buf(needed);
    if (!EnumPrintersA(flags, nullptr, 4, buf.data(), needed, &needed, &count)) return FALSE;
    auto* info = reinterpret_cast<PRINTER_INFO_4A*>(buf.data());
    // The name pointers lead into buf, so the names must be copied while it is alive.
    for (DWORD i = 0; i < count; ++i) items.push_back(info[i].pPrinterName ? info[i].pPrinterName : "");
    return TRUE;
  });
}

// Device names come first; the mode is consulted only when devNames is null or cannot be locked.
// Both blocks stay with the caller and are unlocked again.
TRW8EVP_API BOOL TRW8EVP_CALL envPrnGetAppDefaultPrinterName(HGLOBAL devNames, HGLOBAL devMode, char* result) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::string name;
    if (auto names = devNames ? static_cast<const DEVNAMES*>(GlobalLock(devNames)) : nullptr) {
      const char* base = reinterpret_cast<const char*>(names);
      name.assign(base + names->wDeviceOffset, strnlen(base + names->wDeviceOffset, 255));
      GlobalUnlock(devNames);
    } else if (auto mode = devMode ? static_cast<const DEVMODEA*>(GlobalLock(devMode)) : nullptr) {
      const char* device = reinterpret_cast<const char*>(mode->dmDeviceName);
      // dmDeviceName is a fixed array that a full-length name may fill without a terminator, hence
      // the bounded length. Longer printer names are already cut there.
      name.assign(device, strnlen(device, CCHDEVICENAME));
      GlobalUnlock(devMode);
    }
    evp::PutText(result, name);
    return !name.empty();
  });
}

// Builds both blocks completely before touching the caller's handles, so any FALSE leaves the old
// pair valid. On TRUE the old blocks are freed and the caller owns the new ones.
TRW8EVP_API BOOL TRW8EVP_CALL envPrnSetAppDefaultPrinter(HGLOBAL* devNames, HGLOBAL* devMode, const char* name) {
  return evp::Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (!devNames || !devMode || !name || !*name) return FALSE;
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(name), &printer, nullptr)) return FALSE;
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    const bool haveInfo = needed && GetPrinterA(printer, 2, info.data(), needed, &needed);
    // A zero mode asks for the size, which includes the driver's private data and so can exceed
    // sizeof(DEVMODEA).
    const LONG modeSize = DocumentPropertiesA(nullptr, printer, const_cast<char*>(name), nullptr, nullptr, 0);
    HGLOBAL mode = nullptr;
    if (haveInfo && modeSize > 0 && (mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, modeSize))) {
      auto m = static_cast<DEVMODEA*>(GlobalLock(mode));
      // Fills the block with the printer's default settings and shows no dialog.
      const bool ok = DocumentPropertiesA(nullptr, printer, const_cast<char*>(name), m, nullptr, DM_OUT_BUFFER) == IDOK;
      GlobalUnlock(mode);
      if (!ok) {
        GlobalFree(mode);
        mode = nullptr;
      }
    }
    ClosePrinter(printer);
    // A mode exists only if the printer information was read too, so info is valid to use below.
    if (!mode) return FALSE;
    auto p2 = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    const std::string driver = "winspool", device = name, port = p2->pPortName ? p2->pPortName : "";
    // The 3 is for the terminators. With an 8-byte DEVNAMES, device "Laser" and port "LPT1:", the
    // size is 8 + 8 + 5 + 5 + 3 = 29, and the strings start at 8, 17 and 23.
    const size_t size = sizeof(DEVNAMES) + driver.size() + device.size() + port.size() + 3;
    HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!names) {
      GlobalFree(mode);
      return FALSE;
    }
    auto n = static_cast<DEVNAMES*>(GlobalLock(names));
    char* base = reinterpret_cast<char*>(n);
    WORD at = sizeof(DEVNAMES);
    for (auto [text, offset] : {std::pair{&driver, &n->wDriverOffset}, std::pair{&device, &n->wDeviceOffset},
                                std::pair{&port, &n->wOutputOffset}}) {
      *offset = at;
      std::memcpy(base + at, text->c_str(), text->size() + 1);
      at = WORD(at + text->size() + 1);
    }
    GlobalUnlock(names);
    // Freed only now that nothing can fail any more.
    if (*devNames) GlobalFree(*devNames);
    if (*devMode) GlobalFree(*devMode);
    *devNames = names;
    *devMode = mode;
    return TRUE;
  });
}
