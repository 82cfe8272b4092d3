// The font object: five members and their conversion into a Windows font.
#include "formula/builtins/FontObject.h"

#include <cstring>

#include "core/AppFonts.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ObjectMembers.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/FormulaObject.h"

using namespace builtins;

namespace {

// Describes a font to programs as an object with five named members and turns such an object into
// a LOGFONTA. The names here are shared by the member table, the clearing and the conversion, so
// all of them address the same members. FontObjectToLogFont reads the members one after another
// through Member and stops at the first that fails, so its outputs are complete only when it
// returns true.
const char* const kFace = "название"_ru;
const char* const kSize = "размер"_ru;
const char* const kBold = "жирн"_ru;
const char* const kItalic = "накл"_ru;
const char* const kCharSet = "кодировка"_ru;

class TFontObject : public TFormulaObject {
 public:
  using TFormulaObject::TFormulaObject;
  bool DefineFields() override {
    static const TMemberDef kMembers[] = {{kFace, kTypeString},
                                          {kSize, kTypeNumber},
                                          {kBold, kTypeLogical},
                                          {kItalic, kTypeLogical},
                                          {kCharSet, kTypeNumber}};
    return DefineMembers(*this, kMembers);
  }
  // A cleared font leaves the character set to the default font.
  bool ClearFields() override { return TFormulaObject::ClearFields() && SetMemberNumber(*this, kCharSet, -1); }
};

TFormulaObject* MakeFontObject(const unsigned char* name, uint8_t type) {
  return TFormulaObject::Create<TFontObject>(name, type);
}

// A member of the wanted type; a missing one or another type fails the conversion.
bool Member(TModuleBase* module, TFormulaObject* font, const char* name, uint8_t type, void* value) {
  uint8_t got = 0;
  if (font->GetField(PStr(name), value, got) && got == type) return true;
  RunError(module, (std::string("Неверный член объекта шрифта"_ru) + " \"" + name + "\"").c_str());
  return false;
}

}  // namespace

const LOGFONTA& DefaultLogFont() { return AppFonts[kFontDialogs]; }

bool FontObjectToLogFont(TModuleBase* module, TTypedValue* value, LOGFONTA& f, uint8_t& size) {
  std::memset(&f, 0, sizeof f);
  auto* font = dynamic_cast<TFormulaObject*>(value);
  if (!font || font->Kind != kTypeFont) {
    RunError(module, "Ожидался объект шрифта"_ru);
    return false;
  }
  // One buffer serves the members in turn: 256 bytes hold a string's length byte and up to 255
  // characters, and numbers and flags are read from its start.
  unsigned char v[256] = {};
  if (!Member(module, font, kCharSet, kTypeNumber, v)) return false;
  // A negative number, such as the -1 of a cleared object, means the default font's character set.
  if (Num(v) >= 0) {
    uint8_t charSet;
    if (!CheckByteValue(module, charSet, Num(v))) return false;
    f.lfCharSet = charSet;
  } else {
    f.lfCharSet = DefaultLogFont().lfCharSet;
  }
  if (!Member(module, font, kFace, kTypeString, v)) return false;
  if (v[0]) {
    // At most 31 characters go into the 32-byte face name, and the zero left by memset ends it: a
    // 40-character name keeps its first 31.
    std::memcpy(f.lfFaceName, v + 1, v[0] < 31 ? v[0] : 31);
  } else {
    std::memcpy(f.lfFaceName, DefaultLogFont().lfFaceName, sizeof f.lfFaceName);
    f.lfFaceName[sizeof f.lfFaceName - 1] = 0;
  }
  // The comparison is exact, so a different letter case gets none of these settings.
  if (std::strcmp(f.lfFaceName, "Courier New") == 0) {
    f.lfOutPrecision = OUT_STROKE_PRECIS;
    f.lfClipPrecision = CLIP_STROKE_PRECIS;
    f.lfQuality = DRAFT_QUALITY;
    f.lfPitchAndFamily = FF_MODERN | FIXED_PITCH;
  }
  if (!Member(module, font, kSize, kTypeNumber, v)) return false;
  // A size of 0 or less keeps 10 points. FontHeightFromPoints is given ten times the size, so 12
  // goes in as 120.
  size = 10;
  if (Num(v) > 0 && !CheckByteValue(module, size, Num(v))) return false;
  f.lfHeight = FontHeightFromPoints(size * 10);
  if (!Member(module, font, kBold, kTypeLogical, v)) return false;
  f.lfWeight = v[0] ? FW_BOLD : FW_NORMAL;
  if (!Member(module, font, kItalic, kTypeLogical, v)) return false;
  f.lfItalic = v[0] ? 1 : 0;
  return true;
}

bool builtins::RegisterFontObject() {
  RegisterObjectType(kTypeFont, MakeFontObject);
  return true;
}
