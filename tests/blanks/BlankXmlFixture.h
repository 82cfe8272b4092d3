#pragma once
// Blank objects written into an XML document, each in an element "object"
// under the root, and made again from their elements through the editor's
// factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BlankFixture.h"
#include "blanks/BlankObjectXml.h"
#include "blanks/XmlHelpers.h"
#include "core/EnvLib.h"
#include "core/XmlSession.h"

namespace {
// On the host's side, where its XML tool reads it too.
std::string TempFile(const char* name) {
  CreateDirectoryA("Z:\\tmp\\trw-blanks", nullptr);
  return std::string("Z:\\tmp\\trw-blanks\\") + name;
}

class BlankXmlTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadEnvLibrary());
    editor_ = TBlankTestEditor::Make(nullptr);
    ASSERT_TRUE(editor_);
  }
  void TearDown() override {
    XmlFreeSession();
    TUiObject::Free(editor_);
  }
  // Each object in an element "object" under the root; true when all went in and the file was saved.
  bool Write(const std::string& file, std::initializer_list<TBlankObject*> objects) {
    XmlSetError(0);
    PStr cursor;
    if (!XmlCreateDoc(PStr(file), PStr("objects"), cursor)) return false;
    bool ok = true;
    for (TBlankObject* o : objects)
      ok = ok && XmlAddChild(cursor, PStr("object")) && o->WriteXml(cursor) && XmlToParent(cursor);
    ok = ok && XmlSaveDoc(cursor);
    XmlFreeSession();
    return ok;
  }
  // The document's objects made from their elements.
  std::vector<TBlankObject*> Read(const std::string& file) {
    std::vector<TBlankObject*> out;
    XmlSetError(0);
    BlankXmlSession = TXmlSession::Create();
    PStr cursor;
    if (!BlankXmlSession || BlankXmlSession->OpenFile(PStr(file), PStr(""), cursor) != 0) return out;
    bool more = XmlFindChild(cursor, PStr("object"));
    for (int guard = 0; more && guard < 100; ++guard) {
      out.push_back(CreateBlankObjectXml(editor_, cursor));
      if (!XmlNextSibling(cursor, more)) break;
    }
    BlankXmlSession->CloseFile(cursor);
    XmlFreeSession();
    return out;
  }
  std::string Stored(TBlankObject& o) {
    auto s = MemStream();
    o.Store(*s);
    return MemBytes(*s);
  }
  TUniEditor* editor_ = nullptr;
};
}  // namespace
