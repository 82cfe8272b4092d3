// Compact font records and the font elements of XML blanks.
#include "winframe/CompactFont.h"

#include <algorithm>
#include <cstring>
#include "core/Numbers.h"
#include "core/PStr.h"

// Moves a font between three forms: the Windows LOGFONTA, the packed TCompactFont with 16-bit
// sizes, and a byte record with a fixed layout. A fourth path writes fonts as XML elements; it
// works on LOGFONTA, so the compact versions unpack before writing and pack after reading. The XML
// holds only seven of the fields, and the others come back from it as 0, while the byte record
// keeps them all.
void UnpackFont(const TCompactFont& p, LOGFONTA& f) {
  f.lfHeight = p.height;
  f.lfWidth = p.width;
  f.lfEscapement = p.escapement;
  f.lfOrientation = p.orientation;
  f.lfWeight = p.weight;
  f.lfItalic = p.italic;
  f.lfUnderline = p.underline;
  f.lfStrikeOut = p.strikeOut;
  f.lfCharSet = p.charSet;
  f.lfOutPrecision = p.outPrecision;
  f.lfClipPrecision = p.clipPrecision;
  f.lfQuality = p.quality;
  f.lfPitchAndFamily = p.pitchAndFamily;
  memcpy(f.lfFaceName, p.faceName, sizeof p.faceName);
}

// The sizes keep their low 16 bits, as the stored record has room for.
void PackFont(const LOGFONTA& f, TCompactFont& p) {
  // Negative heights survive the cut (-12 stays -12), but 70000 would become 4464.
  p.height = int16_t(f.lfHeight);
  p.width = int16_t(f.lfWidth);
  p.escapement = int16_t(f.lfEscapement);
  p.orientation = int16_t(f.lfOrientation);
  p.weight = int16_t(f.lfWeight);
  p.italic = f.lfItalic;
  p.underline = f.lfUnderline;
  p.strikeOut = f.lfStrikeOut;
  p.charSet = f.lfCharSet;
  p.outPrecision = f.lfOutPrecision;
  p.clipPrecision = f.lfClipPrecision;
  p.quality = f.lfQuality;
  p.pitchAndFamily = f.lfPitchAndFamily;
  memcpy(p.faceName, f.lfFaceName, sizeof p.faceName);
}

