// What a blank's program changes on the page of the view that runs it: lines
// in and out, output fields, frames, page breaks, pictures and buttons placed,
// blocks of lines copied with their fields numbered, fields and options read
// and written by identifier. A recalculation reads the page from the file
// again, so nothing placed here outlives the run that placed it.
#include <algorithm>
#include <cstring>
#include <memory>

#include "blanks/BlankHeader.h"
#include "blanks/LiveControls.h"
#include "blanks/TBlankElementFactory.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blankwin/blankfiles/BlankFiles.h"
#include "blankwin/blankview/BlankView.h"
#include "core/AppFonts.h"
#include "core/TBufferedFile.h"
#include "core/TTypedValue.h"
#include "core/PStr.h"
#include "core/UiText.h"
#include "formula/builtins/FieldAccess.h"
#include "formula/builtins/PageOutput.h"
#include "formula/compiler/ValueTexts.h"
#include "formula/runtime/ErrorReport.h"

namespace {

constexpr uint16_t kTextDuplicateIdent = 10434;

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' '), z = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, z - a + 1);
}

std::string ShownText(const void* value, uint8_t type, uint8_t width, uint8_t decimals) {
  PStr text;
  FormatValue(value, type, width, decimals, text);
  return Trimmed(std::string(text.View()));
}

// Only a true result promises a name: ident can be set to an identifier with an empty name while
// the result is false. The pointer leads into the object and lives no longer than it does.
bool IsIdentified(const TBlankObject* o, const TIdentItem*& ident) {
  ident = nullptr;
  if (auto* f = dynamic_cast<const TFieldObject*>(o)) ident = f->Ident.get();
  else if (auto* op = dynamic_cast<const TOptionObject*>(o)) ident = op->Ident.get();
  return ident && !ident->Name.empty();
}

// "ДА" or "НЕТ" exactly, as logical values are written.
bool ParseLogicalText(const unsigned char* text, bool& on) {
  // Both logical texts are produced by LogicalText and compared byte for byte, so case and blanks
  // count. When neither matches, on keeps its value.
  for (bool v : {true, false}) {
    PStr t;
    LogicalText(v, t);
    if (t.View() == std::string_view(reinterpret_cast<const char*>(text + 1), text[0])) {
      on = v;
      return true;
    }
  }
  return false;
}

// The objects a rebuild keeps: the input fields with their edit windows, the
// options, the charts, and the buttons the file holds.
bool KeptByRebuild(TBlankObject* o) {
  // Output fields answer false here, whether the file or the program placed them, so a rebuild
  // deletes them.
  if (auto* f = dynamic_cast<TFieldEditor*>(o)) return f->TakesInput();
  if (auto* b = dynamic_cast<TButtonObject*>(o)) return !b->RuntimeAdded;
  return IsViewOwned(o);
}

// The page's object list holds one object per place (its top left cell).
bool PlaceTaken(TUniEditor* page, int32_t column, int32_t line) {
  // The scan relies on the list being ordered by line, since it stops at the first object below.
  // Only equal top left cells collide: an object at column 5 does not block column 6 of the same
  // line, however wide it is.
  for (int32_t i = page->Objects->FirstReaching(line); i < page->Objects->Count; ++i) {
    TBlankObject* o = page->Objects->Object(i);
    if (o->Y > line) break;
    if (o->Y == line && o->X == column) return true;
  }
  return false;
}

}  // namespace

bool TViewObjectFactory::KeepsLoaded(const TBlankObject* o, bool viewFlag) {
  // While the view reads its page again, a loaded input field is refused because the view still
  // has its own, with the edit window and the typed value. Loaded output fields are kept, as
  // RebuildPage has deleted the old ones.
  if (auto* f = dynamic_cast<const TFieldEditor*>(o); f && viewFlag) return !f->TakesInput();
  return TViewElementFactory::KeepsLoaded(o, viewFlag);
}

//--- the identifier index

