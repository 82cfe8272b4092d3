// Chart templates: each chart of the document whose object name (the name
// the office program shows for the drawing object) is the name of an entry
// takes that entry's data; its look stays the template's. Office Open XML
// charts (.xlsx, .docx) get their series with the data written in; an
// OpenDocument chart (.ods, .odt) gets its own table of the data and series
// drawn from it.
#include <algorithm>
#include <cstring>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

namespace {

// The value of attribute name in the element that starts at `at`.
std::string Attribute(const std::string& xml, size_t at, const std::string& name) {
  size_t end = xml.find('>', at);
  std::string key = " " + name + "=\"";
  size_t a = xml.find(key, at);
  if (a == std::string::npos || a > end) return {};
  a += key.size();
  size_t b = xml.find('"', a);
  return b == std::string::npos ? std::string() : xml.substr(a, b - a);
}

// The element `<tag ...>...</tag>` or `<tag .../>` from `at`; npos when none.
size_t ElementEnd(const std::string& xml, size_t at, const std::string& tag) {
  size_t gt = xml.find('>', at);
  if (gt == std::string::npos) return gt;
  if (xml[gt - 1] == '/') return gt + 1;
  size_t close = xml.find("</" + tag + ">", gt);
  return close == std::string::npos ? close : close + tag.size() + 3;
}

// Finds `<tag` followed by a space, '>' or '/'.
size_t FindTag(const std::string& xml, const std::string& tag, size_t from) {
  std::string open = "<" + tag;
  for (size_t at = xml.find(open, from); at != std::string::npos; at = xml.find(open, at + 1)) {
    char next = at + open.size() < xml.size() ? xml[at + open.size()] : 0;
    if (next == ' ' || next == '>' || next == '/') return at;
  }
  return std::string::npos;
}

// Replaces the first element `tag` (whole) in s by what; false when none.
bool ReplaceElement(std::string& s, const std::string& tag, const std::string& what) {
  size_t at = FindTag(s, tag, 0);
  if (at == std::string::npos) return false;
  size_t end = ElementEnd(s, at, tag);
  if (end == std::string::npos) return false;
  s.replace(at, end - at, what);
  return true;
}

// Sets attribute name of the element at `at` (added when missing).
void SetAttribute(std::string& xml, size_t at, const std::string& name, const std::string& value) {
  size_t end = xml.find('>', at);
  std::string key = " " + name + "=\"";
  size_t a = xml.find(key, at);
  if (a != std::string::npos && a < end) {
    a += key.size();
    xml.replace(a, xml.find('"', a) - a, value);
  } else {
    size_t name_end = xml.find_first_of(" />", at + 1);
    xml.insert(name_end, key + value + "\"");
  }
}

void RemoveAttribute(std::string& xml, size_t at, const std::string& name) {
  size_t end = xml.find('>', at);
  std::string key = " " + name + "=\"";
  size_t a = xml.find(key, at);
  if (a == std::string::npos || a > end) return;
  xml.erase(a, xml.find('"', a + key.size()) + 1 - a);
}

// Takes every element `tag` out of xml; first tells where the first stood
// (npos when none).
std::vector<std::string> TakeElements(std::string& xml, const std::string& tag, size_t& first) {
  std::vector<std::string> taken;
  first = std::string::npos;
  for (size_t at; (at = FindTag(xml, tag, 0)) != std::string::npos;) {
    size_t end = ElementEnd(xml, at, tag);
    if (end == std::string::npos) break;
    taken.push_back(xml.substr(at, end - at));
    xml.erase(at, end - at);
    if (first == std::string::npos) first = at;
  }
  return taken;
}

std::string Dir(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A target of a relationship, relative to the folder of its part.
std::string Resolve(const std::string& dir, const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::vector<std::string> parts;
  std::string all = dir + target, piece;
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == '/') {
      if (piece == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!piece.empty() && piece != ".") {
        parts.push_back(piece);
      }
      piece.clear();
    } else {
      piece += all[i];
    }
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

//--- Office Open XML

std::string StrLit(const ChartTable& d) {
  std::string s = "<c:strLit><c:ptCount val=\"" + std::to_string(d.Categories) + "\"/>";
  for (int c = 0; c < d.Categories; ++c)
    s += "<c:pt idx=\"" + std::to_string(c) + "\"><c:v>" + XmlText(d.CategoryName(c)) + "</c:v></c:pt>";
  return s + "</c:strLit>";
}

std::string NumLit(const ChartTable& d, int series) {
  std::string s = "<c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"" + std::to_string(d.Categories) + "\"/>";
  for (int c = 0; c < d.Categories; ++c)
    s += "<c:pt idx=\"" + std::to_string(c) + "\"><c:v>" + Num(d.Value(series, c)) + "</c:v></c:pt>";
  return s + "</c:numLit>";
}

// A series past the template's own takes the look of one of them in another
// colour: every colour of its shape becomes the palette's.
void Recolour(std::string& s, int k) {
  size_t at = FindTag(s, "c:spPr", 0);
  if (at == std::string::npos) return;
  size_t end = ElementEnd(s, at, "c:spPr");
  if (end == std::string::npos) return;
  std::string shape = s.substr(at, end - at);
  const std::string colour = std::string("<a:srgbClr val=\"") + ChartColour(k) + "\"/>";
  for (const char* tag : {"a:schemeClr", "a:srgbClr", "a:sysClr", "a:prstClr"})
    for (size_t c = FindTag(shape, tag, 0); c != std::string::npos; c = FindTag(shape, tag, c + colour.size())) {
      size_t e = ElementEnd(shape, c, tag);
      if (e == std::string::npos) break;
      shape.replace(c, e - c, colour);
    }
  s.replace(at, end - at, shape);
}

// The chart's series are made anew from the data, each in the look of the
// template's series (taken in turn).
std::string FillOoxmlChart(std::string xml, const ChartTable& d) {
  size_t first;
  const std::vector<std::string> looks = TakeElements(xml, "c:ser", first);
  if (looks.empty()) return xml;  // no series to take the look from
  std::string series;
  for (int k = 0; k < d.Series; ++k) {
    std::string s = looks[size_t(k) % looks.size()];
    size_t extensions;
    TakeElements(s, "c:extLst", extensions);  // they may name cells of the template
    if (size_t(k) >= looks.size()) Recolour(s, k);
    ReplaceElement(s, "c:idx", "<c:idx val=\"" + std::to_string(k) + "\"/>");
    ReplaceElement(s, "c:order", "<c:order val=\"" + std::to_string(k) + "\"/>");
    std::string name = "<c:tx><c:v>" + XmlText(d.SeriesName(k)) + "</c:v></c:tx>";
    if (!ReplaceElement(s, "c:tx", name)) s.insert(s.find("/>", s.find("<c:order")) + 2, name);
    bool xy = FindTag(s, "c:yVal", 0) != std::string::npos;
    std::string cat = xy ? "c:xVal" : "c:cat", val = xy ? "c:yVal" : "c:val";
    std::string values = "<" + val + ">" + NumLit(d, k) + "</" + val + ">";
    if (!ReplaceElement(s, val, values)) s.insert(s.rfind("</c:ser>"), values);
    std::string names = "<" + cat + ">" + StrLit(d) + "</" + cat + ">";
    if (!ReplaceElement(s, cat, names)) s.insert(FindTag(s, val, 0), names);
    series += s;
  }
  xml.insert(first, series);
  return xml;
}

// Chart parts by the object names that show them, in the parts holding
// drawing objects (`c:chart` with its relationship, named by the object's
// `cNvPr`/`docPr` before it).
std::map<std::string, std::string> OoxmlCharts(const std::map<std::string, std::string>& entries) {
  std::map<std::string, std::string> charts;
  for (const auto& [path, xml] : entries) {
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".xml") != 0) continue;
    size_t at = FindTag(xml, "c:chart", 0);
    if (at == std::string::npos) continue;
    std::string relsPath = Dir(path) + "_rels/" + path.substr(Dir(path).size()) + ".rels";
    auto rels = entries.find(relsPath);
    if (rels == entries.end()) continue;
    for (; at != std::string::npos; at = FindTag(xml, "c:chart", at + 1)) {
      std::string id = Attribute(xml, at, "r:id");
      size_t named = std::max(xml.rfind("cNvPr ", at) == std::string::npos ? 0 : xml.rfind("cNvPr ", at),
                              xml.rfind("docPr ", at) == std::string::npos ? 0 : xml.rfind("docPr ", at));
      if (id.empty() || !named) continue;
      std::string name = Attribute(xml, named, "name");
      const std::string& r = rels->second;
      for (size_t rel = FindTag(r, "Relationship", 0); rel != std::string::npos; rel = FindTag(r, "Relationship", rel + 1))
        if (Attribute(r, rel, "Id") == id) charts.emplace(name, Resolve(Dir(path), Attribute(r, rel, "Target")));
    }
  }
  return charts;
}

