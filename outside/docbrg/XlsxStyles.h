#pragma once
// The styles part of a workbook, shared by the table export and the
// spreadsheet documents: each cell style names its font, fill, border and
// number format, written once however many styles share them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace docbrg {

// One edge of a cell border; an empty style is no line.
std::string XlsxBorderEdge(const char* edge, const std::string& style, uint32_t colour);

class XlsxStyleSheet {
 public:
  XlsxStyleSheet();
  // Adds the next cell style (its number is the count of earlier calls).
  // `font` and `border` are whole elements, `fill` a colour or none,
  // `format` a number format code or empty, `alignment` the attributes of
  // the alignment element, none for no alignment.
  void Add(const std::string& font, std::optional<uint32_t> fill, const std::string& border,
           const std::string& format, const std::optional<std::string>& alignment);
  std::string Xml() const;

 private:
  int Intern(std::map<std::string, int>& seen, std::string& all, const std::string& element, int first);
  std::map<std::string, int> fonts_, fills_, borders_, formats_;
  std::string fontXml_, fillXml_, borderXml_, formatXml_, xfXml_;
  size_t count_ = 0;
};

}  // namespace docbrg