void TViewingMachine::RebuildIdentIndex(bool warn) {
  // The index holds plain pointers into Objects, so it must be rebuilt or cleared whenever
  // identified objects are added or deleted.
  IdentIndex.clear();
  for (int32_t i = 0; Objects && i < Objects->Count; ++i) {
    const TIdentItem* ident = nullptr;
    if (IsIdentified(Objects->Object(i), ident)) IdentIndex.emplace_back(*ident, Objects->Object(i));
  }
  auto less = [](const auto& a, const auto& b) { return a.first < b.first; };
  // A stable sort keeps equal identifiers in object order, which is what makes the first object
  // the one that unique keeps below.
  std::stable_sort(IdentIndex.begin(), IdentIndex.end(), less);
  std::vector<size_t> repeated;  // the later objects of an identifier, reported in object order
  // After sorting, two neighbours are equal when the first is not less than the second. Objects 0,
  // 1 and 2 with identifiers A, B and A sort to A0, A2, B1, so only position 1, object 2, counts
  // as repeated.
  for (size_t i = 1; i < IdentIndex.size(); ++i)
    if (!less(IdentIndex[i - 1], IdentIndex[i])) repeated.push_back(i);
  if (warn && Module && !repeated.empty()) {
    // The pairs sort by object index, which gives the warnings in object order. They point into
    // IdentIndex, so the duplicates may be erased only after this block.
    std::vector<std::pair<int32_t, const TIdentItem*>> ordered;
    for (size_t i : repeated) ordered.emplace_back(Objects->IndexOf(IdentIndex[i].second), &IdentIndex[i].first);
    std::sort(ordered.begin(), ordered.end());
    for (const auto& [index, ident] : ordered) {
      PStr text{std::string_view(ident->GetText() + trw::UiText(kTextDuplicateIdent)).substr(0, 255)};
      ReportWarning(Module, text.b);
    }
  }
  IdentIndex.erase(std::unique(IdentIndex.begin(), IdentIndex.end(),
                               [&](const auto& a, const auto& b) { return !less(a, b); }),
                   IdentIndex.end());
}

TBlankObject* TViewingMachine::ObjectByIdent(const std::string& name, int32_t number) {
  TIdentItem key(name, number);
  // The search gives the first entry not less than the key; if the key is less than that entry,
  // nothing equal exists. It needs the sorted order that RebuildIdentIndex leaves.
  auto it = std::lower_bound(IdentIndex.begin(), IdentIndex.end(), key,
                             [](const auto& item, const TIdentItem& k) { return item.first < k; });
  return it == IdentIndex.end() || key < it->first ? nullptr : it->second;
}

bool TViewingMachine::GetFieldValueByIdent(const std::string& name, int32_t number, std::string& text) {
  TBlankObject* o = ObjectByIdent(name, number);
  if (auto* option = dynamic_cast<TOptionViewObject*>(o)) {
    text = option->GetValueText();
    return true;
  }
  auto* f = dynamic_cast<TFieldEditor*>(o);
  if (!f) return false;
  // Output fields, and inputs that have no edit window yet, answer with their shown text. Other
  // inputs are read from the window first, so the program sees what is typed even before the field
  // is left.
  if (!f->IsInput() || !f->Edit) {
    text = f->Shown;
    return true;
  }
  // The result is not checked: when the typed text is not valid, the answer comes from whatever
  // Data holds after the attempt.
  f->ReadInput();
  if (f->ValueType == kTypeString) {
    text.assign(reinterpret_cast<const char*>(f->Data + 1), f->Data[0]);
  } else {
    PStr t;
    TypedValueToText(f->Data, f->ValueType, t);
    text = std::string(t.View());
  }
  return true;
}

bool TViewingMachine::SetFieldValueByIdent(const std::string& name, int32_t number, uint8_t type, const void* value) {
  TBlankObject* o = ObjectByIdent(name, number);
  if (auto* option = dynamic_cast<TOptionViewObject*>(o)) {
    bool on = false;
    // An option takes a logical value or one of the two logical texts. Any other type or text
    // returns false and leaves the option as it was.
    if (type == kTypeLogical) on = *static_cast<const uint8_t*>(value) != 0;
    else if (type != kTypeString || !ParseLogicalText(static_cast<const unsigned char*>(value), on)) return false;
    option->SetChecked(on);
    return true;
  }
  auto* f = dynamic_cast<TFieldEditor*>(o);
  if (!f) return false;
  // The program owns the field from now on: its own expression no longer fills it.
  f->Text.clear();
  f->TakeValue(type, value);
  if (Window) {
    RECT r;
    f->GetScreenRect(r);
    InvalidateRect(Window, &r, TRUE);
  }
  return true;
}

