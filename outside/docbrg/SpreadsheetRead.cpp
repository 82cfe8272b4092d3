// Spreadsheet documents from files: the sheets, values, number formats,
// fonts, fills, alignment, merges and sizes of a workbook (.xlsx), and the
// sheets and values of an OpenDocument spreadsheet (.ods). The XML is read by expat.
#include <expat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/docbrg/SpreadsheetModel.h"

namespace docbrg {

namespace {

// A small tree of one XML part; names keep their prefixes.
struct Node {
  std::string Name, Text;
  std::vector<std::pair<std::string, std::string>> Attrs;
  // Owning pointers keep each node at a fixed address while the list grows, so Parent and the
  // parser's current position stay valid. Parent is only a back link and owns nothing.
  std::vector<std::unique_ptr<Node>> Kids;
  Node* Parent = nullptr;
  // Null means the attribute is absent, which lets callers tell a missing setting from an empty
  // one. Get below turns absence into an empty string, which atoi and atof then read as 0.
  const char* Attr(const char* name) const {
    for (const auto& [k, v] : Attrs)
      if (k == name) return v.c_str();
    return nullptr;
  }
  std::string Get(const char* name) const {
    const char* v = Attr(name);
    return v ? v : "";
  }
  // Looks at direct children only and keeps document order. The pointers belong to the tree and
  // die with it.
  std::vector<const Node*> All(const char* name) const {
    std::vector<const Node*> out;
    for (const auto& k : Kids)
      if (k->Name == name) out.push_back(k.get());
    return out;
  }
  const Node* First(const char* name) const {
    for (const auto& k : Kids)
      if (k->Name == name) return k.get();
    return nullptr;
  }
  // The text of the element and all below it.
  std::string AllText() const {
    std::string s = Text;
    for (const auto& k : Kids) s += k->AllText();
    return s;
  }
};

// Names lose a prefix when asked: xlsx parts are read without them.
std::unique_ptr<Node> Parse(const std::string& xml, bool stripPrefix) {
  // At is the innermost open element: the start handler moves it down, the end handler moves it
  // up, and text goes to wherever it points.
  struct State {
    Node* At;
    bool Strip;
  };
  // A nameless node above the document element, so callers must first step into that element by
  // name, such as "workbook" or "sst".
  auto root = std::make_unique<Node>();
  State st{root.get(), stripPrefix};
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &st);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* name, const XML_Char** attrs) {
        auto* s = static_cast<State*>(u);
        auto n = std::make_unique<Node>();
        // With stripping on, "x:row" becomes "row", so lookups work whichever prefix the writer of
        // the file chose.
        auto local = [&](const char* x) {
          const char* colon = s->Strip ? strchr(x, ':') : nullptr;
          return std::string(colon ? colon + 1 : x);
        };
        n->Name = local(name);
        // Attribute names are stored with their prefixes even when element names are stripped; the
        // search for a sheet's relation id relies on this. Expat passes names and values
        // alternately, ending with a null.
        for (int i = 0; attrs[i]; i += 2) n->Attrs.emplace_back(attrs[i], attrs[i + 1]);
        n->Parent = s->At;
        s->At->Kids.push_back(std::move(n));
        // The node was moved into the list just before, so it has to be reached through the list
        // from here on.
        s->At = s->At->Kids.back().get();
      },
      [](void* u, const XML_Char*) {
        auto* s = static_cast<State*>(u);
        s->At = s->At->Parent;
      });
  // Expat may hand over one run of text in several pieces, so each piece is appended rather than
  // assigned.
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* text, int len) {
    static_cast<State*>(u)->At->Text.append(text, size_t(len));
  });
  // The final 1 says that this is the whole input. Expat reports an error for input without any
  // element, so a part absent from the archive, looked up as an empty string, ends as a null tree.
  // The readers use that to pass over optional parts.
  bool ok = XML_Parse(p, xml.data(), int(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok ? std::move(root) : nullptr;
}

// Follows the first child of each given name and stops with null at the first gap, so one test at
// the end covers the whole chain.
const Node* Path(const Node* n, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (!n) return nullptr;
    n = n->First(name);
  }
  return n;
}

