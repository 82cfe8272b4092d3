// The language tooling's services of the editor windows.
#include "editors/IdeServices.h"

#include <algorithm>
#include <cstring>

#include "core/FileUtils.h"
#include "core/PStr.h"
#include "core/TItemList.h"
#include "core/TStrItem.h"
#include "core/UiText.h"
#include "editors/AdvEditor.h"
#include "editors/TUniEditor.h"
#include "formula/compiler/Lexer.h"
#include "formula/compiler/LexerState.h"
#include "formula/compiler/ModuleKinds.h"
#include "formula/runtime/Module.h"
#include "winframe/TViewFrame.h"

namespace {
// A line that opens or closes the formula part gives way to an empty one, so
// that the numbers of the lines after it stay.
bool IsFrameLine(const std::string& line) {
  static const PStr words[2] = {PStr(trw::UiText(10086)), PStr(trw::UiText(10087))};
  // The word test runs on the lexer's shared reader, so its state is saved here and put back on
  // the one way out; the loop therefore leaves by break, not by return.
  TLexerState saved;
  SaveLexerState(saved);
  PStr text{std::string_view(line)};
  bool frame = false;
  for (const PStr& word : words) {
    SetReaderText(text);
    SetReaderPos(1);
    // The word must end where the reader stops: at the end of the text, or before a character that
    // cannot continue an identifier. A longer name that merely begins with the word is thus no
    // frame line, while other text after the word does not matter.
    if (TryWord(nullptr, word.b) && (ReaderPos() > text.Len() || !IsIdentChar(text[ReaderPos()]))) {
      frame = true;
      break;
    }
  }
  RestoreLexerState(saved);
  return frame;
}

// The window is either the editor itself or a frame whose View is one; anything else gives null.
TUniEditor* UniEditorOf(TUiObject* window) {
  if (auto* editor = dynamic_cast<TUniEditor*>(window)) return editor;
  if (auto* frame = dynamic_cast<TViewFrame*>(window)) return dynamic_cast<TUniEditor*>(frame->View);
  return nullptr;
}

bool Append(TItemList* list, const std::string& line) {
  // A PStr keeps its length in one byte, hence the cut at 255.
  TStrItem* item = TStrItem::Create(PStr(std::string_view(line).substr(0, 255)).b);
  if (!item) return false;
  list->Insert(item);
  return true;
}
}  // namespace

// The lines are gathered first, counted from 0 in one kind of editor and from 1 in the other, then
// go through one common filter. A failing Append leaves the items already added in the list, which
// stays the caller's to free.
bool GetFormulaLines(TUiObject* window, TItemList* list) {
  if (!window || !list) return false;
  std::vector<std::string> lines;
  if (IsAdvEditFrame(window)) {
    TAdvEditor* e = static_cast<TAdvEditFrame*>(window)->Editor;
    if (!e || !e->Ctrl) return false;
    int32_t n = e->LineCount();
    for (int32_t i = 0; i < n; ++i) lines.push_back(e->LineText(i));
  } else {
    TUniEditor* editor = UniEditorOf(window);
    TLineList* source = editor ? editor->GetProgramLines() : nullptr;
    if (!source) return false;
    for (int32_t i = 1; i <= source->Count; ++i) {
      TCStrObj* l = source->Line(i);
      lines.emplace_back(l->Text, size_t(std::min<int32_t>(l->Length, 255)));
    }
  }
  for (const std::string& line : lines)
    if (!Append(list, IsFrameLine(line) ? std::string() : line)) return false;
  return Append(list, trw::UiText(10087));
}

void InstallEditorTextSource() {
  SetEditorTextSource([](TUiObject* editor, TFormulaModule* module) {
    TItemList lines(256, 256);
    bool ok = GetFormulaLines(editor, &lines);
    for (int32_t i = 0; ok && i < lines.Count; ++i) {
      auto* item = static_cast<TStrItem*>(lines.Items[i]);
      static const unsigned char empty[1] = {0};
      // An item with null Text goes in as a zero-length string, so an empty line still counts in
      // the numbering. The first refusal ends the loop, and the list is freed either way.
      ok = module->AddLine(item->Text ? item->Text : empty);
    }
    lines.FreeAll();
    return ok;
  });
}

//--- a blank's symbols

bool GetBlankSymbolValue(TBlankSymbolSource* blank, const std::string& name, std::string& value, uint8_t& type) {
  // True says only that there is a blank: for an unknown name value and type stay as the caller
  // set them. The loop does not stop at a match, so a later object of the same name can overwrite
  // the value.
  if (!blank || !blank->HasBlank()) return false;
  for (int i = 0; i < blank->ObjectCount(); ++i) {
    TBlankObjectView o = blank->Object(i);
    if (o.Name != name) continue;
    if ((o.ObjType == TBlankObjectView::kField && !o.Output) || o.ObjType == TBlankObjectView::kOption)
      blank->CurrentValue(i, value, type);
  }
  return true;
}

