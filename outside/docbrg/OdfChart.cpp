// A chart as an OpenDocument chart object, and the spreadsheet (.ods) that
// holds its data on a sheet with the chart beside it: the chart's series
// are drawn from those cells, so the spreadsheet keeps the chart live.
#include <algorithm>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

namespace {

// A type without a case of its own falls through to a bar chart. OdfChartObject uses the result
// for the chart element and for each series, so the two cannot disagree.
const char* ChartClass(int type) {
  switch (type) {
    case kChartPie: return "chart:circle";
    case kChartXY: return "chart:scatter";
    case kChartArea: return "chart:area";
    case kChartDonut: return "chart:ring";
    case kChartLine: return "chart:line";
    case kChartNet: return "chart:radar";
  }
  return "chart:bar";
}

// The text properties of a font of the record; "" for the reader's own font.
std::string TextProperties(const OexpChartRecord& c, int font) {
  std::string s;
  // Callers pass -1 when a title or axis is absent. That, an index past the font count, or a
  // record without fonts gives an empty string, and the style around it stays valid without text
  // properties.
  if (font >= 0 && font < c.FontCount && c.Fonts) {
    const OexpFont& f = c.Fonts[font];
    s += "<style:text-properties";
    if (f.FaceName && *f.FaceName) s += " fo:font-family=\"" + XmlText(f.FaceName) + "\"";
    if (f.Size > 0) s += " fo:font-size=\"" + Num(f.Size) + "pt\"";
    if (f.Bold) s += " fo:font-weight=\"bold\"";
    if (f.Italic) s += " fo:font-style=\"italic\"";
    if (f.Underline) s += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" style:text-underline-color=\"font-color\"";
    if (f.StrikeOut) s += " style:text-line-through-style=\"solid\"";
    s += "/>";
  }
  return s;
}

// Wraps the font properties in a named chart style. With font -1 the style is still written, so an
// element that refers to the name finds it.
std::string TextStyle(const std::string& name, const OexpChartRecord& c, int font) {
  return "<style:style style:name=\"" + name + "\" style:family=\"chart\"><style:chart-properties "
         "chart:display-label=\"true\"/>" + TextProperties(c, font) + "</style:style>";
}

// No title record or a null text gives nothing at all, while an empty but non-null text still
// gives a title element.
std::string Title(const OexpChartTitle* t, const std::string& style) {
  if (!t || !t->Text) return {};
  return "<chart:title chart:style-name=\"" + style + "\"><text:p>" + XmlText(t->Text) + "</text:p></chart:title>";
}

// Null gives a cell without a type, "" a string cell with an empty paragraph. The table writers
// turn null names into "" first, so label cells stay typed as strings.
std::string Cell(const char* text) {
  if (!text) return "<table:table-cell/>";
  return "<table:table-cell office:value-type=\"string\"><text:p>" + XmlText(text) + "</text:p></table:table-cell>";
}

// The number stands twice: office:value is what a reader calculates with, the paragraph is what it
// shows.
std::string Cell(double x) {
  return "<table:table-cell office:value-type=\"float\" office:value=\"" + Num(x) + "\"><text:p>" + Num(x) +
         "</text:p></table:table-cell>";
}

}  // namespace

// Takes columns and rows from 0 and gives an absolute address, with rows counted from 1. For table
// Sheet1, (0, 0, 2, 3) becomes Sheet1.$A$1:.$C$4, and equal corners give a single cell such as
// Sheet1.$B$1. The table name goes in as it is given.
std::string OdfRange(const std::string& table, int col0, int row0, int col1, int row1) {
  auto at = [](int col, int row) { return "$" + ColumnName(col) + "$" + std::to_string(row + 1); };
  return table + "." + at(col0, row0) + (col0 == col1 && row0 == row1 ? "" : ":." + at(col1, row1));
}

// The chart object's own copy of the data, in the same layout as the sheet: series names in the
// first row, category names in the first column. OdfChartObject's ranges count on that layout.
std::string OdfLocalTable(const ChartTable& d) {
  // A repeat count must be positive, so a chart without series still declares one data column.
  std::string s = "<table:table table:name=\"local-table\"><table:table-header-columns><table:table-column/>"
                  "</table:table-header-columns><table:table-columns><table:table-column table:number-columns-repeated=\"" +
                  std::to_string(std::max(1, d.Series)) + "\"/></table:table-columns>";
  s += "<table:table-header-rows><table:table-row><table:table-cell/>";
  for (int k = 0; k < d.Series; ++k) s += Cell(d.SeriesName(k) ? d.SeriesName(k) : "");
  s += "</table:table-row></table:table-header-rows><table:table-rows>";
  for (int c = 0; c < d.Categories; ++c) {
    s += "<table:table-row>" + Cell(d.CategoryName(c) ? d.CategoryName(c) : "");
    for (int k = 0; k < d.Series; ++k) s += Cell(d.Value(k, c));
    s += "</table:table-row>";
  }
  return s + "</table:table-rows></table:table>";
}

