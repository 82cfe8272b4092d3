/*
 * Keeps the last inputs of a definition in an INI file in the definition's own folder. Opening an
 * archive fixes the file and section and gives an object only when the section is switched on. The
 * read and write functions then turn typed value buffers into key texts and back, and the marker
 * texts in a key decide whether it may be read or replaced.
 */
#include "blankwin/tipop/TipOpArchive.h"

#include <windows.h>

#include <cstring>

#include "core/Dates.h"
#include "core/FileUtils.h"
#include "core/Numbers.h"
#include "core/PStr.h"
#include "core/SmallText.h"
#include "core/TTypedValue.h"
#include "formula/runtime/Module.h"

namespace {

constexpr const char* kFile = "TipOpArc.ini";

std::string ReadKey(const TTipOpArchive* a, const std::string& key, const char* def) {
  // The buffer bounds a value to 255 characters, which also fits the short string it is parsed
  // from.
  char buffer[256] = {};
  GetPrivateProfileStringA(a->Section.c_str(), key.c_str(), def, buffer, sizeof buffer, a->File.c_str());
  return buffer;
}

std::string FolderOf(const std::string& file) {
  size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

}  // namespace

TTipOpArchive* OpenTipOpArchiveFor(const std::string& sourceFile, const std::string& name) {
  auto* a = new (std::nothrow) TTipOpArchive;
  if (!a) return nullptr;
  std::string folder = FolderOf(ExpandPath(sourceFile));
  a->File = (folder + "\\" + kFile).substr(0, 255);
  a->Section = name.substr(0, 255);
  // ReadKey works from File and Section, so both are set before this test. The comparison ignores
  // case, and a missing key counts as off.
  if (trw::Upper(ReadKey(a, "UseArchive", "")) != "YES") {
    delete a;
    return nullptr;
  }
  return a;
}

TTipOpArchive* OpenTipOpArchive(TModuleBase* module) {
  if (!module) return nullptr;
  PStr source, name;
  GetSourceName(module, source);
  GetModuleName(module, name);
  return OpenTipOpArchiveFor(std::string(source.View()), std::string(name.View()));
}

bool ReadTipOpArchiveValue(TTipOpArchive* a, const std::string& field, void* value, uint8_t type) {
  if (!a || !value) return false;
  // The default makes a missing key look like one marked not to be loaded, so both leave value
  // untouched.
  std::string text = ReadKey(a, field, "<NO LOAD>");
  std::string upper = trw::Upper(text);
  if (upper == "<NO LOAD>" || upper == "<NO SAVE>") return false;
  PStr t(text);
  switch (type) {
    case kTypeNumber: {
      long double x = 0;
      if (!PStrToFloat(t.b, x)) return false;
      unsigned char bytes[16] = {};
      memcpy(bytes, &x, 10);
      // A number buffer is 10 bytes long, which may be less than sizeof(long double), so exactly
      // 10 bytes are written.
      memcpy(value, bytes, 10);
      return true;
    }
    // Copies the length byte and the characters, so the caller's buffer must have room for 256
    // bytes.
    case kTypeString: memcpy(value, t.b, size_t(t.Len()) + 1); return true;
    case kTypeDate: {
      DayNum d = TextToDayNum(t.b);
      if (d == kNoDate) return false;
      memcpy(value, &d, sizeof d);
      return true;
    }
    case kTypeLogical:
      if (upper != "TRUE" && upper != "FALSE") return false;
      *static_cast<uint8_t*>(value) = upper == "TRUE" ? 1 : 0;
      return true;
    case kTypeTime: {
      TimeSecs s = ParseTimeText(t.b);
      if (s == kNoTime) return false;
      memcpy(value, &s, sizeof s);
      return true;
    }
  }
  return false;
}

bool WriteTipOpArchiveValue(TTipOpArchive* a, const std::string& field, const void* value, uint8_t type) {
  if (!a || !value) return false;
  // The default here is empty, unlike in reading, so a missing key can be created and a "<NO
  // LOAD>" key is replaced.
  if (trw::Upper(ReadKey(a, field, "")) == "<NO SAVE>") return false;
  PStr text;
  switch (type) {
    case kTypeNumber: {
      long double x = 0;
      memcpy(&x, value, 10);
      FormatNumber(255, 0, 6, text, false, 0, x);
      break;
    }
    case kTypeString: PStrFromHeap(static_cast<const unsigned char*>(value), text); break;
    case kTypeDate: {
      DayNum d = 0;
      memcpy(&d, value, sizeof d);
      DayNumToText(d, text);
      break;
    }
    case kTypeLogical: text = PStr(*static_cast<const uint8_t*>(value) ? "TRUE" : "FALSE"); break;
    case kTypeTime: {
      TimeSecs s = 0;
      memcpy(&s, value, sizeof s);
      FormatTimePicture(PStr("hh:mm:ss").b, s, text);
      break;
    }
    default: return false;
  }
  WritePrivateProfileStringA(a->Section.c_str(), field.c_str(), std::string(text.View()).c_str(), a->File.c_str());
  return true;
}
