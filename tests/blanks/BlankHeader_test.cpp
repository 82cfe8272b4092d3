// The blank header and the whole blank file: the header byte for byte, old
// headers with their defaults, the signatures and their load messages, a
// blank of every kind of object written and read back, and damaged files.
#include <gtest/gtest.h>
#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "BlankFixture.h"
#include "ModalScript.h"
#include "blanks/BlankHeader.h"
#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "editors/TUniEditor.h"

namespace {
std::string U16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// A text takes its length plus 3 bytes: two for the count and one for the closing zero, which is
// not counted. The offsets in the first test rest on this.
std::string Stored0(const std::string& t) { return U16(int(t.size())) + t + '\0'; }

std::string StoredHeader(TBlankHeader& h) {
  auto s = MemStream();
  h.Store(*s);
  return MemBytes(*s);
}

// A hand-made header of a version, the parts its version carries.
std::string OldHeader(const std::string& signature, int major, int minor, uint16_t format, uint16_t optionBits) {
  std::string b = Stored0(signature) + Stored0("Акт~Act"_ru) + Stored0("Разное"_ru) + Stored0("AKT.BAR") +
                  Stored0("N");
  // Byte 0 is the compiled mark, bytes 12 and 13 are the option bits and 14 and 15 the format, low
  // byte first. Format 149 is thus 95 00.
  std::string options(16, '\0');
  options[0] = 1;  // compiled
  options[2] = 0x55;
  options[8] = 9;  // reserved bytes that 1.30 and 1.31 clear
  options[12] = char(optionBits), options[13] = char(optionBits >> 8);
  options[14] = char(format), options[15] = char(format >> 8);
  b += options + U16(major) + U16(minor);
  // Newest of the parts, yet it stands before the page settings and not at the end.
  if (minor >= 34) b += std::string("\x05\0\0\0", 4);
  if (minor >= 11) {
    b += std::string(50, '\0');
    // Up to 1.20 the page has five numbers; later versions put one more before them and four bytes
    // after. Left is 11 and the scale 80 in both forms, so a reader that mixed them up would get a
    // wrong left margin.
    b += minor <= 20 ? U16(11) + U16(12) + U16(13) + U16(14) + U16(80)
                     : U16(16) + U16(11) + U16(12) + U16(13) + U16(14) + U16(80) + std::string("\1\0\0\0", 4);
  }
  if (minor >= 30) {
    // Four more identifiers, of which only the first and the last are filled.
    b += Stored0("Д2"_ru) + Stored0("") + Stored0("") + Stored0("Д5"_ru) + U16(1) + U16(7);
    // These two texts have a single length byte and no closing zero. They are present only if
    // their option bit is set, the setup file before the help file, and the help topic follows the
    // help file's name.
    if (optionBits & kHdrSetupTrx) b += std::string("\x05SETUP");
    if (optionBits & kHdrHelp) b += std::string("\x04H.HL") + U16(42);
  }
  return b;
}

// Owns an editor for one test. Declare it before the headers and parts that use the editor, so
// that it is freed after them.
struct Owned {
  TUniEditor* e = TBlankTestEditor::Make(nullptr);
  ~Owned() { TUiObject::Free(e); }
};

std::string TempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // GetTempPathA returns the directory with a backslash at the end, so the name can follow
  // directly.
  return std::string(dir) + name;
}

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string.
std::string FileBytes(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// The stream is a temporary that closes at the end of the statement, so the file is complete when
// the next one reads it.
void PutFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}
}  // namespace