//--- OpenDocument

// A series past the template's own gets a copy of its look's style in a
// colour of the palette (added to styles); the name of the new style.
std::string RecolouredStyle(const std::string& xml, const std::string& name, int k, std::string& styles) {
  for (size_t at = FindTag(xml, "style:style", 0); at != std::string::npos; at = FindTag(xml, "style:style", at + 1)) {
    if (Attribute(xml, at, "style:name") != name) continue;
    size_t end = ElementEnd(xml, at, "style:style");
    if (end == std::string::npos) break;
    std::string style = xml.substr(at, end - at), own = name + "-" + std::to_string(k);
    SetAttribute(style, 0, "style:name", own);
    size_t g = FindTag(style, "style:graphic-properties", 0);
    if (g == std::string::npos) {
      style.insert(style.rfind("</style:style>"), "<style:graphic-properties/>");
      g = FindTag(style, "style:graphic-properties", 0);
    }
    SetAttribute(style, g, "draw:fill-color", std::string("#") + ChartColour(k));
    SetAttribute(style, g, "svg:stroke-color", std::string("#") + ChartColour(k));
    styles += style;
    return own;
  }
  return name;
}

std::string FillOdfChart(std::string xml, const ChartTable& d) {
  const std::string table = "local-table";
  const int last = std::max(1, d.Categories);
  if (!ReplaceElement(xml, "table:table", OdfLocalTable(d))) {
    size_t end = xml.find("</chart:chart>");
    if (end == std::string::npos) return xml;
    xml.insert(end, OdfLocalTable(d));
  }
  size_t plot = FindTag(xml, "chart:plot-area", 0);
  if (plot == std::string::npos) return xml;
  SetAttribute(xml, plot, "table:cell-range-address", OdfRange(table, 0, 0, d.Series, last));
  for (size_t at = FindTag(xml, "chart:categories", 0); at != std::string::npos; at = FindTag(xml, "chart:categories", at + 1))
    SetAttribute(xml, at, "table:cell-range-address", OdfRange(table, 0, 1, 0, last));
  size_t first;
  const std::vector<std::string> looks = TakeElements(xml, "chart:series", first);
  if (looks.empty()) return xml;
  std::string series, styles;
  for (int k = 0; k < d.Series; ++k) {
    std::string s = looks[size_t(k) % looks.size()];
    SetAttribute(s, 0, "chart:values-cell-range-address", OdfRange(table, k + 1, 1, k + 1, last));
    SetAttribute(s, 0, "chart:label-cell-address", OdfRange(table, k + 1, 0, k + 1, 0));
    if (size_t(k) >= looks.size()) {
      std::string style = Attribute(s, 0, "chart:style-name");
      if (!style.empty()) SetAttribute(s, 0, "chart:style-name", RecolouredStyle(xml, style, k, styles));
    }
    for (size_t at = FindTag(s, "chart:domain", 0); at != std::string::npos; at = FindTag(s, "chart:domain", at + 1))
      SetAttribute(s, at, "table:cell-range-address", OdfRange(table, 0, 1, 0, last));
    series += s;
  }
  xml.insert(first, series);
  size_t end = xml.find("</office:automatic-styles>");
  if (end != std::string::npos) xml.insert(end, styles);
  return xml;
}

