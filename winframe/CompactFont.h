#pragma once
// Fonts as the blank documents keep them: the 50-byte compact record (LOGFONT
// with its five sizes narrowed to 16 bits), its conversions, the comparison of
// two fonts and the font's child elements in an XML blank.
//
//   OFFSET  SIZE  DESCRIPTION (little-endian)
//      0     2    height, signed
//      2     2    width, signed
//      4     2    escapement, signed
//      6     2    orientation, signed
//      8     2    weight, signed
//     10     8    italic, underline, strike-out, character set, output precision,
//                 clip precision, quality, pitch and family: a byte each
//     18    32    face name, zero-terminated
#include <windows.h>
#include <cstdint>
#include <string>

struct TCompactFont {
  int16_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
  uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
  uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  char faceName[32] = {};
};
constexpr int kCompactFontSize = 50;

void UnpackFont(const TCompactFont& packed, LOGFONTA& font);
void PackFont(const LOGFONTA& font, TCompactFont& packed);
// Height, weight, italic, underline, strike-out, character set and the face
// name byte by byte; the other fields do not count.
bool SameFont(const LOGFONTA& a, const LOGFONTA& b);

// The record in its stored form and back.
void StoreCompactFont(const TCompactFont& font, uint8_t out[kCompactFontSize]);
void LoadCompactFont(const uint8_t in[kCompactFontSize], TCompactFont& font);

// The node operations of the blank files' XML session that the font elements
// use; the blank documents give their session this face.
class TFontXmlNode {
 public:
  virtual ~TFontXmlNode() = default;
  virtual bool AddChild(const char* name) = 0;  // adds a child at the end and enters it
  virtual bool ToParent() = 0;
  virtual bool PutText(const std::string& text) = 0;
  virtual bool FindChild(const char* name) = 0;  // enters the first child of the name
  virtual bool GetText(std::string& text) = 0;
  // A failure that ends reading: a missing child is not one.
  virtual bool Failed() { return false; }
};

bool WriteFontSettings(TFontXmlNode& node, const LOGFONTA& font);
bool ReadFontSettings(TFontXmlNode& node, LOGFONTA& font);
bool WriteCompactFont(TFontXmlNode& node, const TCompactFont& font);
// The record stays as it was when reading fails.
bool ReadCompactFont(TFontXmlNode& node, TCompactFont& font);
