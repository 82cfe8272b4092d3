// The reader: expat builds a tree under the common guard (memory, hash salt).
// The expat that the project pins is an old one, so the reader also limits
// the depth of elements and the size and nesting of entity expansion, and
// counts the positions of errors from expat's byte index rather than asking
// expat for them.
#include <windows.h>

#include <cstring>
#include <map>
#include <set>

#include "outside/xmlguard/ExpatGuard.h"
#include "outside/trw8evp/XmlDoc.h"

namespace evp::xml {
namespace {

constexpr size_t kMaxEntityExpansion = 1u << 20; // expanded bytes of one entity
constexpr int kMaxEntityNesting = 16;
constexpr size_t kMaxEntities = 4096;

// windows-1251 for expat, which knows only the UTF and Latin-1 encodings.
int XMLCALL UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  Encoding e;
  if (!EncodingFromName(name, e) || e != Encoding::Cp1251) return XML_STATUS_ERROR;
  for (int i = 0; i < 256; ++i) {
    char c = char(i);
    wchar_t w = 0;
    if (i < 0x80) info->map[i] = i;
    else info->map[i] = MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) == 1 ? w : -1;
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

struct Builder {
  XML_Parser parser = nullptr;
  std::unique_ptr<Document> doc;
  Node* current = nullptr;
  Node* open = nullptr;  // the text or CDATA node that character data joins
  int depth = 0;
  bool inCData = false;
  size_t stored = 0, storeLimit = 0;  // text kept in the tree
  std::string error;                  // our own reason to stop
  std::map<std::string, std::string> entities;

  void Stop(std::string why) {
    if (error.empty()) error = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }
  bool Keep(size_t bytes) {
    stored += bytes;
    if (stored <= storeLimit) return true;
    Stop("the document expands beyond the memory allowed");
    return false;
  }
  void Append(Node::Kind kind, std::string_view text) {
    if (!Keep(text.size())) return;
    if (open && open->kind == kind) {
      open->value.append(text);
      return;
    }
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->value.assign(text);
    open = current->AddChild(std::move(n), SIZE_MAX);
    if (kind == Node::kComment) open = nullptr;
  }

  // Expanded size and nesting of an entity; false for a cycle or a limit.
  // complete: every entity it refers to was declared, so the answer is kept.
  struct Measure {
    size_t size = 0;
    int nesting = 0;
  };
  std::map<std::string, Measure> memo;
  bool Measured(const std::string& name, std::set<std::string>& open, Measure& m, bool& complete) {
    if (auto k = memo.find(name); k != memo.end()) {
      m = k->second;
      return true;
    }
    auto e = entities.find(name);
    if (e == entities.end()) {  // predefined, or not declared yet
      m = {name.size() + 2, 0};
      if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot") complete = false;
      return true;
    }
    if (!open.insert(name).second) return false;
    const std::string& v = e->second;
    m = {0, 1};
    bool whole = true;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == '&' && i + 1 < v.size() && v[i + 1] != '#') {
        size_t end = v.find(';', i);
        if (end == std::string::npos) break;
        Measure inner;
        if (!Measured(v.substr(i + 1, end - i - 1), open, inner, whole)) return false;
        m.size += inner.size;
        m.nesting = std::max(m.nesting, inner.nesting + 1);
        if (m.size > kMaxEntityExpansion || m.nesting > kMaxEntityNesting) return false;
        i = end;
      } else {
        ++m.size;
      }
    }
    open.erase(name);
    if (whole) memo[name] = m;
    else complete = false;
    return true;
  }
  bool Check(const std::string& name) {
    std::set<std::string> open;
    Measure m;
    bool complete = true;
    if (Measured(name, open, m, complete)) return true;
    Stop("entity \"" + name + "\" expands too far or refers to itself");
    return false;
  }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* b = static_cast<Builder*>(data);
  if (++b->depth > kMaxDepth) return b->Stop("elements are nested deeper than " + std::to_string(kMaxDepth));
  auto n = std::make_unique<Node>();
  n->name = name;
  size_t bytes = n->name.size();
  for (int i = 0; atts[i]; i += 2) {
    n->attrs.emplace_back(atts[i], atts[i + 1]);
    bytes += n->attrs.back().first.size() + n->attrs.back().second.size();
  }
  if (!b->Keep(bytes + sizeof(Node))) return;
  b->current = b->current->AddChild(std::move(n), SIZE_MAX);
  b->open = nullptr;
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto* b = static_cast<Builder*>(data);
  --b->depth;
  b->current = b->current->parent;
  b->open = nullptr;
}

void XMLCALL OnText(void* data, const XML_Char* s, int len) {
  auto* b = static_cast<Builder*>(data);
  b->Append(b->inCData ? Node::kCData : Node::kText, std::string_view(s, len));
}

