// Spreadsheet documents to files: a workbook (.xlsx) and an OpenDocument
// spreadsheet (.ods) of every sheet, with the looks, merges, sizes and page settings.
#include <algorithm>
#include <cmath>

#include "outside/docbrg/SpreadsheetModel.h"
#include "outside/docbrg/XlsxStyles.h"

namespace docbrg {

namespace {

// Goes in front of each XML part both writers build themselves, so a part is complete without the
// zip code adding a declaration.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Indexed by the alignment codes of a look, 1 to 3. Entry 0 only keeps the numbering in step:
// callers test for a nonzero code first, and a code above 3 would read past the end.
const char* kH[4] = {"", "left", "center", "right"};
const char* kV[4] = {"", "top", "center", "bottom"};

// Style 0 means no line, 1 solid, 2 dashed, other values dotted. Width picks among the solid
// names, so it must stay within 0 to 3; dashes know two weights and dots ignore it. Style 2 with
// Width 3 gives mediumDashed.
std::string XlsxBorder(const char* edge, const SsBorder& b) {
  static const char* solid[4] = {"", "thin", "medium", "thick"};
  if (!b.Style) return XlsxBorderEdge(edge, {}, 0);
  return XlsxBorderEdge(edge, b.Style == 1 ? solid[b.Width] : b.Style == 2 ? (b.Width >= 2 ? "mediumDashed" : "dashed") : "dotted",
                        b.Colour);
}

// Adds the looks in book order and leaves none out, look 0 included, because XlsxSheet writes a
// cell's Look number straight into its s attribute as the style index.
std::string XlsxStyles(const SsBook& book) {
  XlsxStyleSheet sheet;
  for (const SsLook& l : book.Looks) {
    std::string f = "<font>";
    if (l.Bold) f += "<b/>";
    if (l.Italic) f += "<i/>";
    // A size of zero or less becomes 10 and, below, an empty face becomes Arial, so the font entry
    // is complete. The OpenDocument writer leaves such properties out instead.
    f += "<sz val=\"" + Num(l.Size > 0 ? l.Size : 10) + "\"/>";
    // The colour is written as ARGB; the leading FF makes it opaque.
    if (l.HasColour) f += "<color rgb=\"FF" + Hex(l.Colour) + "\"/>";
    f += "<name val=\"" + Xml(l.Face.empty() ? "Arial" : l.Face) + "\"/>";
    if (l.CharSet) f += "<charset val=\"" + std::to_string(l.CharSet) + "\"/>";
    // Stays unset when the look asks for no alignment at all, which tells the style sheet apart
    // from one with attributes. The text is a run of attributes, each with its own leading space.
    std::optional<std::string> alignment;
    if (l.HAlign || l.VAlign || l.Wrap) {
      alignment.emplace();
      if (l.HAlign) *alignment += std::string(" horizontal=\"") + kH[l.HAlign] + "\"";
      if (l.VAlign) *alignment += std::string(" vertical=\"") + kV[l.VAlign] + "\"";
      if (l.Wrap) *alignment += " wrapText=\"1\"";
    }
    // Unset means no fill, so a fill whose colour value is 0 can still be told from none.
    std::optional<uint32_t> fill;
    if (l.HasFill) fill = l.Fill;
    // The border's children go left, right, top, bottom, diagonal, the sequence the schema
    // demands; the empty diagonal closes it.
    sheet.Add(f + "</font>", fill,
              "<border>" + XlsxBorder("left", l.Left) + XlsxBorder("right", l.Right) + XlsxBorder("top", l.Top) +
                  XlsxBorder("bottom", l.Bottom) + "<diagonal/></border>",
              l.Format, alignment);
  }
  return sheet.Xml();
}

// Turns zero-based column and row into an A1 reference: column 2, row 4 gives C5.
std::string Ref(int32_t col, int32_t row) { return ColumnName(col) + std::to_string(row + 1); }

// Builds one worksheet part as a string. The schema fixes the order of the children: sheetPr,
// sheetViews, cols, sheetData, mergeCells, pageMargins, pageSetup. Excel may refuse a sheet where
// they are swapped, so a new element has to go in at its proper place.
std::string XlsxSheet(const SsSheet& s) {
  std::string x = kHead;
  x += std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\">";
  // Without this switch Excel goes by the scale and disregards the fitToWidth and fitToHeight
  // written in pageSetup below.
  if (s.FitWide || s.FitTall) x += "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>";
  x += "<sheetViews><sheetView workbookViewId=\"0\">";
  if (s.FreezeCols || s.FreezeRows) {
    x += "<pane";
    if (s.FreezeCols) x += " xSplit=\"" + std::to_string(s.FreezeCols) + "\"";
    if (s.FreezeRows) x += " ySplit=\"" + std::to_string(s.FreezeRows) + "\"";
    // The scrolling part starts at the first cell past the frozen ones, and the active pane is the
    // one holding that cell. One frozen column and two frozen rows give B3 and bottomRight; rows
    // alone give bottomLeft.
    x += " topLeftCell=\"" + Ref(s.FreezeCols, s.FreezeRows) + "\" activePane=\"" +
         (s.FreezeCols && s.FreezeRows ? "bottomRight" : s.FreezeRows ? "bottomLeft" : "topRight") + "\" state=\"frozen\"/>";
  }
  x += "</sheetView></sheetViews>";
  // The schema wants at least one col inside cols, so the element is left out when no width is
  // set. Columns count from 1 here, hence the + 1 on both ends of a one-column range.
  if (!s.Widths.empty()) {
    x += "<cols>";
    for (auto [c, w] : s.Widths)
      x += "<col min=\"" + std::to_string(c + 1) + "\" max=\"" + std::to_string(c + 1) + "\" width=\"" + Num(w) +
           "\" customWidth=\"1\"/>";
    x += "</cols>";
  }
  x += "<sheetData>";
  // Two iterators walk cells and row heights side by side, so a row with a height but no cells is
  // written too. This needs both to run in ascending row order, and cells in column order within a
  // row. Cells in rows 0 and 3 with a height for row 1 give r values 1, 2 and 4.
  auto cell = s.Cells.begin();
  auto height = s.Heights.begin();
  while (cell != s.Cells.end() || height != s.Heights.end()) {
    // A list that has run out offers kSsMaxRows, so the other one decides the row. Stored rows
    // must therefore lie below that limit; for a larger one neither iterator would match the row
    // and the loop would not move on.
    int32_t row = std::min(cell != s.Cells.end() ? KeyRow(cell->first) : kSsMaxRows,
                           height != s.Heights.end() ? height->first : kSsMaxRows);
    x += "<row r=\"" + std::to_string(row + 1) + "\"";
    if (height != s.Heights.end() && height->first == row) {
      x += " ht=\"" + Num(height->second) + "\" customHeight=\"1\"";
      ++height;
    }
    x += ">";
    for (; cell != s.Cells.end() && KeyRow(cell->first) == row; ++cell) {
      const SsCell& c = cell->second;
      x += "<c r=\"" + Ref(KeyCol(cell->first), row) + "\"";
      // Look 0 is what a cell without the s attribute gets, so it is not spelled out.
      if (c.Look) x += " s=\"" + std::to_string(c.Look) + "\"";
      // An empty cell is still written, since it can carry a look such as a border or fill. Text
      // goes inline, which spares a shared string table, and xml:space keeps its leading and
      // trailing blanks. Dates and times take the last branch as plain numbers; the look's number
      // format makes them readable.
      if (c.Type == kSsEmpty) x += "/>";
      else if (c.Type == kSsText) x += " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + Xml(c.Text) + "</t></is></c>";
      else if (c.Type == kSsLogical) x += std::string(" t=\"b\"><v>") + (c.Number ? "1" : "0") + "</v></c>";
      else x += "><v>" + Num(c.Number) + "</v></c>";
    }
    x += "</row>";
  }
  x += "</sheetData>";
  // Both corners belong to the area, hence the - 1. Col 1, Row 0, Cols 3, Rows 2 gives B1:D2. Cols
  // and Rows must be at least 1, or the second corner falls before the first.
  if (!s.Merged.empty()) {
    x += "<mergeCells count=\"" + std::to_string(s.Merged.size()) + "\">";
    for (const SsArea& m : s.Merged)
      x += "<mergeCell ref=\"" + Ref(m.Col, m.Row) + ":" + Ref(m.Col + m.Cols - 1, m.Row + m.Rows - 1) + "\"/>";
    x += "</mergeCells>";
  }
  // Margins holds left, top, right, bottom in centimetres, so the indices here run 0, 2, 1, 3 to
  // suit the attribute order.
  const double* m = s.Margins;
  // Excel takes inches; four decimals are kept, so 2 cm becomes 0.7874.
  auto inch = [](double cm) { return Num(std::round(cm / 2.54 * 10000) / 10000); };
  x += "<pageMargins left=\"" + inch(m[0]) + "\" right=\"" + inch(m[2]) + "\" top=\"" + inch(m[1]) + "\" bottom=\"" +
       inch(m[3]) + "\" header=\"0.3\" footer=\"0.3\"/>";
  x += "<pageSetup scale=\"" + Num(s.Scale) + "\"";
  // A zero in one direction means as many pages as needed: FitWide 1 with FitTall 0 prints one
  // page across and any number down.
  if (s.FitWide || s.FitTall)
    x += " fitToWidth=\"" + std::to_string(s.FitWide) + "\" fitToHeight=\"" + std::to_string(s.FitTall) + "\"";
  x += std::string(" orientation=\"") + (s.Landscape ? "landscape" : "portrait") + "\"/>";
  return x + "</worksheet>";
}

// The print titles of a sheet as a defined name, or empty.
std::string PrintTitles(const SsSheet& s, size_t index) {
  // The sheet name is put in apostrophes, which allows blanks and punctuation in it, and an
  // apostrophe inside is doubled: Q1's becomes 'Q1''s'!.
  std::string quoted = "'";
  for (char c : s.Name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  quoted += "'!";
  std::string ranges;
  // Whole columns, with the last one included: TitleCol 0 and TitleCols 2 give $A:$B.
  if (s.TitleCols > 0)
    ranges += quoted + "$" + ColumnName(s.TitleCol) + ":$" + ColumnName(s.TitleCol + s.TitleCols - 1);
  // Joined to the columns by a comma when both exist. The last row needs no - 1, because
  // zero-based start plus count is already the one-based last row: TitleRow 0 and TitleRows 2 give
  // $1:$2.
  if (s.TitleRows > 0)
    ranges += (ranges.empty() ? "" : ",") + quoted + "$" + std::to_string(s.TitleRow + 1) + ":$" +
              std::to_string(s.TitleRow + s.TitleRows);
  if (ranges.empty()) return {};
  // localSheetId is the zero-based position of the sheet, unlike the sheetId in the workbook,
  // which starts at 1. Escaping happens here, once, over the joined ranges.
  return "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" + std::to_string(index) + "\">" + Xml(ranges) +
         "</definedName>";
}

}  // namespace

// Gathers the content types, sheet list, relationships and defined names in one pass over the
// sheets, then adds the parts to the zip. The parts refer to one another by name and id, so a
// change to a path or number has to be made in each place that uses it.
std::string WriteXlsxBook(const SsBook& book) {
  ZipWriter zip;
  std::string types =
      std::string(kHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
  std::string sheets, rels, names;
  for (size_t i = 0; i < book.Sheets.size(); ++i) {
    // One number ties a sheet together: its part name, its sheetId and its relationship id. The
    // loop that adds the worksheets must build the same names.
    std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    sheets += "<sheet name=\"" + Xml(book.Sheets[i].Name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" + n + ".xml\"/>";
    names += PrintTitles(book.Sheets[i], i);
  }
  // The styles take the first id after the sheets, so it cannot clash with theirs: three sheets
  // use rId1 to rId3 and the styles rId4.
  const std::string styleId = std::to_string(book.Sheets.size() + 1);
  rels += "<Relationship Id=\"rId" + styleId +
          "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
  zip.Add("[Content_Types].xml", types + "</Types>");
  zip.Add("_rels/.rels", std::string(kHead) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" "
                             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                             "Target=\"xl/workbook.xml\"/></Relationships>");
  // definedNames has to follow sheets, and it is dropped when no sheet has print titles, as
  // PrintTitles then returned nothing but empty strings.
  zip.Add("xl/workbook.xml", std::string(kHead) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>" +
                                 sheets + "</sheets>" + (names.empty() ? "" : "<definedNames>" + names + "</definedNames>") +
                                 "</workbook>");
  zip.Add("xl/_rels/workbook.xml.rels",
          std::string(kHead) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
              rels + "</Relationships>");
  zip.Add("xl/styles.xml", XlsxStyles(book));
  for (size_t i = 0; i < book.Sheets.size(); ++i)
    zip.Add("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", XlsxSheet(book.Sheets[i]));
  return zip.Finish();
}

//--- OpenDocument

namespace {

// Rounds to a thousandth of a centimetre, so converted sizes do not drag long decimals into the
// file.
std::string Cm(double v) { return Num(std::round(v * 1000) / 1000) + "cm"; }

std::string OdsBorder(const SsBorder& b) {
  if (!b.Style) return "none";
  static const double widths[4] = {0, 0.75, 1.75, 2.5};  // points, as LibreOffice gives thin, medium and thick
  return Num(widths[b.Width]) + "pt " + (b.Style == 1 ? "solid" : b.Style == 2 ? "dashed" : "dotted") + " #" + Hex(b.Colour);
}

// A data style from an Excel number format code: digits with grouping and
// decimals, per cent, or dates and times from d, m, y, h, s parts.
std::string DataStyle(const std::string& name, const SsLook& l) {
  const std::string& f = l.Format;
  // An m counts for neither test, as it can stand for month or minutes; which one is settled by
  // position further down.
  bool date = f.find_first_of("dyYD") != std::string::npos, time = f.find_first_of("hHs") != std::string::npos;
  if (!date && !time) {
    size_t point = f.find('.');
    int decimals = 0;
    // Counts the zeros directly after the first point: 0.00 gives 2 and #,##0.0# gives 1, because
    // the # ends the run.
    if (point != std::string::npos)
      while (point + 1 + size_t(decimals) < f.size() && f[point + 1 + size_t(decimals)] == '0') ++decimals;
    bool percent = f.find('%') != std::string::npos;
    std::string s = std::string("<number:") + (percent ? "percentage" : "number") + "-style style:name=\"" + name +
                    "\"><number:number number:decimal-places=\"" + std::to_string(decimals) +
                    "\" number:min-decimal-places=\"" + std::to_string(decimals) + "\" number:min-integer-digits=\"1\"" +
                    (f.find(',') != std::string::npos ? " number:grouping=\"true\"" : "") + "/>";
    if (percent) s += "<number:text>%</number:text>";
    return s + "</number:" + (percent ? "percentage" : "number") + "-style>";
  }
  std::string body;
  bool afterHour = false;
  // Takes the code apart in runs of one letter, whatever its case. In yyyy-mm-dd hh:mm the first
  // mm comes before an hour and becomes the month, the second follows hh and becomes the minutes.
  // A run is at least one character long, so i moves on each round.
  for (size_t i = 0; i < f.size();) {
    char c = char(tolower(f[i]));
    size_t n = 1;
    while (i + n < f.size() && tolower(f[i + n]) == c) ++n;
    // Doubled letters ask for the long form, dd giving 05 where d gives 5. The year differs: yy is
    // its short form, so it takes four letters to be long.
    std::string longStyle = n >= 2 ? " number:style=\"long\"" : "";
    if (c == 'd') body += "<number:day" + longStyle + "/>";
    else if (c == 'y') body += std::string("<number:year") + (n >= 4 ? " number:style=\"long\"" : "") + "/>";
    else if (c == 'h') body += "<number:hours" + longStyle + "/>", afterHour = true;
    else if (c == 's') body += "<number:seconds" + longStyle + "/>";
    else if (c == 'm') body += (afterHour ? "<number:minutes" : "<number:month") + longStyle + "/>";
    else body += "<number:text>" + Xml(f.substr(i, n)) + "</number:text>";
    // A day or year ends the reach of an earlier hour, so an m after it is a month again.
    if (c == 'd' || c == 'y') afterHour = false;
    i += n;
  }
  // A code with both kinds of part becomes a date style, which may hold hours and minutes too.
  const char* kind = date ? "date" : "time";
  return std::string("<number:") + kind + "-style style:name=\"" + name + "\">" + body + "</number:" + kind + "-style>";
}

// The cell's own type decides first; the look's format is consulted just to tell a percentage from
// a plain number. WriteOdsBook does not ask for empty cells.
const char* OdsValueType(const SsCell& c, const SsLook& l) {
  switch (c.Type) {
    case kSsText: return "string";
    case kSsLogical: return "boolean";
    case kSsDate:
    case kSsDateTime: return "date";
    case kSsTime: return "time";
  }
  return l.Format.find('%') != std::string::npos ? "percentage" : "float";
}

// Builds the value attributes of a cell from the type OdsValueType gives. A string needs no value
// attribute, as its paragraph is the value. A percentage keeps its plain fraction, 0.25 for 25%.
std::string OdsValue(const SsCell& c, const SsLook& l) {
  std::string type = OdsValueType(c, l);
  std::string s = " office:value-type=\"" + type + "\"";
  if (type == "string") return s;
  if (type == "boolean") return s + " office:boolean-value=\"" + (c.Number ? "true" : "false") + "\"";
  if (type == "date") {
    // The whole part of the number is the day and the rest the time of day: 45000.75 splits into
    // day 45000 and 18:00:00. Rounding down instead of cutting off keeps the rest from going
    // negative, so -0.25 is day -1 and 0.75.
    std::string iso = IsoDate(std::floor(c.Number));
    if (c.Type == kSsDateTime) {
      std::string t = IsoTime(c.Number - std::floor(c.Number));  // PThhHmmMssS
      // Picks the two-digit fields at offsets 2, 5 and 8 out of PT18H00M00S to form T18:00:00.
      // This holds because a fraction of a day stays within two-digit hours.
      iso += "T" + t.substr(2, 2) + ":" + t.substr(5, 2) + ":" + t.substr(8, 2);
    }
    return s + " office:date-value=\"" + iso + "\"";
  }
  if (type == "time") return s + " office:time-value=\"" + IsoTime(c.Number) + "\"";
  return s + " office:value=\"" + Num(c.Number) + "\"";
}

}  // namespace

// Collects four strings in step: autos and tables go into the content, pageStyles and masters into
// the styles document. Cells, rows, columns and tables point to their styles by names made up
// here, so a name must be built alike where it is defined and where it is used.
std::string WriteOdsBook(const SsBook& book) {
  std::string autos, tables, pageStyles, masters;
  // Cell looks: ce<index>, with their data styles N<index>.
  for (size_t i = 1; i < book.Looks.size(); ++i) {
    // Look 0 gets no style of its own; cells with it carry no style name further down.
    const SsLook& l = book.Looks[i];
    std::string n = std::to_string(i);
    // The reference to N<index> below hangs on the same test, so a cell style does not point to a
    // data style that was not written.
    if (!l.Format.empty()) autos += DataStyle("N" + n, l);
    autos += "<style:style style:name=\"ce" + n + "\" style:family=\"table-cell\" style:parent-style-name=\"Default\"" +
             (l.Format.empty() ? "" : " style:data-style-name=\"N" + n + "\"") + "><style:table-cell-properties";
    if (l.HasFill) autos += " fo:background-color=\"#" + Hex(l.Fill) + "\"";
    autos += " fo:border-left=\"" + OdsBorder(l.Left) + "\" fo:border-right=\"" + OdsBorder(l.Right) +
             "\" fo:border-top=\"" + OdsBorder(l.Top) + "\" fo:border-bottom=\"" + OdsBorder(l.Bottom) + "\"";
    if (l.Wrap) autos += " fo:wrap-option=\"wrap\"";
    if (l.VAlign) autos += std::string(" style:vertical-align=\"") + (l.VAlign == 1 ? "top" : l.VAlign == 2 ? "middle" : "bottom") + "\"";
    // Tells the reader to obey the alignment given below instead of choosing one by the type of
    // the value.
    if (l.HAlign) autos += " style:text-align-source=\"fix\"";
    autos += "/>";
    if (l.HAlign) autos += std::string("<style:paragraph-properties fo:text-align=\"") +
                           (l.HAlign == 1 ? "start" : l.HAlign == 2 ? "center" : "end") + "\"/>";
    autos += "<style:text-properties";
    if (l.HasColour) autos += " fo:color=\"#" + Hex(l.Colour) + "\"";
    if (!l.Face.empty()) autos += " style:font-name=\"" + Xml(l.Face) + "\" fo:font-family=\"" + Xml(l.Face) + "\"";
    if (l.Size > 0) autos += " fo:font-size=\"" + Num(l.Size) + "pt\"";
    if (l.Bold) autos += " fo:font-weight=\"bold\"";
    if (l.Italic) autos += " fo:font-style=\"italic\"";
    autos += "/></style:style>";
  }
  for (size_t t = 0; t < book.Sheets.size(); ++t) {
    const SsSheet& s = book.Sheets[t];
    // Suffix for the style names of this sheet, which keeps columns and rows of different sheets
    // apart, as they share one list of styles.
    const std::string n = std::to_string(t + 1);
    // The page of each sheet: its own layout and master page.
    pageStyles += "<style:page-layout style:name=\"pm" + n + "\"><style:page-layout-properties style:print-orientation=\"" +
                  (s.Landscape ? "landscape" : "portrait") + "\" fo:page-width=\"" + (s.Landscape ? "29.7cm" : "21cm") +
                  "\" fo:page-height=\"" + (s.Landscape ? "21cm" : "29.7cm") + "\" fo:margin-left=\"" + Cm(s.Margins[0]) +
                  "\" fo:margin-top=\"" + Cm(s.Margins[1]) + "\" fo:margin-right=\"" + Cm(s.Margins[2]) +
                  "\" fo:margin-bottom=\"" + Cm(s.Margins[3]) + "\"";
    // The two ways of scaling exclude each other: a number of pages when either fit is set,
    // otherwise a percentage.
    if (s.FitWide || s.FitTall)
      pageStyles += " style:scale-to-X=\"" + std::to_string(s.FitWide) + "\" style:scale-to-Y=\"" + std::to_string(s.FitTall) + "\"";
    else
      pageStyles += " style:scale-to=\"" + Num(s.Scale) + "%\"";
    pageStyles += "/></style:page-layout>";
    // A table finds its page in three steps: style ta names master page mp, which names layout pm.
    // The last two go into the styles document, the first into the content.
    masters += "<style:master-page style:name=\"mp" + n + "\" style:page-layout-name=\"pm" + n + "\"/>";
    autos += "<style:style style:name=\"ta" + n + "\" style:family=\"table\" style:master-page-name=\"mp" + n +
             "\"><style:table-properties table:display=\"true\"/></style:style>";
    std::string body;
    // Last column with a width or a cell, or -1 when the sheet has neither.
    int32_t lastCol = -1;
    for (auto [c, w] : s.Widths) lastCol = std::max(lastCol, c);
    for (const auto& [k, c] : s.Cells) lastCol = std::max(lastCol, KeyCol(k));
    // Columns have no number in OpenDocument, they count by position. So each one up to the last
    // is written, those without a width under the shared style co.
    for (int32_t c = 0; c <= lastCol; ++c) {
      auto w = s.Widths.find(c);
      std::string style = "co";
      if (w != s.Widths.end()) {
        // Seven pixels a character plus five of padding, at 96 pixels to the inch: a width of 10
        // is 75 pixels, or 1.984 cm.
        style = "co" + n + "_" + std::to_string(c);
        // Excel's characters of the default font to centimetres.
        autos += "<style:style style:name=\"" + style + "\" style:family=\"table-column\"><style:table-column-properties "
                 "style:column-width=\"" + Cm((w->second * 7 + 5) / 96 * 2.54) + "\"/></style:style>";
      }
      body += "<table:table-column table:style-name=\"" + style + "\"/>";
    }
    // A table needs at least one column, even on an empty sheet.
    if (lastCol < 0) body += "<table:table-column/>";
    // Keyed by the top left cell in the same form as the keys of Cells, so the row loop can look
    // up a cell's key directly.
    std::map<uint64_t, SsArea> spans;
    for (const SsArea& m : s.Merged) spans[CellKey(m.Col, m.Row)] = m;
    // True for a cell inside a merged area other than its top left one. For an area at column 1,
    // row 0 of two by two, column 2, row 1 is covered and column 1, row 0 is not.
    auto covered = [&](int32_t col, int32_t row) {
      for (const SsArea& m : s.Merged)
        if (col >= m.Col && col < m.Col + m.Cols && row >= m.Row && row < m.Row + m.Rows && (col != m.Col || row != m.Row))
          return true;
      return false;
    };
    auto cell = s.Cells.begin();
    auto height = s.Heights.begin();
    // The first row not written yet. Rows too count by position, so a gap before the next used row
    // has to be filled.
    int32_t nextRow = 0;
    const bool titles = s.TitleRows > 0;
    // The third condition keeps the loop running through the title rows even when cells and
    // heights have run out, so that the header element opened below is closed again.
    while (cell != s.Cells.end() || height != s.Heights.end() || (titles && nextRow < s.TitleRow + s.TitleRows)) {
      int32_t row = std::min(cell != s.Cells.end() ? KeyRow(cell->first) : kSsMaxRows,
                             height != s.Heights.end() ? height->first : kSsMaxRows);
      // Up to the end of the title rows, rows are written singly, so no gap jumps over the start
      // or end of the header. With TitleRow 1, TitleRows 2 and one cell in row 5, rows 0, 1 and 2
      // come out one by one, then a gap of two, then row 5.
      if (titles && nextRow < s.TitleRow + s.TitleRows) row = std::min(row, nextRow);
      if (row > nextRow)
        body += "<table:table-row table:number-rows-repeated=\"" + std::to_string(row - nextRow) + "\"><table:table-cell/></table:table-row>";
      if (titles && row == s.TitleRow) body += "<table:table-header-rows>";
      body += "<table:table-row";
      if (height != s.Heights.end() && height->first == row) {
        std::string rs = "ro" + n + "_" + std::to_string(row);
        // Heights are in points, 72 to the inch: 15 becomes 0.529 cm. Turning off the optimal
        // height makes the reader keep this value instead of fitting the row to its text.
        autos += "<style:style style:name=\"" + rs + "\" style:family=\"table-row\"><style:table-row-properties "
                 "style:row-height=\"" + Cm(height->second / 72 * 2.54) + "\" style:use-optimal-row-height=\"false\"/></style:style>";
        body += " table:style-name=\"" + rs + "\"";
        ++height;
      }
      body += ">";
      // The first column of this row not written yet. Cells in columns 0 and 3 get a filler
      // repeated twice between them.
      int32_t col = 0;
      for (; cell != s.Cells.end() && KeyRow(cell->first) == row; ++cell) {
        int32_t at = KeyCol(cell->first);
        if (at > col) body += "<table:table-cell table:number-columns-repeated=\"" + std::to_string(at - col) + "\"/>";
        const SsCell& c = cell->second;
        // Looked up for look 0 as well, so Looks must have an entry 0 as soon as a sheet has a
        // cell, and a cell's Look must be a valid index.
        const SsLook& l = book.Looks[size_t(c.Look)];
        const char* tag = covered(at, row) ? "table:covered-table-cell" : "table:table-cell";
        body += std::string("<") + tag;
        if (c.Look) body += " table:style-name=\"ce" + std::to_string(c.Look) + "\"";
        // The top left cell of an area keeps the normal tag and carries the size of the area.
        if (auto m = spans.find(cell->first); m != spans.end())
          body += " table:number-columns-spanned=\"" + std::to_string(m->second.Cols) + "\" table:number-rows-spanned=\"" +
                  std::to_string(m->second.Rows) + "\"";
        if (c.Type == kSsEmpty) {
          body += "/>";
        } else {
          // The attributes hold the exact value and the paragraph what is shown. The closing tag
          // reuses tag, so covered cells close correctly.
          body += OdsValue(c, l) + "><text:p>" + Xml(c.Type == kSsText ? c.Text : ShownText(c)) + "</text:p></" + tag + ">";
        }
        col = at + 1;
      }
      // A row must hold at least one cell; this serves rows written for their height or as empty
      // title rows.
      if (col == 0) body += "<table:table-cell/>";
      body += "</table:table-row>";
      if (titles && row == s.TitleRow + s.TitleRows - 1) body += "</table:table-header-rows>";
      nextRow = row + 1;
    }
    tables += "<table:table table:name=\"" + Xml(s.Name) + "\" table:style-name=\"ta" + n + "\">" + body + "</table:table>";
  }
  // The shared style for columns without a width, written once after the sheets because they use
  // it in common.
  autos += "<style:style style:name=\"co\" style:family=\"table-column\"><style:table-column-properties "
           "style:column-width=\"2.258cm\"/></style:style>";
  const std::string ns = OdsNamespaces();
  std::string content = std::string(kHead) + "<office:document-content" + ns + "><office:automatic-styles>" + autos +
                        "</office:automatic-styles><office:body><office:spreadsheet>" + tables +
                        "</office:spreadsheet></office:body></office:document-content>";
  // Holds the Default cell style that the ce styles name as their parent, along with the page
  // layouts and master pages.
  std::string styles = std::string(kHead) + "<office:document-styles" + ns +
                       "><office:styles><style:style style:name=\"Default\" style:family=\"table-cell\"/></office:styles>"
                       "<office:automatic-styles>" + pageStyles + "</office:automatic-styles><office:master-styles>" +
                       masters + "</office:master-styles></office:document-styles>";
  // Frozen columns and rows live in the view settings.
  std::string frozen;
  for (const SsSheet& s : book.Sheets) {
    if (!s.FreezeCols && !s.FreezeRows) continue;
    auto item = [](const char* name, const char* type, const std::string& v) {
      return std::string("<config:config-item config:name=\"") + name + "\" config:type=\"" + type + "\">" + v + "</config:config-item>";
    };
    // Entries are matched to tables by sheet name. The split positions are counts of frozen
    // columns and rows, and since columns and rows count from 0, the same numbers are where the
    // scrolling part begins: one frozen column makes PositionRight 1.
    frozen += "<config:config-item-map-entry config:name=\"" + Xml(s.Name) + "\">" +
              item("HorizontalSplitMode", "short", s.FreezeCols ? "2" : "0") +
              item("VerticalSplitMode", "short", s.FreezeRows ? "2" : "0") +
              item("HorizontalSplitPosition", "int", std::to_string(s.FreezeCols)) +
              item("VerticalSplitPosition", "int", std::to_string(s.FreezeRows)) +
              item("ActiveSplitRange", "short", s.FreezeCols && s.FreezeRows ? "3" : s.FreezeRows ? "3" : "1") +
              item("PositionLeft", "int", "0") + item("PositionTop", "int", "0") +
              item("PositionRight", "int", std::to_string(s.FreezeCols)) +
              item("PositionBottom", "int", std::to_string(s.FreezeRows)) + "</config:config-item-map-entry>";
  }
  // Further files for the container as pairs of name and text; it stays empty when no sheet has
  // frozen parts, and then no settings are written.
  std::vector<std::pair<std::string, std::string>> extra;
  if (!frozen.empty())
    extra.emplace_back("settings.xml",
                       std::string(kHead) +
                           "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=\"1.2\">"
                           "<office:settings><config:config-item-set config:name=\"ooo:view-settings\">"
                           "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
                           "<config:config-item config:name=\"ViewId\" config:type=\"string\">view1</config:config-item>"
                           "<config:config-item-map-named config:name=\"Tables\">" + frozen +
                           "</config:config-item-map-named></config:config-item-map-entry></config:config-item-map-indexed>"
                           "</config:config-item-set></office:settings></office:document-settings>");
  return OdsContainer(content, styles, "application/vnd.oasis.opendocument.spreadsheet", extra);
}

}  // namespace docbrg