// "B7" to column 1 and row 6.
bool ParseRef(const std::string& ref, int32_t& col, int32_t& row) {
  // For "B7" the letters end at i = 1: "B" gives column 1, and "7" gives 7 - 1 = row 6. A
  // reference without digits yields row -1 and is refused. Both outputs are written even when the
  // result is false.
  size_t i = 0;
  while (i < ref.size() && isalpha(static_cast<unsigned char>(ref[i]))) ++i;
  col = ColumnFromName(ref.substr(0, i));
  row = atoi(ref.c_str() + i) - 1;
  return col >= 0 && row >= 0 && row < kSsMaxRows;
}

// Eight digits carry alpha first, which is dropped. "FFFF8000" becomes FF8000, and swapping red
// and blue gives 0x0080FF, the Windows order. A null node or a missing rgb gives 0, black.
uint32_t ColourOf(const Node* n) {
  std::string rgb = n ? n->Get("rgb") : "";
  if (rgb.size() == 8) rgb = rgb.substr(2);
  uint32_t v = uint32_t(strtoul(rgb.c_str(), nullptr, 16));
  return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

// The content type a number format shows its numbers as.
int32_t TypeOfFormat(const std::string& f, int32_t builtin) {
  // Built-in ids are settled by number before the code is looked at, because some of them, such as
  // 45 to 47, arrive here with an empty code.
  if ((builtin >= 14 && builtin <= 17) || builtin == 22) return builtin == 22 ? kSsDateTime : kSsDate;
  if ((builtin >= 18 && builtin <= 21) || (builtin >= 45 && builtin <= 47)) return kSsTime;
  if (f.empty()) return kSsNumber;
  // Quoted literals are left out so that their letters don't count as date or time marks: 0 "days"
  // stays a number.
  std::string plain;
  bool quoted = false;
  for (char c : f) {
    if (c == '"') quoted = !quoted;
    else if (!quoted) plain += char(tolower(c));
  }
  if (plain.find("general") != std::string::npos) return kSsNumber;
  // The letter m can mean month or minute, so it decides nothing; d or y marks a date, h or s a
  // time. "dd.mm.yyyy hh:mm" has both and gives kSsDateTime.
  bool date = plain.find_first_of("dy") != std::string::npos, time = plain.find_first_of("hs") != std::string::npos;
  return date && time ? kSsDateTime : date ? kSsDate : time ? kSsTime : kSsNumber;
}

SsBorder BorderOf(const Node* n) {
  SsBorder b;
  std::string s = n ? n->Get("style") : "";
  if (s.empty() || s == "none") return b;
  // The first letter is left off so that "dashed" and "mediumDashed" both match. Dashes are tested
  // first, so "dashDot" counts as dashed; other named styles, such as "double", become solid.
  b.Style = s.find("ash") != std::string::npos ? 2 : s.find("ot") != std::string::npos ? 3 : 1;
  b.Width = s == "medium" || s == "mediumDashed" ? 2 : s == "thick" ? 3 : 1;
  b.Colour = ColourOf(n->First("color"));
  return b;
}

}  // namespace

