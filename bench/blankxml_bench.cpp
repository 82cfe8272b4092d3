// A blank of 3,000 lines with 2,000 objects (1,400 fields, 300 frames, 150
// buttons, 150 options) and 20 events written as an XML blank (page, objects
// and events included) and made again from it, beside storing it to its
// blank file and loading it back. Best of three each. Prints figures,
// asserts nothing; a write or read that fails ends non-zero.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "BenchBlanks.h"
#include "blanks/BlankHeader.h"
#include "blanks/BlankXml.h"
#include "blanks/XmlHelpers.h"
#include "core/EnvLib.h"
#include "core/XmlSession.h"
#include "formula/handlers/BlankEvents.h"

namespace {

void AddObjects(TUniEditor* e) {
  for (int i = 0; i < 1400; ++i) {
    // One field to a row, on rows 1, 3, 5 and so on, its column switching between 90 and 104. The
    // last one, i = 1399, lands on row 2799, so the modulo never wraps at this count.
    auto* f = new TFieldObject(e, 90 + (i % 2) * 14, 1 + i * 2 % 2990, 12, 1);
    f->Text = "SUM" + std::to_string(i);
    // Every third field becomes a calculated one, 467 of the 1,400. The kind and the longer text
    // are set before Normalize, so that it sees their final values.
    if (i % 3 == 0) f->FieldKind = 1, f->Text += "*2", f->Normalize(false);
    e->AddObject(f);
  }
  for (int i = 0; i < 300; ++i) {
    e->AddObject(new TFrameObject(e, 2, 1 + i * 10, 80, 3));
    // Only even frames get a button and an option, 150 of each, which brings the page to 2,000
    // objects. The option starts three rows below the two-row button, so they do not overlap.
    if (i % 2) continue;
    auto* b = new TButtonObject(e, 120, 1 + i * 10, 10, 2);
    b->Caption = "Print|act";
    e->AddObject(b);
    e->AddObject(new TOptionObject(e, 120, 4 + i * 10, 12, 1));
  }
}
}  // namespace

int main() {
  if (!LoadEnvLibrary()) {
    fprintf(stderr, "blankxml_bench: no environment library\n");
    return 1;
  }
  const std::string text = bench::BlankText(3000);
  TUniEditor* blank = bench::BlankPage::Make(nullptr);
  blank->SetText(text.data(), text.size());
  AddObjects(blank);
  TBlankHeader header(blank, "Part", "Title");
  header.SetCurrentVersion();
  header.SetFormatVersion(kBlankFormatVersion);
  TBlankFileParts parts;
  parts.Formula.assign(200, "SUM = SUM + 1;");
  for (int i = 0; i < 20; ++i) {
    TBlankEvent* e = TBlankEvent::CreateNamed(PStr("Event" + std::to_string(i)));
    // The last argument cycles through 0 to 7, so the 20 events carry each value at least twice.
    e->SetHandler(PStr("LIB.SRC"), PStr("F" + std::to_string(i)), uint16_t(i % 8));
    parts.Events.Insert(e);
  }

  const std::string blankFile = bench::TempFile("blankxml_bench.blw");
  // One timed run is a store and a load together. The page is made anew and freed inside the run,
  // so that cost counts too, as it does in the XML read below.
  double fileMs = bench::Best("blankxml_bench", [&] {
    if (!WriteBlankFile(blankFile, header, *blank, parts)) return false;
    TUniEditor* back = bench::BlankPage::Make(nullptr);
    TBlankHeader h(back, "", "");
    TBlankFileParts p;
    std::string message;
    bool ok = ReadBlankFile(blankFile, h, *back, p, message) == kBlankLoaded &&
              back->Objects->Count == blank->Objects->Count;
    TUiObject::Free(back);
    return ok;
  });

  const std::string xmlFile = bench::TempFile("blankxml_bench.xml");
  double writeMs = bench::Best("blankxml_bench", [&] {
    XmlSetError(0);
    PStr cursor;
    // The chain stops at the first step that fails, but the session is freed either way, so each
    // run starts without the last one's document.
    bool ok = XmlCreateDoc(PStr(xmlFile), PStr("blank"), cursor) && WriteBlankXml(cursor, &header, *blank, parts, true) &&
              XmlSaveDoc(cursor);
    XmlFreeSession();
    return ok;
  });
  double readMs = bench::Best("blankxml_bench", [&] {
    PStr cursor;
    bool ok;
    TUniEditor* back = bench::BlankPage::Make(nullptr);
    TBlankHeader h(back, "", "");
    TBlankFileParts p;
    XmlSetError(0);
    // ReadBlankXml is handed only the cursor, so the shared session is set up before the file is
    // opened.
    BlankXmlSession = TXmlSession::Create();
    // OpenFile answers 0 on success. This reads the file left by the write runs above, so those
    // must come first. Matching counts of objects, events and lines are what passes; contents are
    // not compared.
    ok = BlankXmlSession && BlankXmlSession->OpenFile(PStr(xmlFile), PStr(""), cursor) == 0 &&
         ReadBlankXml(cursor, &h, *back, p, true) && back->Objects->Count == blank->Objects->Count &&
         p.Events.Count == parts.Events.Count && back->LineCount() == blank->LineCount();
    // The file is closed through its session before the session is freed.
    if (BlankXmlSession) BlankXmlSession->CloseFile(cursor);
    XmlFreeSession();
    TUiObject::Free(back);
    return ok;
  });

  printf("blankxml_bench: a blank of %d lines with %d objects and %d events\n", int(blank->LineCount()),
         int(blank->Objects->Count), int(parts.Events.Count));
  // The two bests may come from different runs, while the blank file's figure is the best of whole
  // store-and-load runs.
  const double xmlMs = writeMs + readMs;
  printf("  written as XML and made again from it: %.1f ms (written %.1f, read %.1f)\n", xmlMs, writeMs, readMs);
  printf("  blank file stored and loaded:          %.1f ms\n", fileMs);
  printf("  ratio: %.2f (goal within 3)\n", xmlMs / std::max(fileMs, 0.001));
  TUiObject::Free(blank);
  return 0;
}
