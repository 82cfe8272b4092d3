#pragma once
// Inside trw8evp: the XML documents of the session. A document is a tree of
// nodes holding UTF-8; it is read by expat (XmlRead.cpp) and written by our own
// writer (XmlWrite.cpp), in the encoding its declaration names.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace evp::xml {

// Deeper documents are refused: the tree is written and freed recursively.
constexpr int kMaxDepth = 1024;

enum class Encoding { Cp1251, Utf8 };

struct Node {
  enum Kind : uint8_t { kDocument, kElement, kText, kCData, kComment, kInstruction };
  Node() = default;
  explicit Node(Kind k) : kind(k) {}
  Kind kind = kElement;
  bool made = false;      // made through the session, not read: the writer indents it
  std::string name;       // element name, instruction target
  std::string value;      // text, CDATA, comment, instruction data
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<std::unique_ptr<Node>> children;
  Node* parent = nullptr;
  size_t index = 0;       // place among the parent's children

  Node* AddChild(std::unique_ptr<Node> child, size_t at);  // at > size: the end
  std::unique_ptr<Node> Detach();                          // out of the parent
  bool IsElement() const { return kind == kElement; }
  int Depth() const;      // 1 for the root element
  int Height() const;     // 1 for an element without child elements
  std::unique_ptr<Node> Clone() const;
};

struct Declaration {
  std::string version = "1.0";
  Encoding encoding = Encoding::Cp1251;
  std::string standalone;  // "", "yes" or "no"
};

// Parses "version='1.0' encoding='windows-1251'" (either quote; empty: that
// one); false for anything the writer could not honour.
bool ParseDeclaration(std::string_view text, Declaration& out, std::string& error);
bool EncodingFromName(std::string_view name, Encoding& out);

struct Document {
  Node top{Node::kDocument};
  Declaration declaration;
  std::string file;        // 1251, where saving writes by default; may be empty
  Node* Root() const;      // the document element
};

// Reads a document; forceCp1251 reads the bytes as windows-1251 whatever the
// declaration says. On failure nothing is built and error says why and where.
std::unique_ptr<Document> Parse(std::string_view bytes, bool forceCp1251, std::string& error);

// The document (or one element of it as a document of its own) in its
// encoding; false when a name cannot be written in it.
bool Write(const Document& doc, const Node* element, bool asCp1251, std::string& out, std::string& error);

// Texts of the interface (1251) and of the tree (UTF-8).
std::string Utf8From1251(std::string_view text);
std::string Cp1251FromUtf8(std::string_view text);
// An XML name; a text of allowed characters only.
bool IsName(std::string_view utf8);
bool IsCharData(std::string_view utf8);

}  // namespace evp::xml
