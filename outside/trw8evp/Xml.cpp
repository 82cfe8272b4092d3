// The XML session entries: sessions, open documents and the cursors on them.
// A cursor text is "#<document>.<cursor>"; the session maps it to a node.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "outside/trw8evp/EnvInternal.h"
#include "outside/trw8evp/XmlDoc.h"

namespace evp {
namespace {

using xml::Document;
using xml::Node;

struct Cursor {
  uint32_t doc = 0;
  Node* node = nullptr;  // nil: its node was removed
};

struct LastError {
  int code = 0;
  std::string cursor, first, second;  // 1251
};

struct Session {
  std::map<uint32_t, std::unique_ptr<Document>> docs;
  std::unordered_map<uint32_t, Cursor> cursors;
  uint32_t nextDoc = 1, nextCursor = 1;
  LastError error;
};

std::mutex gLock;
std::map<uint32_t, std::unique_ptr<Session>> gSessions;
uint32_t gNextSession = 1;

// A failure of one call: its code and details, kept by the session.
struct Failure {
  int code;
  std::string first, second;
};

class Call {
 public:
  Call(uint32_t session, const char* cursor = nullptr) : lock_(gLock) {
    auto s = gSessions.find(session);
    session_ = s == gSessions.end() ? nullptr : s->second.get();
    cursorText_ = cursor ? cursor : "";
  }
  Session* session() const { return session_; }

  int Fail(const Failure& f) {
    if (session_) session_->error = {f.code, cursorText_, f.first, f.second};
    return f.code;
  }

  // The cursor's node; nil with code set when it names none.
  Node* Node_(int& code, Document** doc = nullptr, Cursor** cursor = nullptr) {
    Cursor* c = Find(cursorText_);
    if (!c) {
      code = Fail({kEnvXmlBadCursor, "", ""});
      return nullptr;
    }
    if (!c->node) {
      code = Fail({kEnvXmlUnbound, "", ""});
      return nullptr;
    }
    if (doc) *doc = session_->docs[c->doc].get();
    if (cursor) *cursor = c;
    return c->node;
  }

  Cursor* Find(const std::string& text) {
    if (!session_) return nullptr;
    unsigned d = 0, k = 0;
    int used = 0;
    if (sscanf(text.c_str(), "#%u.%u%n", &d, &k, &used) != 2 || size_t(used) != text.size()) return nullptr;
    auto c = session_->cursors.find(k);
    if (c == session_->cursors.end() || c->second.doc != d || !session_->docs.count(d)) return nullptr;
    return &c->second;
  }

  // A new cursor on a node; its text into out.
  void NewCursor(uint32_t doc, Node* node, char* out) {
    uint32_t k = session_->nextCursor++;
    session_->cursors[k] = {doc, node};
    PutText(out, "#" + std::to_string(doc) + "." + std::to_string(k));
  }

  // A new open document; its cursor on the root into out.
  void Open(std::unique_ptr<Document> doc, char* out) {
    uint32_t d = session_->nextDoc++;
    Node* root = doc->Root();
    session_->docs[d] = std::move(doc);
    NewCursor(d, root, out);
  }

