// The editor data and the private clipboard format read and written on memory
// streams, byte for byte, damaged and whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ObjectFixture.h"
#include "core/TMemBlockStream.h"
#include "core/Text1251.h"
#include "editors/TEditorBlock.h"

namespace {
struct Editor {
  TUniEditor* e = TObjectEditor::Make(nullptr);
  ~Editor() { TUiObject::Free(e); }
  TUniEditor* operator->() const { return e; }
  std::string Line(int32_t n) const {
    TCStrObj* t = e->Lines->Line(n);
    return t ? std::string(t->Text, size_t(t->Length)) : "<none>";
  }
};

std::unique_ptr<TMemBlockStream> Stream(const std::string& bytes = "") {
  std::unique_ptr<TMemBlockStream> s(TMemBlockStream::Create(0, 4096));
  if (!bytes.empty()) s->Write(bytes.data(), uint16_t(bytes.size()));
  s->Seek(0);
  return s;
}

std::string Bytes(TMemBlockStream& s) {
  std::string b(size_t(s.GetSize()), '\0');
  s.Seek(0);
  if (!b.empty()) s.Read(b.data(), uint16_t(b.size()));
  return b;
}

std::string Stored(TUniEditor* e) {
  auto s = Stream();
  EXPECT_FALSE(e->StoreData(*s));
  return Bytes(*s);
}

std::string Header(uint16_t lines) {
  std::string h = std::string(1, char(41)) + " ТР(w) : Данные универсального редактора "_ru;
  h += char(lines & 0xFF);
  h += char(lines >> 8);
  return h;
}

std::string LineRecord(const std::string& text) {
  return std::string{char(text.size() & 0xFF), char(text.size() >> 8)} + text + '\0';
}
}  // namespace

TEST(EditorData, AnEmptyEditorStoresFortyNineBytes) {
  Editor e;
  std::string b = Stored(e.e);
  ASSERT_EQ(b.size(), 49u);
  EXPECT_EQ(b, Header(1) + LineRecord("") + std::string(2, '\0'));
}

TEST(EditorData, TrailingBlanksAreNeverStoredAndStayOnlyOnTheCaretLine) {
  Editor e;
  e->SetText("abc  \nabc  ", 11);
  e->CaretLine = 1;
  std::string b = Stored(e.e);
  EXPECT_EQ(b, Header(2) + LineRecord("abc") + LineRecord("abc") + std::string(2, '\0'));
  EXPECT_EQ(e.Line(1), "abc  ");  // the caret line keeps its blanks in memory
  EXPECT_EQ(e.Line(2), "abc");
  EXPECT_FALSE(e->Modified);
}

TEST(EditorData, LoadingCases) {
  {  // no lines and no objects: one empty line
    Editor e;
    auto s = Stream(Header(0) + std::string(2, '\0'));
    EXPECT_FALSE(e->LoadData(*s, false));
    EXPECT_EQ(e->LineCount(), 1);
    EXPECT_EQ(e.Line(1), "");
  }
  {  // keep: the read lines come before the lines there
    Editor e;
    e->SetText("X", 1);
    auto s = Stream(Header(2) + LineRecord("A") + LineRecord("B") + std::string(2, '\0'));
    EXPECT_FALSE(e->LoadData(*s, true));
    ASSERT_EQ(e->LineCount(), 3);
    EXPECT_EQ(e.Line(1) + e.Line(2) + e.Line(3), "ABX");
  }
  {  // a kind editor data never holds: refused, the lines read stay
    Editor e;
    auto obj = Stream();
    std::unique_ptr<TBlankObject>(MakeObject(2, 1, 3, 1, 5))->Store(*obj);
    auto s = Stream(Header(1) + LineRecord("kept") + std::string{1, 0} + Bytes(*obj));
    EXPECT_TRUE(e->LoadData(*s, false));
    EXPECT_EQ(e.Line(1), "kept");
    EXPECT_EQ(e->Objects->Count, 0);
  }
  {  // a wrong signature: the editor untouched
    Editor e;
    e->SetText("mine", 4);
    std::string bad = Header(1) + LineRecord("x") + std::string(2, '\0');
    bad[3] = 'X';
    auto s = Stream(bad);
    EXPECT_TRUE(e->LoadData(*s, false));
    EXPECT_EQ(e.Line(1), "mine");
  }
  {  // a text ends at its first zero; the reader moves over the whole record
    Editor e;
    auto s = Stream(Header(2) + LineRecord(std::string("ab\0cd", 5)) + LineRecord("next") + std::string(2, '\0'));
    EXPECT_FALSE(e->LoadData(*s, false));
    EXPECT_EQ(e.Line(1), "ab");
    EXPECT_EQ(e.Line(2), "next");
  }
}

