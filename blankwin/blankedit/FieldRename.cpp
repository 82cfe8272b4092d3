// Numbered names of blank objects, the renaming of a row or a column of
// fields and the unique names of pasted objects.
#include "blankwin/blankedit/FieldRename.h"

#include <algorithm>
#include <cstring>

#include "blanks/TButtonObject.h"
#include "blanks/TFieldObject.h"
#include "core/MessageBox.h"
#include "core/PStr.h"
#include "core/TListNode.h"
#include "core/UiText.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiDialog.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"

using trw::UiText;

namespace {
// Splits names into a base and an index, puts them together again, and builds two jobs on that:
// renaming a row or column of fields, and giving pasted objects names not yet on the blank.
// RenameFieldsAtCaret runs the dialog, gathers the fields in line with the one under the caret and
// passes them to RenameFields. TBlankNameSet gathers the blank's names when it is made and grows
// with the names it hands out, so one set has to serve all objects pasted together. The dialog's
// direction and numbering outlast it in two globals.
bool IsNameChar(unsigned char c) { return c == '_' || c >= 192 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A positive whole number that fits 32 bits, made only of digits.
bool PositiveNumber(const std::string& digits, int32_t& value) {
  // Ten digits are enough for any 32-bit value and cannot overflow the 64-bit sum. "007" gives 7;
  // "0" and "2147483648" fail and leave value untouched.
  if (digits.empty() || digits.size() > 10) return false;
  int64_t v = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  if (v <= 0 || v > INT32_MAX) return false;
  value = int32_t(v);
  return true;
}

// Where the closing run of digits begins: 2 for "AB12", the text's length when it ends in no
// digit, 0 when it is all digits or empty.
size_t TrailingDigitsAt(const std::string& text) {
  size_t at = text.size();
  while (at > 0 && IsDigit(text[at - 1])) --at;
  return at;
}

// The width is a minimum: index 7 at width 3 gives "007", index 1000 at width 3 stays "1000".
std::string Padded(int32_t index, int32_t width) {
  std::string digits = std::to_string(index);
  if (int32_t(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
  return digits;
}

// Remembered for the program's run.
uint16_t gRenameDirection = 0, gRenameNumbering = 0;
}  // namespace

bool IsIdentifierName(const std::string& text) {
  if (text.empty() || !IsNameChar(uint8_t(text[0]))) return false;
  for (char c : text)
    if (!IsNameChar(uint8_t(c)) && !IsDigit(c)) return false;
  return true;
}

// Tries "!" first, then "[", then plain trailing digits, and fills out only when the whole name is
// good. "Ab[04]" gives base "Ab", marks "[" and "]", index 4 and width 2.
bool ParseIndexedName(const std::string& text, TIndexedName& out) {
  TIndexedName n;
  // The last "!" counts; one left over in the base, as in "A!1!2", is refused by the identifier
  // check at the end.
  if (size_t bang = text.rfind('!'); bang != std::string::npos) {
    // Spaces after the digits are dropped in this form alone, so "A!3 " parses while "A3 " does
    // not.
    std::string digits = text.substr(bang + 1);
    while (!digits.empty() && digits.back() == ' ') digits.pop_back();
    if (!PositiveNumber(digits, n.Index)) return false;
    n.Base = text.substr(0, bang), n.Open = '!', n.Width = int32_t(digits.size());
  } else if (size_t open = text.rfind('['); open != std::string::npos) {
    if (text.back() != ']' || text.size() < open + 2) return false;
    std::string digits = text.substr(open + 1, text.size() - open - 2);
    if (!PositiveNumber(digits, n.Index)) return false;
    n.Base = text.substr(0, open), n.Open = '[', n.Close = ']', n.Width = int32_t(digits.size());
  } else {
    size_t at = TrailingDigitsAt(text);
    if (at == 0) return false;  // empty or digits only
    n.Base = text.substr(0, at);
    // No digits is still a good name, with index 0; "A0" fails because written digits must be
    // positive.
    if (at < text.size()) {
      std::string digits = text.substr(at);
      if (!PositiveNumber(digits, n.Index)) return false;
      n.Width = int32_t(digits.size());
    }
  }
  if (!IsIdentifierName(n.Base)) return false;
  out = std::move(n);
  return true;
}

// True for a name without an index too, since ParseIndexedName accepts "Ab" with index 0; callers
// that need an index must test it themselves.
bool IsIndexableName(const std::string& text) {
  TIndexedName n;
  return ParseIndexedName(text, n);
}

std::string ComposeIndexedName(const TIndexedName& n) {
  if (n.Index <= 0) return n.Base;
  // The width is not used between marks: "Ab[04]" parsed and composed again becomes "Ab[4]", while
  // "Ab04" stays "Ab04".
  if (n.Open) return n.Base + n.Open + std::to_string(n.Index) + (n.Close ? std::string(1, n.Close) : "");
  return n.Base + Padded(n.Index, n.Width);
}

// The raised index stays in n, so repeated calls count on: "A09" gives "A10", then "A11".
std::string NextIndexedName(TIndexedName& n) {
  ++n.Index;
  return ComposeIndexedName(n);
}

// Unlike ParseIndexedName it puts no demand on the base, which may hold spaces or be empty: "12"
// gives an empty base and index 12.
bool ParseNumberedName(const std::string& text, TNumberedName& out) {
  TNumberedName n;
  size_t at = TrailingDigitsAt(text);
  n.Base = text.substr(0, at);
  if (at < text.size()) {
    std::string digits = text.substr(at);
    if (!PositiveNumber(digits, n.Index)) return false;
    n.Width = int32_t(digits.size());
  }
  out = std::move(n);
  return true;
}

std::string ComposeNumberedName(const TNumberedName& n) {
  return n.Index <= 0 ? n.Base : n.Base + Padded(n.Index, n.Width);
}

std::string NextNumberedName(TNumberedName& n) {
  ++n.Index;
  return ComposeNumberedName(n);
}

//--- renaming

std::vector<TFieldObject*> FieldsInLineWith(TUniEditor& editor, TFieldObject* field, bool column) {
  // RenameFields numbers in list order, so the caret's field has to lead to receive the start
  // value, even when other fields stand before it on the page.
  std::vector<TFieldObject*> fields{field};
  for (int32_t i = 0; editor.Objects && i < editor.Objects->Count; ++i) {
    auto* f = dynamic_cast<TFieldObject*>(editor.Objects->Object(i));
    if (!f || f == field) continue;
    bool same = column ? f->X == field->X && f->Width == field->Width : f->Y == field->Y && f->Height == field->Height;
    if (same) fields.push_back(f);
  }
  return fields;
}

int32_t RenameFields(const std::vector<TFieldObject*>& fields, const TRenameFieldsData& data) {
  // NewName is a length byte followed by the text, not a null-ended string.
  const std::string newBase(reinterpret_cast<const char*>(data.NewName + 1), data.NewName[0]);
  int32_t counter = data.Start, renamed = 0;
  for (TFieldObject* f : fields) {
    TIndexedName n;
    // A skipped field uses up no number: "A1", "B", "C3" numbered from 5 become "A5", "B", "C6".
    if (!ParseIndexedName(f->Text, n) || n.Index <= 0) continue;
    if (data.ChangeName) n.Base = newBase;
    if (data.ChangeIndex) {
      n.Index = counter;
      if (data.Numbering == 1) ++counter;
    }
    f->Text = ComposeIndexedName(n);
    ++renamed;
  }
  return renamed;
}

namespace {
class TRenameFieldsDialog : public TUiDialog {
 public:
  explicit TRenameFieldsDialog(TUiObject* parent) : TUiDialog(parent, UiText(10437).c_str(), 1) {}
  bool BuildControls() override {
    TStrNode* directions = NewStrNode(PStr(UiText(10439)).b, NewStrNode(PStr(UiText(10440)).b, nullptr));
    auto* direction = TUiChoiceGroup::Construct<TUiRadioGroup>(this, 2, 2, directions, UiText(10438).c_str(), true);
    changeName_ = TUiGridCheckBox::Construct(this, UiText(10441).c_str(), 2, 5);
    name_ = TUiInputLine::Construct(this, 2, 6, 42, 1, 255);
    changeIndex_ = TUiGridCheckBox::Construct(this, UiText(10442).c_str(), 2, 8);
    TStrNode* modes = NewStrNode(PStr(UiText(10443)).b, NewStrNode(PStr(UiText(10444)).b, nullptr));
    numbering_ = TUiComboBox::ConstructDropList(this, 2, 9, modes);
    start_ = TUiNumberInput::ConstructRange(this, 36, 9, 7, -100000000, 100000000, false);
    // The controls must be added in the order of the fields of TRenameFieldsData, because the
    // record is exchanged through them in that order; swapping two calls would put values into the
    // wrong fields.
    return direction && AddControl(direction, nullptr) && changeName_ && AddControl(changeName_, nullptr) && name_ &&
           AddControl(name_, nullptr) && changeIndex_ && AddControl(changeIndex_, nullptr) && numbering_ &&
           AddControl(numbering_, nullptr) && start_ && AddControl(start_, nullptr) && AddStdButtons(0x140);
  }
  void AfterShow() override {
    TUiDialog::AfterShow();
    RefreshControls();
  }
  void RefreshControls() override {
    TUiDialog::RefreshControls();
    // A refresh can come before the windows exist, when there is no check state to read.
    if (!changeName_ || !changeName_->Window) return;
    EnableControl(name_, changeName_->GetCheck() == BST_CHECKED);
    bool index = changeIndex_->GetCheck() == BST_CHECKED;
    EnableControl(numbering_, index);
    EnableControl(start_, index);
  }
  void HandleCommand(TUiMessage& m) override {
    TUiDialog::HandleCommand(m);
    // Any click may have switched a check box, so the inputs that depend on them are enabled or
    // disabled anew.
    if (HIWORD(m.WParam) == BN_CLICKED) RefreshControls();
  }

 private:
  TUiGridCheckBox *changeName_ = nullptr, *changeIndex_ = nullptr;
  TUiInputLine* name_ = nullptr;
  TUiComboBox* numbering_ = nullptr;
  TUiNumberInput* start_ = nullptr;
};
}  // namespace

void RenameFieldsAtCaret(TUniEditor* editor) {
  if (!editor || editor->ReadOnly) return;
  auto* field = dynamic_cast<TFieldObject*>(editor->ObjectAt(editor->CaretCol, editor->CaretLine));
  if (!field) return;
  TIndexedName n;
  // The caret's field supplies the base and start value the dialog opens with, so a field without
  // an index is turned down with a message.
  if (!ParseIndexedName(field->Text, n) || n.Index <= 0) {
    ShowInfoBox(editor, field->Text + UiText(10436));
    return;
  }
  TRenameFieldsData data;
  data.Direction = gRenameDirection, data.Numbering = gRenameNumbering;
  std::memcpy(data.NewName, PStr(n.Base).b, 256);
  data.Start = n.Index;
  auto* dialog = NewUiDialog<TRenameFieldsDialog>(editor);
  if (!dialog || !RunDialogAndFree(dialog, &data)) return;
  // Reached after OK alone, so a cancelled dialog does not alter the remembered choices; with
  // neither box checked they are still kept, but the blank is not marked changed.
  gRenameDirection = data.Direction, gRenameNumbering = data.Numbering;
  if (!data.ChangeName && !data.ChangeIndex) return;
  RenameFields(FieldsInLineWith(*editor, field, data.Direction == 1), data);
  editor->SetModified(true, true);
  if (editor->Window) InvalidateRect(editor->Window, nullptr, TRUE);
}

//--- unique names

void CollectBlankNames(TUniEditor& editor, std::vector<std::string>* variables, std::vector<std::string>* idents,
                       std::vector<std::string>* buttons) {
  for (int32_t i = 0; editor.Objects && i < editor.Objects->Count; ++i) {
    TBlankObject* o = editor.Objects->Object(i);
    if (auto* f = dynamic_cast<TFieldObject*>(o)) {
      if (variables && IsIndexableName(f->Text)) variables->push_back(f->Text);
      if (idents && f->Ident && !f->Ident->Name.empty()) idents->push_back(f->Ident->Name);
    } else if (auto* b = dynamic_cast<TButtonObject*>(o)) {
      if (buttons) buttons->push_back(b->Name);
    } else if (auto* opt = dynamic_cast<TOptionObject*>(o)) {
      // Options name variables as well, so theirs share the fields' list and a pasted field cannot
      // take the name of an option's variable.
      if (variables && IsIndexableName(opt->Variable)) variables->push_back(opt->Variable);
    }
  }
}

std::vector<std::string> OtherFieldIdentifiers(TUniEditor* owner, const TBlankObject* except) {
  std::vector<std::string> names;
  for (int32_t i = 0; owner && owner->Objects && i < owner->Objects->Count; ++i) {
    auto* f = dynamic_cast<TFieldObject*>(owner->Objects->Object(i));
    if (f && f != except && f->Ident && !f->Ident->Name.empty()) names.push_back(f->Ident->Name);
  }
  return names;
}

// Takes the names as they stand now; later changes made to the blank by other means are not seen.
// Without an owner the set starts empty.
TBlankNameSet::TBlankNameSet(TUniEditor* owner) : owner_(owner) {
  std::vector<std::string> variables, idents, buttons;
  if (owner) CollectBlankNames(*owner, &variables, &idents, &buttons);
  // Added in order, each lands at the lists' end.
  for (auto* names : {&variables, &idents, &buttons}) std::sort(names->begin(), names->end());
  // The name list keeps pointers to the characters, which hold because adding at a deque's end
  // does not move the strings already in it.
  for (std::string& s : variables) variables_.Add(std::move(s));
  for (std::string& s : idents) idents_.Add(std::move(s));
  for (std::string& s : buttons) buttons_.Add(std::move(s));
}

// Taken is a shortcut, and Contains has the last word. With A1 to A3 on the blank, pasting A1
// climbs to A4 and records the run 1 to 4; pasting A1 again starts inside that run, jumps to 5 and
// takes A5. A start outside the run begins a new one in its place. A form met for the first time
// gets an empty run, its end one below its start.
template <class N, class Compose>
std::string TBlankNameSet::FirstFree(TList& list, N& n, const std::string& form, Compose compose) {
  auto [run, fresh] = list.Taken.try_emplace(form, n.Index, n.Index - 1);
  const int32_t start = n.Index;
  int32_t from = start;
  if (!fresh && start >= run->second.first && start <= run->second.second) {
    from = run->second.first;
    n.Index = run->second.second + 1;
  }
  std::string text = compose(n);
  while (list.Contains(text)) {
    ++n.Index;
    text = compose(n);
  }
  run->second = {from, n.Index};  // every index from there to here is taken now
  list.Add(text);
  return text;
}

std::string TBlankNameSet::UniqueIndexed(TList& list, const std::string& name) {
  TIndexedName n;
  // A name without an index, or one that does not parse, comes back unchanged and does not join
  // the list, so it can repeat.
  if (!ParseIndexedName(name, n) || n.Index <= 0) return name;
  // The width belongs to the form because "A1" and "A01" climb through different texts, "A2" and
  // "A02"; a shared run would skip names that are free.
  std::string form = n.Base + '\0' + n.Open + n.Close + std::to_string(n.Width);
  return FirstFree(list, n, form, [](const TIndexedName& x) { return ComposeIndexedName(x); });
}

std::string TBlankNameSet::UniqueNumbered(TList& list, const std::string& name) {
  if (name.empty()) return name;  // no name to repeat
  TNumberedName n;
  // Digits that are not a positive number become part of the base: a repeated "Btn0" turns into
  // "Btn01". A name without digits is tried as it is first, then with 1.
  if (!ParseNumberedName(name, n)) n = TNumberedName{name, 0, 0};
  std::string form = n.Base + '\0' + std::to_string(n.Width);
  return FirstFree(list, n, form, [](const TNumberedName& x) { return ComposeNumberedName(x); });
}

void TBlankNameSet::MakeUnique(TBlankObject* object) {
  if (auto* f = dynamic_cast<TFieldObject*>(object)) {
    f->Text = UniqueIndexed(variables_, f->Text);
    // The identifier's number is passed back unchanged; its name alone is made unique.
    if (f->Ident && !f->Ident->Name.empty()) f->SetIdent(UniqueNumbered(idents_, f->Ident->Name), f->Ident->Number);
  } else if (auto* b = dynamic_cast<TButtonObject*>(object)) {
    b->Name = UniqueNumbered(buttons_, b->Name);
  } else if (auto* opt = dynamic_cast<TOptionObject*>(object)) {
    std::string name = UniqueIndexed(variables_, opt->Variable);
    if (name != opt->Variable) opt->SetVariable(name);
  }
}
