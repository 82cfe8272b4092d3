// A chart as a workbook: its data on the sheet and a native chart drawn from
// those cells, so the spreadsheet keeps the chart live.
#include <algorithm>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

namespace {

// Turns a chart record into the bytes of an xlsx package. The names and values are laid out as
// cells of one sheet, and the chart's XML refers to those cells by absolute ranges instead of
// holding numbers of its own. The sheet, chart and drawing are built as strings first, then zipped
// together with the relationship parts that link workbook, sheet, drawing and chart. Cell
// positions, part names and relationship ids are repeated in several strings and have to change
// together.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves both as the namespace of r:id attributes and as the prefix of the relationship types
// written below, such as kRel + "/chart".
const char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPkgRel[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kC[] = "http://schemas.openxmlformats.org/drawingml/2006/chart";
const char kA[] = "http://schemas.openxmlformats.org/drawingml/2006/main";

// Column and row count from 0, while sheet rows count from 1: Abs(1, 0) gives $B$1.
std::string Abs(int col, int row) { return "$" + ColumnName(col) + "$" + std::to_string(row + 1); }

// A null text becomes the empty string, so optional names can be passed unchecked. Texts from the
// record go through here before they enter the markup.
std::string Text(const char* t) { return t ? XmlText(t) : std::string(); }

// The text must already have passed through Text, since it is inserted as it stands. A font index
// outside the record's list, negative ones included, leaves the typeface and size to the reader.
std::string RichTitle(const std::string& text, const OexpChartRecord& c, int font) {
  std::string run = "<a:r><a:rPr lang=\"ru-RU\"";
  if (font >= 0 && font < c.FontCount) {
    const OexpFont& f = c.Fonts[font];
    // The attribute counts hundredths of a point, so size 12 is written as 1200. A size of zero or
    // less is left out and the reader's default applies.
    if (f.Size > 0) run += " sz=\"" + std::to_string(int(f.Size * 100)) + "\"";
    run += std::string(" b=\"") + (f.Bold ? "1" : "0") + "\" i=\"" + (f.Italic ? "1" : "0") + "\"";
    run += "><a:latin typeface=\"" + Text(f.FaceName) + "\"/></a:rPr>";
  } else {
    run += "/>";
  }
  return "<c:title><c:tx><c:rich><a:bodyPr/><a:p>" + run.substr(0, run.size()) + "<a:t>" + text +
         "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
}

// Colours of the series (of the slices of round charts): without a theme in
// the workbook, readers draw no fill unless it is given.
std::string Fill(int i, bool line) {
  std::string colour = std::string("<a:solidFill><a:srgbClr val=\"") + ChartColour(i) + "\"/></a:solidFill>";
  // A line has no area to fill, so the colour goes to its stroke. The width is in EMU, 12,700 to
  // the point: 28575 is 2.25 points.
  if (line) return "<c:spPr><a:ln w=\"28575\">" + colour + "</a:ln></c:spPr>";
  return "<c:spPr>" + colour + "</c:spPr>";
}

}  // namespace

// The index must not be negative. Colours repeat after eight: index 8 gives the same one as index
// 0.
const char* ChartColour(int i) {
  static const char* kPalette[8] = {"4472C4", "ED7D31", "A5A5A5", "FFC000", "5B9BD5", "70AD47", "264478", "9E480E"};
  return kPalette[i % 8];
}

std::string WriteChartXlsx(const OexpChartRecord& c) {
  ChartTable d(c.Data);
  int series = d.Series, cats = d.Categories;
  // The data sheet: series across from B1, categories down from A2.
  std::string rows = "<row r=\"1\">";
  // Inline strings keep the text in the cell itself, so the package needs no shared string part.
  // Column and row count from 0.
  auto str = [](int col, int row, const char* t) {
    return "<c r=\"" + ColumnName(col) + std::to_string(row + 1) + "\" t=\"inlineStr\"><is><t>" + Text(t) + "</t></is></c>";
  };
  for (int s = 0; s < series; ++s) rows += str(s + 1, 0, d.SeriesName(s));
  rows += "</row>";
  // Category k stands in sheet row k + 2, below the series names. The call to str passes k + 1 for
  // the same row because it counts from 0.
  for (int k = 0; k < cats; ++k) {
    rows += "<row r=\"" + std::to_string(k + 2) + "\">" + str(0, k + 1, d.CategoryName(k));
    // Without a type attribute a cell is numeric, which the chart's value ranges rely on.
    for (int s = 0; s < series; ++s)
      rows += "<c r=\"" + ColumnName(s + 1) + std::to_string(k + 2) + "\"><v>" +
              Num(d.Value(s, k)) + "</v></c>";
    rows += "</row>";
  }
  // The id rId1 is looked up in the sheet's own relationship part. Ids are local to the part that
  // uses them, so the same id can appear in the workbook, sheet and drawing.
  std::string sheet = std::string(kHead) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><sheetData>" +
                      rows + "</sheetData><drawing r:id=\"rId1\"/></worksheet>";

  // Round charts have no axes and are coloured by slice, not by series.
  bool round = c.Type == kChartPie || c.Type == kChartDonut;
  std::string kind;
  switch (c.Type) {
    case kChartPie: kind = "pieChart"; break;
    case kChartDonut: kind = "doughnutChart"; break;
    case kChartXY: kind = "scatterChart"; break;
    case kChartArea: kind = "areaChart"; break;
    case kChartLine: kind = "lineChart"; break;
    case kChartNet: kind = "radarChart"; break;
    // A type not listed above is drawn as columns.
    default: kind = "barChart";
  }
  // The schema fixes the order of child elements: the settings of the chart kind, varyColors, the
  // series, the gap, overlap or hole settings, and the axis ids last. A reader may reject the
  // workbook if pieces are moved.
  std::string plot = "<c:" + kind + ">";
  if (kind == "barChart") {
    plot += "<c:barDir val=\"col\"/><c:grouping val=\"";
    plot += (c.Flags & kChartStacked) ? "stacked" : "clustered";
    plot += "\"/>";
  } else if (kind == "lineChart" || kind == "areaChart") {
    plot += std::string("<c:grouping val=\"") + ((c.Flags & kChartStacked) ? "stacked" : "standard") + "\"/>";
  } else if (kind == "scatterChart") {
    plot += std::string("<c:scatterStyle val=\"") + ((c.Flags & kChartMarkers) ? "lineMarker" : "line") + "\"/>";
  } else if (kind == "radarChart") {
    plot += std::string("<c:radarStyle val=\"") + ((c.Flags & kChartMarkers) ? "marker" : "standard") + "\"/>";
  }
  plot += "<c:varyColors val=\"" + std::string(round ? "1" : "0") + "\"/>";
  // With 3 categories this is Sheet1!$A$2:$A$4. With none, the maximum keeps the range at $A$2
  // instead of letting it run back into the header row.
  std::string catRef = "Sheet1!" + Abs(0, 1) + ":" + Abs(0, std::max(1, cats));
  for (int s = 0; s < series; ++s) {
    // Series s lies in column s + 1, so the second series of 3 categories refers to $C$2:$C$4.
    // Rows match those of catRef, which pairs values with categories.
    std::string valRef = "Sheet1!" + Abs(s + 1, 1) + ":" + Abs(s + 1, std::max(1, cats));
    plot += "<c:ser><c:idx val=\"" + std::to_string(s) + "\"/><c:order val=\"" + std::to_string(s) + "\"/>";
    plot += "<c:tx><c:strRef><c:f>Sheet1!" + Abs(s + 1, 0) + "</c:f></c:strRef></c:tx>";
    bool line = kind == "lineChart" || kind == "scatterChart" || kind == "radarChart";
    if (round) {
      // The series fill is overridden by a data point for each category, so slice k has the same
      // colour in every ring of a donut.
      plot += Fill(s, false);
      for (int k = 0; k < cats; ++k)
        plot += "<c:dPt><c:idx val=\"" + std::to_string(k) + "\"/><c:bubble3D val=\"0\"/>" + Fill(k, false) + "</c:dPt>";
    } else {
      plot += Fill(s, line);
    }
    // Leaving the element out lets the reader choose markers, so their absence has to be stated.
    if (kind == "lineChart" || kind == "scatterChart" || kind == "radarChart")
      plot += (c.Flags & kChartMarkers) ? "" : "<c:marker><c:symbol val=\"none\"/></c:marker>";
    // The flags combine freely. Once any of them is set, the switches are written out as 0 or 1,
    // so nothing depends on a reader's defaults.
    if (c.Flags & (kChartDataText | kChartDataValues | kChartDataPercent)) {
      plot += "<c:dLbls><c:showLegendKey val=\"0\"/><c:showVal val=\"" + std::string((c.Flags & kChartDataValues) ? "1" : "0") +
              "\"/><c:showCatName val=\"" + std::string((c.Flags & kChartDataText) ? "1" : "0") +
              "\"/><c:showSerName val=\"0\"/><c:showPercent val=\"" + std::string((c.Flags & kChartDataPercent) ? "1" : "0") +
              "\"/><c:showBubbleSize val=\"0\"/></c:dLbls>";
    }
    // A scatter chart takes pairs of x and y values where the other kinds take categories and
    // values. The references carry no cached numbers, so the reader fetches them from the sheet.
    if (kind == "scatterChart") {
      plot += "<c:xVal><c:numRef><c:f>" + catRef + "</c:f></c:numRef></c:xVal><c:yVal><c:numRef><c:f>" + valRef +
              "</c:f></c:numRef></c:yVal><c:smooth val=\"0\"/>";
    } else {
      plot += "<c:cat><c:strRef><c:f>" + catRef + "</c:f></c:strRef></c:cat><c:val><c:numRef><c:f>" + valRef +
              "</c:f></c:numRef></c:val>";
      // States straight segments explicitly, since readers differ on what a missing element means.
      if (kind == "lineChart") plot += "<c:smooth val=\"0\"/>";
    }
    plot += "</c:ser>";
  }
  if (kind == "barChart") plot += "<c:gapWidth val=\"150\"/>";
  // Full overlap puts the stacked pieces in one column; without it they would stand shifted
  // sideways.
  if (kind == "barChart" && (c.Flags & kChartStacked)) plot += "<c:overlap val=\"100\"/>";
  if (kind == "doughnutChart") plot += "<c:firstSliceAng val=\"0\"/><c:holeSize val=\"50\"/>";
  if (kind == "pieChart") plot += "<c:firstSliceAng val=\"0\"/>";
  // These ids tie the plot to the axis elements written below as 1001 + a, so both places must
  // agree.
  if (!round) plot += "<c:axId val=\"1001\"/><c:axId val=\"1002\"/>";
  plot += "</c:" + kind + ">";
  if (!round) {
    // Axis 0 lies at the bottom and axis 1 at the left.
    for (int a = 0; a < 2; ++a) {
      // The plot refers to two axes whatever the record holds. One missing from the record is
      // still written, only without gridlines and title.
      const OexpChartAxis* axis = a < c.AxisCount && c.Axes ? &c.Axes[a] : nullptr;
      // Both axes of a scatter chart are numeric; elsewhere the bottom one shows categories.
      bool valueAxis = a == 1 || kind == "scatterChart";
      std::string tag = valueAxis ? "c:valAx" : "c:catAx";
      plot += "<" + tag + "><c:axId val=\"" + std::to_string(1001 + a) + "\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>";
      plot += "<c:delete val=\"0\"/><c:axPos val=\"" + std::string(a ? "l" : "b") + "\"/>";
      if (axis && (axis->Flags & 1)) plot += "<c:majorGridlines/>";
      if (axis && (axis->Flags & 2)) plot += "<c:minorGridlines/>";
      if (axis && axis->Title && axis->Title->Text)
        plot += RichTitle(Text(axis->Title->Text), c, axis->Title->Font);
      plot += "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:tickLblPos val=\"nextTo\"/>";
      // Each axis names the other as the one it crosses: 1001 points to 1002 and back.
      plot += "<c:crossAx val=\"" + std::to_string(a ? 1001 : 1002) + "\"/><c:crosses val=\"autoZero\"/>";
      plot += "</" + tag + ">";
    }
  }
  std::string chart = std::string(kHead) + "<c:chartSpace xmlns:c=\"" + kC + "\" xmlns:a=\"" + kA + "\" xmlns:r=\"" + kRel +
                      "\"><c:chart>";
  if (c.Title && c.Title->Text) chart += RichTitle(Text(c.Title->Text), c, c.Title->Font);
  // Without a title of its own, a chart with a single series may get the series name as an
  // automatic one; the value 1 prevents that.
  chart += std::string("<c:autoTitleDeleted val=\"") + (c.Title && c.Title->Text ? "0" : "1") + "\"/>";
  chart += "<c:plotArea><c:layout/>" + plot + "</c:plotArea>";
  if (c.Flags & kChartLegend) chart += "<c:legend><c:legendPos val=\"r\"/><c:overlay val=\"0\"/></c:legend>";
  chart += "<c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";

  // Anchor columns count from 0. With 3 series the data fills columns 0 to 3, the chart starts at
  // column 5 and one column stays free between them. It spans 7 columns and 18 rows; the zero
  // offsets and sizes in xfrm leave the placement to the anchor.
  std::string drawing = std::string(kHead) +
                        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"" +
                        kA + "\"><xdr:twoCellAnchor><xdr:from><xdr:col>" + std::to_string(series + 2) +
                        "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
                        "<xdr:to><xdr:col>" + std::to_string(series + 9) +
                        "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>18</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
                        "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/>"
                        "</xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm>"
                        "<a:graphic><a:graphicData uri=\"" + kC + "\"><c:chart xmlns:c=\"" + kC + "\" xmlns:r=\"" + kRel +
                        "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";

  ZipWriter zip;
  // The part names here, with a leading slash, must match the names added to the archive below.
  // Relationship parts are covered by the default for their extension.
  zip.Add("[Content_Types].xml",
          std::string(kHead) +
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
              "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"
              "<Override PartName=\"/xl/charts/chart1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"
              "</Types>");
  // A reader starts here and follows the links from workbook to sheet, drawing and chart; a broken
  // link loses what lies behind it.
  zip.Add("_rels/.rels", std::string(kHead) + "<Relationships xmlns=\"" + kPkgRel + "\"><Relationship Id=\"rId1\" Type=\"" +
                             kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  // The sheet name is the one used in the chart's cell references, so renaming it here alone would
  // cut the chart off from its data.
  zip.Add("xl/workbook.xml", std::string(kHead) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
                                 "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
  zip.Add("xl/_rels/workbook.xml.rels", std::string(kHead) + "<Relationships xmlns=\"" + kPkgRel +
                                            "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                                            "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
  zip.Add("xl/worksheets/sheet1.xml", sheet);
  // Targets are relative to the folder of the part that owns the relationships, here
  // xl/worksheets, hence the step up to reach xl/drawings.
  zip.Add("xl/worksheets/_rels/sheet1.xml.rels", std::string(kHead) + "<Relationships xmlns=\"" + kPkgRel +
                                                     "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                                                     "/drawing\" Target=\"../drawings/drawing1.xml\"/></Relationships>");
  zip.Add("xl/drawings/drawing1.xml", drawing);
  zip.Add("xl/drawings/_rels/drawing1.xml.rels", std::string(kHead) + "<Relationships xmlns=\"" + kPkgRel +
                                                     "\"><Relationship Id=\"rId1\" Type=\"" + kRel +
                                                     "/chart\" Target=\"../charts/chart1.xml\"/></Relationships>");
  zip.Add("xl/charts/chart1.xml", chart);
  return zip.Finish();
}

}  // namespace docbrg