TEST(EditorData, StoredAndLoadedBackEqual) {
  Editor a;
  std::string text = "первая строка"_ru "\n\n  отступ\nlast";
  a->SetText(text.data(), text.size());
  for (auto [x, y, w, h, type] : {std::tuple{2, 1, 3, 1, 1}, {5, 3, 2, 2, 8}, {1, 2, 4095, 1, 6}}) {
    TBlankObject* o = MakeObject(x, y, w, h, uint16_t(type), 1, 0, 1);
    a->AddObject(o);
  }
  std::string first = Stored(a.e);
  Editor b;
  auto s = Stream(first);
  ASSERT_FALSE(b->LoadData(*s, false));
  EXPECT_EQ(s->Status, 0);
  EXPECT_EQ(s->GetPos(), s->GetSize());
  ASSERT_EQ(b->LineCount(), a->LineCount());
  for (int32_t i = 1; i <= a->LineCount(); ++i) EXPECT_EQ(b.Line(i), a.Line(i));
  ASSERT_EQ(b->Objects->Count, 3);
  for (int32_t i = 0; i < 3; ++i) {
    TBlankObject *p = a->Objects->Object(i), *q = b->Objects->Object(i);
    EXPECT_EQ(std::tuple(p->X, p->Y, p->Width, p->Height, p->TypeCode, p->CursorStop, p->AutoSize, p->AutoShift),
              std::tuple(q->X, q->Y, q->Width, q->Height, q->TypeCode, q->CursorStop, q->AutoSize, q->AutoShift));
  }
  EXPECT_EQ(b->MaxDisplayLen, 4096);
  EXPECT_EQ(Stored(b.e), first);
}

TEST(EditorData, DamagedDataIsReadNoFurtherThanItGoes) {
  Editor a;
  a->SetText("one\ntwo\nthree", 13);
  a->AddObject(MakeObject(2, 2, 2, 1, 2));
  std::string whole = Stored(a.e);
  // Cut anywhere after the signature: never a crash, never a read past the end.
  for (size_t n = 42; n < whole.size(); ++n) {
    Editor b;
    auto s = Stream(whole.substr(0, n));
    EXPECT_FALSE(b->LoadData(*s, false)) << n;
    EXPECT_NE(s->Status, 0) << n;
    EXPECT_GE(b->LineCount(), 1);
  }
  // A line count far beyond the bytes, and an object out of range.
  {
    Editor b;
    auto s = Stream(Header(32768) + LineRecord("only"));
    EXPECT_FALSE(b->LoadData(*s, false));
    EXPECT_EQ(b->LineCount(), 1);
    EXPECT_EQ(b.Line(1), "only");
  }
  {
    Editor b;
    std::string bad = Header(1) + LineRecord("x") + std::string{1, 0} + std::string{2, 0} +
                      std::string("\x00\x00\x01\x00\x00\x10\x01\x00\x00", 9);  // kind 2, X 0: out of range
    auto s = Stream(bad);
    EXPECT_FALSE(b->LoadData(*s, false));
    EXPECT_EQ(b->Objects->Count, 0);
    EXPECT_NE(s->Status, 0);
  }
}

TEST(EditorClipboardFormat, ABlockIsWrittenAsTheTableSaysAndReadBack) {
  Editor e;
  TEditorBlock& block = *e->Block;
  TBlockData d;
  d.Rect = {3, 2, 7, 4};
  d.Lines.InsertAt(0, TCStrObj::Create("ab"));
  d.Lines.InsertAt(1, TCStrObj::Create(""));
  d.Objects.Insert(MakeObject(4, 3, 2, 1, 0));
  auto s = Stream();
  block.WriteBlock(*s, d);
  std::string b = Bytes(*s);
  std::string expected("\x03\x00\x02\x00\x07\x00\x04\x00\x00\x00\x00\x00\x00\x00\x02\x00"
                       "\x02\x00" "ab\x00" "\x00\x00\x00" "\x01\x00"
                       "\x00\x00\x04\x00\x03\x00\x02\x00\x01\x00" "\x00\x00\x00\x00\x00" "\x00\x00",
                       16 + 5 + 3 + 2 + 17);
  EXPECT_EQ(b, expected);
  TBlockData back;
  s->Seek(0);
  ASSERT_TRUE(block.ReadBlock(*s, back));
  EXPECT_EQ(back.Lines.Count, 2);
  EXPECT_EQ(back.Objects.Count, 1);
  EXPECT_EQ(back.Rect.right, 7);

  // Cut anywhere or with a count past its end: refused, the data empty, no read past the block.
  for (size_t n = 0; n < b.size(); ++n) {
    auto cut = Stream(b.substr(0, n));
    TBlockData got;
    EXPECT_FALSE(block.ReadBlock(*cut, got)) << n;
    EXPECT_EQ(got.Lines.Count + got.Objects.Count, 0) << n;
  }
  std::string many = b;
  many[14] = char(0xFF), many[15] = char(0xFF);
  auto big = Stream(many);
  TBlockData got;
  EXPECT_FALSE(block.ReadBlock(*big, got));
  EXPECT_EQ(big->GetPos(), 16);  // refused before a single line was read
}

TEST(EditorClipboardFormat, DataOfAnotherDocumentKindIsNotPasted) {
  Editor e;
  TBlockData d;
  d.HasFormat = 1;
  d.Kind = 3;
  EXPECT_FALSE(e->Block->CanPasteInto(d, e.e));  // this editor has no document format
  d.Kind = 0;
  EXPECT_FALSE(e->Block->CanPasteInto(d, e.e));
  d.HasFormat = 0;
  EXPECT_TRUE(e->Block->CanPasteInto(d, e.e));
}
