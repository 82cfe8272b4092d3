// Editor blocks and editor data at full size: a block of 16,000 lines copied
// to the clipboard and pasted into an empty editor, beside the same text put
// on the clipboard and read back by the core clipboard stream in the same run;
// editor data of 16,000 lines and 5,000 objects stored and loaded, beside the
// same bytes written and read by the core stream. Prints figures, asserts nothing.
//   editblock_bench [--lines N] [--objects M]   (16,000 and 5,000 by default)
//   TRW_BENCH_PARTS=1  also the parts of the copy and of the paste
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EditorWindow.h"
#include "core/AppFonts.h"
#include "core/TClipboardStream.h"
#include "core/TMemBlockStream.h"
#include "editors/TEditorBlock.h"
#include "editors/TUniEditor.h"

namespace {
using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

using bench::BenchApp;
using bench::Pump;

// The blank editor's factory stands in: objects of every stored kind.
class KindFactory : public TElementFactory {
 public:
  // The object starts as one cell at 1, 1. The requested type is kept only in TypeCode, so one
  // class stands for each kind.
  TBlankObject* NewElement(TUniEditor* editor, uint16_t type, uint8_t = 0) override {
    auto* o = new TBlankObject(editor, 1, 1, 1, 1);
    o->TypeCode = int16_t(type);
    return o;
  }

 protected:
  TBlankObject* MakeForRecord(TUniEditor* editor, int16_t, uint8_t) override { return new TBlankObject(editor, 1, 1, 1, 1); }
};

class ObjectEditor : public TUniEditor {
 public:
  // Construction takes two steps: the constructor, then Init, which can fail. A failed Init frees
  // the half-made editor and gives null. The constructor is protected, so code outside the class
  // has to come through here.
  static ObjectEditor* Make(TUiObject* parent) {
    auto* e = new ObjectEditor(parent);
    if (!e->Init()) {
      TUiObject::Free(e);
      return nullptr;
    }
    return e;
  }
  TElementFactory* CreateElementFactory() override { return new KindFactory; }

 protected:
  explicit ObjectEditor(TUiObject* parent) : TUniEditor(parent) {}
};

std::string MakeText(int lines) {
  std::string text;
  char line[160];
  for (int i = 0; i < lines; ++i) {
    snprintf(line, sizeof line, "  \xD1\xF3\xEC\xEC\xE0 %d = \xD1\xF3\xEC\xEC\xE0 %d * 1.2 + %d; // line %d", i, i + 1,
             i % 97, i);
    text += line;
    text += "\r\n";
  }
  return text;
}

// Returns the base pointer type so that its address can stand beside &TUniEditor::Construct in the
// conditional in OpenEditor; the address of ObjectEditor::Make has another type.
TUniEditor* MakeObjectEditor(TUiObject* parent) { return ObjectEditor::Make(parent); }

// One flag decides both things that must agree: the maker of the editor, and TextOnly, which is
// off exactly when objects are wanted.
TUniEditor* OpenEditor(BenchApp& app, bool objects) {
  return bench::OpenEditorWindow(app, objects ? &MakeObjectEditor : &TUniEditor::Construct,
                                 [objects](TUniEditor* e) { e->TextOnly = !objects; });
}

void Close(BenchApp& app) { bench::CloseMainWindow(app); }

// The same text through the core clipboard stream: put as CF_TEXT, read back.
double CoreClipboardRoundTrip(TUiObject* owner, const std::string& text) {
  auto t0 = Clock::now();
  if (TClipboardStream* s = TClipboardStream::Create(owner, CF_TEXT, false, true)) {
    // The bound is <= because the terminating zero is written too, so even an empty text writes
    // one byte. Write takes a 16-bit count, hence the pieces: 70,000 characters go as 65,535 and
    // then 4,466 bytes, and done ends at 70,001.
    for (size_t done = 0; done <= text.size();) {
      size_t n = std::min<size_t>(text.size() + 1 - done, 0xFFFF);
      s->Write(text.c_str() + done, uint16_t(n));
      done += n;
    }
    // The writing stream is gone before the reading one is created, and its destruction counts in
    // the measured time.
    delete s;
  }
  std::string back;
  if (TClipboardStream* s = TClipboardStream::Create(owner, CF_TEXT, true, false)) {
    back.resize(size_t(s->DataSize));
    for (size_t done = 0; done < back.size();) {
      size_t n = std::min<size_t>(back.size() - done, 0xFFFF);
      s->Read(back.data() + done, uint16_t(n));
      done += n;
    }
    delete s;
  }
  double ms = Ms(t0, Clock::now());
  // Only a shorter result is reported; more bytes than the text has are normal, as the terminating
  // zero was written as well.
  if (back.size() < text.size()) printf("  (the core stream read back %zu of %zu bytes)\n", back.size(), text.size());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int lines = 16000, objects = 5000;
  // The loop stops one short of argc, so an option always has a value after it; an option given
  // last without one is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!strcmp(argv[i], "--lines")) lines = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--objects")) objects = atoi(argv[i + 1]);
  }
  SetDefaultAppFonts();
  BenchApp app;
  std::string text = MakeText(lines);
  printf("editblock_bench: %d lines (%zu bytes), %d objects\n", lines, text.size(), objects);

