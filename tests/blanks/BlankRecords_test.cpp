// The records of the blank objects: the common part byte for byte, each kind
// round trip, old records with their defaults, and editor data that holds a
// kind it may not.
#include <gtest/gtest.h>

#include "BlankFixture.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"

namespace {
std::string Stored(TBlankObject& o) {
  auto s = MemStream();
  o.Store(*s);
  return MemBytes(*s);
}

TBlankObject* Loaded(const std::string& bytes, TElementFactory& f, int* left = nullptr) {
  auto s = MemStream(bytes);
  TBlankObject* o = f.LoadElement(nullptr, *s, false);
  if (left) *left = int(s->GetSize() - s->GetPos());
  return o;
}

std::string Base(int16_t type, int16_t x, int16_t y, int16_t w, int16_t h, uint8_t a, uint8_t b, uint8_t stop,
                 uint8_t version, uint8_t flags, const std::string& extension, uint8_t size, uint8_t shift) {
  std::string r;
  for (int16_t v : {type, x, y, w, h}) r += char(v & 0xFF), r += char((uint16_t(v) >> 8) & 0xFF);
  r += char(a), r += char(b), r += char(stop), r += char(version), r += char(flags);
  return r + extension + char(size) + char(shift);
}
}  // namespace

TEST(BlankRecords, TheCommonPartKeepsItsWidthsAndSigns) {
  TBlankElementFactory f;
  TFrameObject frame(nullptr, 3, 70000, 12, 2);  // a row beyond 16 bits is held at the bound
  frame.SetLineWidth(3);
  frame.AutoShift = 0;
  EXPECT_EQ(Stored(frame), Base(1, 3, 32767, 12, 2, 3, 0, 1, 0, 0, "", 1, 0));

  // Width -1 keeps its sign; each extension marker announces its length, consumed before the options.
  struct Case {
    uint8_t flags;
    std::string extension;
  } cases[] = {{0x00, ""}, {0x40, "xyz"}, {0x80, "xy"}, {0xC0, "x"}};
  for (const Case& c : cases) {
    int left = -1;
    std::unique_ptr<TBlankObject> o(Loaded(Base(1, -2, 5, -1, 3, 2, 0, 1, 0, c.flags, c.extension, 0, 1) + "TAIL",
                                           f, &left));
    ASSERT_TRUE(o) << int(c.flags);
    EXPECT_EQ(std::tuple(o->X, o->Y, o->Width, o->Height), std::tuple(-2, 5, -1, 3));
    EXPECT_EQ(std::tuple(o->AutoSize, o->AutoShift), std::tuple(0, 1)) << int(c.flags);
    EXPECT_EQ(left, 4) << int(c.flags);
    // Written back without the extension this program has no data for.
    EXPECT_EQ(Stored(*o), Base(1, -2, 5, -1, 3, 2, 0, 1, 0, uint8_t(c.flags & 0x3F), "", 0, 1));
  }
}

TEST(BlankRecords, EachKindComesBackAsItWasStored) {
  TBlankElementFactory f;
  TFrameObject frame(nullptr, 2, 4, 20, 5);
  frame.SetLineWidth(2);
  TPageBreakObject pageBreak(nullptr, 9);
  TImageObject image(nullptr, 6, 7);
  image.StoredFile->Assign("pics\\logo.bmp");
  image.Framed = 1, image.Centered = 0, image.PrintOnly = 1, image.Stretched = 1, image.Rotation = 3;
  for (TBlankObject* o : std::initializer_list<TBlankObject*>{&frame, &pageBreak, &image}) {
    std::string bytes = Stored(*o);
    std::unique_ptr<TBlankObject> back(Loaded(bytes, f));
    ASSERT_TRUE(back) << o->TypeCode;
    EXPECT_EQ(back->TypeCode, o->TypeCode);
    EXPECT_EQ(Stored(*back), bytes) << o->TypeCode;
  }
  std::unique_ptr<TBlankObject> back(Loaded(Stored(image), f));
  auto* i = dynamic_cast<TImageObject*>(back.get());
  ASSERT_TRUE(i);
  EXPECT_STREQ(i->ShownFile->Text, "pics\\logo.bmp");
  EXPECT_EQ(std::tuple(i->Framed, i->Centered, i->PrintOnly, i->Stretched, i->Rotation, i->KindVersion),
            std::tuple(1, 0, 1, 1, 3, 1));
  EXPECT_EQ(i->Picture, nullptr);  // no such file: read all the same
  EXPECT_EQ(dynamic_cast<TFrameObject*>(Loaded(Stored(frame), f))->GetLineWidth(), 2);
}

