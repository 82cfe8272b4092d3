// The tree's own operations and the writer. What is written is well-formed
// whatever the tree holds: names and texts are checked where they enter the
// tree, texts are escaped, and a character that the document's code page lacks
// goes out as a character reference (or as "?" in a comment, where none is
// allowed). Elements read from a file keep their white space as it was;
// elements made through the session are indented.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "outside/trw8evp/XmlDoc.h"

namespace evp::xml {

//--- Nodes

Node* Node::AddChild(std::unique_ptr<Node> child, size_t at) {
  at = std::min(at, children.size());
  child->parent = this;
  Node* added = child.get();
  children.insert(children.begin() + at, std::move(child));
  for (size_t i = at; i < children.size(); ++i) children[i]->index = i;
  return added;
}

std::unique_ptr<Node> Node::Detach() {
  Node* p = parent;
  std::unique_ptr<Node> self = std::move(p->children[index]);
  p->children.erase(p->children.begin() + index);
  for (size_t i = index; i < p->children.size(); ++i) p->children[i]->index = i;
  parent = nullptr;
  return self;
}

int Node::Depth() const {
  int d = 0;
  for (const Node* n = this; n && n->kind == kElement; n = n->parent) ++d;
  return d;
}

int Node::Height() const {
  int h = 0;
  for (auto& c : children)
    if (c->IsElement()) h = std::max(h, c->Height());
  return h + 1;
}

std::unique_ptr<Node> Node::Clone() const {
  auto n = std::make_unique<Node>();
  n->kind = kind;
  n->made = made;
  n->name = name;
  n->value = value;
  n->attrs = attrs;
  n->children.reserve(children.size());
  for (auto& c : children) n->AddChild(c->Clone(), SIZE_MAX);
  return n;
}

Node* Document::Root() const {
  for (auto& c : top.children)
    if (c->IsElement()) return c.get();
  return nullptr;
}

//--- Declarations

bool EncodingFromName(std::string_view name, Encoding& out) {
  std::string n(name);
  for (auto& c : n) c = char(tolower(uint8_t(c)));
  if (n == "windows-1251" || n == "cp1251" || n == "x-cp1251") out = Encoding::Cp1251;
  else if (n == "utf-8" || n == "utf8") out = Encoding::Utf8;
  else return false;
  return true;
}

bool ParseDeclaration(std::string_view text, Declaration& out, std::string& error) {
  Declaration d;
  bool sawVersion = false;
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && strchr(" \t\r\n", text[i])) ++i;
  };
  for (skip(); i < text.size(); skip()) {
    size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) break;
    std::string_view key = text.substr(i, eq - i);
    while (!key.empty() && strchr(" \t\r\n", key.back())) key.remove_suffix(1);
    i = eq + 1;
    skip();
    if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) break;
    size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) break;
    std::string value(text.substr(i + 1, close - i - 1));
    i = close + 1;
    if (key == "version" && !sawVersion) {
      bool ok = value.size() > 2 && value.compare(0, 2, "1.") == 0 &&
                std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (!ok) break;
      d.version = value;
      sawVersion = true;
    } else if (key == "encoding" && sawVersion) {
      if (!EncodingFromName(value, d.encoding)) {
        error = "encoding \"" + value + "\" is not supported";
        return false;
      }
    } else if (key == "standalone" && sawVersion && (value == "yes" || value == "no")) {
      d.standalone = value;
    } else {
      break;
    }
  }
  if (i < text.size() || (!text.empty() && !sawVersion)) {
    error = "wrong declaration";
    return false;
  }
  out = d;
  return true;
}

//--- Texts

namespace {

// Unicode to windows-1251; 0 where the code page has no such character.
const std::array<uint8_t, 0x10000>& Cp1251Table() {
  static const auto table = [] {
    auto t = std::make_unique<std::array<uint8_t, 0x10000>>();
    t->fill(0);
    for (int i = 1; i < 256; ++i) {
      char c = char(i);
      wchar_t w = 0;
      if (MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) == 1) (*t)[w] = uint8_t(i);
    }
    return t.release();
  }();
  return *table;
}

// Decodes one character of a tree text (always valid UTF-8: expat's output or
// our own conversion).
uint32_t NextChar(std::string_view s, size_t& i) {
  uint8_t c = s[i++];
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  uint32_t u = c & (0x3F >> extra);
  for (int k = 0; k < extra && i < s.size(); ++k) u = (u << 6) | (uint8_t(s[i++]) & 0x3F);
  return u;
}

