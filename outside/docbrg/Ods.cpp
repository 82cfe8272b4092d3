// A table as an OpenDocument spreadsheet (.ods): automatic styles for the
// columns, rows and the cells' looks, typed cell values.
#include <algorithm>
#include <cmath>

#include "outside/docbrg/TableStyles.h"

namespace docbrg {

namespace {

// One set of namespaces for content.xml, styles.xml and the embedded chart. It starts with a space
// because it is appended straight after an element name, and it carries the office:version
// attribute as well.
const char kNs[] =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\""
    " xmlns:chart=\"urn:oasis:names:tc:opendocument:xmlns:chart:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " office:version=\"1.2\"";

// Counts 96 pixels to the inch and rounds to four decimals, so 64 pixels become 0.6667in.
std::string Inches(double pixels) { return Num(std::round(pixels / 96.0 * 10000) / 10000) + "in"; }

// Lines of a text as paragraphs.
std::string Paragraphs(const char* text) {
  // The text is converted as a whole before it is split, so the search for line ends works on
  // UTF-8, where no byte of a longer character can look like a newline.
  std::string all = Utf8(text), s;
  size_t from = 0;
  // Runs at least once, so an empty text still gives one empty paragraph. A newline at the end
  // gives one more: "a\n" makes two paragraphs, the second empty.
  for (;;) {
    size_t nl = all.find('\n', from);
    s += "<text:p>" + Xml(all.substr(from, nl == std::string::npos ? std::string::npos : nl - from)) + "</text:p>";
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  return s;
}

// A negative index means no border. Other indexes go straight into t.Borders and must lie within
// it. Line styles outside 1 to 3 also give "none".
std::string Border(const OexpTableRecord& t, int index) {
  if (index < 0) return "none";
  const OexpBorderStyle& b = t.Borders[index];
  if (b.LineStyle < 1 || b.LineStyle > 3) return "none";
  static const char* kind[4] = {"", "solid", "dashed", "dotted"};
  // Widths of 3 and more share the thickest line; 1 and anything below share the thinnest.
  const char* width = b.Width >= 3 ? "2.5pt" : b.Width == 2 ? "1.5pt" : "0.75pt";
  return std::string(width) + " " + kind[b.LineStyle] + " #" + Hex(b.Colour);
}

// The name alone describes the format, so looks that differ only in font or colour share one data
// style. A number with 2 decimals gives N2, and decimals are capped at 15. Kinds without a case
// give "", which CellStyle takes as no data style.
std::string DataStyleName(const CellLook& k) {
  switch (k.Kind) {
    case kOexpNumber: return "N" + std::to_string(std::min(k.Decimals, 15));
    case kOexpDate: return "D";
    case kOexpTime: return "T";
  }
  return {};
}

// Builds the style back from a name made by DataStyleName. Apart from D and T, what follows the
// first letter is taken as the count of decimals: N2 gives "2".
std::string DataStyle(const std::string& name) {
  if (name == "D")
    return "<number:date-style style:name=\"D\"><number:day number:style=\"long\"/><number:text>.</number:text>"
           "<number:month number:style=\"long\"/><number:text>.</number:text><number:year number:style=\"long\"/>"
           "</number:date-style>";
  if (name == "T")
    return "<number:time-style style:name=\"T\"><number:hours number:style=\"long\"/><number:text>:</number:text>"
           "<number:minutes number:style=\"long\"/><number:text>:</number:text><number:seconds number:style=\"long\"/>"
           "</number:time-style>";
  return "<number:number-style style:name=\"" + name + "\"><number:number number:decimal-places=\"" + name.substr(1) +
         "\" number:min-decimal-places=\"" + name.substr(1) + "\" number:min-integer-digits=\"1\"/></number:number-style>";
}

// The index is the look's place in the LookTable. CellXml writes the same number after "ce", and
// that is what ties a cell to its style.
std::string CellStyle(const OexpTableRecord& t, const CellLook& k, int index) {
  std::string s = "<style:style style:name=\"ce" + std::to_string(index) + "\" style:family=\"table-cell\"";
  std::string data = DataStyleName(k);
  if (!data.empty()) s += " style:data-style-name=\"" + data + "\"";
  s += "><style:table-cell-properties fo:wrap-option=\"wrap\"";
  if (k.Background >= 0) s += " fo:background-color=\"#" + Hex(uint32_t(k.Background)) + "\"";
  // The same order as the look's Border array: left, top, right, bottom.
  static const char* edge[4] = {"left", "top", "right", "bottom"};
  for (int e = 0; e < 4; ++e) s += std::string(" fo:border-") + edge[e] + "=\"" + Border(t, k.Border[e]) + "\"";
  static const char* v[4] = {"", "top", "middle", "bottom"};
  // Alignments outside 1 to 3 write no attribute and leave the choice to the reader.
  if (k.VAlign >= 1 && k.VAlign <= 3) s += std::string(" style:vertical-align=\"") + v[k.VAlign] + "\"";
  if (k.Rotation) s += " style:rotation-angle=\"" + std::to_string(k.Rotation) + "\"";
  s += "/>";
  static const char* h[4] = {"", "start", "center", "end"};
  if (k.HAlign >= 1 && k.HAlign <= 3) s += std::string("<style:paragraph-properties fo:text-align=\"") + h[k.HAlign] + "\"/>";
  const OexpFont* f = k.Font >= 0 ? &t.Fonts[k.Font] : nullptr;
  // Without a font size the text gets 10pt, and a look marked bold adds 2, so a title in a font
  // without a size comes out at 12pt.
  double size = (f && f->Size > 0 ? f->Size : 10) + (k.Bold ? 2 : 0);
  s += "<style:text-properties fo:color=\"#" + Hex(k.TextColour) + "\" fo:font-size=\"" + Num(size) + "pt\"";
  s += " fo:font-family=\"" + (f && f->FaceName && *f->FaceName ? XmlText(f->FaceName) : std::string("Arial")) + "\"";
  if ((f && f->Bold) || k.Bold) s += " fo:font-weight=\"bold\"";
  if (f && f->Italic) s += " fo:font-style=\"italic\"";
  if (f && f->Underline) s += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" style:text-underline-color=\"font-color\"";
  if (f && f->StrikeOut) s += " style:text-line-through-style=\"solid\"";
  return s + "/></style:style>";
}

// Writes the typed value as attributes and the original text as paragraphs, so a reader calculates
// with the one and has the other as the shown text. Only the column span is handled here; WriteOds
// adds a row span afterwards.
std::string CellXml(int style, const char* text, const Value& v, int span) {
  std::string s = "<table:table-cell table:style-name=\"ce" + std::to_string(style) + "\"";
  if (span > 1) s += " table:number-columns-spanned=\"" + std::to_string(span) + "\"";
  switch (v.Kind) {
    case kOexpNumber:
      // Digits kept with the value win over formatting the double again, so the number is written
      // as those digits have it.
      s += " office:value-type=\"float\" office:value=\"" + (*v.Digits ? std::string(v.Digits) : Num(v.Number)) + "\"";
      break;
    case kOexpDate: s += " office:value-type=\"date\" office:date-value=\"" + IsoDate(v.Number) + "\""; break;
    case kOexpTime: s += " office:value-type=\"time\" office:time-value=\"" + IsoTime(v.Number) + "\""; break;
    case kOexpLogical:
      s += std::string(" office:value-type=\"boolean\" office:boolean-value=\"") + (v.Logical ? "true" : "false") + "\"";
      break;
    default:
      // An empty cell is still written with its style, which keeps its borders and background and
      // holds its place in the row.
      if (!text || !*text) return s + "/>";
      s += " office:value-type=\"string\"";
  }
  // One paragraph per line of the text.
  return s + ">" + Paragraphs(text) + "</table:table-cell>";
}

// styles.xml: the page of the table with its orientation, scale and the page
// header and footer in the middle, as the workbook has them.
std::string PageStyles(const OexpTableRecord& t) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles";
  s += kNs;
  s += "><office:automatic-styles><style:page-layout style:name=\"pm1\"><style:page-layout-properties";
  if (const OexpPageSetup* p = t.PageSetup) {
    // Mask tells which settings are given: bit 0 the orientation, bit 1 the scale. What is not
    // given is left out, so the reader's default applies.
    if (p->Mask & 1) s += std::string(" style:print-orientation=\"") + (p->Landscape == 1 ? "landscape" : "portrait") + "\"";
    // The scale is written as a whole per cent: 87.6 becomes 88%.
    if (p->Mask & 2) s += " style:scale-to=\"" + std::to_string(int(std::lround(p->Scale))) + "%\"";
  }
  s += "/><style:header-style/><style:footer-style/></style:page-layout></office:automatic-styles>";
  s += "<office:master-styles><style:master-page style:name=\"Default\" style:page-layout-name=\"pm1\">";
  // A region without text is written but switched off, so that no empty header or footer is
  // displayed.
  auto region = [&](const char* tag, const OexpPageText* p) {
    bool given = p && p->Text && *p->Text;
    s += std::string("<style:") + tag + (given ? "" : " style:display=\"false\"") + ">";
    if (given) s += "<style:region-center>" + Paragraphs(p->Text) + "</style:region-center>";
    s += std::string("</style:") + tag + ">";
  };
  region("header", t.Header);
  region("footer", t.Footer);
  return s + "</style:master-page></office:master-styles></office:document-styles>";
}

// A sheet needs a name, so an empty title falls back to Sheet1.
std::string TableName(const char* title) {
  std::string s = Utf8(title);
  return s.empty() ? "Sheet1" : s;
}

}  // namespace

// Packs the parts into the zip and builds the manifest along the way, so that each part added is
// also listed. An empty styles string leaves out both the part and its manifest entry. Extra
// entries are given as pairs of path and data and are listed as XML.
std::string OdsContainer(const std::string& content, const std::string& styles, const std::string& mime,
                         const std::vector<std::pair<std::string, std::string>>& extra) {
  ZipWriter zip;
  zip.Add("mimetype", mime);  // first and stored, as the format asks
  zip.Add("content.xml", content);
  if (!styles.empty()) zip.Add("styles.xml", styles);
  std::string manifest =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
      "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
      "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"" + mime + "\"/>"
      "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>";
  if (!styles.empty()) manifest += "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>";
  for (const auto& [name, data] : extra) {
    zip.Add(name, data);
    std::string type = "text/xml";
    std::string path = name;
    // An embedded object needs an entry for its directory besides the one for its content.
    // "/content.xml" has 12 characters and only 11 are cut off, so the slash stays: "Object
    // 1/content.xml" gives "Object 1/".
    if (name.size() > 12 && name.compare(name.size() - 12, 12, "/content.xml") == 0) {
      std::string dir = name.substr(0, name.size() - 11);
      manifest += "<manifest:file-entry manifest:full-path=\"" + dir +
                  "\" manifest:media-type=\"application/vnd.oasis.opendocument.chart\"/>";
    }
    manifest += "<manifest:file-entry manifest:full-path=\"" + path + "\" manifest:media-type=\"" + type + "\"/>";
  }
  // Written last, once the loop has listed all the extra entries.
  zip.Add("META-INF/manifest.xml", manifest + "</manifest:manifest>");
  return zip.Finish();
}

const char* OdsNamespaces() { return kNs; }

// The rows come first because writing them collects the looks and row heights; the styles are made
// from those afterwards. The pieces are then joined in the order the format wants: styles,
// columns, rows.
std::string WriteOds(const OexpTableRecord& t) {
  LookTable looks;
  // The plain look is interned before any other, so it heads the list and its style is there even
  // for a table without cells.
  looks.Intern(CellLook{});
  int top = TitleRows(t);
  std::string rows, autos;
  // Row heights: one style per distinct height.
  std::map<double, int> heights;
  // The number is the map's size before the insertion, so the first height gets ro0, the next new
  // one ro1, and a repeated height reuses its style.
  auto rowStyle = [&](double h) {
    auto [it, added] = heights.emplace(h, int(heights.size()));
    if (added)
      autos += "<style:style style:name=\"ro" + std::to_string(it->second) +
               "\" style:family=\"table-row\"><style:table-row-properties style:row-height=\"" + Inches(h) +
               "\" style:use-optimal-row-height=\"false\"/></style:style>";
    return "ro" + std::to_string(it->second);
  };
  if (top) {
    CellLook title;
    title.Bold = true;
    // The title takes the table's first font, or none when the table has no fonts.
    title.Font = t.FontCount > 0 ? 0 : -1;
    rows += "<table:table-row>" + CellXml(looks.Intern(title), t.Title, Value{}, 1) + "</table:table-row>";
    // An empty row parts the title from the table. The heading code further down counts on exactly
    // two rows here.
    rows += "<table:table-row><table:table-cell/></table:table-row>";
  }
  // Merged regions: the first cell spans, the others are covered.
  std::map<std::pair<int, int>, std::pair<int, int>> spans;
  std::map<std::pair<int, int>, bool> covered;
  for (int i = 0; t.Merged && i < t.MergedCount; ++i) {
    const OexpMergedRegion& m = t.Merged[i];
    // Regions with a negative origin or without any extent are skipped, and their cells are
    // written as ordinary ones.
    if (m.Column < 0 || m.Row < 0 || m.Columns < 1 || m.Rows < 1) continue;
    // Keyed by row, then column, but the value holds columns first, then rows.
    spans[{m.Row, m.Column}] = {m.Columns, m.Rows};
    // Marks all cells of the region but its first: a region of 2 by 2 at row 1, column 1 covers
    // (1,2), (2,1) and (2,2).
    for (int r = 0; r < m.Rows; ++r)
      for (int c = 0; c < m.Columns; ++c)
        if (r || c) covered[{m.Row + r, m.Column + c}] = true;
  }
  for (int r = 0; r < t.RowCount; ++r) {
    const OexpRow& row = t.Rows[r];
    rows += "<table:table-row";
    if (row.Height > 0) rows += " table:style-name=\"" + rowStyle(row.Height) + "\"";
    rows += ">";
    // Cells beyond the table's column count are dropped, and a row without cells is still written
    // so that later rows keep their place.
    int cells = row.Cells ? std::min(row.CellCount, t.ColumnCount) : 0;
    for (int c = 0; c < cells; ++c) {
      // A covered cell must still stand in the row, or the cells to its right would move left. Its
      // own text is not written.
      if (covered.count({r, c})) {
        rows += "<table:covered-table-cell/>";
        continue;
      }
      const OexpCell& cell = row.Cells[c];
      Value v = ReadValue(cell.Text, cell.Kind);
      auto span = spans.find({r, c});
      std::string x = CellXml(looks.Intern(LookOf(t, cell, v)), cell.Text, v, span == spans.end() ? 1 : span->second.first);
      // The first space in the element follows the tag name, so the attribute goes in ahead of the
      // others. Only regions taller than one row need it.
      if (span != spans.end() && span->second.second > 1)
        x.insert(x.find(' '), " table:number-rows-spanned=\"" + std::to_string(span->second.second) + "\"");
      rows += x;
    }
    rows += "</table:table-row>";
  }
  std::string columns;
  for (int c = 0; c < t.ColumnCount; ++c) {
    // Without given widths each column gets 64 pixels.
    double w = t.Widths ? t.Widths[c] : 64;
    autos += "<style:style style:name=\"co" + std::to_string(c) +
             "\" style:family=\"table-column\"><style:table-column-properties style:column-width=\"" + Inches(w) +
             "\"/></style:style>";
    columns += "<table:table-column table:style-name=\"co" + std::to_string(c) + "\"/>";
  }
  std::map<std::string, bool> dataStyles;
  std::string cellStyles;
  for (size_t i = 0; i < looks.Looks().size(); ++i) {
    const CellLook& k = looks.Looks()[i];
    std::string d = DataStyleName(k);
    // Several looks may name the same data style; it is written for the first of them only, since
    // a style name may not be defined twice.
    if (!d.empty() && !dataStyles[d]) {
      dataStyles[d] = true;
      autos += DataStyle(d);
    }
    // The index must be the one Intern gave out, as the finished rows already refer to it.
    cellStyles += CellStyle(t, k, int(i));
  }
  std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content";
  content += kNs;
  // The table style names the master page Default, which PageStyles defines in styles.xml; through
  // it the sheet gets its orientation, scale, header and footer.
  content += "><office:automatic-styles><style:style style:name=\"ta1\" style:family=\"table\" "
             "style:master-page-name=\"Default\"><style:table-properties table:display=\"true\"/></style:style>" +
             autos + cellStyles + "</office:automatic-styles>";
  content += "<office:body><office:spreadsheet><table:table table:name=\"" + Xml(TableName(t.Title)) +
             "\" table:style-name=\"ta1\">";
  content += columns;
  if (t.HeadingRows > 0 && t.RowCount > 0) {
    // The heading rows repeat on every printed page.
    size_t first = 0;
    // 18 is the length of "</table:table-row>", so first ends up just behind the title and the
    // empty row, or stays 0 without a title.
    for (int i = 0; i < (top ? 2 : 0); ++i) first = rows.find("</table:table-row>", first) + 18;
    size_t last = first;
    // Heading rows are limited to the rows there are, so each search finds a row end. With a title
    // and one heading row, the third row of the text is wrapped.
    for (int i = 0; i < std::min(t.HeadingRows, t.RowCount); ++i) last = rows.find("</table:table-row>", last) + 18;
    rows = rows.substr(0, first) + "<table:table-header-rows>" + rows.substr(first, last - first) +
           "</table:table-header-rows>" + rows.substr(last);
  }
  content += rows + "</table:table></office:spreadsheet></office:body></office:document-content>";
  return OdsContainer(content, PageStyles(t), "application/vnd.oasis.opendocument.spreadsheet", {});
}

}  // namespace docbrg
