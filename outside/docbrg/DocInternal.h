#pragma once
// What the writers of docbrg share: zip archives, XML texts and the cell
// values as the documents store them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "outside/docbrg/docbrg.h"

namespace docbrg {

//--- Zip archives (entries stored; reading also inflates)
class ZipWriter {
 public:
  void Add(const std::string& name, const std::string& data);
  std::string Finish();  // the whole archive

 private:
  struct Entry {
    std::string Name;
    uint32_t Crc, Size, Offset;
  };
  std::string out_;
  std::vector<Entry> entries_;
};
uint32_t Crc32(const std::string& data);
// Every entry of an archive by name; false when it is no zip archive we can read.
bool ReadZip(const std::string& archive, std::map<std::string, std::string>& entries,
             std::vector<std::string>& order);
// Raw deflate data; false on damaged data.
bool Inflate(const uint8_t* in, size_t size, std::string& out);

//--- Texts
std::string Utf8(const char* text1251);  // nil gives ""
std::string Xml(const std::string& utf8);  // escaped for element text and attributes
std::string XmlText(const char* text1251);
std::string Num(double x);  // shortest form that reads back
std::string Hex(uint32_t colour);  // Windows colour to "RRGGBB"
std::string ColumnName(int column);  // 0 "A", 26 "AA"

//--- Cell values
struct Value {
  int32_t Kind = kOexpText;  // what is written: text, number, logical, date or time
  double Number = 0;
  bool Logical = false;
  int Decimals = 0;  // digits after the point in the text
};
// The value a cell's text stands for by its kind; text when it does not read.
Value ReadValue(const char* text, int32_t kind);
// Days since 1899-12-30 of a date text "dd.mm.yyyy" (or two-digit years).
bool ReadDate(const std::string& text, double& serial);
std::string IsoDate(double serial);  // "yyyy-mm-dd"
std::string IsoTime(double fraction);  // "PThhHmmMssS"

//--- Writers: the whole document file as bytes
std::string WriteXlsx(const OexpTableRecord& t);
std::string WriteOds(const OexpTableRecord& t);
std::string WriteTableXml(const OexpTableRecord& t);
std::string WriteChartXlsx(const OexpChartRecord& c);
// Fills a template archive (.docx, .odt, .xlsx, .ods) or an XML text; false when
// the template is none of these.
bool FillTemplate(const std::string& templ, const OexpTemplateRecord& values, std::string& out);

// Writes beside the target and moves it into place only when complete.
bool WriteWhole(const std::string& path, const std::string& data);

// Excel's column width in characters for a width in 96-dpi pixels.
double ExcelWidth(double pixels);

}  // namespace docbrg

namespace docbrg {
// An OpenDocument package: mimetype first, content, styles, further entries.
std::string OdsContainer(const std::string& content, const std::string& styles, const std::string& mime,
                         const std::vector<std::pair<std::string, std::string>>& extra);
const char* OdsNamespaces();
}  // namespace docbrg