TEST(BlankHeader, StoredByteForByteAndReadBack) {
  BindLangLibrary();
  TBlankHeader h(nullptr, "Раздел~Part"_ru, "Акт"_ru);
  EXPECT_EQ(std::tuple(h.Archive, h.Ident1, h.StampOptions), std::tuple("NONAME.BAR", "НОМЕР"_ru, 3u));
  h.SetUsnSignature(true);
  h.SetFormatVersion(kBlankFormatVersion);
  // The first two bits announce the setup file and the help file. A reader goes by them to find
  // the texts at the end of the header, so they have to be set together with the members below.
  h.SetOption(kHdrSetupTrx | kHdrHelp | kHdrAutorun | kHdrInitValidate, true);
  h.SetupTrx = "SETUP.TRX", h.HelpFile = "AKT.HLP", h.HelpTopic = 7, h.Reserved = 0x1234;
  h.Idents[0] = "ДАТА"_ru, h.Idents[3] = "СУММА"_ru;
  // 9 is not accepted and the number reads 0, while the 4 set next is kept.
  h.SetBlockNumber(9);
  EXPECT_EQ(h.GetBlockNumber(), 0);
  h.SetBlockNumber(4);
  std::string bytes = StoredHeader(h);
  EXPECT_EQ(std::tuple(h.Major, h.Minor), std::tuple(1u, 34u));
  // The fixed part: five texts, the option block, the versions, the 4-byte field.
  size_t texts = 0;
  // The sum is the offset at which the 16 option bytes start: each text adds its length and 3
  // bytes. The version is therefore at texts + 16, the option bits at texts + 12 and the format at
  // texts + 14.
  for (const std::string* t : {&h.Signature, &h.Title, &h.Part, &h.Archive, &h.Ident1}) texts += t->size() + 3;
  EXPECT_EQ(bytes.substr(texts + 16, 8), U16(1) + U16(34) + std::string("\x04\0\0\0", 4));
  EXPECT_EQ(bytes.substr(texts + 12, 4), U16(kHdrSetupTrx | kHdrHelp | kHdrAutorun | kHdrInitValidate) + U16(149));
  TBlankHeader back(nullptr, "", "");
  auto s = MemStream(bytes);
  // Load returns true on failure, so ASSERT_FALSE means that the header was read.
  ASSERT_FALSE(back.Load(*s, true));
  EXPECT_EQ(s->GetPos(), s->GetSize());
  EXPECT_EQ(StoredHeader(back), bytes);
  EXPECT_TRUE(back.IsUsnBlank());
  EXPECT_TRUE(back.HasEventsSection());
  EXPECT_EQ(std::tuple(back.SetupTrx, back.HelpFile, back.HelpTopic, back.GetBlockNumber()),
            std::tuple("SETUP.TRX", "AKT.HLP", 7, 4));
  // The text before the tilde is the usual title, the one after it the alternative. A global
  // switch chooses between them, so it is put back to false for the code that follows.
  EXPECT_EQ(back.GetPartTitle(), "Раздел"_ru);
  gUseAltBlankTitles = true;
  EXPECT_EQ(back.GetPartTitle(), "Part");
  gUseAltBlankTitles = false;
  back.Title = "Один~";
  EXPECT_EQ(back.GetBlankTitle(), "Один");
}