  //--- a block through the clipboard
  double copy = 1e30, paste = 1e30, core = 1e30;
  int32_t pasted = 0;
  // The best of three rounds is kept for each figure, so one disturbed round does not spoil it.
  for (int run = 0; run < 3; ++run) {
    TUniEditor* source = OpenEditor(app, false);
    source->SetText(text.data(), text.size());
    auto t0 = Clock::now();
    source->SelectAll();
    auto ta = Clock::now();
    source->Block->CopyToData(nullptr, nullptr, nullptr);
    auto tb = Clock::now();
    source->Block->CopyToClipboard(nullptr);
    // The copy figure covers all three steps: selecting, copying to data and putting on the
    // clipboard.
    copy = std::min(copy, Ms(t0, Clock::now()));
    if (getenv("TRW_BENCH_PARTS")) printf("    select %.1f data %.1f clipboard %.1f\n", Ms(t0, ta), Ms(ta, tb), Ms(tb, Clock::now()));
    // The source is closed before the target opens, so the paste works from what the copy left
    // behind, not from a live source editor.
    Close(app);
    TUniEditor* target = OpenEditor(app, false);
    t0 = Clock::now();
    // The separate parts are tried in an editor of their own. It is then replaced and the clock
    // restarted, so the paste measured below still begins with an empty editor.
    if (getenv("TRW_BENCH_PARTS")) {
      target->Block->PasteFromClipboard(nullptr);
      auto tc = Clock::now();
      RECT out;
      target->Block->PasteAt(nullptr, 1, 1, &out);
      printf("    read %.1f paste at %.1f\n", Ms(t0, tc), Ms(tc, Clock::now()));
      Close(app);
      target = OpenEditor(app, false);
      t0 = Clock::now();
    }
    target->PasteBlock();
    // Forces the pending paint now, so that the paste figure includes it.
    UpdateWindow(target->Window);
    paste = std::min(paste, Ms(t0, Clock::now()));
    pasted = target->LineCount();
    // This replaces the clipboard's contents, so it has to follow the paste; the next round copies
    // its block afresh. It also needs the target still open as the owner.
    core = std::min(core, CoreClipboardRoundTrip(target, text));
    Close(app);
  }
  printf("  a block of %d lines copied %.1f ms + pasted into an empty editor %.1f ms = %8.1f ms (%d lines)\n", lines,
         copy, paste, copy + paste, pasted);
  printf("  the same text through the core clipboard stream:       %8.1f ms   ratio %.2f (goal within 2x)\n",
         core, (copy + paste) / core);

