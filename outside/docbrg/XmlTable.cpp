// A table as a plain XML document: the title, the columns with their widths
// and every row's cells with their kind and text.
#include "outside/docbrg/DocInternal.h"

namespace docbrg {

std::string WriteTableXml(const OexpTableRecord& t) {
  static const char* kinds[7] = {"other", "text", "other", "number", "logical", "date", "time"};
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<table";
  if (t.Title) s += " title=\"" + XmlText(t.Title) + "\"";
  s += " headingRows=\"" + std::to_string(t.HeadingRows) + "\">\n<columns>";
  for (int c = 0; t.Widths && c < t.ColumnCount; ++c) s += "<column width=\"" + Num(t.Widths[c]) + "\"/>";
  s += "</columns>\n";
  for (int r = 0; r < t.RowCount; ++r) {
    const OexpRow& row = t.Rows[r];
    s += "<row>";
    for (int c = 0; row.Cells && c < row.CellCount && c < t.ColumnCount; ++c) {
      const OexpCell& cell = row.Cells[c];
      int k = cell.Kind >= 0 && cell.Kind <= 6 ? cell.Kind : 0;
      s += std::string("<cell kind=\"") + kinds[k] + "\">" + XmlText(cell.Text) + "</cell>";
    }
    s += "</row>\n";
  }
  auto page = [&](const char* name, const OexpPageText* p) {
    if (p && p->Text && *p->Text) s += std::string("<") + name + ">" + XmlText(p->Text) + "</" + name + ">\n";
  };
  page("header", t.Header);
  page("footer", t.Footer);
  return s + "</table>\n";
}

}  // namespace docbrg
