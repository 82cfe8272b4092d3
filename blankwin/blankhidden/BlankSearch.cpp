// Find in files inside blanks (see the header).
#include "blankwin/blankhidden/BlankSearch.h"

#include <cstring>

#include "blanks/BlankHeader.h"
#include "blanks/TButtonObject.h"
#include "blanks/TChartObject.h"
#include "blanks/TFieldObject.h"
#include "blanks/TImageObject.h"
#include "blankwin/blankhidden/HiddenBlank.h"
#include "core/EnvLib.h"
#include "core/SmallText.h"
#include "core/UiText.h"
#include "formula/builtins/ChartData.h"
#include "outside/trpane3/trpane3.h"

namespace {

// The kind is added to this number, so kind 5 takes its label from text 15169.
constexpr uint16_t kKindTexts = 15164;  // + kind: "заголовок бланка" .. "формульный раздел"
constexpr int kChartTitle = 2;

void Add(std::vector<TBlankLocation>& out, uint8_t kind, const std::string& text, int32_t line = 0,
         const std::string& name = {}) {
  out.push_back({kind, line, name, text});
}

// A title without a second variant gives one entry. The first variant is added even when it is
// empty.
void AddVariants(std::vector<TBlankLocation>& out, uint8_t kind, const std::string& title) {
  std::string first, second;
  SplitVariants(title, first, second);
  Add(out, kind, first);
  if (!second.empty()) Add(out, kind, second);
}

// All object texts get kind 6 and carry a name by which the user can find the object: a field's
// own text, a chart's title, an image's file name, a button's name or an option's variable.
// Objects of other types add nothing.
void AddObject(std::vector<TBlankLocation>& out, TBlankObject* o) {
  auto named = [&](const std::string& name, std::initializer_list<const std::string*> texts) {
    for (const std::string* t : texts) Add(out, 6, *t, 0, name);
  };
  if (auto* f = dynamic_cast<TFieldObject*>(o)) {
    Add(out, 6, f->Text, 0, f->Text);
    if (!f->Comment.empty()) Add(out, 6, f->Comment, 0, f->Text);
    if (f->Source && !f->Source->empty()) Add(out, 6, *f->Source, 0, f->Text);
    if (f->SourceItem && !f->SourceItem->empty()) Add(out, 6, *f->SourceItem, 0, f->Text);
  } else if (auto* c = dynamic_cast<TChartObject*>(o)) {
    // A chart without data still gets an entry, with an empty title.
    std::string title = c->ChartData() ? c->ChartData()->GetTitle(kChartTitle) : std::string();
    Add(out, 6, title, 0, title);
  } else if (auto* i = dynamic_cast<TImageObject*>(o)) {
    PStr file;
    GetImageFileName(*i, file);
    std::string name(file.View());
    Add(out, 6, name, 0, name);
  } else if (auto* b = dynamic_cast<TButtonObject*>(o)) {
    named(b->Name, {&b->Name, &b->Caption, &b->Comment, &b->EventName});
  } else if (auto* p = dynamic_cast<TOptionObject*>(o)) {
    named(p->Variable, {&p->Variable, &p->Caption, &p->Comment, &p->EventName});
  }
}

class TBlankTextCollector : public TBlankProcessor {
 public:
  explicit TBlankTextCollector(TUiObject* parent) : TBlankProcessor(parent) {}
  void Process(void* data) override {
    auto* source = static_cast<TBlankSearchSource*>(data);
    // A blank opened read-only is searched as well. Collected is set only here, so Load can tell a
    // blank without texts from one that was not loaded.
    if (LoadState == kBlankLoaded || LoadState == kBlankReadOnly) {
      CollectBlankTexts(*this, source->Items);
      source->Collected = true;
    }
  }
};

// A UTF-16 buffer is cleared over its capacity before the text goes in.
int PutWide(const std::string& text, wchar_t* buffer, int32_t capacity) {
  std::wstring wide = trw::Widen(text);
  if (buffer && capacity > 0) {
    std::memset(buffer, 0, size_t(capacity) * sizeof(wchar_t));
    std::memcpy(buffer, wide.data(), std::min(wide.size(), size_t(capacity - 1)) * sizeof(wchar_t));
  }
  return int(wide.size());
}

TBlankSearchSource* Source(void* p) { return static_cast<TBlankSearchSource*>(p); }

void* __stdcall OpenCallback(const FfcFileDesc* file) {
  TProgramFPScope fp;
  return OpenBlankSearchSource(file);
}

// Ends the life of the object that OpenCallback handed out; deleting null does nothing.
void __stdcall CloseCallback(void* source) { delete Source(source); }

int __stdcall AtEndCallback(void* source, int32_t what) { return source && Source(source)->AtEnd(what) ? 1 : 0; }

int __stdcall LocationCallback(void* source, wchar_t* buffer, int32_t capacity) {
  std::string text;
  if (!source || !Source(source)->CurrentLocation(text)) return 0;
  return PutWide(text, buffer, capacity);
}

int __stdcall TextCallback(void* source, int32_t mode, char* buffer, int32_t capacity) {
  std::string text;
  if (!source || !Source(source)->CurrentText(mode, text)) return 0;
  // Unlike the wide variant this adds no closing zero and may fill the whole buffer. The result is
  // again the full length and can exceed the capacity.
  if (buffer && capacity > 0) std::memcpy(buffer, text.data(), std::min(text.size(), size_t(capacity)));
  return int(text.size());
}

int __stdcall WideTextCallback(void* source, int32_t mode, wchar_t* buffer, int32_t capacity) {
  std::string text;
  if (!source || !Source(source)->CurrentText(mode, text)) return 0;
  return PutWide(text, buffer, capacity);
}

}  // namespace