// Styles and plot area grow side by side in two strings, because each element needs a style of its
// own but the styles must stand before the body in the document. Series k takes its values from
// column k + 1, rows 1 to last, and its name from row 0. With 2 series and 3 categories the data
// is A1:C4, and the second series has values C2:C4 and label C1.
std::string OdfChartObject(const OexpChartRecord& c, const std::string& table) {
  ChartTable d(c.Data);
  // At least 1, so that ranges from row 1 to last do not run backwards when there are no
  // categories.
  const int last = std::max(1, d.Categories);
  // Pies and rings have no axes and are coloured by category instead of by series.
  const bool round = c.Type == kChartPie || c.Type == kChartDonut;
  const bool lined = c.Type == kChartLine || c.Type == kChartXY || c.Type == kChartNet;
  std::string styles = "<style:style style:name=\"ch\" style:family=\"chart\"><style:graphic-properties draw:stroke=\"none\"/></style:style>";
  // The plot area carries the chart's switches.
  styles += "<style:style style:name=\"pa\" style:family=\"chart\"><style:chart-properties";
  if (c.Flags & kChart3D) styles += " chart:three-dimensional=\"true\"";
  if (c.Flags & kChartStacked) styles += " chart:stacked=\"true\"";
  if (c.Type == kChartXY) styles += std::string(" chart:lines=\"") + ((c.Flags & kChartLines) ? "true" : "false") + "\"";
  if (lined) styles += std::string(" chart:symbol-type=\"") + ((c.Flags & kChartMarkers) ? "automatic" : "none") + "\"";
  styles += "/></style:style>";
  std::string labels;
  // The value wins when both value and percentage are asked for; the category text is added
  // independently of either.
  if (c.Flags & kChartDataValues) labels += " chart:data-label-number=\"value\"";
  else if (c.Flags & kChartDataPercent) labels += " chart:data-label-number=\"percentage\"";
  if (c.Flags & kChartDataText) labels += " chart:data-label-text=\"true\"";
  // The names se0, se1 and so on are used again by the series loop below, so both loops must
  // number alike.
  for (int k = 0; k < d.Series; ++k) {
    styles += "<style:style style:name=\"se" + std::to_string(k) + "\" style:family=\"chart\"><style:chart-properties" +
              labels + (lined ? std::string(" chart:symbol-type=\"") + ((c.Flags & kChartMarkers) ? "automatic" : "none") + "\"" : "") +
              "/><style:graphic-properties draw:fill-color=\"#" + ChartColour(k) + "\" svg:stroke-color=\"#" +
              ChartColour(k) + "\"" + (lined ? " svg:stroke-width=\"0.08cm\"" : "") + "/>";
    styles += TextProperties(c, c.DataFont) + "</style:style>";
  }
  // One style per category, shared by all series, so a category keeps its colour in every ring of
  // a ring chart.
  if (round)
    for (int p = 0; p < d.Categories; ++p)
      styles += "<style:style style:name=\"dp" + std::to_string(p) +
                "\" style:family=\"chart\"><style:graphic-properties draw:fill-color=\"#" + ChartColour(p) + "\"/></style:style>";
  styles += TextStyle("ti", c, c.Title ? c.Title->Font : -1);
  styles += TextStyle("le", c, c.LegendFont);

  // The range takes in the header row and column, and "both" tells the reader that these hold
  // labels and not values.
  std::string plot = "<chart:plot-area chart:style-name=\"pa\" table:cell-range-address=\"" +
                     OdfRange(table, 0, 0, d.Series, last) + "\" chart:data-source-has-labels=\"both\">";
  if (!round) {
    static const char* dimension[2] = {"x", "y"};
    for (int a = 0; a < 2; ++a) {
      // An axis the record lacks is still written, just without title, font or grid.
      const OexpChartAxis* axis = c.Axes && a < c.AxisCount ? &c.Axes[a] : nullptr;
      std::string name = "ax" + std::to_string(a);
      styles += TextStyle(name, c, axis ? axis->Font : -1);
      plot += std::string("<chart:axis chart:dimension=\"") + dimension[a] + "\" chart:name=\"primary-" + dimension[a] +
              "\" chart:style-name=\"" + name + "\">";
      if (axis && axis->Title && axis->Title->Text) {
        styles += TextStyle(name + "t", c, axis->Title->Font);
        plot += Title(axis->Title, name + "t");
      }
      // Column 0 holds category names for the axis here. A scatter chart reads the same cells as x
      // values through the domain of each series further down.
      if (a == 0 && c.Type != kChartXY)
        plot += "<chart:categories table:cell-range-address=\"" + OdfRange(table, 0, 1, 0, last) + "\"/>";
      // Bit 0 of the axis flags asks for major grid lines, bit 1 for minor ones.
      if (axis && (axis->Flags & 1)) plot += "<chart:grid chart:class=\"major\"/>";
      if (axis && (axis->Flags & 2)) plot += "<chart:grid chart:class=\"minor\"/>";
      plot += "</chart:axis>";
    }
  }
  for (int k = 0; k < d.Series; ++k) {
    plot += "<chart:series chart:style-name=\"se" + std::to_string(k) + "\" chart:class=\"" + ChartClass(c.Type) +
            "\" chart:values-cell-range-address=\"" + OdfRange(table, k + 1, 1, k + 1, last) +
            "\" chart:label-cell-address=\"" + OdfRange(table, k + 1, 0, k + 1, 0) + "\">";
    if (c.Type == kChartXY) plot += "<chart:domain table:cell-range-address=\"" + OdfRange(table, 0, 1, 0, last) + "\"/>";
    // Data points go to the values by position, so one is written for each category, in order.
    if (round)
      for (int p = 0; p < d.Categories; ++p) plot += "<chart:data-point chart:style-name=\"dp" + std::to_string(p) + "\"/>";
    plot += "</chart:series>";
  }
  plot += "<chart:wall/><chart:floor/></chart:plot-area>";

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content";
  s += OdsNamespaces();
  s += "><office:automatic-styles>" + styles + "</office:automatic-styles><office:body><office:chart>";
  s += "<chart:chart svg:width=\"16cm\" svg:height=\"9cm\" chart:class=\"" + std::string(ChartClass(c.Type)) +
       "\" chart:style-name=\"ch\">";
  s += Title(c.Title, "ti");
  if (c.Flags & kChartLegend) s += "<chart:legend chart:legend-position=\"end\" chart:style-name=\"le\"/>";
  // The format expects title, legend, plot area and table in this order.
  s += plot + OdfLocalTable(d) + "</chart:chart></office:chart></office:body></office:document-content>";
  return s;
}