// Chart objects by frame name (`draw:frame` holding a `draw:object`); the
// frame no longer follows cells of the document (its data is its own now).
std::map<std::string, std::string> OdfCharts(std::string& content, const std::map<std::string, bool>& wanted) {
  std::map<std::string, std::string> charts;
  for (size_t at = FindTag(content, "draw:frame", 0); at != std::string::npos; at = FindTag(content, "draw:frame", at + 1)) {
    std::string name = Attribute(content, at, "draw:name");
    size_t end = ElementEnd(content, at, "draw:frame");
    size_t object = FindTag(content, "draw:object", at);
    if (!wanted.count(name) || object == std::string::npos || object > end) continue;
    std::string href = Attribute(content, object, "xlink:href");
    if (href.compare(0, 2, "./") == 0) href.erase(0, 2);
    if (href.empty()) continue;
    RemoveAttribute(content, object, "draw:notify-on-update-of-ranges");
    charts.emplace(name, href + "/content.xml");
  }
  return charts;
}

}  // namespace

bool FillChartTemplate(const std::string& templ, const OexpChartTemplateRecord& r, std::string& out) {
  std::map<std::string, std::string> entries;
  std::vector<std::string> order;
  if (!ReadZip(templ, entries, order)) return false;
  // The entries by their names as the documents write them.
  std::map<std::string, const OexpChartData*> data;
  std::map<std::string, bool> wanted;
  for (int i = 0; r.Entries && i < r.Count; ++i)
    if (r.Entries[i].Name && r.Entries[i].Data) {
      std::string name = XmlText(r.Entries[i].Name);
      data.emplace(name, r.Entries[i].Data);
      wanted[name] = true;
    }
  std::map<std::string, std::string> charts;
  if (entries.count("content.xml"))
    charts = OdfCharts(entries["content.xml"], wanted);
  else
    charts = OoxmlCharts(entries);
  for (const auto& [name, part] : charts) {
    auto d = data.find(name);
    auto e = entries.find(part);
    if (d == data.end() || e == entries.end()) continue;
    ChartTable table(d->second);
    e->second = part.size() > 12 && part.compare(part.size() - 12, 12, "/content.xml") == 0 ? FillOdfChart(e->second, table)
                                                                                            : FillOoxmlChart(e->second, table);
  }
  ZipWriter zip;
  for (const std::string& name : order) zip.Add(name, entries[name]);
  out = zip.Finish();
  return true;
}

}  // namespace docbrg