TEST(BlankHeader, OldVersionsKeepTheirDefaults) {
  BindLangLibrary();
  // A variable with this name does not hide the namespace: a name before :: is looked up among
  // namespaces and types only.
  const std::string std = StandardBlankSignature();
  // Option bits 0 and 1 (setup file, help) stand in every case; 1.30 and 1.31
  // read the setup file and then clear bytes 8-15.
  struct Case {
    int minor;
    bool hasFont, hasIdents;
    // -1 means that this version stores no scale and the page must keep the one its constructor
    // gave it.
    int scale;
    bool compiled;     // 1.30 and older take the default compile settings
    bool cleared;      // bytes 8-15 cleared
  } cases[] = {
      {10, false, false, -1, false, false}, {20, true, false, 80, false, false}, {21, true, false, 80, false, false},
      {29, true, false, 80, false, false},  {30, true, true, 80, false, true},   {31, true, true, 80, true, true},
      {34, true, true, 80, true, false},
  };
  for (const Case& c : cases) {
    // The four extra bytes must be left unread, which proves that the reader finds the end of the
    // header in each version.
    std::string bytes = OldHeader(std, 1, c.minor, 7, kHdrSetupTrx | kHdrHelp) + "TAIL";
    TBlankHeader h(nullptr, "", "");
    // Taken before Load, which may replace it.
    const int16_t defaultScale = h.Page.Scale;
    auto s = MemStream(bytes);
    ASSERT_FALSE(h.Load(*s, true)) << c.minor;
    EXPECT_EQ(s->GetSize() - s->GetPos(), 4) << c.minor;
    EXPECT_EQ(h.Page.Scale, c.scale < 0 ? defaultScale : c.scale) << c.minor;
    if (c.hasFont) EXPECT_EQ(h.Page.Left, 11) << c.minor;
    EXPECT_EQ(h.Idents[0], c.hasIdents ? "Д2"_ru : "") << c.minor;
    // 3 is the value of a new header, 1 the one that OldHeader writes from version 1.30 on.
    EXPECT_EQ(h.StampOptions, c.hasIdents ? 1u : 3u) << c.minor;
    EXPECT_EQ(h.SetupTrx, c.hasIdents ? "SETUP" : "") << c.minor;
    // The stored mark is 1 in each case, so a false here shows that the reader overrode it.
    EXPECT_EQ(h.IsCompiledBlank(), c.compiled) << c.minor;
    // Only 1.30 and 1.31 lose the bits. For 1.30 SetupTrx is still "SETUP" although the bits read
    // 0 afterwards, because the texts are taken first; clearing earlier would leave them unread in
    // the stream.
    EXPECT_EQ(h.GetOptionBits(), c.cleared ? 0 : kHdrSetupTrx | kHdrHelp) << c.minor;
    EXPECT_EQ(h.Options[8], c.cleared ? 0 : 9) << c.minor;
    EXPECT_EQ(h.GetFormatVersion(), c.cleared ? 0 : 7) << c.minor;
    // Every store writes the newest form, which reads back the same.
    std::string again = StoredHeader(h);
    TBlankHeader h2(nullptr, "", "");
    auto s2 = MemStream(again);
    ASSERT_FALSE(h2.Load(*s2, true));
    EXPECT_EQ(StoredHeader(h2), again) << c.minor;
  }
  TBlankHeader v210(nullptr, "", "");
  // The format is as high as in the first test, but version 2.10 has no events section, so the
  // format alone does not decide.
  v210.Major = 2, v210.Minor = 10;
  v210.SetFormatVersion(149);
  EXPECT_FALSE(v210.HasEventsSection());
}

TEST(BlankHeader, SignaturesAndLoadMessages) {
  BindLangLibrary();
  struct Case {
    const char* what;
    std::string signature;
    uint16_t format;
    std::string becomes;  // empty: kept as read
    // Also steers the checks: an empty message means that the header is supported and that the
    // load is reported as kBlankLoaded.
    std::string message;
  } cases[] = {
      {"old standard", " ТР(w) : Формат бланка "_ru, 7, StandardBlankSignature(), ""},
      {"old УСН", " ТР(w) : Формат бланка УСН"_ru, 7, UsnBlankSignature(), ""},
      {"УСН", UsnBlankSignature(), 149, UsnBlankSignature(), ""},
      {"newer program", StandardBlankSignature(), 150, StandardBlankSignature(), trw::UiText(10148)},
      {"unknown", " Чужой формат"_ru, 3, " Чужой формат"_ru,
       " Чужой формат "_ru + FormatVersionText(3) + trw::UiText(10147)},
  };
  for (const Case& c : cases) {
    TBlankHeader h(nullptr, "", "");
    auto s = MemStream(OldHeader(c.signature, 1, 34, c.format, 0));
    // An unknown signature or a newer format does not make Load fail. The header is read, marked
    // as unsupported, and the refusal is left to the message.
    ASSERT_FALSE(h.Load(*s, true)) << c.what;
    EXPECT_EQ(h.Signature, c.becomes) << c.what;
    EXPECT_EQ(h.IsUnsupported(), !c.message.empty()) << c.what;
    EXPECT_EQ(BlankLoadMessage(c.message.empty() ? kBlankLoaded : kBlankLoadFailed, &h, "x.blw"), c.message)
        << c.what;
  }
  // Without a header the result code alone picks the text.
  EXPECT_EQ(BlankLoadMessage(kBlankLoadFailed, nullptr, "x"), trw::UiText(10146));
  EXPECT_EQ(BlankLoadMessage(kBlankBadData, nullptr, "x"), trw::UiText(10149));
  TBlankHeader h(nullptr, "", "");
  // Low byte first this is 0x8005, as a signed word -32763. The size is given because the bytes
  // are not meant as a C string.
  auto s = MemStream(std::string("\x05\x80", 2));  // a negative length: no signature
  EXPECT_TRUE(h.Load(*s, true));
}