// Shared strings and styles are read before the sheets, since cells refer to both by index.
// Results are added to the book as they are read, so after a failure it may already hold looks and
// earlier sheets.
bool ReadXlsxBook(const std::string& data, SsBook& book, std::string& error) {
  std::map<std::string, std::string> parts;
  std::vector<std::string> order;
  if (!ReadZip(data, parts, order) || !parts.count("xl/workbook.xml")) return error = "not a workbook", false;
  auto workbook = Parse(parts["xl/workbook.xml"], true);
  if (!workbook) return error = "the workbook cannot be read", false;
  // Sheet targets by relation id.
  std::map<std::string, std::string> targets;
  if (auto rels = Parse(parts["xl/_rels/workbook.xml.rels"], true))
    if (const Node* r = rels->First("Relationships"))
      for (const Node* rel : r->All("Relationship")) {
        // Targets are usually relative to xl: "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml". An absolute "/xl/..." only loses its slash, which makes it
        // match the archive's names.
        std::string t = rel->Get("Target");
        targets[rel->Get("Id")] = t.rfind("/xl/", 0) == 0 ? t.substr(1) : "xl/" + t;
      }
  std::vector<std::string> shared;
  if (auto sst = Parse(parts["xl/sharedStrings.xml"], true))
    if (const Node* s = sst->First("sst"))
      for (const Node* si : s->All("si")) {
        // An item holds either one plain t or several formatted runs r, whose texts are joined
        // without their formatting. Empty items are stored too, because cells refer to strings by
        // position.
        std::string text;
        if (const Node* t = si->First("t")) text = t->Text;
        for (const Node* r : si->All("r"))
          if (const Node* t = r->First("t")) text += t->Text;
        shared.push_back(text);
      }
  // The looks of the cell formats, by xf index.
  std::vector<int32_t> looks;
  // Runs parallel to looks, with one entry per xf. The type can't be taken from the look instead:
  // an xf without a format code still has a type here, while its look keeps FormatType at
  // kSsEmpty.
  std::vector<int32_t> formatTypes;
  if (auto st = Parse(parts["xl/styles.xml"], true); st && st->First("styleSheet")) {
    const Node* ss = st->First("styleSheet");
    std::map<int, std::string> codes;
    if (const Node* f = ss->First("numFmts"))
      for (const Node* n : f->All("numFmt")) codes[atoi(n->Get("numFmtId").c_str())] = n->Get("formatCode");
    auto list = [&](const char* outer, const char* inner) {
      const Node* o = ss->First(outer);
      return o ? o->All(inner) : std::vector<const Node*>{};
    };
    auto fonts = list("fonts", "font"), fills = list("fills", "fill"), borders = list("borders", "border");
    for (const Node* xf : list("cellXfs", "xf")) {
      SsLook l;
      // A missing id reads as 0, which leaves the format empty, meaning general. Codes defined in
      // the file are tried before the built-in ones.
      int id = atoi(xf->Get("numFmtId").c_str());
      if (codes.count(id)) l.Format = codes[id];
      else if (id >= 14 && id <= 22) l.Format = id == 22 ? "dd.mm.yyyy hh:mm" : id >= 18 ? "hh:mm:ss" : "dd.mm.yyyy";
      else if (id == 1) l.Format = "0";
      else if (id == 2) l.Format = "0.00";
      else if (id == 3) l.Format = "#,##0";
      else if (id == 4) l.Format = "#,##0.00";
      else if (id == 9) l.Format = "0%";
      else if (id == 10) l.Format = "0.00%";
      int32_t type = TypeOfFormat(l.Format, id);
      if (!l.Format.empty()) l.FormatType = type;
      // A negative index turns into a huge size_t, so the single comparison with the list size
      // refuses it as well. The fill, border, xf and shared string indexes work the same way.
      size_t font = size_t(atoi(xf->Get("fontId").c_str()));
      if (font < fonts.size()) {
        const Node* f = fonts[font];
        if (const Node* n = f->First("name")) l.Face = n->Get("val");
        if (const Node* n = f->First("sz")) l.Size = atof(n->Get("val").c_str());
        // The bare element, without val, means bold is on; only an explicit "0" or "false" turns
        // it off.
        if (const Node* b = f->First("b")) l.Bold = b->Get("val") != "0" && b->Get("val") != "false";
        if (const Node* i = f->First("i")) l.Italic = i->Get("val") != "0" && i->Get("val") != "false";
        // Only colours given directly as rgb are taken; a theme or indexed colour leaves HasColour
        // false.
        if (const Node* c = f->First("color"); c && c->Attr("rgb")) l.HasColour = true, l.Colour = ColourOf(c);
        if (const Node* c = f->First("charset")) l.CharSet = atoi(c->Get("val").c_str());
        // Plain Arial 10 is treated as the default font and cleared, so such formats share a look
        // with those that name no font.
        if (l.Face == "Arial" && l.Size == 10 && !l.Bold && !l.Italic && !l.HasColour) l.Face.clear(), l.Size = 0;
      }
      // In a solid pattern fill the visible colour is the foreground one, hence fgColor. Other
      // patterns leave the look unfilled.
      size_t fill = size_t(atoi(xf->Get("fillId").c_str()));
      if (fill < fills.size())
        if (const Node* p = fills[fill]->First("patternFill"); p && p->Get("patternType") == "solid")
          if (const Node* c = p->First("fgColor"); c && c->Attr("rgb")) l.HasFill = true, l.Fill = ColourOf(c);
      size_t border = size_t(atoi(xf->Get("borderId").c_str()));
      if (border < borders.size()) {
        const Node* b = borders[border];
        l.Left = BorderOf(b->First("left"));
        l.Right = BorderOf(b->First("right"));
        l.Top = BorderOf(b->First("top"));
        l.Bottom = BorderOf(b->First("bottom"));
      }
      if (const Node* a = xf->First("alignment")) {
        std::string h = a->Get("horizontal"), v = a->Get("vertical");
        l.HAlign = h == "left" ? 1 : h == "center" ? 2 : h == "right" ? 3 : 0;
        l.VAlign = v == "top" ? 1 : v == "center" ? 2 : v == "bottom" ? 3 : 0;
        l.Wrap = a->Get("wrapText") == "1" || a->Get("wrapText") == "true";
      }
      // Several xfs may get the same look index, but each still pushes one entry, so that a cell's
      // s attribute can index the list directly.
      looks.push_back(book.LookOf(l));
      formatTypes.push_back(type);
    }
  }
  const Node* sheetsNode = Path(workbook.get(), {"workbook", "sheets"});
  if (!sheetsNode) return error = "the workbook lists no sheets", false;
  for (const Node* sh : sheetsNode->All("sheet")) {
    SsSheet sheet;
    sheet.Name = sh->Get("name");
    // The prefix of the relation id is the file's own choice, commonly "r:id", so the attribute is
    // found by its ":id" ending. "sheetId" has no colon and doesn't match.
    std::string rid;
    for (const auto& [k, v] : sh->Attrs)
      if (k.size() >= 3 && k.compare(k.size() - 3, 3, ":id") == 0) rid = v;
    // An unknown relation id leads to an empty part and so to a null tree. One sheet without a
    // worksheet element fails the whole read.
    auto part = Parse(parts[targets[rid]], true);
    const Node* ws = part ? part->First("worksheet") : nullptr;
    if (!ws) return error = "a sheet cannot be read", false;
    // One col element covers a range counted from 1: min 2 and max 4 set the widths of columns 1,
    // 2 and 3 here. The upper limit stops an oversized max from filling the map.
    if (const Node* cols = ws->First("cols"))
      for (const Node* c : cols->All("col"))
        if (c->Attr("width"))
          for (int i = atoi(c->Get("min").c_str()); i <= atoi(c->Get("max").c_str()) && i <= kSsMaxCols && i >= 1; ++i)
            sheet.Widths[i - 1] = atof(c->Get("width").c_str());
    // The splits count columns and rows only when the pane is frozen; for a plain split they are
    // distances, so that state is ignored.
    if (const Node* pane = Path(ws, {"sheetViews", "sheetView", "pane"}); pane && pane->Get("state") == "frozen") {
      sheet.FreezeCols = atoi(pane->Get("xSplit").c_str());
      sheet.FreezeRows = atoi(pane->Get("ySplit").c_str());
    }
    if (const Node* rows = ws->First("sheetData"))
      for (const Node* r : rows->All("row")) {
        if (r->Attr("ht") && r->Attr("r")) sheet.Heights[atoi(r->Get("r").c_str()) - 1] = atof(r->Get("ht").c_str());
        for (const Node* c : r->All("c")) {
          int32_t col, row;
          if (!ParseRef(c->Get("r"), col, row)) continue;
          SsCell cell;
          // A cell without s uses xf 0, as the format defines; an index beyond the list leaves the
          // plain look.
          size_t xf = size_t(atoi(c->Get("s").c_str()));
          if (xf < looks.size()) cell.Look = looks[xf];
          std::string t = c->Get("t");
          const Node* v = c->First("v");
          // The t attribute decides how v is read: for "s" it is an index into the shared strings,
          // and an index out of range gives empty text.
          if (t == "s" && v) {
            size_t i = size_t(atoi(v->Text.c_str()));
            cell.Type = kSsText;
            cell.Text = i < shared.size() ? shared[i] : "";
          } else if (t == "inlineStr" || t == "str") {
            cell.Type = kSsText;
            // Inline strings keep their text under is, possibly in runs; a formula's text result
            // comes in v instead.
            const Node* is = c->First("is");
            cell.Text = is ? is->AllText() : v ? v->Text : "";
          } else if (t == "b" && v) {
            cell.Type = kSsLogical;
            cell.Number = atoi(v->Text.c_str()) != 0;
          } else if (v && (t.empty() || t == "n")) {
            cell.Number = strtod(v->Text.c_str(), nullptr);
            // The file stores dates as ordinary numbers, so only the cell's format tells them
            // apart: 45000 under "dd.mm.yyyy" becomes a kSsDate.
            cell.Type = xf < formatTypes.size() ? formatTypes[xf] : kSsNumber;
          }
          // Cells without a value are stored as well, with type kSsEmpty, so that their fill and
          // borders are kept.
          sheet.Cells[CellKey(col, row)] = std::move(cell);
        }
      }
    if (const Node* merges = ws->First("mergeCells"))
      for (const Node* m : merges->All("mergeCell")) {
        // "B2:D5" parses to columns 1 to 3 and rows 1 to 4, giving the area {1, 1, 3, 4}. Both
        // ends are inclusive, hence the + 1.
        std::string ref = m->Get("ref");
        size_t colon = ref.find(':');
        int32_t c1, r1, c2, r2;
        if (colon != std::string::npos && ParseRef(ref.substr(0, colon), c1, r1) && ParseRef(ref.substr(colon + 1), c2, r2))
          sheet.Merged.push_back(SsArea{c1, r1, c2 - c1 + 1, r2 - r1 + 1});
      }
    if (const Node* m = ws->First("pageMargins")) {
      static const char* sides[4] = {"left", "top", "right", "bottom"};
      // The file gives inches and the sheet keeps centimetres rounded to thousandths: 0.7 becomes
      // 1.778. A side that is absent keeps its default of 2.
      for (int i = 0; i < 4; ++i)
        if (m->Attr(sides[i])) sheet.Margins[i] = std::round(atof(m->Get(sides[i]).c_str()) * 2.54 * 1000) / 1000;
    }
    if (const Node* p = ws->First("pageSetup")) {
      if (p->Attr("scale")) sheet.Scale = atof(p->Get("scale").c_str());
      sheet.Landscape = p->Get("orientation") == "landscape";
    }
    book.Sheets.push_back(std::move(sheet));
  }
  return true;
}

