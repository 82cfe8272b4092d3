/*
 * Builds the styles part of a workbook piece by piece: Add turns one cell style into an xf record
 * that refers to its font, fill, border and number format by index, and Xml wraps the gathered
 * pieces in their counted lists. Equal elements are found again through maps from text to index,
 * so the order of first use fixes the indexes. Add must run at least once before Xml, since the
 * fixed base style there points at font 0 and border 0.
 */
#include "outside/docbrg/XlsxStyles.h"

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

std::string XlsxBorderEdge(const char* edge, const std::string& style, uint32_t colour) {
  if (style.empty()) return std::string("<") + edge + "/>";
  return std::string("<") + edge + " style=\"" + style + "\"><color rgb=\"FF" + Hex(colour) + "\"/></" + edge + ">";
}

XlsxStyleSheet::XlsxStyleSheet() {
  // Two fills every reader expects first.
  fillXml_ = "<fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
}

// The index is the map's size before the insertion plus first, so it matches the element's place
// in the list. With first 2, the first new fill gets 2, the next 3, and a repeated one its old
// number.
int XlsxStyleSheet::Intern(std::map<std::string, int>& seen, std::string& all, const std::string& element,
                           int first) {
  auto [it, added] = seen.emplace(element, int(seen.size()) + first);
  if (added) all += element;
  return it->second;
}

void XlsxStyleSheet::Add(const std::string& font, std::optional<uint32_t> fill, const std::string& border,
                         const std::string& format, const std::optional<std::string>& alignment) {
  int fontId = Intern(fonts_, fontXml_, font, 0);
  int fillId = fill ? Intern(fills_, fillXml_,
                             "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF" + Hex(*fill) +
                                 "\"/><bgColor indexed=\"64\"/></patternFill></fill>",
                             2)
                    : 0;
  int borderId = Intern(borders_, borderXml_, border, 0);
  int formatId = 0;
  if (!format.empty()) {
    // Custom number formats start at 164, as lower ids are kept for built-in ones. The map is
    // keyed by the raw code and escaping happens on writing, with docbrg:: in front because plain
    // Xml would name the member.
    auto [it, added] = formats_.emplace(format, 164 + int(formats_.size()));
    if (added)
      formatXml_ += "<numFmt numFmtId=\"" + std::to_string(it->second) + "\" formatCode=\"" + docbrg::Xml(format) + "\"/>";
    formatId = it->second;
  }
  xfXml_ += "<xf numFmtId=\"" + std::to_string(formatId) + "\" fontId=\"" + std::to_string(fontId) + "\" fillId=\"" +
            std::to_string(fillId) + "\" borderId=\"" + std::to_string(borderId) + "\" xfId=\"0\"" +
            (formatId ? " applyNumberFormat=\"1\"" : "") + " applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"";
  // The attributes must start with a space, since they follow the element name directly.
  xfXml_ += alignment ? " applyAlignment=\"1\"><alignment" + *alignment + "/></xf>" : "/>";
  ++count_;
}

std::string XlsxStyleSheet::Xml() const {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  if (!formats_.empty())
    s += "<numFmts count=\"" + std::to_string(formats_.size()) + "\">" + formatXml_ + "</numFmts>";
  s += "<fonts count=\"" + std::to_string(fonts_.size()) + "\">" + fontXml_ + "</fonts>";
  // The constructor's two fills are not in fills_, hence the 2 added.
  s += "<fills count=\"" + std::to_string(fills_.size() + 2) + "\">" + fillXml_ + "</fills>";
  s += "<borders count=\"" + std::to_string(borders_.size()) + "\">" + borderXml_ + "</borders>";
  s += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
  s += "<cellXfs count=\"" + std::to_string(count_) + "\">" + xfXml_ + "</cellXfs>";
  s += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
  return s + "</styleSheet>";
}

}  // namespace docbrg