namespace {
// A page with every kind of object, a formula section and events.
void FillBlank(TUniEditor* e, TBlankFileParts& parts) {
  const std::string text = "Акт приёмки\r\nСумма:\r\nИтого\r\n"_ru;
  e->SetText(text.c_str(), text.size());
  auto add = [&](TBlankObject* o) { e->AddObject(o); };
  auto* input = new TFieldObject(e, 8, 2, 10, 1);
  input->InputType = kInputNumber, input->Decimals = 2;
  add(input);
  auto* output = new TFieldObject(e, 8, 3, 10, 1);
  output->FieldKind = 1, output->Text = "СУММА*2"_ru, output->TextColor = RGB(1, 2, 3);
  output->Normalize(false);
  add(output);
  auto* frame = new TFrameObject(e, 1, 1, 20, 4);
  frame->SetLineWidth(2);
  add(frame);
  auto* button = new TButtonObject(e, 22, 1, 10, 2);
  button->Caption = "Печать"_ru;
  add(button);
  add(new TOptionObject(e, 22, 3, 10, 1));
  // The empty line in the middle must survive writing and reading; the vectors are compared whole.
  parts.Formula = {"СУММА = 1;"_ru, "", "ВЫВОД(СУММА);"_ru};
  TBlankEvent* ev = TBlankEvent::CreateNamed(PStr("Кнопка1"_ru));
  ev->SetHandler(PStr("LIB"), PStr("НАЖАТИЕ"_ru), kEventRefresh);
  parts.Events.Insert(ev);
  parts.Trailer = std::string(20, '\0');
  // One byte other than zero, so that a reader that filled the trailer with zeros would be
  // noticed.
  parts.Trailer[3] = 7;  // kept as read
}
}  // namespace

TEST(BlankFile, WrittenWholeAndReadBackIdentical) {
  BindLangLibrary();
  // One editor writes and the other reads, so nothing left in the first can hide a part that was
  // not stored.
  Owned a, b;
  ASSERT_TRUE(a.e && b.e);
  TBlankFileParts parts;
  FillBlank(a.e, parts);
  TBlankHeader h(a.e, "Раздел"_ru, "Акт"_ru);
  h.SetFormatVersion(kBlankFormatVersion);
  std::string file = TempPath("trw-blank-file.blw");
  DeleteFileA(file.c_str());
  ASSERT_TRUE(WriteBlankFile(file, h, *a.e, parts));
  std::string first = FileBytes(file);

  TBlankHeader h2(b.e, "", "");
  TBlankFileParts parts2;
  // A mark that a successful read has to replace with an empty text.
  std::string message = "?";
  ASSERT_EQ(ReadBlankFile(file, h2, *b.e, parts2, message), kBlankLoaded);
  EXPECT_EQ(message, "");
  EXPECT_EQ(b.e->Objects->Count, 5);
  EXPECT_EQ(parts2.Formula, parts.Formula);
  ASSERT_EQ(parts2.Events.Count, 1);
  EXPECT_EQ(parts2.Trailer, parts.Trailer);
  // Writing what was read over the same file and comparing the bytes also covers parts that have
  // no check of their own.
  ASSERT_TRUE(WriteBlankFile(file, h2, *b.e, parts2));
  EXPECT_EQ(FileBytes(file), first);

  // Cut short at every part, or damaged, the file is refused and nothing of it stays.
  struct Cut {
    const char* what;
    std::string bytes;
    std::string message;
  } cuts[] = {
      {"empty", "", trw::UiText(10146)},
      {"in the header", first.substr(0, 30), trw::UiText(10146)},
      {"in the page", first.substr(0, first.size() / 2), trw::UiText(10146)},
      {"in the events", first.substr(0, first.size() - 24), trw::UiText(10146)},
      {"an unknown object kind", [&] {
         // Runs while the table is being built. It adds to the first editor, but the good file's
         // bytes are already kept in first, so the other cuts are not affected.
         auto* odd = new TBlankObject(a.e, 1, 4, 2, 1);
         odd->TypeCode = 5;  // a kind no blank holds
         a.e->AddObject(odd);
         std::string bad = TempPath("trw-blank-odd.blw");
         WriteBlankFile(bad, h, *a.e, parts);
         return FileBytes(bad);
       }(), trw::UiText(10146)},
  };
  for (const Cut& c : cuts) {
    std::string bad = TempPath("trw-blank-bad.blw");
    PutFile(bad, c.bytes);
    // A new editor for each cut, so that a count of 0 speaks for this file alone.
    Owned x;
    TBlankHeader hx(x.e, "", "");
    TBlankFileParts px;
    EXPECT_EQ(ReadBlankFile(bad, hx, *x.e, px, message), kBlankLoadFailed) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_EQ(x.e->Objects->Count, 0) << c.what;
    EXPECT_TRUE(px.Formula.empty()) << c.what;
  }
}

