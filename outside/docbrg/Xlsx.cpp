// A table as an Office Open XML workbook (.xlsx): one sheet, the title above
// the table, cell styles with fonts, fills, borders and number formats.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "outside/docbrg/TableStyles.h"
#include "outside/docbrg/XlsxStyles.h"

namespace docbrg {

namespace {

// Builds a one-sheet workbook in memory from a table record and returns the bytes of its zip
// archive. WriteXlsx streams the sheet into the archive in one pass; each cell's text is read into
// a value, its look is exchanged for a style number, and its text, if it stays one, for an index
// into the shared strings. The look table and the string table fill up during that pass, so the
// styles and strings parts can be written only after it. The remaining parts are fixed text that
// ties the package together, apart from the sheet's name.
const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string Ref(int col, int row) { return ColumnName(col) + std::to_string(row + 1); }

// Sheet names: at most 31 characters, none of []:*?/\.
std::string SheetName(const char* title) {
  // The result is not escaped: the caller does that after the cut, so an entity such as &amp;
  // neither counts as five characters nor gets split. A null title, or one with nothing left,
  // gives "Sheet1".
  std::string s = Utf8(title), out;
  for (char c : s)
    if (!strchr("[]:*?/\\\n\r", c)) out += c;
  // Cut on a character boundary of UTF-8.
  size_t chars = 0, i = 0;
  // Only bytes that start a character are counted. The loop ends just after the first byte of the
  // 31st, and the next one takes in that character's remaining bytes.
  for (; i < out.size() && chars < 31; ++i)
    if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80) ++chars;
  while (i < out.size() && (static_cast<unsigned char>(out[i]) & 0xC0) == 0x80) ++i;
  out.resize(i);
  return out.empty() ? "Sheet1" : out;
}

std::string BorderStyleName(const OexpTableRecord& t, int index) {
  // The index was checked against BorderCount in LookOf, so only -1 has to be handled here. A line
  // style other than 1 to 3 also gives an empty name.
  if (index < 0) return {};
  const OexpBorderStyle& b = t.Borders[index];
  switch (b.LineStyle) {
    case 1: return b.Width >= 3 ? "thick" : b.Width == 2 ? "medium" : "thin";
    case 2: return b.Width >= 2 ? "mediumDashed" : "dashed";
    case 3: return "dotted";
  }
  return {};
}

std::string FontXml(const OexpTableRecord& t, const CellLook& k) {
  std::string s = "<font>";
  // LookOf has replaced font numbers out of range by -1, which here means Arial at size 10 without
  // emphasis.
  const OexpFont* f = k.Font >= 0 ? &t.Fonts[k.Font] : nullptr;
  if ((f && f->Bold) || k.Bold) s += "<b/>";
  if (f && f->Italic) s += "<i/>";
  if (f && f->StrikeOut) s += "<strike/>";
  if (f && f->Underline) s += "<u/>";
  double size = f && f->Size > 0 ? f->Size : 10;
  // The title is set two points larger than its font: 12 when the font gives no size.
  if (k.Bold) size += 2;
  s += "<sz val=\"" + Num(size) + "\"/><color rgb=\"FF" + Hex(k.TextColour) + "\"/>";
  s += "<name val=\"" + (f && f->FaceName && *f->FaceName ? XmlText(f->FaceName) : std::string("Arial")) + "\"/>";
  if (f && f->CharSet) s += "<charset val=\"" + std::to_string(f->CharSet) + "\"/>";
  return s + "</font>";
}

std::string NumberFormat(const CellLook& k) {
  switch (k.Kind) {
    // Two decimals give "0.00". The count comes from the text as typed, so "1.50" keeps its last
    // zero on display; at most 15 places are shown.
    case kOexpNumber: return k.Decimals > 0 ? "0." + std::string(size_t(std::min(k.Decimals, 15)), '0') : "0";
    case kOexpDate: return "dd.mm.yyyy";
    case kOexpTime: return "hh:mm:ss";
  }
  return {};
}

// styles.xml from the looks; every look becomes one cellXfs entry at its index.
std::string Styles(const OexpTableRecord& t, const LookTable& looks) {
  // Call this once the sheet is complete: the cells already carry indexes into looks, and the
  // entries must be added in that same order.
  XlsxStyleSheet sheet;
  for (const CellLook& k : looks.Looks()) {
    std::string border = "<border>";
    static const char* edge[4] = {"left", "right", "top", "bottom"};
    // The record keeps its borders as left, top, right, bottom, while the file wants left, right,
    // top, bottom; this maps one order to the other.
    static const int from[4] = {0, 2, 1, 3};
    for (int e = 0; e < 4; ++e) {
      int index = k.Border[from[e]];
      border += XlsxBorderEdge(edge[e], BorderStyleName(t, index), index >= 0 ? t.Borders[index].Colour : 0);
    }
    border += "<diagonal/></border>";
    std::string alignment;
    static const char* h[4] = {"", "left", "center", "right"};
    static const char* v[4] = {"", "top", "center", "bottom"};
    if (k.HAlign >= 1 && k.HAlign <= 3) alignment += std::string(" horizontal=\"") + h[k.HAlign] + "\"";
    if (k.VAlign >= 1 && k.VAlign <= 3) alignment += std::string(" vertical=\"") + v[k.VAlign] + "\"";
    if (k.Rotation == 90 || k.Rotation == 180) alignment += " textRotation=\"" + std::to_string(k.Rotation) + "\"";
    if (k.Rotation == 270) alignment += " textRotation=\"180\"";
    alignment += " wrapText=\"1\"";
    // Stays unset for a background of -1, so that no fill is told apart from black, which is 0.
    std::optional<uint32_t> fill;
    if (k.Background >= 0) fill = uint32_t(k.Background);
    sheet.Add(FontXml(t, k), fill, border, NumberFormat(k), alignment);
  }
  return sheet.Xml();
}

// The texts of the workbook, each written once (by the record's own text).
class SharedStrings {
 public:
  explicit SharedStrings(size_t expected) { index_.reserve(expected); }
  int Add(const char* text) {
    // The index is the table's size before the insertion, so numbers run from 0 without gaps. Keys
    // compare by content, but they only point at the caller's text, which must therefore outlive
    // this object.
    auto [it, added] = index_.emplace(std::string_view(text), int(index_.size()));
    if (added) {
      // Appended only for a new text, which keeps the order of the entries equal to their indexes.
      xml_ += "<si><t xml:space=\"preserve\">";
      AppendXmlText(xml_, text);
      xml_ += "</t></si>";
    }
    return it->second;
  }
  std::string Part() const {
    std::string s = kXmlHead;
    s += std::string("<sst xmlns=\"") + kMain + "\" uniqueCount=\"" + std::to_string(index_.size()) + "\">";
    return s + xml_ + "</sst>";
  }