bool NameStart(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool NameChar(uint32_t c) {
  return NameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

std::string Utf8From1251(std::string_view text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(1251, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(1251, 0, text.data(), int(text.size()), w.data(), n);
  int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(m, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::string Cp1251FromUtf8(std::string_view text) {
  const auto& table = Cp1251Table();
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t c = NextChar(text, i);
    uint8_t b = c < 0x80 ? uint8_t(c) : c < 0x10000 ? table[c] : 0;
    out += (b || c == 0) ? char(b) : '?';
  }
  return out;
}

bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size();) {
    bool first = i == 0;
    uint32_t c = NextChar(s, i);
    if (first ? !NameStart(c) : !NameChar(c)) return false;
  }
  return true;
}

bool IsCharData(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint32_t c = NextChar(s, i);
    if (c < 0x20 && c != 9 && c != 10 && c != 13) return false;
    if (c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  }
  return true;
}

//--- The writer

namespace {

class Writer {
 public:
  Writer(Encoding e, std::string& out) : cp1251_(e == Encoding::Cp1251), out_(out) {}

  void Element(const Node& n, int depth) {
    out_ += '<';
    Raw(n.name);
    for (auto& [k, v] : n.attrs) {
      out_ += ' ';
      Raw(k);
      out_ += "=\"";
      Escaped(v, true);
      out_ += '"';
    }
    if (n.children.empty()) {
      out_ += "/>";
      return;
    }
    out_ += '>';
    bool indent = std::none_of(n.children.begin(), n.children.end(), [](auto& c) {
      return c->kind == Node::kText || c->kind == Node::kCData;
    });
    bool any = false;
    for (auto& c : n.children) {
      bool mine = indent && c->made;
      if (mine) Indent(depth + 1);
      any |= mine;
      Child(*c, depth + 1);
    }
    if (any) Indent(depth);
    out_ += "</";
    Raw(n.name);
    out_ += '>';
  }

  void Child(const Node& c, int depth) {
    switch (c.kind) {
      case Node::kElement: Element(c, depth); break;
      case Node::kText: Escaped(c.value, false); break;
      case Node::kCData:
        if (Encodable(c.value)) {
          out_ += "<![CDATA[";
          Raw(c.value);
          out_ += "]]>";
        } else {
          Escaped(c.value, false);  // the same text, with references
        }
        break;
      case Node::kComment:
        out_ += "<!--";
        Lossy(c.value);
        out_ += "-->";
        break;
      case Node::kInstruction:
        out_ += "<?";
        Raw(c.name);
        if (!c.value.empty()) {
          out_ += ' ';
          Lossy(c.value);
        }
        out_ += "?>";
        break;
      default: break;
    }
  }

  void Indent(int depth) {
    out_ += "\r\n";
    out_.append(size_t(depth) * 2, ' ');
  }

  // Names and CDATA: in 1251 a letter the code page lacks has no other form
  // there, so such a document is not written.
  void Raw(std::string_view s) {
    if (!Encodable(s) && failed_.empty()) failed_ = std::string(s);
    Lossy(s);
  }
  const std::string& Failed() const { return failed_; }

  void Lossy(std::string_view s) {
    if (!cp1251_) {
      out_.append(s);
      return;
    }
    const auto& table = Cp1251Table();
    for (size_t i = 0; i < s.size();) {
      uint32_t c = NextChar(s, i);
      uint8_t b = c < 0x80 ? uint8_t(c) : c < 0x10000 ? table[c] : 0;
      out_ += b ? char(b) : '_';  // cannot close a comment or an instruction
    }
  }

  bool Encodable(std::string_view s) const {
    if (!cp1251_) return true;
    const auto& table = Cp1251Table();
    for (size_t i = 0; i < s.size();) {
      uint32_t c = NextChar(s, i);
      if (c >= 0x80 && (c >= 0x10000 || !table[c])) return false;
    }
    return true;
  }

  void Escaped(std::string_view s, bool attribute) {
    const auto& table = Cp1251Table();
    size_t i = 0;
    while (i < s.size()) {
      uint8_t first = s[i];
      if (first >= 0x80) {
        size_t start = i;
        uint32_t c = NextChar(s, i);
        if (!cp1251_) {
          out_.append(s.substr(start, i - start));
        } else {
          uint8_t b = c < 0x10000 ? table[c] : 0;
          if (b) out_ += char(b);
          else Reference(c);
        }
        continue;
      }
      ++i;
      switch (first) {
        case '&': out_ += "&amp;"; break;
        case '<': out_ += "&lt;"; break;
        case '>': out_ += "&gt;"; break;
        case '"':
          if (attribute) out_ += "&quot;";
          else out_ += '"';
          break;
        case '\r': out_ += "&#13;"; break;
        case '\n':
          if (attribute) out_ += "&#10;";
          else out_ += '\n';
          break;
        case '\t':
          if (attribute) out_ += "&#9;";
          else out_ += '\t';
          break;
        default: out_ += char(first);
      }
    }
  }

  void Reference(uint32_t c) {
    char buf[16];
    snprintf(buf, sizeof buf, "&#%u;", unsigned(c));
    out_ += buf;
  }

 private:
  bool cp1251_;
  std::string& out_;
  std::string failed_;
};

}  // namespace

bool Write(const Document& doc, const Node* element, bool asCp1251, std::string& out, std::string& error) {
  Encoding e = asCp1251 ? Encoding::Cp1251 : doc.declaration.encoding;
  out.clear();
  out.reserve(1 << 16);
  out += "<?xml version=\"" + doc.declaration.version + "\" encoding=\"" +
         (e == Encoding::Cp1251 ? "windows-1251" : "UTF-8") + "\"";
  if (!doc.declaration.standalone.empty()) out += " standalone=\"" + doc.declaration.standalone + "\"";
  out += "?>\r\n";
  Writer w(e, out);
  if (element) {
    w.Element(*element, 0);
  } else {
    bool afterRoot = false;
    for (auto& c : doc.top.children) {
      if (c->kind == Node::kElement) {
        w.Element(*c, 0);
        afterRoot = true;
      } else {
        if (afterRoot) out += "\r\n";
        w.Child(*c, 0);
        if (!afterRoot) out += "\r\n";
      }
    }
  }
  out += "\r\n";
  if (!w.Failed().empty()) {
    error = "\"" + Cp1251FromUtf8(w.Failed()) + "\" cannot be written in windows-1251";
    out.clear();
    return false;
  }
  return true;
}

}  // namespace evp::xml