 private:
  std::lock_guard<std::mutex> lock_;
  Session* session_ = nullptr;
  std::string cursorText_;
};

constexpr int kNoSession = kEnvXmlBadCursor;

std::string Text(const char* s) { return xml::Utf8From1251(s ? s : ""); }
void PutOut(char* out, const std::string& utf8) { PutText(out, xml::Cp1251FromUtf8(utf8)); }

bool ReadFile(const std::string& name, std::string& bytes, std::string& error) {
  HANDLE f = CreateFileW(Widen(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    error = ErrorText(GetLastError());
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= (256 << 20);
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD done = 0;
    ok = bytes.empty() || (::ReadFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size());
  }
  error = ok ? "" : "the file cannot be read whole";
  CloseHandle(f);
  return ok;
}

// Writes beside the file first, so a failed write leaves the old file whole.
bool WriteFile(const std::string& name, const std::string& bytes, std::string& error) {
  std::wstring target = Widen(name), temp = target + L".~xml";
  // Windows refuses to replace a read-only file; Wine's MoveFileEx does not.
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
    error = ErrorText(ERROR_ACCESS_DENIED);
    return false;
  }
  HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    error = ErrorText(GetLastError());
    return false;
  }
  DWORD done = 0;
  bool ok = ::WriteFile(f, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
  ok = CloseHandle(f) && ok;
  ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    error = ErrorText(GetLastError());
    DeleteFileW(temp.c_str());
  }
  return ok;
}

// The index among the children of the position-th child element; -1 and the
// element count give the end. False when there is no such position.
bool ChildSlot(const Node& parent, int32_t position, size_t& slot) {
  if (position < 0) {
    slot = parent.children.size();
    return position == -1;
  }
  int32_t seen = 0;
  for (size_t i = 0; i < parent.children.size(); ++i)
    if (parent.children[i]->IsElement() && seen++ == position) {
      slot = i;
      return true;
    }
  slot = parent.children.size();
  return seen == position;
}

Node* ChildElement(const Node& parent, int32_t position) {
  if (position == -1) {
    for (size_t i = parent.children.size(); i-- > 0;)
      if (parent.children[i]->IsElement()) return parent.children[i].get();
    return nullptr;
  }
  size_t slot = 0;
  if (position < 0 || !ChildSlot(parent, position, slot) || slot >= parent.children.size()) return nullptr;
  return parent.children[slot].get();
}

// The nearest element sibling in a direction, of the same name when asked.
Node* Sibling(const Node& n, int step, bool sameName) {
  if (!n.parent) return nullptr;
  auto& list = n.parent->children;
  for (size_t i = n.index + step; i < list.size(); i += step)
    if (list[i]->IsElement() && (!sameName || list[i]->name == n.name)) return list[i].get();
  return nullptr;
}

bool Within(const Node* node, const Node* subtree) {
  for (; node; node = node->parent)
    if (node == subtree) return true;
  return false;
}

}  // namespace
}  // namespace evp

using namespace evp;

#define XML_ENTRY(...) Guarded<int>(kEnvXmlFailed, [&]() -> int __VA_ARGS__)