TEST(BlankFile, EmptyBlankFile) {
  BindLangLibrary();
  Owned a;
  TBlankHeader h(a.e, "", "");
  // Writing an empty blank replaces the title in the header object itself, not only in the file.
  h.Title = "Старое"_ru;
  std::string file = TempPath("trw-empty.blw");
  DeleteFileA(file.c_str());
  ASSERT_TRUE(h.WriteEmptyBlankFile(file, nullptr));
  EXPECT_EQ(h.Title, trw::UiText(10014));
  Owned b;
  TBlankHeader h2(b.e, "", "");
  TBlankFileParts parts;
  std::string message;
  ASSERT_EQ(ReadBlankFile(file, h2, *b.e, parts, message), kBlankLoaded) << message;
  EXPECT_EQ(h2.Part, trw::UiText(10015));
  // The formula of an empty blank is one line holding a space, not an empty list.
  EXPECT_EQ(parts.Formula, std::vector<std::string>{" "});
  EXPECT_EQ(b.e->LineCount(), 1);
}

TEST(BlankFile, FileDialogsAndTheNameList) {
  BindLangLibrary();
  // Two answers for the two dialogs below, used in that order.
  TModalRecorder script({IDOK, IDCANCEL});
  std::string title, filters;
  DWORD flags = 0, index = 0;
  // Notes what the dialog was given and then fills in a choice as a user would. It runs for the
  // second dialog too and adds to filters, so the checks on the first one must come before the
  // second call.
  script.onShow = [&](const TModalRequest& r) {
    if (r.kind != TModalKind::FileDialog) return;
    auto* ofn = static_cast<OPENFILENAMEA*>(r.dialog);
    title = ofn->lpstrTitle, flags = ofn->Flags, index = ofn->nFilterIndex;
    // The filter is a row of zero-terminated texts closed by an empty one. Joined with bars it
    // should give back the string passed in.
    for (const char* f = ofn->lpstrFilter; *f; f += strlen(f) + 1) filters += std::string(f) + "|";
    strcpy(ofn->lpstrFile, "C:\\BLANKS\\AKT.BLW");
    ofn->nFilterIndex = 2;
  };
  // Goes in as 0 and comes back as the filter chosen in the dialog.
  int filterIndex = 0;
  std::string chosen = RunBlankFileDialogFilter(true, "AKT.BLW", "Бланки|*.blw|Все|*.*|"_ru, false, filterIndex,
                                                nullptr, true);
  EXPECT_EQ(chosen, "C:\\BLANKS\\AKT.BLW");
  EXPECT_EQ(title, trw::UiText(10102));
  EXPECT_EQ(filters, "Бланки|*.blw|Все|*.*|"_ru);
  EXPECT_EQ(index, 1u);  // at least 1
  EXPECT_EQ(filterIndex, 2);
  EXPECT_EQ(flags & (OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR),
            DWORD(OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR));
  EXPECT_EQ(RunBlankFileDialogFilter(false, "", "x|*|", true, filterIndex, nullptr, false), "");  // cancelled

  TNameRefList names;
  // The order is by character code, with case counting: "B" (0x42) comes before "a" (0x61), and
  // "a" before "ab" as its beginning. "b" and "B" are two different names, and "A" is not found.
  const char* words[] = {"b", "B", "a", "ab"};
  for (const char* w : words) names.Insert(w);
  std::vector<std::string> order;
  for (int i = 0; i < names.Count(); ++i) order.push_back(names.At(i));
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "b"}));
  EXPECT_TRUE(names.Contains("ab"));
  EXPECT_FALSE(names.Contains("A"));
}