// Builds the sheet and embeds OdfChartObject's document beside it. Both must use the name Sheet1
// and the same cell layout, or the chart's ranges would miss the data.
std::string WriteChartOds(const OexpChartRecord& c) {
  ChartTable d(c.Data);
  const int last = std::max(1, d.Categories);
  // The data on the sheet as the object's table has it; the chart stands in
  // the first row beside the data.
  std::string rows = "<table:table-row><table:table-cell/>";
  for (int k = 0; k < d.Series; ++k) rows += Cell(d.SeriesName(k) ? d.SeriesName(k) : "");
  // The empty cell leaves a gap column between the data and the cell that anchors the chart.
  rows += "<table:table-cell/><table:table-cell><draw:frame draw:name=\"Chart 1\" draw:z-index=\"0\" svg:width=\"16cm\" "
          "svg:height=\"9cm\" svg:x=\"0cm\" svg:y=\"0cm\"><draw:object draw:notify-on-update-of-ranges=\"" +
          OdfRange("Sheet1", 0, 0, d.Series, last) +
          "\" xlink:href=\"./Object 1\" xlink:type=\"simple\" xlink:show=\"embed\" xlink:actuate=\"onLoad\"/>"
          "</draw:frame></table:table-cell></table:table-row>";
  for (int p = 0; p < d.Categories; ++p) {
    rows += "<table:table-row>" + Cell(d.CategoryName(p) ? d.CategoryName(p) : "");
    for (int k = 0; k < d.Series; ++k) rows += Cell(d.Value(k, p));
    rows += "</table:table-row>";
  }
  std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content";
  content += OdsNamespaces();
  // One column for the names, one for each series, the gap and the chart's own: 2 series make 5
  // columns, with the chart in E.
  content += "><office:body><office:spreadsheet><table:table table:name=\"Sheet1\"><table:table-column "
             "table:number-columns-repeated=\"" + std::to_string(d.Series + 3) + "\"/>" + rows +
             "</table:table></office:spreadsheet></office:body></office:document-content>";
  // The entry's directory must match the href "./Object 1" in the frame above. No styles.xml is
  // passed, so the container leaves it out.
  return OdsContainer(content, {}, "application/vnd.oasis.opendocument.spreadsheet",
                      {{"Object 1/content.xml", OdfChartObject(c, "Sheet1")}});
}

}  // namespace docbrg