// Compares just the seven fields that the XML stores, so fonts that differ only in width, angle,
// precision, quality or pitch count as the same. The name comparison minds letter case and ignores
// bytes after the terminator.
bool SameFont(const LOGFONTA& a, const LOGFONTA& b) {
  return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
         a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
         strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// The layout is fixed: bytes 0 to 9 hold five sizes, low byte first, 10 to 17 the eight
// single-byte fields, and 18 to 49 the face name. LoadCompactFont has to list the fields in the
// same order.
void StoreCompactFont(const TCompactFont& f, uint8_t out[kCompactFontSize]) {
  int16_t sizes[5] = {f.height, f.width, f.escapement, f.orientation, f.weight};
  for (int i = 0; i < 5; ++i) {
    out[2 * i] = uint8_t(uint16_t(sizes[i]) & 0xFF);
    // The cast to unsigned comes before the shift so that no sign bits come in: -12 is 0xFFF4 and
    // is stored as F4 FF.
    out[2 * i + 1] = uint8_t(uint16_t(sizes[i]) >> 8);
  }
  uint8_t bytes[8] = {f.italic, f.underline, f.strikeOut, f.charSet,
                      f.outPrecision, f.clipPrecision, f.quality, f.pitchAndFamily};
  memcpy(out + 10, bytes, 8);
  memcpy(out + 18, f.faceName, 32);
}

void LoadCompactFont(const uint8_t in[kCompactFontSize], TCompactFont& f) {
  int16_t* sizes[5] = {&f.height, &f.width, &f.escapement, &f.orientation, &f.weight};
  // Going through uint16_t brings the sign back: F4 FF gives 0xFFF4, which is -12 again.
  for (int i = 0; i < 5; ++i) *sizes[i] = int16_t(uint16_t(in[2 * i] | (in[2 * i + 1] << 8)));
  uint8_t* bytes[8] = {&f.italic, &f.underline, &f.strikeOut, &f.charSet,
                       &f.outPrecision, &f.clipPrecision, &f.quality, &f.pitchAndFamily};
  for (int i = 0; i < 8; ++i) *bytes[i] = in[10 + i];
  memcpy(f.faceName, in + 18, 32);
  f.faceName[31] = 0;  // a record from a file may lack its terminator
}

//--- XML elements

static const char* const kFontKeys[] = {"lfFaceName", "lfHeight",    "lfWeight", "lfItalic",
                                        "lfUnderline", "lfStrikeOut", "lfCharSet"};

// The numeric fields after the face name, in key order.
static int32_t NumberOf(const LOGFONTA& f, int key) {
  // The keys are positions in kFontKeys. Key 0, the face name, is handled by the callers and must
  // not come here, since default would treat it as the character set.
  switch (key) {
    case 1: return f.lfHeight;
    case 2: return f.lfWeight;
    case 3: return f.lfItalic;
    case 4: return f.lfUnderline;
    case 5: return f.lfStrikeOut;
    default: return f.lfCharSet;
  }
}

static void SetNumber(LOGFONTA& f, int key, int32_t n) {
  switch (key) {
    case 1: f.lfHeight = n; break;
    case 2: f.lfWeight = n; break;
    // The byte fields keep the low 8 bits of the number: 204 stays 204, but 256 becomes 0.
    case 3: f.lfItalic = uint8_t(n); break;
    case 4: f.lfUnderline = uint8_t(n); break;
    case 5: f.lfStrikeOut = uint8_t(n); break;
    default: f.lfCharSet = uint8_t(n); break;
  }
}

bool WriteFontSettings(TFontXmlNode& node, const LOGFONTA& font) {
  for (int key = 0; key < 7; ++key) {
    // The length is bounded because a name that fills the whole array has no terminator.
    std::string text = key == 0 ? std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE))
                                : std::to_string(NumberOf(font, key));
    // AddChild goes down into the new element, so ToParent must follow before the next key. A
    // failure stops at once and leaves the elements already written in place.
    if (!node.AddChild(kFontKeys[key]) || !node.PutText(text) || !node.ToParent()) return false;
  }
  return true;
}

// A missing element or a number that does not read leaves its field 0.
bool ReadFontSettings(TFontXmlNode& node, LOGFONTA& font) {
  // Clearing first gives missing elements their 0 and puts the terminator behind the face name
  // copied below.
  font = LOGFONTA{};
  for (int key = 0; key < 7; ++key) {
    if (!node.FindChild(kFontKeys[key])) {
      // FindChild returns false both for a missing element and for an error; Failed tells them
      // apart, and only an error ends the reading.
      if (node.Failed()) return false;
      continue;
    }
    std::string text;
    bool read = node.GetText(text);
    if (key == 0) {
      if (!read) return false;
      // At most 31 characters are taken, so the last byte of the array stays 0.
      text.resize(std::min<size_t>(text.size(), LF_FACESIZE - 1));
      memcpy(font.lfFaceName, text.data(), text.size());
    } else {
      int32_t n = 0;
      if (read && TryParseInt(PStr(text), n)) SetNumber(font, key, n);
    }
    if (!node.ToParent()) return false;
  }
  return true;
}

bool WriteCompactFont(TFontXmlNode& node, const TCompactFont& packed) {
  LOGFONTA font{};
  UnpackFont(packed, font);
  return WriteFontSettings(node, font);
}

bool ReadCompactFont(TFontXmlNode& node, TCompactFont& packed) {
  LOGFONTA font{};
  // On failure packed keeps its former contents, because the reading goes into a local font.
  if (!ReadFontSettings(node, font)) return false;
  PackFont(font, packed);
  return true;
}