 private:
  std::unordered_map<std::string_view, int> index_;
  std::string xml_;
};

// One cell, appended to the sheet (the cells of a row follow without gaps,
// so they need no reference).
void AppendCell(std::string& out, int style, const char* text, const Value& v, SharedStrings& strings) {
  // The style attribute is left open here; each branch below begins by closing its quote.
  out += "<c s=\"";
  AppendInt(out, style);
  switch (v.Kind) {
    case kOexpNumber:
      out += "\"><v>";
      // The digits as read are preferred, which spares formatting and keeps the typed precision.
      // The temporary string from Num lives to the end of this statement, long enough for the view
      // on it.
      out += *v.Digits ? std::string_view(v.Digits) : std::string_view(Num(v.Number));
      out += "</v></c>";
      return;
    case kOexpDate:
    case kOexpTime:
      out += "\"><v>" + Num(v.Number) + "</v></c>";
      return;
    case kOexpLogical:
      out += v.Logical ? "\" t=\"b\"><v>1</v></c>" : "\" t=\"b\"><v>0</v></c>";
      return;
  }
  // An empty cell is still written, since its style may carry borders or a fill.
  if (!text || !*text) {
    out += "\"/>";
    return;
  }
  // Texts end up here, and so do cells whose text did not fit their wanted kind: ReadValue left
  // them without it.
  out += "\" t=\"s\"><v>";
  AppendInt(out, strings.Add(text));
  out += "</v></c>";
}

std::string HeaderFooterText(const OexpPageText* p) {
  if (!p || !p->Text || !*p->Text) return {};
  // "&" starts a code in header texts: a plain one is doubled.
  std::string s = Utf8(p->Text), out = "&C";
  for (char c : s) out += c == '&' ? std::string("&&") : std::string(1, c);
  // Escaping comes last, so that it also covers the codes: "R&D" becomes "&CR&&D" and then
  // "&amp;CR&amp;&amp;D". "&C" centres the text.
  return Xml(out);
}

}  // namespace

