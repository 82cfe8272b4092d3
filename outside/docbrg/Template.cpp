// Template filling: marks {{Name}} take the values; a table row of the
// document holding marks {{Table.Column}} is repeated once per row of that
// table. Marks are matched in the document's XML, so a mark must be typed in
// one go (not split by a change of formatting inside it).
#include <algorithm>
#include <cstring>

#include "outside/docbrg/DocInternal.h"

namespace docbrg {

namespace {

struct Names {
  std::map<std::string, std::string> Values;  // mark name (UTF-8) -> escaped value
  struct Table {
    std::map<std::string, int> Columns;
    const OexpTableEntry* Entry;
  };
  std::map<std::string, Table> Tables;
};

Names Collect(const OexpTemplateRecord& r) {
  Names n;
  for (int i = 0; r.Values && i < r.ValueCount; ++i)
    if (r.Values[i].Name) n.Values[Utf8(r.Values[i].Name)] = XmlText(r.Values[i].Value);
  for (int i = 0; r.Tables && i < r.TableCount; ++i) {
    const OexpTableEntry& e = r.Tables[i];
    if (!e.Name) continue;
    Names::Table t{{}, &e};
    for (int c = 0; e.ColumnNames && c < e.ColumnCount; ++c)
      if (e.ColumnNames[c]) t.Columns[Utf8(e.ColumnNames[c])] = c;
    n.Tables[Utf8(e.Name)] = std::move(t);
  }
  return n;
}

std::string CellValue(const Names::Table& t, int row, const std::string& column) {
  auto c = t.Columns.find(column);
  if (c == t.Columns.end() || row >= t.Entry->RowCount || !t.Entry->Rows) return {};
  const OexpRowEntry& r = t.Entry->Rows[row];
  for (int i = 0; r.Cells && i < r.CellCount; ++i)
    if (r.Cells[i].Column == c->second) return XmlText(r.Cells[i].Value);
  return {};
}

// Replaces every mark by what answer gives; a mark it does not know stays.
template <class Answer>
std::string ReplaceMarks(const std::string& s, Answer&& answer) {
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t open = s.find("{{", from);
    if (open == std::string::npos) break;
    size_t close = s.find("}}", open + 2);
    if (close == std::string::npos) break;
    out.append(s, from, open - from);
    std::string value;
    if (answer(s.substr(open + 2, close - open - 2), value)) {
      out += value;
    } else {
      out.append(s, open, close + 2 - open);
    }
    from = close + 2;
  }
  out.append(s, from, std::string::npos);
  return out;
}

// The table a row's marks name: the part before the point of its first
// mark that names a known table.
const Names::Table* RowTable(const Names& n, const std::string& row, std::string& name) {
  size_t at = 0;
  while ((at = row.find("{{", at)) != std::string::npos) {
    size_t close = row.find("}}", at);
    if (close == std::string::npos) break;
    std::string mark = row.substr(at + 2, close - at - 2);
    size_t dot = mark.find('.');
    if (dot != std::string::npos) {
      auto t = n.Tables.find(mark.substr(0, dot));
      if (t != n.Tables.end()) {
        name = t->first;
        return &t->second;
      }
    }
    at = close + 2;
  }
  return nullptr;
}

std::string FillXml(const std::string& xml, const Names& n, const std::string& rowOpen, const std::string& rowClose) {
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t open = xml.find(rowOpen, from);
    // The tag itself, not a longer name that starts alike (w:trPr).
    while (open != std::string::npos && xml[open + rowOpen.size()] != '>' && xml[open + rowOpen.size()] != ' ')
      open = xml.find(rowOpen, open + 1);
    if (open == std::string::npos) break;
    size_t close = xml.find(rowClose, open);
    if (close == std::string::npos) break;
    close += rowClose.size();
    out.append(xml, from, open - from);
    std::string row = xml.substr(open, close - open), name;
    if (const Names::Table* t = RowTable(n, row, name)) {
      for (int r = 0; r < t->Entry->RowCount; ++r)
        out += ReplaceMarks(row, [&](const std::string& mark, std::string& value) {
          if (mark.compare(0, name.size() + 1, name + ".") != 0) return false;
          value = CellValue(*t, r, mark.substr(name.size() + 1));
          return true;
        });
    } else {
      out += row;
    }
    from = close;
  }
  out.append(xml, from, std::string::npos);
  return ReplaceMarks(out, [&](const std::string& mark, std::string& value) {
    auto v = n.Values.find(mark);
    if (v == n.Values.end()) return false;
    value = v->second;
    return true;
  });
}

bool EndsWith(const std::string& s, const char* tail) {
  size_t n = strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

bool FillTemplate(const std::string& templ, const OexpTemplateRecord& values, std::string& out) {
  Names n = Collect(values);
  std::map<std::string, std::string> entries;
  std::vector<std::string> order;
  if (!ReadZip(templ, entries, order)) {
    if (templ.compare(0, 5, "<?xml") != 0 && templ.compare(0, 1, "<") != 0) return false;
    out = FillXml(templ, n, "<row", "</row>");
    return true;
  }
  ZipWriter zip;
  for (const std::string& name : order) {
    std::string data = entries[name];
    if (name == "word/document.xml" || (name.compare(0, 5, "word/") == 0 && (name.find("/header") != std::string::npos ||
                                                                            name.find("/footer") != std::string::npos)))
      data = FillXml(data, n, "<w:tr", "</w:tr>");
    else if (name == "content.xml" || name == "styles.xml")
      data = FillXml(data, n, "<table:table-row", "</table:table-row>");
    else if (name.compare(0, 14, "xl/worksheets/") == 0 && EndsWith(name, ".xml"))
      data = FillXml(data, n, "<row", "</row>");
    else if (name == "xl/sharedStrings.xml")
      data = FillXml(data, n, "<si", "</si>");
    zip.Add(name, data);
  }
  out = zip.Finish();
  return true;
}

}  // namespace docbrg