void XMLCALL OnCDataStart(void* data) {
  auto* b = static_cast<Builder*>(data);
  b->inCData = true;
  b->open = nullptr;
  b->Append(Node::kCData, {});  // an empty section stays a section
}
void XMLCALL OnCDataEnd(void* data) {
  auto* b = static_cast<Builder*>(data);
  b->inCData = false;
  b->open = nullptr;
}

void XMLCALL OnComment(void* data, const XML_Char* text) {
  auto* b = static_cast<Builder*>(data);
  b->open = nullptr;
  b->Append(Node::kComment, text);
}

void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text) {
  auto* b = static_cast<Builder*>(data);
  if (!b->Keep(strlen(target) + strlen(text))) return;
  auto n = std::make_unique<Node>();
  n->kind = Node::kInstruction;
  n->name = target;
  n->value = text;
  b->current->AddChild(std::move(n), SIZE_MAX);
  b->open = nullptr;
}

void XMLCALL OnDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone) {
  auto* b = static_cast<Builder*>(data);
  Declaration& d = b->doc->declaration;
  if (version) d.version = version;
  d.encoding = Encoding::Utf8;  // a declaration without an encoding means UTF-8
  if (encoding && !EncodingFromName(encoding, d.encoding)) d.encoding = Encoding::Utf8;
  d.standalone = standalone == 1 ? "yes" : standalone == 0 ? "no" : "";
}

void XMLCALL OnEntity(void* data, const XML_Char* name, int parameter, const XML_Char* value, int length,
                      const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* b = static_cast<Builder*>(data);
  if (parameter || !value) return;
  if (b->entities.size() >= kMaxEntities) return b->Stop("too many entities");
  if (b->entities.emplace(name, std::string(value, length)).second) b->Check(name);  // the first one binds
}

// Entities may refer to ones declared after them: all are measured again
// before the content expands them.
void XMLCALL OnDoctypeEnd(void* data) {
  auto* b = static_cast<Builder*>(data);
  for (auto& e : b->entities)
    if (!b->Check(e.first)) return;
}

void XMLCALL OnSkipped(void* data, const XML_Char* name, int parameter) {
  if (!parameter) static_cast<Builder*>(data)->Stop(std::string("entity \"") + name + "\" is not declared");
}

// The place of a byte in the input, counted from 1.
std::string Place(std::string_view bytes, long long at) {
  size_t end = at < 0 ? 0 : std::min<size_t>(size_t(at), bytes.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      column = 1;
    } else if ((uint8_t(bytes[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::unique_ptr<Document> Parse(std::string_view bytes, bool forceCp1251, std::string& error) {
  if (bytes.size() > (256u << 20)) {
    error = "the document is larger than 256 MB";
    return nullptr;
  }
  xmlguard::TGuardedParse guard(bytes.size(), forceCp1251 ? "windows-1251" : nullptr);
  Builder b;
  b.storeLimit = guard.Limit();
  b.doc = std::make_unique<Document>();
  b.doc->declaration.encoding = Encoding::Utf8;
  b.current = &b.doc->top;
  b.parser = guard.Parser();
  bool ok = false;
  if (!b.parser) {
    error = "out of memory";
  } else {
    XML_SetUserData(b.parser, &b);
    XML_SetUnknownEncodingHandler(b.parser, UnknownEncoding, nullptr);
    XML_SetElementHandler(b.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(b.parser, OnText);
    XML_SetCdataSectionHandler(b.parser, OnCDataStart, OnCDataEnd);
    XML_SetCommentHandler(b.parser, OnComment);
    XML_SetProcessingInstructionHandler(b.parser, OnInstruction);
    XML_SetXmlDeclHandler(b.parser, OnDeclaration);
    XML_SetEntityDeclHandler(b.parser, OnEntity);
    XML_SetEndDoctypeDeclHandler(b.parser, OnDoctypeEnd);
    XML_SetSkippedEntityHandler(b.parser, OnSkipped);
    // Feeds in pieces: expat takes an int length.
    size_t at = 0;
    XML_Status status = XML_STATUS_OK;
    do {
      size_t n = std::min<size_t>(bytes.size() - at, 1u << 24);
      status = XML_Parse(b.parser, bytes.data() + at, int(n), at + n == bytes.size());
      at += n;
    } while (status == XML_STATUS_OK && at < bytes.size());
    if (status == XML_STATUS_OK && at == 0) status = XML_Parse(b.parser, "", 0, 1);
    if (status != XML_STATUS_OK || !b.error.empty()) {
      std::string why = !b.error.empty() ? b.error
                        : guard.Exceeded() ? std::string("the document needs more memory than allowed")
                                          : XML_ErrorString(XML_GetErrorCode(b.parser));
      error = Place(bytes, XML_GetCurrentByteIndex(b.parser)) + ": " + why;
    } else {
      ok = true;
    }
  }
  if (!ok) return nullptr;
  return std::move(b.doc);
}

}  // namespace evp::xml
