// КОМАНДА_ИНДИКАТОРА (command, name [, parameters]): programs make, change and
// remove named indicators. Every parameter is checked against the kind before
// anything is made or changed, so a refused statement leaves no trace.
#include "formula/builtins/IndicatorCommand.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/AppFonts.h"
#include "core/Numbers.h"
#include "core/PStr.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/builtins/BuiltinsInternal.h"
#include "formula/builtins/ListObject.h"
#include "formula/compiler/Builtins.h"
#include "formula/compiler/CodeArgs.h"
#include "formula/compiler/CompileBuffer.h"
#include "formula/compiler/Compiler.h"
#include "formula/compiler/Evaluate.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"
#include "formula/runtime/Module.h"

// Carries out the statement that creates, updates or destroys an indicator, from source text or
// from compiled code. InterpretIndicator and LoadIndicator fill one IndicatorArgs record, and
// CompileIndicator writes the code that LoadIndicator reads, so those two must keep the same
// order. RunIndicatorCommand turns the list entries into TIndicatorProp records, asks gHooks which
// kind the name has, and hands over a settings record whose Mask tells which fields were given.
// The table below drives both the parsing and the check against the kind; its rows must stay in
// code order, since PropRow finds them by position.
const TIndicatorPropRow IndicatorPropTable[8] = {
    {kPropKind, "kind", kPropTextValue, 0},
    {kPropPeriod, "period", kPropNumber, kIndicatorPeriod},
    {kPropWidth, "width", kPropNumber, kIndicatorWidth},
    {kPropStretch, "stretch", kPropLogical, kIndicatorStretch},
    {kPropAlignment, "alignment", kPropTextValue, kIndicatorAlignment},
    {kPropText, "text", kPropTextValue, kIndicatorText},
    {kPropColor, "color", kPropTextValue, kIndicatorColour},
    {kPropFont, "font", kPropTextValue, kIndicatorFont},
};