TRW8EVP_API uint32_t TRW8EVP_CALL envXMLCreateSession() {
  return Guarded<uint32_t>(0, [&]() -> uint32_t {
    std::lock_guard<std::mutex> lock(gLock);
    uint32_t id = gNextSession++;
    if (id == 0) id = gNextSession++;
    gSessions[id] = std::make_unique<Session>();
    return id;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLCloseSession(uint32_t session) {
  return XML_ENTRY({
    std::lock_guard<std::mutex> lock(gLock);
    return gSessions.erase(session) ? 0 : kNoSession;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLCreateFile(uint32_t session, const char* file, const char* declaration,
                                              const char* root, const char* fourth, char* cursor) {
  return XML_ENTRY({
    Call call(session);
    if (!call.session()) return kNoSession;
    auto doc = std::make_unique<Document>();
    std::string error, name = Text(root);
    if (!xml::ParseDeclaration(declaration ? declaration : "", doc->declaration, error))
      return call.Fail({kEnvXmlFailed, error, ""});
    if (!xml::IsName(name)) return call.Fail({kEnvXmlFailed, "wrong element name \"" + TextOrEmpty(root) + "\"", ""});
    auto element = std::make_unique<Node>();
    element->name = name;
    element->made = true;
    doc->top.AddChild(std::move(element), SIZE_MAX);
    doc->file = TextOrEmpty(file);
    call.Open(std::move(doc), cursor);
    return 0;
  });
}

static int OpenParsed(Call& call, std::string_view bytes, bool cp1251, const std::string& file, char* cursor) {
  std::string error;
  auto doc = xml::Parse(bytes, cp1251, error);
  if (!doc) return call.Fail({kEnvXmlFailed, xml::Cp1251FromUtf8(error), file});
  doc->file = file;
  call.Open(std::move(doc), cursor);
  return 0;
}

TRW8EVP_API int TRW8EVP_CALL envXMLOpenFile(uint32_t session, const char* file, const char* second,
                                            char* cursor) {
  return XML_ENTRY({
    Call call(session);
    if (!call.session()) return kNoSession;
    std::string bytes, error, name = TextOrEmpty(file);
    if (!ReadFile(name, bytes, error)) return call.Fail({kEnvXmlFailed, error, name});
    return OpenParsed(call, bytes, false, name, cursor);
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLOpenString(uint32_t session, const char* text, const char* second,
                                              char* cursor) {
  return XML_ENTRY({
    Call call(session);
    if (!call.session()) return kNoSession;
    return OpenParsed(call, TextOrEmpty(text), true, "", cursor);
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLSaveFile(uint32_t session, const char* cursor, const char* mode,
                                            const char* file, int32_t* saved) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Document* doc = nullptr;
    if (!call.Node_(code, &doc)) return code;
    std::string name = file ? std::string(file) : doc->file, bytes, error;
    if (name.empty()) return call.Fail({kEnvXmlFailed, "no file name", ""});
    if (!xml::Write(*doc, nullptr, false, bytes, error)) return call.Fail({kEnvXmlFailed, error, name});
    if (!WriteFile(name, bytes, error)) return call.Fail({kEnvXmlFailed, error, name});
    if (saved) *saved = 1;
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLSaveToString(uint32_t session, const char* cursor, const char* second,
                                                HGLOBAL* memory) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Document* doc = nullptr;
    if (!call.Node_(code, &doc)) return code;
    std::string bytes, error;
    if (!xml::Write(*doc, nullptr, true, bytes, error)) return call.Fail({kEnvXmlFailed, error, ""});
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    char* p = h ? static_cast<char*>(GlobalLock(h)) : nullptr;
    if (!p) {
      if (h) GlobalFree(h);
      return call.Fail({kEnvXmlFailed, "out of memory", ""});
    }
    memcpy(p, bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(h);
    *memory = h;
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLCloseFile(uint32_t session, const char* cursor) {
  return XML_ENTRY({
    Call call(session, cursor);
    Cursor* c = call.Find(TextOrEmpty(cursor));
    if (!c) return call.Fail({kEnvXmlBadCursor, "", ""});
    uint32_t d = c->doc;
    Session* s = call.session();
    for (auto i = s->cursors.begin(); i != s->cursors.end();)
      i = i->second.doc == d ? s->cursors.erase(i) : std::next(i);
    s->docs.erase(d);
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLGetAttr(uint32_t session, const char* cursor, const char* name, char* value) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    std::string key = Text(name);
    for (auto& [k, v] : n->attrs)
      if (k == key) {
        PutOut(value, v);
        return 0;
      }
    return call.Fail({kEnvXmlNoAttr, TextOrEmpty(name), ""});
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLHasAttr(uint32_t session, const char* cursor, const char* name,
                                           int32_t* exists) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    std::string key = Text(name);
    *exists = std::any_of(n->attrs.begin(), n->attrs.end(), [&](auto& a) { return a.first == key; });
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLPutAttr(uint32_t session, const char* cursor, const char* name,
                                           const char* value) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    std::string key = Text(name), text = Text(value);
    if (!xml::IsName(key) || !xml::IsCharData(text)) return call.Fail({kEnvXmlAttrCreate, TextOrEmpty(name), ""});
    for (auto& [k, v] : n->attrs)
      if (k == key) {
        v = std::move(text);
        return 0;
      }
    n->attrs.emplace_back(std::move(key), std::move(text));
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLRemoveAttr(uint32_t session, const char* cursor, const char* name) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    std::string key = Text(name);
    std::erase_if(n->attrs, [&](auto& a) { return a.first == key; });
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLAttrCount(uint32_t session, const char* cursor, int32_t* count) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    *count = int32_t(n->attrs.size());
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLAttrName(uint32_t session, const char* cursor, int32_t index, char* name) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    if (index < 0 || size_t(index) >= n->attrs.size())
      return call.Fail({kEnvXmlNoAttr, std::to_string(index + 1), ""});
    PutOut(name, n->attrs[index].first);
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLGetText(uint32_t session, const char* cursor, char* text) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    std::string all;
    for (auto& c : n->children)
      if (c->kind == Node::kText || c->kind == Node::kCData) {
        all += c->value;
        if (all.size() > 4 * kEnvTextSize) break;  // enough for 255 characters
      }
    PutOut(text, all);
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLPutText(uint32_t session, const char* cursor, const char* text) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    std::string value = Text(text);
    if (!xml::IsCharData(value)) return call.Fail({kEnvXmlFailed, "a character not allowed in XML", ""});
    std::erase_if(n->children, [](auto& c) { return c->kind == Node::kText || c->kind == Node::kCData; });
    for (size_t i = 0; i < n->children.size(); ++i) n->children[i]->index = i;
    if (!value.empty()) {
      auto t = std::make_unique<Node>();
      t->kind = Node::kText;
      t->value = std::move(value);
      n->AddChild(std::move(t), 0);
    }
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLLoadFromFile(uint32_t session, const char* cursor, const char* second,
                                                const char* file, const char* fourth, int32_t* done) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    std::string bytes, error, name = TextOrEmpty(file);
    if (!ReadFile(name, bytes, error)) return call.Fail({kEnvXmlFailed, error, name});
    auto doc = xml::Parse(bytes, false, error);
    if (!doc) return call.Fail({kEnvXmlFailed, xml::Cp1251FromUtf8(error), name});
    Node* root = doc->Root();
    if (n->Depth() + root->Height() > xml::kMaxDepth)
      return call.Fail({kEnvXmlFailed, "elements are nested too deep", name});
    n->AddChild(root->Detach(), SIZE_MAX);
    *done = 1;
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLStoreToFile(uint32_t session, const char* cursor, const char* second,
                                               const char* file, const char* fourth, int32_t* done) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Document* doc = nullptr;
    Node* n = call.Node_(code, &doc);
    if (!n) return code;
    std::string bytes, error, name = TextOrEmpty(file);
    if (!xml::Write(*doc, n, false, bytes, error)) return call.Fail({kEnvXmlFailed, error, name});
    if (!WriteFile(name, bytes, error)) return call.Fail({kEnvXmlFailed, error, name});
    *done = 1;
    return 0;
  });
}

// Moves the cursor to target when there is one.
static int Moved(Cursor* c, Node* target, int32_t* found) {
  if (target) c->node = target;
  *found = target != nullptr;
  return 0;
}

TRW8EVP_API int TRW8EVP_CALL envXMLMoveByName(uint32_t session, const char* cursor, const char* name,
                                              int32_t* found) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Cursor* c = nullptr;
    Node* n = call.Node_(code, nullptr, &c);
    if (!n) return code;
    std::string key = Text(name);
    for (auto& child : n->children)
      if (child->IsElement() && child->name == key) return Moved(c, child.get(), found);
    return Moved(c, nullptr, found);
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLMoveByPos(uint32_t session, const char* cursor, int32_t position,
                                             int32_t* found) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Cursor* c = nullptr;
    Node* n = call.Node_(code, nullptr, &c);
    if (!n) return code;
    return Moved(c, ChildElement(*n, position), found);
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLMoveTo(uint32_t session, const char* cursor, int32_t code,
                                          int32_t* found) {
  return XML_ENTRY({
    Call call(session, cursor);
    if (code == kXmlMoveTest) {  // never an error: a program tests a cursor with it
      Cursor* c = call.Find(TextOrEmpty(cursor));
      *found = c && c->node;
      return 0;
    }
    int status = 0;
    Cursor* c = nullptr;
    Document* doc = nullptr;
    Node* n = call.Node_(status, &doc, &c);
    if (!n) return status;
    switch (code) {
      case kXmlMoveRoot: return Moved(c, doc->Root(), found);
      case kXmlMoveUp: return Moved(c, n->parent && n->parent->IsElement() ? n->parent : nullptr, found);
      case kXmlMoveDown: return Moved(c, ChildElement(*n, 0), found);
      case kXmlMoveNext: return Moved(c, Sibling(*n, 1, false), found);
      case kXmlMovePrevious: return Moved(c, Sibling(*n, -1, false), found);
      case kXmlMoveNextSame: return Moved(c, Sibling(*n, 1, true), found);
      case kXmlMovePreviousSame: return Moved(c, Sibling(*n, -1, true), found);
      default: return call.Fail({kEnvXmlFailed, "unknown move " + std::to_string(code), ""});
    }
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLInsertNode(uint32_t session, const char* cursor, const char* name,
                                              int32_t position) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Cursor* c = nullptr;
    Node* n = call.Node_(code, nullptr, &c);
    if (!n) return code;
    std::string key = Text(name);
    if (!xml::IsName(key)) return call.Fail({kEnvXmlFailed, "wrong element name \"" + TextOrEmpty(name) + "\"", ""});
    if (n->Depth() >= xml::kMaxDepth) return call.Fail({kEnvXmlFailed, "elements are nested too deep", ""});
    size_t slot = 0;
    if (!ChildSlot(*n, position, slot)) return call.Fail({kEnvXmlNoNode, std::to_string(position + 1), ""});
    auto element = std::make_unique<Node>();
    element->name = std::move(key);
    element->made = true;
    c->node = n->AddChild(std::move(element), slot);
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLRemoveNode(uint32_t session, const char* cursor) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Cursor* c = nullptr;
    Node* n = call.Node_(code, nullptr, &c);
    if (!n) return code;
    if (!n->parent || !n->parent->IsElement()) return call.Fail({kEnvXmlRemoveRoot, "", ""});
    Node* parent = n->parent;
    for (auto& [k, other] : call.session()->cursors)
      if (other.doc == c->doc && Within(other.node, n)) other.node = nullptr;
    c->node = parent;
    n->Detach();
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLGetNodeCount(uint32_t session, const char* cursor, int32_t* count) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    *count = int32_t(std::count_if(n->children.begin(), n->children.end(), [](auto& c) { return c->IsElement(); }));
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLGetNodeName(uint32_t session, const char* cursor, int32_t index, char* name) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Node* n = call.Node_(code);
    if (!n) return code;
    Node* target = index == -1 ? n : index < 0 ? nullptr : ChildElement(*n, index);
    if (!target) return call.Fail({kEnvXmlNoNode, std::to_string(index + 1), ""});
    PutOut(name, target->name);
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLCopyNodes(uint32_t session, const char* source, const char* target,
                                             int32_t number) {
  return XML_ENTRY({
    Call call(session, source);
    int code = 0;
    Node* from = call.Node_(code);
    if (!from) return code;
    Call* self = &call;
    Cursor* to = self->Find(TextOrEmpty(target));
    if (!to) return call.Fail({kEnvXmlBadCursor, TextOrEmpty(target), ""});
    if (!to->node) return call.Fail({kEnvXmlUnbound, TextOrEmpty(target), ""});
    if (to->node->Depth() + from->Height() > xml::kMaxDepth)
      return call.Fail({kEnvXmlFailed, "elements are nested too deep", ""});
    size_t slot = 0;
    if (!ChildSlot(*to->node, number, slot)) return call.Fail({kEnvXmlNoNode, std::to_string(number + 1), ""});
    to->node->AddChild(from->Clone(), slot);
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLCloneCursor(uint32_t session, const char* cursor, char* copy) {
  return XML_ENTRY({
    Call call(session, cursor);
    int code = 0;
    Cursor* c = nullptr;
    Node* n = call.Node_(code, nullptr, &c);
    if (!n) return code;
    call.NewCursor(c->doc, n, copy);
    return 0;
  });
}

TRW8EVP_API int TRW8EVP_CALL envXMLGetLastError(uint32_t session, char* cursor, char* first, char* second) {
  return XML_ENTRY({
    Call call(session);
    if (!call.session()) return kNoSession;
    const LastError& e = call.session()->error;
    PutText(cursor, e.cursor);
    PutText(first, e.first);
    PutText(second, e.second);
    return e.code;
  });
}