std::string WriteXlsx(const OexpTableRecord& t) {
  LookTable looks;
  CellLook plain;
  looks.Intern(plain);  // style 0: cells without a look of their own
  SharedStrings strings(size_t(t.RowCount) + 16);
  int top = TitleRows(t);
  ZipWriter zip;
  // The sheet goes straight into the archive: one pass over the cells.
  std::string& sheet = zip.Begin("xl/worksheets/sheet1.xml");
  // A rough guess of 48 bytes a cell, to avoid repeated growth; a larger sheet still grows as
  // needed.
  sheet.reserve(size_t(t.RowCount) * size_t(std::max(1, t.ColumnCount)) * 48 + 4096);
  sheet += kXmlHead;
  sheet += std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\">";
  // The frozen part includes the title rows. With a title, one heading row and two fixed columns,
  // freezeRow is 3 and the first scrolling cell is C4.
  int freezeRow = top + std::max(0, t.HeadingRows), freezeCol = std::max(0, t.FixedColumns);
  sheet += "<sheetViews><sheetView workbookViewId=\"0\"";
  if (freezeRow > top || freezeCol > 0) {
    sheet += "><pane";
    if (freezeCol) sheet += " xSplit=\"" + std::to_string(freezeCol) + "\"";
    if (freezeRow) sheet += " ySplit=\"" + std::to_string(freezeRow) + "\"";
    sheet += " topLeftCell=\"" + Ref(freezeCol, freezeRow) + "\" activePane=\"bottomRight\" state=\"frozen\"/></sheetView>";
  } else {
    sheet += "/>";
  }
  sheet += "</sheetViews><sheetFormatPr defaultRowHeight=\"12.75\"/>";
  // The format does not allow an empty cols element, so it is left out when there are no columns
  // or widths.
  if (t.ColumnCount > 0 && t.Widths) {
    sheet += "<cols>";
    for (int c = 0; c < t.ColumnCount; ++c)
      sheet += "<col min=\"" + std::to_string(c + 1) + "\" max=\"" + std::to_string(c + 1) + "\" width=\"" +
               Num(ExcelWidth(t.Widths[c])) + "\" customWidth=\"1\"/>";
    sheet += "</cols>";
  }
  sheet += "<sheetData>";
  if (top) {
    CellLook title;
    title.Bold = true;
    title.Font = t.FontCount > 0 ? 0 : -1;
    sheet += "<row r=\"1\">";
    AppendCell(sheet, looks.Intern(title), t.Title, Value{}, strings);
    sheet += "</row>";
  }
  // No positive height equals -1, so the first row with a height of its own always builds the
  // attributes.
  double lastHeight = -1;
  std::string height;  // the row attributes of the last height seen
  for (int r = 0; r < t.RowCount; ++r) {
    const OexpRow& row = t.Rows[r];
    sheet += "<row r=\"";
    AppendInt(sheet, r + top + 1);
    if (row.Height != lastHeight) {
      lastHeight = row.Height;
      // Pixels at 96 to the inch become points at 72, rounded to quarters: 17 pixels give 12.75.
      // The text begins by closing the quote of r and leaves its own last quote open, so that the
      // same ending fits with or without a height.
      height = row.Height > 0 ? "\" ht=\"" + Num(std::round(row.Height * 72.0 / 96.0 * 4) / 4) + "\" customHeight=\"1" : "";
    }
    sheet += height;
    sheet += "\">";
    // Cells beyond the table's column count are dropped; a row without cells is still written as
    // an empty row.
    int cells = row.Cells ? std::min(row.CellCount, t.ColumnCount) : 0;
    for (int c = 0; c < cells; ++c) {
      const OexpCell& cell = row.Cells[c];
      // The value must be read before the look is made, because its kind and decimals are part of
      // the look: "1.5" and "1.50" in like cells get different styles.
      Value v = ReadValue(cell.Text, cell.Kind);
      AppendCell(sheet, looks.InternInColumn(LookOf(t, cell, v), size_t(c)), cell.Text, v, strings);
    }
    sheet += "</row>";
  }
  sheet += "</sheetData>";
  // From here on the order of the elements is fixed by the format: merged cells, margins, page
  // setup, header and footer, then row breaks.
  if (t.MergedCount > 0 && t.Merged) {
    std::string merges;
    int n = 0;
    for (int i = 0; i < t.MergedCount; ++i) {
      const OexpMergedRegion& m = t.Merged[i];
      // A merge needs at least two cells, so single-cell regions are skipped along with negative
      // or empty ones.
      if (m.Column < 0 || m.Row < 0 || m.Columns < 1 || m.Rows < 1 || m.Columns * m.Rows < 2) continue;
      merges += "<mergeCell ref=\"" + Ref(m.Column, m.Row + top) + ":" +
                Ref(m.Column + m.Columns - 1, m.Row + top + m.Rows - 1) + "\"/>";
      ++n;
    }
    // The count goes in front of the regions kept, which is why they are gathered first; with none
    // left the element is omitted.
    if (n) sheet += "<mergeCells count=\"" + std::to_string(n) + "\">" + merges + "</mergeCells>";
  }
  sheet += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
  if (const OexpPageSetup* p = t.PageSetup) {
    sheet += "<pageSetup";
    // The mask tells which settings the record really gives: 2 for the scale, 1 for the
    // orientation.
    if (p->Mask & 2) sheet += " scale=\"" + std::to_string(int(std::lround(p->Scale))) + "\"";
    if (p->Mask & 1) sheet += std::string(" orientation=\"") + (p->Landscape == 1 ? "landscape" : "portrait") + "\"";
    sheet += "/>";
  }
  std::string head = HeaderFooterText(t.Header), foot = HeaderFooterText(t.Footer);
  if (!head.empty() || !foot.empty()) {
    sheet += "<headerFooter>";
    if (!head.empty()) sheet += "<oddHeader>" + head + "</oddHeader>";
    if (!foot.empty()) sheet += "<oddFooter>" + foot + "</oddFooter>";
    sheet += "</headerFooter>";
  }
  if (t.PageBreakCount > 0 && t.PageBreaks) {
    std::string breaks;
    int n = 0;
    for (int i = 0; i < t.PageBreakCount; ++i)
      if (t.PageBreaks[i].Row > 0) {
        // The id is the 1-based number of the row above the break. Row 10 under a title gives 12,
        // and the table row of index 10 is sheet row 13, the first on the new page.
        breaks += "<brk id=\"" + std::to_string(t.PageBreaks[i].Row + top) + "\" max=\"16383\" man=\"1\"/>";
        ++n;
      }
    if (n) sheet += "<rowBreaks count=\"" + std::to_string(n) + "\" manualBreakCount=\"" + std::to_string(n) + "\">" + breaks + "</rowBreaks>";
  }
  sheet += "</worksheet>";
  // The sheet's entry has to be closed before the next one is added; the reference to its buffer
  // is not used after this.
  zip.End();

  zip.Add("[Content_Types].xml",
          std::string(kXmlHead) +
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
              "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
              "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
              "</Types>");
  zip.Add("_rels/.rels", std::string(kXmlHead) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"" + kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                             "</Relationships>");
  zip.Add("xl/workbook.xml", std::string(kXmlHead) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                 "\"><sheets><sheet name=\"" + Xml(SheetName(t.Title)) +
                                 "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  // The rId1 here is the one the sheet element in workbook.xml refers to, so the two must change
  // together.
  zip.Add("xl/_rels/workbook.xml.rels",
          std::string(kXmlHead) + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rId1\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                  "<Relationship Id=\"rId2\" Type=\"" + kRel + "/styles\" Target=\"styles.xml\"/>"
                                  "<Relationship Id=\"rId3\" Type=\"" + kRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                                  "</Relationships>");
  // Both tables are complete now; written any earlier, these parts would lack styles or texts that
  // cells refer to.
  zip.Add("xl/styles.xml", Styles(t, looks));
  zip.Add("xl/sharedStrings.xml", strings.Part());
  return zip.Finish();
}

}  // namespace docbrg
