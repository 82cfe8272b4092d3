// The program's XML session over a stand-in library that records its calls:
// binding all 28 entries, texts passed as 256-byte zero-terminated copies,
// outputs copied back only on success, the move codes' routing, and one
// close and one CoUninitialize per session.
#include <gtest/gtest.h>
#include <objbase.h>
#include <string>
#include <thread>

#include "core/EnvLib.h"
#include "core/FileUtils.h"
#include "core/XmlSession.h"

namespace {

// The stand-in bound as the environment library for one test.
class XmlSpy : public testing::Test {
 protected:
  void Bind(const char* file) {
    FreeEnvLibrary();
    trw::SetEnvLibraryPath(AddBackslash(ProgramFolder()) + file);
    ASSERT_TRUE(LoadEnvLibrary()) << file << " " << GetLastError();
    reset_ = reinterpret_cast<void(__stdcall*)(int, const char*, int32_t)>(
        reinterpret_cast<void*>(GetEnvProc("spyReset")));
    log_ = reinterpret_cast<const char*(__stdcall*)()>(reinterpret_cast<void*>(GetEnvProc("spyLog")));
  }
  void SetUp() override {
    Bind("trw8evp_xmlspy.dll");
    ASSERT_NE(reset_, nullptr);
  }
  void TearDown() override {
    FreeEnvLibrary();
    trw::SetEnvLibraryPath("");
  }
  // What the library answers from now on, with the log emptied.
  void Answer(int status, const std::string& output = "out", int32_t flag = 1) { reset_(status, output.c_str(), flag); }
  std::string Log() const { return log_(); }

  void(__stdcall* reset_)(int, const char*, int32_t) = nullptr;
  const char*(__stdcall* log_)() = nullptr;
};

}  // namespace

TEST_F(XmlSpy, NoSessionWithoutTheLibraryAnEntryOrAHandle) {
  Bind("trw8evp_xmlspy27.dll");  // lacks only the last entry
  Answer(0);
  EXPECT_EQ(TXmlSession::Create(), nullptr);
  EXPECT_EQ(Log(), "");  // nothing was called
  Bind("trw8evp_xmlspy.dll");
  Answer(99);  // the library opens no session
  EXPECT_EQ(TXmlSession::Create(), nullptr);
  EXPECT_EQ(Log(), "CreateSession;");
  FreeEnvLibrary();
  EXPECT_EQ(TXmlSession::Create(), nullptr);
}

TEST_F(XmlSpy, PassesTextsAndRoutesTheMoveCodes) {
  Answer(0);
  TXmlSession* x = TXmlSession::Create();
  ASSERT_NE(x, nullptr);
  PStr cursor("#1.1"), name("n"), out("before");
  bool flag = false;
  Answer(0);
  EXPECT_EQ(x->SaveFile(cursor, PStr("F"), PStr(), flag), 0);
  EXPECT_EQ(x->SaveFile(cursor, PStr("F"), PStr("a.xml"), flag), 0);
  EXPECT_EQ(x->Move(cursor, TXmlSession::kMoveByName, name, 5, flag), 0);
  EXPECT_EQ(x->Move(cursor, TXmlSession::kMoveByPos, name, 0, flag), 0);
  EXPECT_EQ(x->Move(cursor, TXmlSession::kMoveByPos, name, -1, flag), 0);
  EXPECT_EQ(x->Move(cursor, 2, name, 5, flag), 0);
  EXPECT_EQ(x->Move(cursor, 6, name, 5, flag), 0);
  EXPECT_EQ(x->InsertNode(cursor, name, -1), 0);
  EXPECT_EQ(x->GetNodeName(cursor, -1, out), 0);
  EXPECT_EQ(x->CopyNodes(cursor, PStr("#1.2"), -1), 0);
  EXPECT_EQ(x->HasAttr(cursor, name, flag), 0);
  EXPECT_EQ(Log(),
            "SaveFile '#1.1''F'nil;SaveFile '#1.1''F''a.xml';MoveByName 'n';MoveByPos 0;MoveByPos -1;"
            "MoveTo 2;MoveTo 6;InsertNode 'n'-1;GetNodeName -1;CopyNodes '#1.1''#1.2'-1;HasAttr '#1.1''n' zeroed;");
  delete x;
}

TEST_F(XmlSpy, OutputsOnlyOnSuccessAndWholeAt255Characters) {
  Answer(0);
  TXmlSession* x = TXmlSession::Create();
  ASSERT_NE(x, nullptr);
  const std::string long255(255, 'x');
  PStr c("#1.1"), value("kept");
  bool flag = false;
  int32_t count = 0;
  Answer(0, long255, 1);
  ASSERT_EQ(x->GetText(c, value), 0);
  EXPECT_EQ(value.View(), long255);
  ASSERT_EQ(x->Move(c, 4, PStr(), 0, flag), 0);
  EXPECT_TRUE(flag);
  Answer(5, "changed", 0);
  value = PStr("kept");
  flag = true;
  for (auto status : {x->GetText(c, value), x->GetAttr(c, c, value), x->AttrName(c, 0, value),
                      x->GetNodeName(c, 0, value), x->CloneCursor(c, value), x->OpenFile(c, c, value),
                      x->CreateFile(c, c, c, c, value), x->OpenString("<a/>", c, value)})
    EXPECT_EQ(status, 5);
  EXPECT_EQ(value.View(), "kept");
  EXPECT_EQ(x->Move(c, 1, PStr(), 0, flag), 5);
  EXPECT_EQ(x->SaveFile(c, c, PStr(), flag), 5);
  EXPECT_EQ(x->HasAttr(c, c, flag), 5);
  EXPECT_TRUE(flag);
  // A memory handle that comes with an error is freed, not handed on.
  HGLOBAL memory = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(x->SaveToString(c, PStr(), memory), 5);
  EXPECT_EQ(memory, nullptr);
  EXPECT_NE(Log().find("SaveToString nil"), std::string::npos);  // set to nil before the call
  // The last error's texts come back whatever its code.
  PStr a, b, d;
  Answer(0, "detail");
  EXPECT_EQ(x->GetLastError(a, b, d), 0);
  EXPECT_EQ(b.View(), "detail");
  (void)count;
  delete x;
}

TEST_F(XmlSpy, DestroyClosesOnceAndUninitialisesComOnce) {
  // On a thread of its own, where COM starts uninitialised: the thread takes
  // one reference, the session another, and after the session only the
  // thread's is left.
  HRESULT again = E_FAIL, after = E_FAIL;
  std::string log;
  std::thread([&] {
    CoInitialize(nullptr);
    Answer(0);
    TXmlSession* x = TXmlSession::Create();
    if (!x) return;
    delete x;  // with a document still open in the library
    log = Log();
    again = CoInitialize(nullptr);  // S_FALSE: still initialised by the thread
    CoUninitialize();
    CoUninitialize();
    after = CoInitialize(nullptr);  // S_OK: back to none
    CoUninitialize();
  }).join();
  EXPECT_EQ(log, "CreateSession;CloseSession 7;");
  EXPECT_EQ(again, S_FALSE);
  EXPECT_EQ(after, S_OK);
}