void TViewingMachine::FocusInputField(const std::string& name) {
  TFieldEditor* found = nullptr;
  // Input fields are matched by their Text, not by the identifier index, and the first match in
  // the order of InputFields wins.
  for (TFieldEditor* f : InputFields())
    if (f->Text == name) {
      found = f;
      break;
    }
  if (found && found != Current) {
    // A current field with invalid input keeps the focus and shows its error, so the program
    // cannot move the user past it.
    if (Current && !Current->IsInputValid()) {
      Current->ShowInputError();
    } else {
      SetCurrent(found);
    }
  }
  SetModified(Modified != 0, false);
}

//--- objects placed by the program

TBlankObject* TViewingMachine::AddViewObject(int16_t type, int32_t column, uint8_t option, int32_t line) {
  // Columns and lines count from 1. The result belongs to the page; callers set its size and
  // contents afterwards and then call Placed, because the width known here is still the factory's.
  if (!Factory || !Objects || column < 1 || line < 1) return nullptr;
  TBlankObject* o = Factory->NewElement(this, uint16_t(type), option);
  if (!o) return nullptr;
  o->X = column, o->Y = line;
  // Until AddObject runs, the new object belongs to this method, so a taken place must delete it.
  if (PlaceTaken(this, column, line)) {
    delete o;
    return nullptr;
  }
  AddObject(o);
  if (o->OccupiesCells()) MaxDisplayLen = std::max(MaxDisplayLen, o->X + o->Width);
  return o;
}

namespace {

// After an object was placed: the page reaches its last row and shows it.
void Placed(TViewingMachine* v, TBlankObject* o) {
  // The caller has changed the size since AddViewObject, so the page's lines and display width are
  // measured again before the scroller is updated.
  v->ExtendLinesToObjects(o);
  if (o->OccupiesCells()) v->MaxDisplayLen = std::max(v->MaxDisplayLen, o->X + o->Width);
  v->UpdateScroller();
  if (v->Window) InvalidateRect(v->Window, nullptr, TRUE);
}

// Places an output field that shows an already computed value. With formatted set, the request
// gives orientation and size; otherwise the size comes from the text and the format. Null means
// that no field could be placed, for example because the cell is taken.
TFieldEditor* PlaceField(TViewingMachine* v, const TPageField& p, bool formatted) {
  auto* f = dynamic_cast<TFieldEditor*>(v->AddViewObject(kFieldObject, p.Column, 0, p.Row));
  if (!f) return nullptr;
  std::string shown = ShownText(p.Value, p.ValueType, p.FormatWidth, p.Decimals);
  // KindByteB at 0 makes TakesInput false, so the next rebuild removes the field and the program
  // can place it again.
  f->FieldKind = 1, f->InputType = kInputString, f->KindByteA = 0, f->KindByteB = 0;
  f->AutoShift = 1, f->AutoSize = 0;
  f->Decimals = p.Decimals == 255 ? -1 : int16_t(p.Decimals);
  bool font = (p.Request & TPageField::kFont) != 0;
  if (formatted) {
    f->Orientation = p.Orientation;
    f->Width = std::max(1, p.Width), f->Height = std::max(1, p.Height);
  } else {
    // A format width of 255 means as wide as the text: "12.50" gets width 5 and height 1. With an
    // explicit width, the decimals of a string value give its height, so width 20 and decimals 3
    // make a field 20 wide and 3 high.
    bool natural = p.FormatWidth == 255;
    f->Width = natural ? int32_t(shown.size()) : p.FormatWidth;
    f->Height = natural || p.ValueType != kTypeString || p.Decimals == 255 ? 1 : std::max(1, int32_t(p.Decimals));
    // With a font of its own the requested height replaces the computed one, but the requested
    // width is used only when the format gave none.
    if (font) {
      f->Height = p.Height;
      if (natural) f->Width = p.Width;
    }
    // An empty text would otherwise give a field of width 0.
    f->Width = std::max(1, f->Width);
  }
  f->Normalize(true);
  f->Text.clear();  // no variable: the program alone fills it
  f->SetBit(kFieldBold, (p.Request & TPageField::kBold) != 0);
  if (font) f->SetFont(p.Font);
  f->SetPrinted(!(p.Request & TPageField::kNotPrinted));
  if (p.HasTextColor) f->TextColor = p.TextColor;
  if (p.HasBackColor) f->BackColor = p.BackColor;
  // The shown text is kept; its type names the value's (readers convert the text).
  PStr text{std::string_view(shown).substr(0, 255)};
  std::memset(f->Data, 0, sizeof f->Data);
  std::memcpy(f->Data, text.b, size_t(text.b[0]) + 1);
  f->ValueType = p.ValueType;
  f->Shown = shown;
  Placed(v, f);
  return f;
}

}  // namespace