// Lines of the blank and of the formula section end in their number, such as ":12", and objects in
// their name; the other kinds are the label alone.
std::string TBlankLocation::ToText() const {
  std::string text = trw::UiText(uint16_t(kKindTexts + Kind));
  if (Kind == 5 || Kind == 7) return text + ":" + std::to_string(Line);
  if (Kind == 6) return text + ":" + Name;
  return text;
}

// The order of the calls here is the order in which a search walks through the entries.
void CollectBlankTexts(TBlankEditor& blank, std::vector<TBlankLocation>& out) {
  if (const TBlankHeader* h = blank.Header) {
    AddVariants(out, 1, h->Title);
    AddVariants(out, 2, h->Part);
    for (const std::string* file : {&h->Archive, &h->SetupTrx, &h->HelpFile})
      if (!file->empty()) Add(out, 4, *file);
    for (const std::string* id : {&h->Ident1, &h->Idents[0], &h->Idents[1], &h->Idents[2], &h->Idents[3]})
      if (!id->empty()) Add(out, 3, *id);
  }
  // Blank lines are numbered from 1 and objects from 0. Formula lines are stored from 0 but
  // reported from 1, so both kinds of line number start at 1 for the user.
  for (int32_t i = 1; i <= blank.LineCount(); ++i)
    if (TCStrObj* line = blank.Lines->Line(i)) Add(out, 5, std::string(line->Text, size_t(line->Length)), i);
  for (int32_t i = 0; blank.Objects && i < blank.Objects->Count; ++i) AddObject(out, blank.Objects->Object(i));
  for (size_t i = 0; i < blank.Parts.Formula.size(); ++i) Add(out, 7, blank.Parts.Formula[i], int32_t(i + 1));
}

// Starts from a clean state, so it can be called again on the same source. The collector reaches
// this object through the data pointer and fills Items.
bool TBlankSearchSource::Load() {
  TProcessorFactoryOf<TBlankTextCollector> factory;
  Collected = false;
  Items.clear();
  Index = 0;
  return ProcessBlankHidden(FileName, &factory, this) && Collected;
}

// Does not move on. The place of an entry has to be asked before its text is taken with mode 2,
// since afterwards this describes the next entry.
bool TBlankSearchSource::CurrentLocation(std::string& text) const {
  if (Index >= Items.size()) return false;
  text = Items[Index].ToText();
  return true;
}

bool TBlankSearchSource::CurrentText(int32_t mode, std::string& text) {
  if (Index >= Items.size()) return false;
  text = Items[Index].Text;
  // Only mode 2 steps to the next entry; other modes can read the same text repeatedly. The step
  // happens even when the caller's buffer is null or too small.
  if (mode == 2) ++Index;
  return true;
}

TBlankSearchSource* OpenBlankSearchSource(const FfcFileDesc* file) {
  // Accepts only a description of kind "blank" with the lowest flag bit set and a file name; for
  // anything else the result is null.
  if (!file || !file->kind || std::wcscmp(file->kind, L"blank") != 0 || !(file->flags & 1) || !file->file)
    return nullptr;
  auto* source = new TBlankSearchSource;
  source->FileName = trw::Narrow(file->file);
  source->Flags = file->flags;
  // On success the caller owns the source and gives it back through the close callback; after a
  // failed load it is deleted here.
  if (source->Load()) return source;
  delete source;
  return nullptr;
}

void InitBlankSearchOps(FfcSearchOps& table) {
  // Clearing first leaves every entry not set below at zero.
  std::memset(&table, 0, sizeof(table));
  table.reserved = -1;
  table.open = OpenCallback;
  table.close = CloseCallback;
  table.atEnd = AtEndCallback;
  table.location = LocationCallback;
  table.text = TextCallback;
  table.wideText = WideTextCallback;
}