bool SetBlankSymbolValue(TBlankSymbolSource* blank, const std::string& name, const std::string& value, uint8_t type) {
  if (!blank || !blank->HasBlank()) return false;
  for (int i = 0; i < blank->ObjectCount(); ++i) {
    TBlankObjectView o = blank->Object(i);
    if (o.Name != name) continue;
    // A field takes a value of any type, a picture only type 2 and an option only type 4. Every
    // object of the name that qualifies is set.
    bool takes = o.ObjType == TBlankObjectView::kField || (o.ObjType == TBlankObjectView::kPicture && type == 2) ||
                 (o.ObjType == TBlankObjectView::kOption && type == 4);
    if (takes) blank->SetValue(i, value, type);
  }
  return true;
}

namespace {
// Bit 4 outranks bit 2: 6 gives 2, 2 gives 1, 1 gives 0.
uint8_t AttributeOf(uint16_t bits) { return (bits & 4) ? 2 : (bits & 2) ? 1 : 0; }

bool Visit(TBlankSymbolVisitor& v, int mode, TBlankSymbolRecord& s) {
  switch (mode) {
    case 1: return v.Load(s);
    case 2: return v.Store(s);
  }
  return v.Declare(s);
}
}  // namespace

// Each object is copied into a record, shown to the visitor, and what the visitor left in the
// record is handed back to the blank. A false answer does not end the walk; it only makes the
// result false.
bool EnumBlankSymbols(TBlankSymbolSource* blank, TBlankSymbolVisitor& visitor, int mode) {
  if (!blank) return false;
  if (!blank->HasBlank()) return true;
  bool all = true;
  if (mode == 0 && visitor.Mode() != 3 && blank->Autorun()) {
    TBlankSymbolRecord lib;
    std::string file = blank->FileName();
    size_t slash = file.find_last_of("\\/:");
    std::string part = slash == std::string::npos ? file : file.substr(slash + 1);
    // The dot is sought in the bare file name, so dots in folders do not count: C:\A.B\FORM.X
    // gives BLANKS\FORM.TRL.
    size_t dot = part.rfind('.');
    lib.Name = "BLANKS\\" + (dot == std::string::npos ? part : part.substr(0, dot)) + ".TRL";
    lib.Kind = 5;
    all = visitor.Declare(lib) && all;
  }
  // A visitor in mode 2 gets no current values, and fields and options are not written back after
  // it.
  bool visitorStores = visitor.Mode() == 2;
  for (int i = 0; i < blank->ObjectCount(); ++i) {
    TBlankObjectView o = blank->Object(i);
    TBlankSymbolRecord s;
    s.Name = o.Name;
    s.Holder = o.Holder;
    bool visit = true;
    switch (o.ObjType) {
      case TBlankObjectView::kField:
        visit = o.Bound;
        s.Kind = o.Output ? 2 : 1;
        s.Type = o.Output ? 0 : o.ValueType;
        s.Placement = o.Output ? 1 : o.InputType == 4 ? 3 : o.InputType == 5 ? 2 : 1;
        s.Attribute = o.Output ? 0 : AttributeOf(o.StateBits);
        s.Objects[0] = o.Objects[0], s.Objects[1] = o.Objects[1];
        if (!o.Output && !visitorStores) blank->CurrentValue(i, s.Value, s.ValueType);
        break;
      case TBlankObjectView::kChart:
        visit = mode != 2;
        s.Kind = 3, s.Type = o.ValueType, s.Placement = 1, s.Attribute = AttributeOf(o.StateBits);
        s.Objects[0] = o.Objects[0];
        break;
      case TBlankObjectView::kPicture:
        // A picture whose name is an existing file is passed over.
        visit = !o.SkipFlag && !FileExistsFF(o.Name);
        s.Kind = 2, s.Type = 2, s.Placement = 1;
        break;
      case TBlankObjectView::kOption:
        visit = o.Bound;
        s.Kind = 1, s.Type = 4, s.Placement = 1, s.Attribute = AttributeOf(o.StateBits);
        if (!visitorStores) blank->CurrentValue(i, s.Value, s.ValueType);
        break;
    }
    if (!visit) continue;
    bool answer = Visit(visitor, mode, s);
    // The visit comes before this line, so an earlier false cannot short-circuit it.
    all = answer && all;
    blank->TakeHolder(i, s.Holder);
    // A picture takes the record's value whatever the mode or answer; a field or option needs a
    // true answer, a load or store, and a binding.
    if (o.ObjType == TBlankObjectView::kPicture) {
      blank->SetValue(i, s.Value, s.ValueType);
    } else if (answer && (mode == 1 || mode == 2) && !visitorStores && o.Bound &&
               o.ObjType != TBlankObjectView::kChart) {
      blank->SetValue(i, s.Value, s.ValueType);
    }
    if (mode == 1) blank->Refresh(i);
  }
  if (mode == 0) {
    for (int i = 0; i < blank->ModuleCount(); ++i) {
      TBlankSymbolRecord s;
      // ModuleName also fills the record's Objects and Holder, so it must run before Declare.
      s.Name = "_M:" + blank->ModuleName(i, s.Objects, s.Holder);
      s.Kind = 4, s.Placement = 2;
      all = visitor.Declare(s) && all;
      blank->TakeModuleHolder(i, s.Holder);
    }
  }
  return all;
}