  //--- editor data
  TUniEditor* e = OpenEditor(app, true);
  e->SetText(text.data(), text.size());
  static const uint16_t kKinds[] = {1, 2, 3, 4, 6, 7, 8};
  for (int i = 0; i < objects; ++i) {
    auto* o = new TBlankObject;
    o->X = 60 + (i % 40) * 4, o->Y = 1 + int32_t(int64_t(i) * lines / std::max(objects, 1)), o->Width = 3, o->Height = 1;
    o->TypeCode = kKinds[i % 7];
    e->AddObject(o);
  }
  double store = 1e30, load = 1e30, coreWrite = 1e30, coreRead = 1e30;
  std::string bytes;
  for (int run = 0; run < 3; ++run) {
    std::unique_ptr<TMemBlockStream> s(TMemBlockStream::Create(0, 4096));
    auto t0 = Clock::now();
    e->StoreData(*s);
    store = std::min(store, Ms(t0, Clock::now()));
    // The stored bytes are copied out after the clock is read. They are the material for the core
    // stream's comparison below.
    bytes.assign(size_t(s->GetSize()), '\0');
    s->Seek(0);
    for (size_t done = 0; done < bytes.size();) {
      size_t n = std::min<size_t>(bytes.size() - done, 0xFFFF);
      s->Read(bytes.data() + done, uint16_t(n));
      done += n;
    }
    // Has to be an ObjectEditor, so that loading uses the same factory of objects as the editor
    // that stored the data.
    TUniEditor* back = ObjectEditor::Make(nullptr);
    s->Seek(0);
    t0 = Clock::now();
    back->LoadData(*s, false);
    load = std::min(load, Ms(t0, Clock::now()));
    if (run == 0)
      printf("  (loaded back: %d lines, %d objects)\n", back->LineCount(), back->Objects->Count);
    TUiObject::Free(back);

    // The same records through the core stream: lengths and texts written and read.
    std::unique_ptr<TMemBlockStream> c(TMemBlockStream::Create(0, 4096));
    t0 = Clock::now();
    // The replay walks the stored bytes as 44 leading bytes, then for each line a two-byte length,
    // the text and one closing byte, then steps of 11. A line of length 5 therefore takes 8 bytes,
    // which is the 3 + n added to at.
    c->Write(bytes.data(), 44);
    size_t at = 44;
    for (int i = 0; i < lines; ++i) {
      // Low byte first. The casts to uint8_t keep a char above 127 from being extended with its
      // sign: 0x2C, 0x01 gives 300.
      uint16_t n = uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
      c->Write(bytes.data() + at, 2);
      c->Write(bytes.data() + at + 2, uint16_t(n + 1));
      at += 3 + n;
    }
    for (; at + 11 <= bytes.size(); at += 11) c->Write(bytes.data() + at, 11);
    // What is left after the steps of 11 goes in one piece of at most 10 bytes.
    c->Write(bytes.data() + at, uint16_t(bytes.size() - at));
    coreWrite = std::min(coreWrite, Ms(t0, Clock::now()));
    c->Seek(0);
    // Made before the clock starts, and large enough for the biggest count a 16-bit read can ask
    // for.
    std::vector<char> buf(65536);
    t0 = Clock::now();
    c->Read(buf.data(), 44);
    for (int i = 0; i < lines; ++i) {
      uint16_t n = StreamReadU16(*c);
      c->Read(buf.data(), uint16_t(n + 1));
    }
    while (c->GetPos() + 11 <= c->GetSize()) c->Read(buf.data(), 11);
    coreRead = std::min(coreRead, Ms(t0, Clock::now()));
  }
  printf("  editor data (%zu bytes) stored %.1f ms + loaded %.1f ms = %8.1f ms\n", bytes.size(), store, load,
         store + load);
  printf("  the same bytes written %.1f ms + read %.1f ms by the core stream = %8.1f ms   ratio %.2f (goal within 3x)\n",
         coreWrite, coreRead, coreWrite + coreRead, (store + load) / (coreWrite + coreRead));
  // Closed only here because each of the three rounds stores from this same editor.
  Close(app);
  return 0;
}
