// Handlers of database editor windows reach the record being edited, the
// window's named values, the window and the field grid through the stacks.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/Text1251.h"
#include "formula/runtime/EditStacks.h"
#include "formula/runtime/RunItems.h"

namespace {

std::string Text(const unsigned char* v) { return std::string(reinterpret_cast<const char*>(v + 1), v[0]); }

TTypedValue* Value(const char* name, const char* text) {
  TTypedValue* v = TTypedValue::Create(PStr(name), kTypeString);
  v->Assign(PStr(text).b, kTypeString);
  return v;
}

struct FakeWindow : TEditorWindowLink {
  std::string lastName;
  bool ReadAttr(const unsigned char* name, void* value, uint8_t& type) override {
    lastName = Text(name);
    PStr t("title");
    std::memcpy(value, t.b, 6);
    type = kTypeString;
    return true;
  }
  bool WriteAttr(const unsigned char* name, const void*, uint8_t) override {
    lastName = Text(name);
    return true;
  }
};

// Two string fields; SUMMA is current and has an open in-place editor.
struct FakeGrid : TFieldGridLink {
  std::map<std::string, std::string> fields{{"SUMMA", "10"}, {"NAME", "x"}};
  bool editing = true, ended = false;
  void CurrentFieldName(PStr& name) override { name = PStr("SUMMA"); }
  bool FieldType(const unsigned char* name, uint8_t& type) override {
    type = kTypeString;
    return fields.count(Text(name)) > 0;
  }
  bool EditingText(PStr& text) override {
    text = PStr("10.5");
    return editing;
  }
  bool ReadField(const unsigned char* name, void* value, uint8_t&) override {
    PStr t(fields[Text(name)]);
    std::memcpy(value, t.b, size_t(t.b[0]) + 1);
    return true;
  }
  void EndEditing() override { ended = true; }
  bool WriteField(const unsigned char* name, const void* value, uint8_t) override {
    fields[Text(name)] = Text(static_cast<const unsigned char*>(value));
    return true;
  }
  bool ReadAttr(const unsigned char*, void*, uint8_t&) override { return false; }
  bool WriteAttr(const unsigned char*, const void*, uint8_t) override { return false; }
  bool SetNextField(const unsigned char*) override { return true; }
};

std::string Read(const char* name, uint8_t type = 0) {
  unsigned char v[256] = {};
  if (!ReadEditValue(PStr(name), v, type)) return "-";
  return Text(v);
}

TEST(EditStacksTest, AHandlerReachesTheRecordBeingEdited) {
  TNamedValueList record(5, 5);
  record.Insert(Value("CODE", "01"));
  record.Insert(Value("note", "low"));
  TNamedValueList params(5, 5);
  params.Insert(Value("MODE", "edit"));
  PushEditRecord(&params);
  PushRecordValues(&record);
  // The scope holds the names in capitals: a lower-case name still finds them.
  EXPECT_EQ(Read("code"), "01");
  EXPECT_EQ(Read("NOTE"), "low");
  // The window's named values by their exact name, after the scope.
  EXPECT_EQ(Read("MODE"), "edit");
  EXPECT_EQ(FindEditField(PStr("mode")), nullptr);
  EXPECT_TRUE(WriteEditValue(PStr("Code"), PStr("02").b, kTypeString));
  EXPECT_FALSE(WriteEditValue(PStr("MODE"), PStr("x").b, kTypeString));  // not written to the window's list
  // Only names in capitals receive the values back.
  WriteBackRecordValues(&record);
  int32_t at;
  ASSERT_TRUE(record.FindByName(PStr("CODE"), at));
  PStr code;
  PStrFromHeap(static_cast<TTypedValue*>(record.At(at))->StringValue(), code);
  EXPECT_EQ(std::string(code.View()), "02");
  TStrCollection names(5, 5);
  EXPECT_TRUE(ListScopeNames(&names));
  ASSERT_EQ(names.Count, 2);
  EXPECT_EQ(Text(names.ItemAt(0)->Text), "CODE");

  // A nested record dialog: its grid comes first; the empty name is the current field.
  PushFieldGrid();
  EXPECT_EQ(Read("CODE"), "02");  // a reserved place is no grid yet
  FakeGrid grid;
  SetTopFieldGrid(&grid);
  EXPECT_EQ(Read(""), "SUMMA");
  EXPECT_EQ(Read("summa"), "10.5");  // the text being edited
  grid.editing = false;
  EXPECT_EQ(Read("SUMMA"), "10");
  EXPECT_EQ(Read("NAME", kTypeNumber), "-");  // another type is refused
  EXPECT_FALSE(WriteGridField(PStr("NAME"), PStr("y").b, 0));
  EXPECT_TRUE(WriteGridField(PStr("SUMMA"), PStr("11").b, kTypeString));
  EXPECT_TRUE(grid.ended);
  EXPECT_EQ(grid.fields["SUMMA"], "11");
  PopFieldGrid();

  // "#" names go to the window, without "#" and in capitals.
  FakeWindow window;
  PushEditorWindow(&window);
  EXPECT_EQ(Read("#title"), "title");
  EXPECT_EQ(window.lastName, "TITLE");
  EXPECT_FALSE(IsWindowAttrName(PStr("#")));
  PopEditorWindow();

  PopValueScope();
  EXPECT_EQ(TopValueScope(), nullptr);  // the last pop frees the stack
  EXPECT_EQ(Read("CODE"), "-");
  PopEditRecord();
  EXPECT_EQ(TopEditRecord(), nullptr);
}

TEST(EditStacksTest, DialogActionWords) {
  const char* words[] = {"first", "next", "prev", "last", "repeat", "continue", "ok", "cancel"};
  for (uint8_t code = 1; code <= 8; ++code) {
    PStr word;
    CustomDlgActionWord(code, word);
    EXPECT_EQ(std::string(word.View()), words[code - 1]);
  }
  uint8_t code = 99;
  EXPECT_TRUE(ParseCustomDlgAction(PStr("OK"), code));
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(ParseCustomDlgAction(PStr(""), code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(ParseCustomDlgAction(PStr("okay"), code));
  PStr none;
  CustomDlgActionWord(9, none);
  EXPECT_EQ(none.Len(), 0);
}

}  // namespace