TEST(BlankRecords, OldAndOddRecordsReadWithTheirDefaults) {
  TBlankElementFactory f;
  // A picture of kind version 0 has no stretched byte; the rotation rides in the flags.
  std::string name = "a.bmp";
  std::string v0 = Base(4, 1, 1, 10, 3, 0, 0, 0, 0, 2, "", 1, 1) + char(name.size()) + char(0) + name +
                   std::string{char(1), char(1), char(0)};
  int left = -1;
  std::unique_ptr<TBlankObject> o(Loaded(v0 + "Z", f, &left));
  auto* i = dynamic_cast<TImageObject*>(o.get());
  ASSERT_TRUE(i);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(std::tuple(i->Framed, i->Centered, i->PrintOnly, i->Stretched, i->Rotation), std::tuple(1, 1, 0, 0, 2));
  // Line widths outside 1..3 read as 1.
  for (uint8_t a : {0, 1, 3, 4, 7, 255}) {
    std::unique_ptr<TBlankObject> fo(Loaded(Base(1, 1, 1, 4, 2, a, 0, 1, 0, 0, "", 1, 1), f));
    EXPECT_EQ(dynamic_cast<TFrameObject*>(fo.get())->GetLineWidth(), a >= 1 && a <= 3 ? a : 1) << int(a);
  }
  // A record cut short is no object.
  EXPECT_EQ(Loaded(v0.substr(0, v0.size() - 1), f), nullptr);
}

TEST(BlankRecords, EditorDataWithAKindItMayNotHoldIsRefused) {
  for (int16_t kind : {0, 5, -1, 9}) {
    BlankHost h("one\ntwo");
    h.Add(new TFrameObject(h.e, 1, 1, 3, 2));
    auto s = MemStream();
    ASSERT_FALSE(h.e->StoreData(*s));
    std::string data = MemBytes(*s);
    // One more object: the count goes up and a plain record of the kind follows.
    size_t countAt = data.size() - Stored(*h.e->Objects->Object(0)).size() - 2;
    data[countAt] = 2;
    data += Base(kind, 1, 2, 1, 1, 0, 0, 0, 0, 0, "", 1, 1);
    auto in = MemStream(data);
    EXPECT_TRUE(h.e->LoadData(*in, false)) << kind;  // true: refused
    EXPECT_EQ(h.e->Objects->Count, 0) << kind;       // the frame read before it went too
    auto good = MemStream(MemBytes(*s));
    EXPECT_FALSE(h.e->LoadData(*good, false));
    EXPECT_EQ(h.e->Objects->Count, 1);
  }
}

TEST(BlankRecords, TheFactoriesMakeTheirKinds) {
  TBlankElementFactory design;
  TViewElementFactory view;
  for (int16_t code : {1, 3, 4}) {
    std::unique_ptr<TBlankObject> d(design.NewElement(nullptr, uint16_t(code))), v(view.NewElement(nullptr, uint16_t(code)));
    ASSERT_TRUE(d && v) << code;
    EXPECT_EQ(std::tuple(d->TypeCode, v->TypeCode), std::tuple(code, code));
  }
  std::unique_ptr<TBlankObject> frame(view.NewElement(nullptr, 1)), pb(design.NewElement(nullptr, 3)),
      pic(design.NewElement(nullptr, 4));
  EXPECT_TRUE(dynamic_cast<TFrameViewObject*>(frame.get()));
  EXPECT_EQ(std::tuple(frame->X, frame->Y, frame->Width, frame->Height, frame->CursorStop), std::tuple(0, 0, 10, 1, 1));
  EXPECT_EQ(std::tuple(pb->X, pb->Y, pb->Width, pb->Height), std::tuple(1, 0, 250, 0));
  EXPECT_EQ(std::tuple(pic->Width, pic->Height, dynamic_cast<TImageObject*>(pic.get())->Centered), std::tuple(10, 3, 1));
  EXPECT_EQ(design.NewElement(nullptr, 5), nullptr);
  // A copy of a turned picture is turned too.
  auto* src = dynamic_cast<TImageObject*>(pic.get());
  src->Rotation = 1;
  src->StoredFile->Assign("x.bmp");
  std::unique_ptr<TBlankObject> copy(design.NewElement(nullptr, 4));
  copy->Assign(*src);
  EXPECT_EQ(dynamic_cast<TImageObject*>(copy.get())->Rotation, 1);
  EXPECT_STREQ(dynamic_cast<TImageObject*>(copy.get())->StoredFile->Text, "x.bmp");
}