// Prefixes are kept in this format, and elements are matched by their customary full names such as
// "table:table". No styles are read, so every cell has look 0.
bool ReadOdsBook(const std::string& data, SsBook& book, std::string& error) {
  std::map<std::string, std::string> parts;
  std::vector<std::string> order;
  if (!ReadZip(data, parts, order) || !parts.count("content.xml")) return error = "not a spreadsheet", false;
  auto content = Parse(parts["content.xml"], false);
  const Node* body = content ? Path(content.get(), {"office:document-content", "office:body", "office:spreadsheet"}) : nullptr;
  if (!body) return error = "the spreadsheet cannot be read", false;
  for (const Node* t : body->All("table:table")) {
    SsSheet sheet;
    sheet.Name = t->Get("table:name");
    int32_t row = 0;
    // Header rows and row groups wrap their rows in another element, so the rows are first
    // gathered into one list in document order. Rows carry no numbers; their position comes from
    // counting.
    std::vector<const Node*> rows;
    for (const auto& k : t->Kids) {
      if (k->Name == "table:table-row") rows.push_back(k.get());
      if (k->Name == "table:table-header-rows" || k->Name == "table:table-row-group")
        for (const Node* r : k->All("table:table-row")) rows.push_back(r);
    }
    for (const Node* r : rows) {
      // A missing repeat count reads as 0 and is raised to 1, so that each row element advances
      // the position.
      int32_t repeat = std::max(1, atoi(r->Get("table:number-rows-repeated").c_str()));
      int32_t col = 0;
      for (const auto& k : r->Kids) {
        // Cells hidden under a merge count too, since they take up column positions; skipping them
        // would shift the cells to their right.
        if (k->Name != "table:table-cell" && k->Name != "table:covered-table-cell") continue;
        int32_t across = std::max(1, atoi(k->Get("table:number-columns-repeated").c_str()));
        std::string type = k->Get("office:value-type");
        if (!type.empty() && repeat == 1) {
          // A repeated cell is written out at most 1024 times and never past the last column,
          // while col below still advances by the full count.
          for (int32_t i = 0; i < across && col + i < kSsMaxCols && i < 1024; ++i) {
            SsCell c;
            if (type == "string") {
              c.Type = kSsText;
              for (const Node* p : k->All("text:p")) c.Text += (c.Text.empty() ? "" : "\n") + p->AllText();
            } else if (type == "boolean") {
              c.Type = kSsLogical;
              c.Number = k->Get("office:boolean-value") == "true";
            } else if (type == "date") {
              std::string v = k->Get("office:date-value");
              int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0;
              // The number of fields read tells the kinds apart. "2024-03-05" gives 3 and a
              // kSsDate; "2024-03-05T06:00:00" gives 6 and a kSsDateTime with 21600 / 86400 = 0.25
              // added. A date that ReadDate refuses leaves no cell.
              int got = sscanf(v.c_str(), "%d-%d-%dT%d:%d:%d", &y, &m, &d, &hh, &mm, &ss);
              double serial = 0;
              if (!ReadDate(std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(y), serial)) continue;
              c.Type = got > 3 ? kSsDateTime : kSsDate;
              c.Number = serial + (hh * 3600 + mm * 60 + ss) / 86400.0;
            } else if (type == "time") {
              int hh = 0, mm = 0, ss = 0;
              // "PT12H30M00S" gives 45000 seconds, stored as about 0.5208 of a day.
              sscanf(k->Get("office:time-value").c_str(), "PT%dH%dM%dS", &hh, &mm, &ss);
              c.Type = kSsTime;
              c.Number = (hh * 3600 + mm * 60 + ss) / 86400.0;
            } else {
              // Every remaining value type, percentages and currencies included, is kept as a
              // plain number.
              c.Type = kSsNumber;
              c.Number = strtod(k->Get("office:value").c_str(), nullptr);
            }
            sheet.Cells[CellKey(col + i, row)] = c;
          }
        }
        // A missing span reads as 0 and counts as 1. Only the repeat count moves col on, because
        // the cells covered by the merge follow as elements of their own.
        int32_t cs = atoi(k->Get("table:number-columns-spanned").c_str()), rs = atoi(k->Get("table:number-rows-spanned").c_str());
        if (cs > 1 || rs > 1) sheet.Merged.push_back(SsArea{col, row, std::max(cs, 1), std::max(rs, 1)});
        col += across;
      }
      row += repeat;
      if (row >= kSsMaxRows) break;
    }
    book.Sheets.push_back(std::move(sheet));
  }
  return true;
}