bool TViewingMachine::InsertPageLine(int32_t line) {
  if (line < 1) return false;
  int32_t at = std::min(line, LineCount() + 1);
  if (!InsertLinesAt(at, nullptr, 1)) return false;
  // The two passes treat separately the objects below the new line, which move, and those spanning
  // it, which grow.
  ShiftObjects(1, at, 0, 1, 0, 0, 0);
  ShiftObjects(1, at, 7, 1, 0, 0, 0);
  // The edit windows do not follow their fields by themselves, so they are placed again after
  // every shift.
  PlaceEditWindows();
  UpdateScroller();
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  return true;
}

bool TViewingMachine::DeletePageLine(int32_t line) {
  // Unlike insertion, a line outside the page is refused rather than clamped, and no object is
  // shifted unless the line was really removed.
  if (line < 1 || line > LineCount() || !RemoveLineAt(line)) return false;
  ShiftObjects(1, line, 7, -1, 0, 0, 0);
  ShiftObjects(1, line + 1, 0, -1, 0, 0, 0);
  PlaceEditWindows();
  UpdateScroller();
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  return true;
}

//--- copies of lines

bool TViewingMachine::CopyFragment(TUniEditor* source, int32_t first, int32_t count, int32_t number, int32_t copies,
                                   int32_t target) {
  if (!source) source = this;
  // Copying nothing counts as success, while a range that starts past the end of the source fails
  // below.
  if (count < 1 || copies < 1) return true;
  int32_t first0 = std::max(first - 1, 0);
  count = std::min(count, source->LineCount() - first0);
  if (count < 1) return false;
  std::vector<std::string> lines;
  lines.reserve(size_t(count));
  // The texts are copied out before the insertion because source may be this same page, whose line
  // numbers then change.
  for (int32_t i = 1; i <= count; ++i) lines.emplace_back(source->Lines->Line(first0 + i)->Text);
  // The objects lying wholly on the lines, taken before any copy moves them:
  // identified fields are copied as output fields, frames, pictures and page
  // breaks as they are; the rest stays behind.
  std::vector<std::unique_ptr<TBlankObject>> models;
  for (int32_t i = 0; i < source->Objects->Count; ++i) {
    TBlankObject* o = source->Objects->Object(i);
    if (o->Y <= first0 || o->Y + o->Height - 1 > first0 + count) continue;
    bool field = false;
    if (auto* f = dynamic_cast<TFieldObject*>(o)) {
      if (!f->Ident || f->Ident->Name.empty()) continue;
      field = true;
    } else if (o->TypeCode != kFrameObject && o->TypeCode != kImageObject && o->TypeCode != kPageBreakObject) {
      continue;
    }
    TBlankObject* c = CloneObject(o);
    if (!c) continue;
    // The models belong to this vector and never enter the page; each placed copy is a further
    // clone of one, and the models are freed on every return.
    models.emplace_back(c);
    if (!field) continue;
    auto* copy = dynamic_cast<TFieldEditor*>(c);
    auto* from = dynamic_cast<TFieldEditor*>(o);
    if (!copy) continue;
    copy->ResetValue();
    // A source field that is not a TFieldEditor has no value to carry over, so its copy keeps the
    // type's default.
    if (from) {
      // An input field is read now, so its copy shows what is typed at this moment.
      if (from->IsInput()) from->ReadInput();
      copy->ValueType = from->ValueType;
      std::memcpy(copy->Data, from->Data, sizeof copy->Data);
      copy->Shown = from->Shown;
    }
    if (copy->IsInput()) {  // a static copy of what the input field holds
      copy->FieldKind = 1, copy->KindByteB = 0, copy->Text.clear();
      copy->ShowValue();
    }
  }
  // The copies follow one another after the target line: their lines go in
  // at once, and what lay below moves (or, spanning the place, grows) once by
  // all of them, as it would copy by copy.
  std::vector<std::string> all;
  all.reserve(size_t(count) * size_t(copies));
  for (int32_t k = 0; k < copies; ++k) all.insert(all.end(), lines.begin(), lines.end());
  // A target of 0 puts the copies before the first line, and one past the end is cut to the line
  // after the last.
  int32_t at = std::min(target + 1, LineCount() + 1), total = int32_t(all.size());
  // The insertion comes before any object is moved, so a failure here leaves the page's objects in
  // place.
  if (!InsertLinesAt(at, &all, 0)) return false;
  ShiftObjects(1, target + 1, 0, total, 0, 0, 0);
  ShiftObjects(1, target + 1, 7, total, 0, 0, 0);
  std::vector<TBlankObject*> added;
  added.reserve(models.size() * size_t(copies));
  int32_t sequence = std::max(1, number);
  for (int32_t k = 0; k < copies; ++k, ++sequence, target += count) {
    int32_t offset = target - first0;
    for (const auto& m : models) {
      // Only objects already on the page are tested; the new ones wait in added, so they do not
      // disturb the ordered list that PlaceTaken scans.
      if (PlaceTaken(this, m->X, m->Y + offset)) continue;
      TBlankObject* c = CloneObject(m.get());
      if (!c) continue;
      c->Y = m->Y + offset;
      if (auto* f = dynamic_cast<TFieldEditor*>(c)) {
        auto* model = static_cast<TFieldEditor*>(m.get());
        f->ValueType = model->ValueType;
        std::memcpy(f->Data, model->Data, sizeof f->Data);
        f->Shown = model->Shown;
        // This relies on the model having an identifier, which holds because fields without one
        // were skipped above. The name stays and only the number changes.
        f->SetIdent(model->Ident->Name, sequence);
      }
      c->Owner = this;
      added.push_back(c);
    }
  }
  // The copies are appended and the list is put in order once afterwards, not at each insertion.
  for (TBlankObject* c : added) Objects->AtInsert(Objects->Count, c);
  Objects->Reorder();
  DisplayLineOf = 0;
  ExtendLinesToObjects(nullptr);
  RecountMaxLineLen();
  PlaceEditWindows();
  UpdateScroller();
  // The new fields must be in the index before the program can reach them by identifier, and
  // identifiers that now repeat are reported.
  RebuildIdentIndex(true);
  if (Window) InvalidateRect(Window, nullptr, TRUE);
  return true;
}