namespace {

// The pointers are null until SetIndicatorHooks fills them, so each is tested before its call: a
// missing KindOf counts as no such indicator, and a missing Create makes the statement fail.
TIndicatorHooks gHooks;

const TIndicatorPropRow* PropRow(uint8_t code) {
  // Codes count from 1 and the array from 0: code 3 gives row 2, "width". Code 0, the mark of an
  // unknown word, gives null.
  return code >= 1 && code <= 8 ? &IndicatorPropTable[code - 1] : nullptr;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(trw::Upper1251(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(CharLower1251(static_cast<uint8_t>(c)));
  return s;
}

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The text number's message with "%s" replaced by the value; a run-time error.
void Refuse(TModuleBase* context, uint16_t textId, const std::string& value) {
  std::string text = trw::UiText(textId);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  ReportRunError(context, PStr(text).b);
}

// Kind words "TOOLBAR", "STATUSBAR1", "STATUSBAR2"; 0 for another text.
uint8_t KindOfWord(const std::string& value) {
  std::string u = Upper(value);
  return u == "TOOLBAR" ? kIndicatorToolbar : u == "STATUSBAR1" ? kIndicatorStatus1 : u == "STATUSBAR2" ? kIndicatorStatus2 : 0;
}

uint8_t AlignmentOfWord(const std::string& value) {
  std::string u = Upper(value);
  return u == "LEFT" ? 1 : u == "CENTER" ? 2 : u == "RIGHT" ? 3 : 0;
}

// "1" or ДА true, "0" or НЕТ false; a bare word is true.
bool ParseLogical(const TIndicatorProp& p, uint8_t& value) {
  if (!p.HasValue) {
    value = 1;
    return true;
  }
  std::string u = Upper(p.Value);
  // The Russian words come from the text resources and are raised to upper case like the value, so
  // case does not matter. When neither word matches, value keeps what it held.
  bool yes = u == "1" || u == Upper(trw::UiText(17042));
  bool no = u == "0" || u == Upper(trw::UiText(17043));
  if (yes || no) value = yes ? 1 : 0;
  return yes || no;
}

// The entries of the list, except "kind", into the settings for the kind;
// false after the error of the first entry refused.
bool FillSettings(TModuleBase* context, const std::vector<TIndicatorProp>& props, uint8_t kind, TIndicatorSettings& s) {
  // A toolbar's mask 0x79 lacks bit 0x02, so "width" is refused for it, while a status pane's 0x17
  // has that bit and accepts it.
  const uint32_t allowed = IndicatorSettingsMask(kind);
  for (const TIndicatorProp& p : props) {
    if (p.Code == kPropKind) continue;
    const TIndicatorPropRow* row = PropRow(p.Code);
    if (!(row->Mask & allowed)) {
      Refuse(context, 22370, row->Word);
      return false;
    }
    switch (p.Code) {
      case kPropPeriod:
      case kPropWidth: {
        int32_t n = 0;
        // A bare "period" or "width" is refused too: unlike "stretch", a number has no meaning
        // that the word alone could give.
        if (!p.HasValue || !PStrToInt(PStr(p.Value).b, n)) {
          Refuse(context, 22371, row->Word);
          return false;
        }
        (p.Code == kPropPeriod ? s.Period : s.Width) = n;
        break;
      }
      case kPropStretch:
        if (!ParseLogical(p, s.Stretch)) {
          Refuse(context, 22372, row->Word);
          return false;
        }
        break;
      case kPropAlignment: s.Alignment = AlignmentOfWord(p.Value); break;
      case kPropText: s.Text = p.Value.substr(0, 255); break;
      case kPropColor:
        // The colour reader reports what is wrong with the text itself first.
        if (!ParseColorText(context, PStr(p.Value).b, s.Colour)) {
          Refuse(context, 22373, p.Value);
          return false;
        }
        break;
      case kPropFont:
        if (!ParseIndicatorFont(p.Value, s.Font)) {
          Refuse(context, 22374, p.Value);
          return false;
        }
        break;
    }
    // Set only once the value was accepted. When a word appears twice, the later value overwrites
    // the earlier one and the bit stays set.
    s.Mask |= row->Mask;
  }
  return true;
}

//--- The argument record: command, name, a presence byte in code and the list.

struct IndicatorArgs {
  unsigned char command[256];
  unsigned char name[256];
  TListObject* list;
};

bool InterpretIndicator(TModuleBase* context, void* args) {
  auto& r = *static_cast<IndicatorArgs*>(args);
  TFormulaModule* m = builtins::TextModule(context);
  r.list = nullptr;
  if (!m || !ExpectChar(m, '(') || !EvalArgOfType(m, r.command, kTypeString) || !ExpectChar(m, ',') ||
      !EvalArgOfType(m, r.name, kTypeString))
    return false;
  if (TryChar(m, ',')) {
    unsigned char v[256] = {};
    if (!EvalArgOfType(m, v, kTypeList)) return false;
    r.list = ListOfValue(v);
  }
  return ExpectChar(m, ')');
}

// Code order: the command, the name, a byte of 1 or 0, and the list only after a 1.
bool CompileIndicator(TFormulaCompiler* c, TCompileBuffer* b) {
  if (!ExpectChar(c, '(') || !CompileExprOfType(c, b, kTypeString) || !ExpectChar(c, ',') ||
      !CompileExprOfType(c, b, kTypeString))
    return false;
  bool list = TryChar(c, ',');
  if (!b->AppendByte(list ? 1 : 0)) return false;
  if (list && !CompileExprOfType(c, b, kTypeList)) return false;
  return ExpectChar(c, ')');
}

bool LoadIndicator(TModuleBase* context, void* args) {
  auto& r = *static_cast<IndicatorArgs*>(args);
  r.list = nullptr;
  if (!builtins::LoadValue(context, r.command, 256, kTypeString) ||
      !builtins::LoadValue(context, r.name, 256, kTypeString))
    return false;
  // This byte tells whether a list follows; reading one after a 0 would consume code that belongs
  // to whatever comes next.
  const uint8_t* present = TakeCode(context, 1);
  if (!present) return false;
  if (*present) {
    unsigned char v[256] = {};
    if (!builtins::LoadValue(context, v, 256, kTypeList)) return false;
    r.list = ListOfValue(v);
  }
  return true;
}

}  // namespace

uint32_t IndicatorSettingsMask(uint8_t kind) {
  switch (kind) {
    case kIndicatorToolbar: return kIndicatorPeriod | kIndicatorAlignment | kIndicatorText | kIndicatorColour | kIndicatorFont;
    case kIndicatorStatus1:
    case kIndicatorStatus2: return kIndicatorPeriod | kIndicatorWidth | kIndicatorStretch | kIndicatorText;
    default: return 0;
  }
}

uint8_t IndicatorPropKind(uint8_t code) {
  const TIndicatorPropRow* r = PropRow(code);
  return r ? r->ValueKind : 0;
}

std::string IndicatorPropWord(uint8_t code) {
  const TIndicatorPropRow* r = PropRow(code);
  return r ? r->Word : "";
}

uint32_t IndicatorPropMask(uint8_t code) {
  const TIndicatorPropRow* r = PropRow(code);
  return r ? r->Mask : 0;
}

uint8_t ParseIndicatorProp(const std::string& text, TIndicatorProp& prop) {
  prop = TIndicatorProp{};
  size_t eq = text.find('=');
  // Without "=" eq is npos and substr takes the whole text. " Period = 500" gives the word
  // "period" and the value "500"; only the first "=" splits, so a value may itself contain that
  // sign.
  std::string word = Lower(Trim(text.substr(0, eq)));
  for (const TIndicatorPropRow& r : IndicatorPropTable) {
    if (word != r.Word) continue;
    prop.Code = r.Code;
    if (eq != std::string::npos) {
      prop.HasValue = true;
      prop.Value = Trim(text.substr(eq + 1));
    }
    return prop.Code;
  }
  return 0;
}

// Splits the text at commas and lays each non-empty part over the defaults; parts after the fourth
// are ignored. "Arial, 12" changes the face and the size and keeps character set 204. On false,
// font still holds the defaults and the parts accepted before the bad one.
bool ParseIndicatorFont(const std::string& text, LOGFONTA& font) {
  // The default bold interface font.
  font = LOGFONTA{};
  std::strcpy(font.lfFaceName, "MS Shell Dlg");
  font.lfHeight = FontHeightFromPoints(80);
  font.lfWeight = FW_BOLD;
  font.lfCharSet = 204;
  font.lfPitchAndFamily = 0x22;
  if (text.empty()) return false;
  std::vector<std::string> words;
  for (size_t start = 0;;) {
    size_t comma = text.find(',', start);
    words.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (!words[0].empty()) {
    // The field is cleared in full and at most 31 characters are copied, so the 32-byte name keeps
    // its terminating zero and nothing of the default name remains.
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::strncpy(font.lfFaceName, words[0].c_str(), 31);
  }
  if (words.size() > 1 && !words[1].empty()) {
    long double points = 0;
    // The size is checked before it is rounded, so the result fits an int. FontHeightFromPoints
    // takes tenths of a point: 12.5 becomes 125, and the limit of 3000 becomes 30000.
    if (!PStrToFloat(PStr(words[1]).b, points) || !std::isfinite(points) || std::fabs(points) > 3000) return false;
    font.lfHeight = FontHeightFromPoints(int(std::lround(double(points) * 10)));
  }
  if (words.size() > 2 && !words[2].empty()) {
    std::string style = Upper(words[2]);
    if (style.find('B') != std::string::npos || style.find("Ж"_ru) != std::string::npos) font.lfWeight = FW_BOLD;
    if (style.find('I') != std::string::npos || style.find("Н"_ru) != std::string::npos) font.lfItalic = 1;
  }
  if (words.size() > 3 && !words[3].empty()) {
    int32_t set = 0;
    if (!PStrToInt(PStr(words[3]).b, set)) return false;
    if (set >= 0) font.lfCharSet = BYTE(set);
  }
  return true;
}

void SetIndicatorHooks(const TIndicatorHooks& hooks) { gHooks = hooks; }

bool builtins::RegisterIndicatorGroup() {
  return RegisterArgGroup(162, InterpretIndicator, CompileIndicator, LoadIndicator, sizeof(IndicatorArgs));
}

bool builtins::RunIndicatorCommand(TModuleBase* context, void* args, void*, uint8_t*) {
  const auto& r = *static_cast<IndicatorArgs*>(args);
  const std::string command = Upper(Text(r.command)), name = Text(r.name);
  if (command != "CREATE" && command != "UPDATE" && command != "DESTROY") {
    Refuse(context, 22368, Text(r.command));
    return false;
  }
  std::vector<TIndicatorProp> props;
  // The whole list is parsed before the commands part ways, so an unknown word refuses a DESTROY
  // as well.
  for (int32_t i = 0; r.list && i < r.list->Count(); ++i) {
    PStr item;
    r.list->StringAt(i, item);
    TIndicatorProp p;
    if (!ParseIndicatorProp(std::string(item.View()), p)) {
      Refuse(context, 22369, std::string(item.View()));
      return false;
    }
    props.push_back(p);
  }
  // 0 means that the name is free: CREATE requires that, while the other two commands require an
  // existing kind.
  const uint8_t existing = gHooks.KindOf ? gHooks.KindOf(name) : 0;
  if (command == "DESTROY") {
    if (!existing) {
      Refuse(context, 22378, name);
      return false;
    }
    if (gHooks.Remove) gHooks.Remove(name);
    return true;
  }
  const TIndicatorProp* kindProp = nullptr;
  for (const TIndicatorProp& p : props)
    if (p.Code == kPropKind) {
      kindProp = &p;
      break;
    }
  TIndicatorSettings settings;
  if (command == "CREATE") {
    if (existing) {
      Refuse(context, 22375, name);
      return false;
    }
    if (!kindProp) {
      Refuse(context, 22376, name);
      return false;
    }
    uint8_t kind = KindOfWord(kindProp->Value);
    if (!kind) {
      Refuse(context, 22377, kindProp->Value);
      return false;
    }
    if (!FillSettings(context, props, kind, settings)) return false;
    // The hook's answer becomes the statement's result; without a Create hook the statement fails
    // with no message from here.
    return gHooks.Create && gHooks.Create(name, kind, settings);
  }
  if (!existing) {
    Refuse(context, 22378, name);
    return false;
  }
  // An update may repeat the kind but not change it, and each "kind" entry is compared, not just
  // the first as in CREATE. A word that names no kind gives 0 and is refused too, since existing
  // is not 0 here.
  for (const TIndicatorProp& p : props)
    if (p.Code == kPropKind && KindOfWord(p.Value) != existing) {
      Refuse(context, 22379, p.Value);
      return false;
    }
  if (!FillSettings(context, props, existing, settings)) return false;
  // Fields whose bit is missing from Mask hold defaults, not the indicator's present values, so
  // the hook has to go by the mask.
  if (gHooks.Change) gHooks.Change(name, settings);
  return true;
}