//--- Shared helpers of the spreadsheet entries

int32_t SsBook::LookOf(const SsLook& look) {
  // Looks are only ever appended, so indexes already given to cells stay valid. An equal look is
  // reused, which keeps the list short but compares against the whole list when the look is new.
  for (size_t i = Looks.size(); i-- > 0;)
    if (Looks[i] == look) return int32_t(i);
  Looks.push_back(look);
  return int32_t(Looks.size() - 1);
}

std::string Utf8To1251(const std::string& utf8) {
  // Pure ASCII has the same bytes in both encodings and returns at once. That covers the empty
  // string too, which the conversion calls below would reject because of its zero length.
  size_t i = 0;
  while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
  if (i == utf8.size()) return utf8;
  // Each conversion runs twice, first to measure and then to fill a buffer of that size.
  // Characters that 1251 lacks are replaced by the system's default character.
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), w.data(), n);
  int m = WideCharToMultiByte(1251, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(m), '\0');
  WideCharToMultiByte(1251, 0, w.data(), n, s.data(), m, nullptr, nullptr);
  return s;
}

int32_t ColumnFromName(const std::string& letters) {
  // Three letters are enough for the last column, and the limit also keeps the sum below from
  // overflowing.
  if (letters.empty() || letters.size() > 3) return -1;
  int32_t n = 0;
  for (char c : letters) {
    c = char(toupper(static_cast<unsigned char>(c)));
    if (c < 'A' || c > 'Z') return -1;
    // Base 26 with digits from 1 to 26: "AB" is 1 * 26 + 2 = 28, so index 27. "XFD" gives 16384
    // and is the last name accepted.
    n = n * 26 + (c - 'A' + 1);
  }
  return n <= kSsMaxCols ? n - 1 : -1;
}

std::string ShownText(const SsCell& c) {
  char b[64];
  auto date = [&](double serial) {
    std::string iso = IsoDate(std::floor(serial));  // yyyy-mm-dd
    return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4);
  };
  auto time = [&](double serial) {
    // Taking the floor leaves the part of the day even for negative serials: 0.25 gives 21600
    // seconds, "06:00:00". The remainder keeps a value rounded up to 86400 from showing as
    // 24:00:00.
    int32_t secs = int32_t(std::lround((serial - std::floor(serial)) * 86400.0)) % 86400;
    snprintf(b, sizeof b, "%02d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
    return std::string(b);
  };
  switch (c.Type) {
    case kSsText: return c.Text;
    case kSsLogical: return c.Number ? "TRUE" : "FALSE";
    case kSsDate: return date(c.Number);
    case kSsTime: return time(c.Number);
    case kSsDateTime: return date(c.Number) + " " + time(c.Number);
    case kSsEmpty: return {};
  }
  return Num(c.Number);
}

}  // namespace docbrg