// Copies lines of another blank, or of the page itself when file is empty. The result is false
// when the blank cannot be read or the copying fails.
bool TViewingMachine::CopyBlankLines(const std::string& file, int32_t first, int32_t count, int32_t number,
                                     int32_t copies, int32_t target) {
  if (count < 1 || copies < 1) return true;
  if (file.empty()) return CopyFragment(this, first, count, number, copies, target);
  // The other blank is read as a page alone: no window, no program.
  TBlankPage* page = TBlankPage::Make();
  if (!page) return false;
  TBlankHeader header(page, "", "");
  TBlankFileParts parts;
  std::string message;
  // The fragment is copied only from a fully loaded page. The page can be freed afterwards because
  // CopyFragment inserts texts and clones of its own.
  bool ok = ReadBlankFile(file, header, *page, parts, message) == kBlankLoaded &&
            CopyFragment(page, first, count, number, copies, target);
  TUiObject::Free(page);
  return ok;
}

//--- the page again from the file

void TViewingMachine::RebuildPage() {
  // The index points at objects that are deleted below, so it is emptied first and filled again on
  // every way out.
  IdentIndex.clear();
  TBufferedFile* file = nullptr;
  // When the file cannot be opened the page stays as it is, with what the program placed on it,
  // and only the index is restored.
  if (OpenDocumentFile(file, FileName.c_str(), true, true) == 1 || !file) {
    delete file;
    RebuildIdentIndex(false);
    return;
  }
  // The tracker and CurrentObject may refer to an object about to be deleted, so both are reset
  // before the loop.
  if (Tracker) Tracker->SetState(nullptr, TUiTracker::kHide);
  CurrentObject = nullptr;
  // Going backwards keeps the indexes still to be visited valid after a deletion. AtDelete only
  // takes the object off the list, so it is deleted separately.
  for (int32_t i = Objects->Count - 1; i >= 0; --i) {
    TBlankObject* o = Objects->Object(i);
    if (KeptByRebuild(o)) continue;
    Objects->AtDelete(i);
    delete o;
  }
  ClearLines();
  // The header goes into a temporary that is then dropped; it is read to bring the file to the
  // page data. LoadData runs only if that worked.
  TBlankHeader read(nullptr, "", "");
  if (!read.Load(*file, true) && file->Status == 0) LoadData(*file, true);
  file->Close();
  delete file;
  if (LineCount() == 0) InsertLinesAt(1, nullptr, 1);
  // Every input object returns to where its edit window was made.
  for (int32_t i = 0; i < Objects->Count; ++i) {
    TBlankObject* o = Objects->Object(i);
    if (auto* f = dynamic_cast<TFieldEditor*>(o)) {
      // Lines inserted or deleted by the last run may have moved the field. CreatedX is -1 until
      // an edit window is made, and such a field stays where it is.
      if (f->TakesInput() && f->CreatedX > 0) f->X = f->CreatedX, f->Y = f->CreatedY;
      else if (!f->TakesInput()) f->ResetValue(), f->ShowValue();
    } else if (IsViewOwned(o)) {
      o->SyncFromControl();
    }
  }
  // Positions were changed directly in the objects, so the list is put in order again before the
  // steps that go through it. The edit windows are placed last, once the fields and lines are
  // final.
  Objects->Reorder();
  DisplayLineOf = 0;
  ExtendLinesToObjects(nullptr);
  RebuildIdentIndex(false);
  RecountMaxLineLen();
  PlaceEditWindows();
}

