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
  // An entry written in place: Begin gives the archive's buffer to append the
  // entry's bytes to, End closes the entry (no copy of the data).
  std::string& Begin(const std::string& name);
  void End();
  std::string Finish();  // the whole archive

 private:
  struct Entry {
    std::string Name;
    uint32_t Crc, Size, Offset;
  };
  std::string out_;
  std::vector<Entry> entries_;
};
uint32_t Crc32(const char* data, size_t size);
// Every entry of an archive by name; false when it is no zip archive we can read.
bool ReadZip(const std::string& archive, std::map<std::string, std::string>& entries,
             std::vector<std::string>& order);
// Raw deflate data; false on damaged data.
bool Inflate(const uint8_t* in, size_t size, std::string& out);

//--- Texts
std::string Utf8(const char* text1251);  // nil gives ""
std::string Xml(const std::string& utf8);  // escaped for element text and attributes
std::string XmlText(const char* text1251);
// Appends a code page 1251 text as escaped UTF-8, without a copy of its own.
void AppendXmlText(std::string& out, const char* text1251);
void AppendInt(std::string& out, int64_t v);
std::string Num(double x);  // shortest form that reads back
std::string Hex(uint32_t colour);  // Windows colour to "RRGGBB"
std::string ColumnName(int column);  // 0 "A", 26 "AA"

//--- Cell values
struct Value {
  int32_t Kind = kOexpText;  // what is written: text, number, logical, date or time
  double Number = 0;
  bool Logical = false;
  int Decimals = 0;  // digits after the point in the text
  char Digits[40] = {};  // a number as the text gave it, in the C locale ("" when too long)
};
// The value a cell's text stands for by its kind; text when it does not read.
Value ReadValue(const char* text, int32_t kind);
// Days since 1899-12-30 of a date text "dd.mm.yyyy" (or two-digit years).
bool ReadDate(const std::string& text, double& serial);
std::string IsoDate(double serial);  // "yyyy-mm-dd"
std::string IsoTime(double fraction);  // "PThhHmmMssS"

//--- Chart data, read safely: missing arrays give no names and values 0.
class ChartTable {
 public:
  explicit ChartTable(const OexpChartData* d) : d_(d) {
    Series = d && d->SeriesCount > 0 ? d->SeriesCount : 0;
    Categories = d && d->CategoryCount > 0 ? d->CategoryCount : 0;
  }
  const char* SeriesName(int s) const { return d_->SeriesNames ? d_->SeriesNames[s] : nullptr; }
  const char* CategoryName(int c) const { return d_->CategoryNames ? d_->CategoryNames[c] : nullptr; }
  double Value(int s, int c) const { return d_->Values ? d_->Values[s + c * Series] : 0; }
  int Series = 0, Categories = 0;

 private:
  const OexpChartData* d_;
};
// The series colours of every chart writer.
const char* ChartColour(int i);

// A chart as an OpenDocument chart object (its content.xml), its series
// drawn from cells of the table named (a sheet of the document, or the
// object's own "local-table").
std::string OdfChartObject(const OexpChartRecord& c, const std::string& table);
// The object's own table of the data: series names across, categories down.
std::string OdfLocalTable(const ChartTable& d);
// "Name.$A$1:.$B$2" of the cells from (col0, row0) to (col1, row1).
std::string OdfRange(const std::string& table, int col0, int row0, int col1, int row1);

//--- Writers: the whole document file as bytes
std::string WriteXlsx(const OexpTableRecord& t);
std::string WriteOds(const OexpTableRecord& t);
std::string WriteTableXml(const OexpTableRecord& t);
std::string WriteChartXlsx(const OexpChartRecord& c);
std::string WriteChartOds(const OexpChartRecord& c);
// Fills the charts of a template (.xlsx, .docx, .ods, .odt) named by the
// entries with their data; false when the template is none of these.
bool FillChartTemplate(const std::string& templ, const OexpChartTemplateRecord& charts, std::string& out);
// Fills a template archive (.docx, .odt, .xlsx, .ods) or an XML text; false when
// the template is none of these.
bool FillTemplate(const std::string& templ, const OexpTemplateRecord& values, std::string& out);

// Writes beside the target and moves it into place only when complete.
bool WriteWhole(const std::string& path, const std::string& data);

// The Latin letters of a caller's name in capitals (application names, tasks).
std::string Upper(const char* s);

// Excel's column width in characters for a width in 96-dpi pixels.
double ExcelWidth(double pixels);

}  // namespace docbrg

namespace docbrg {
// An OpenDocument package: mimetype first, content, styles, further entries.
std::string OdsContainer(const std::string& content, const std::string& styles, const std::string& mime,
                         const std::vector<std::pair<std::string, std::string>>& extra);
const char* OdsNamespaces();
}  // namespace docbrg