//--- the hooks of the blank language

namespace {

// Names from the language are short strings: the length in the first byte, then the characters.
std::string Name(const unsigned char* n) { return std::string(reinterpret_cast<const char*>(n + 1), n[0]); }

}  // namespace

// Each hook that is given a module looks its view up at the time of the call, so the hooks hold no
// view pointer that could outlive its window. When the module has no view they report false, or do
// nothing if they return no result.
void InstallViewPageHooks() {
  TFieldAccessHooks fields;
  fields.HasView = [](TModuleBase* m) { return GetModuleView(m) != nullptr; };
  fields.FocusView = [](TModuleBase* m, const unsigned char* name) {
    TViewingMachine* v = GetModuleView(m);
    if (v) v->FocusInputField(Name(name));
    return v != nullptr;
  };
  fields.ReadView = [](TModuleBase* m, const unsigned char* name, int32_t index, PStr& text) {
    TViewingMachine* v = GetModuleView(m);
    if (!v) return false;
    std::string t;
    // The result says only that a view exists: an unknown identifier still gives true, with an
    // empty text. WriteView likewise ignores whether the field took the value.
    if (!v->GetFieldValueByIdent(Name(name), index, t)) t.clear();
    text = PStr(std::string_view(t).substr(0, 255));
    return true;
  };
  fields.WriteView = [](TModuleBase* m, const unsigned char* name, int32_t index, const void* value, uint8_t type) {
    TViewingMachine* v = GetModuleView(m);
    if (!v) return false;
    v->SetFieldValueByIdent(Name(name), index, type, value);
    return true;
  };
  SetViewFieldHooks(fields);

  TPageHooks page;
  page.InsertLine = [](TModuleBase* m, int32_t line) {
    TViewingMachine* v = GetModuleView(m);
    return v && v->InsertPageLine(line);
  };
  page.DeleteLine = [](TModuleBase* m, int32_t line) {
    TViewingMachine* v = GetModuleView(m);
    return v && v->DeletePageLine(line);
  };
  page.AddOutputField = [](TModuleBase* m, const TPageField& f) {
    TViewingMachine* v = GetModuleView(m);
    return v && PlaceField(v, f, false);
  };
  page.AddFormattedField = [](TModuleBase* m, const TPageField& f) {
    TViewingMachine* v = GetModuleView(m);
    return v && PlaceField(v, f, true);
  };
  page.AddFrame = [](TModuleBase* m, int32_t column, int32_t row, int32_t lineWidth, int32_t height, int32_t width) {
    TViewingMachine* v = GetModuleView(m);
    auto* frame = v ? dynamic_cast<TFrameObject*>(v->AddViewObject(kFrameObject, column, 0, row)) : nullptr;
    if (!frame) return false;
    frame->Width = width, frame->Height = height;
    // Widths other than 1 to 3 fall back to 1, so a request for 4 draws like 1.
    frame->SetLineWidth(lineWidth >= 1 && lineWidth <= 3 ? lineWidth : 1);
    Placed(v, frame);
    return true;
  };
  page.AddPageBreak = [](TModuleBase* m, int32_t row) {
    TViewingMachine* v = GetModuleView(m);
    TBlankObject* o = v ? v->AddViewObject(kPageBreakObject, 1, 0, row) : nullptr;
    if (o) Placed(v, o);
    return o != nullptr;
  };
  page.AddPicture = [](TModuleBase* m, const TPagePicture& p) {
    TViewingMachine* v = GetModuleView(m);
    auto* image = v ? dynamic_cast<TImageObject*>(v->AddViewObject(kImageObject, p.Column, 0, p.Row)) : nullptr;
    if (!image) return false;
    image->Width = p.Width, image->Height = p.Height;
    if (!p.File.empty()) image->SetShownFile(p.File.c_str());
    image->Centered = (p.Switches & TPagePicture::kCentred) ? 1 : 0;
    image->Stretched = (p.Switches & TPagePicture::kStretched) ? 1 : 0;
    image->PrintOnly = (p.Switches & TPagePicture::kPrintOnly) ? 1 : 0;
    image->Rotation = p.Orientation;
    image->RefreshControl();
    Placed(v, image);
    return true;
  };
  page.AddButton = [](TModuleBase* m, const TPageButton& b) {
    TViewingMachine* v = GetModuleView(m);
    // A picture takes precedence over a '|' in the text: the flag is 1 with a picture, 2 for a
    // text with '|', and 0 otherwise. The factory gets it when making the button, and
    // CreationFlags keeps it.
    uint8_t flag = !b.Picture.empty() ? 1 : b.Text.find('|') != std::string::npos ? 2 : 0;
    auto* button = v ? dynamic_cast<TButtonViewObject*>(v->AddViewObject(kButtonObject, b.Column, flag, b.Row)) : nullptr;
    if (!button) return;
    button->Width = b.Width, button->Height = b.Height;
    button->Name = b.Name, button->Caption = b.Text, button->Comment = b.Comment, button->EventName = b.Event;
    button->Image.SetFileName(b.Picture);
    button->SetPictureAbove(b.Vertical);
    if (b.HasFont) button->Font.SetDesc(&b.Font);
    // The mark makes KeptByRebuild drop the button. If it stayed, its cell would count as taken
    // and the next run could not place it again.
    button->RuntimeAdded = 1;
    button->CreationFlags = flag;
    button->RefreshControl();
    Placed(v, button);
  };
  page.FindBlank = [](const std::string& name) { return FindBlankFile(name, true); };
  page.CopyBlank = [](TModuleBase* m, const std::string& file, int32_t first, int32_t count, int32_t number,
                      int32_t copies, int32_t target) {
    TViewingMachine* v = GetModuleView(m);
    return v && v->CopyBlankLines(file, first, count, number, copies, target);
  };
  page.MeasureText = [](TModuleBase* m, const LOGFONTA& desc, const std::string& text, double& width,
                        double& height) {
    TViewingMachine* v = GetModuleView(m);
    if (!v || !v->Window) return false;
    LOGFONTA f = desc;
    if (IsLargeFonts()) ScaleLogFontToScreen(f);
    HFONT font = CreateFontIndirectA(&f);
    HDC dc = GetDC(v->Window);
    // Either handle may have failed, so whichever one was obtained is given back.
    if (!font || !dc) {
      if (font) DeleteObject(font);
      if (dc) ReleaseDC(v->Window, dc);
      return false;
    }
    // An empty text asks for the average character width: eight digits are measured and the width
    // is divided by 8 at the end.
    std::string measured = text.empty() ? "01234567" : text;
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT measures without drawing, and DT_NOPREFIX makes an '&' count as a character.
    DrawTextA(dc, measured.c_str(), int(measured.size()), &r, DT_CALCRECT | DT_NOPREFIX);
    // The old font goes back into the device context before the new one is deleted, since GDI does
    // not properly delete a font that is still selected.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(v->Window, dc);
    // One cell is converted to pixels so that the result is in cells: a text 120 pixels wide with
    // cells of 10 gives 12. The lower bound of 1 prevents a division by zero.
    int32_t cw = 1, ch = 1;
    v->TextToClientNoMargin(cw, ch);
    width = double(r.right - r.left) / std::max(1, cw);
    height = double(r.bottom - r.top) / std::max(1, ch);
    if (text.empty()) width /= 8;
    return true;
  };
  SetPageHooks(page);
}
