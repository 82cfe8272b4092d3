// The account code fields.
#include "winframe/TUiAccountInput.h"

#include <algorithm>
#include "core/MessageBox.h"
#include "core/Text1251.h"
#include "winframe/FieldServices.h"
#include "winframe/TUiDialog.h"

namespace {
// Lets the user type account codes or pick them from a choice window. In the single code field the
// button replaces the text, and Validate may open the same choice itself when the code is empty or
// incomplete. The list field edits only the end of its text. Both leave the text alone when the
// choice is cancelled.
constexpr int kCodeMax = 50;

std::string Prefix(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(s.size(), n))); }
}  // namespace

TUiAccountInput* TUiAccountInput::Construct(TUiDialog* parent, int column, int row, bool leaf, const char* caption,
                                            int width) {
  if (!parent) return nullptr;
  auto f = new TUiAccountInput(parent);
  // The options word carries the length limit and the drop button flag together.
  if (!f->Place(column, row, width ? width : kCodeMax, 1, uint16_t(kCodeMax | kInputDrop))) {
    TUiObject::Free(f);
    return nullptr;
  }
  f->Leaf = leaf;
  f->Caption = caption ? caption : "";
  return f;
}

bool TUiAccountInput::ButtonPressed(PStr& text) {
  PStr caption(Prefix(Caption.empty() ? std::string("Выберите счет"_ru) : Caption, 79));
  PStr code(Prefix(text.View(), kCodeMax));
  if (!SelectScet(Parent, caption, code, Leaf ? 1 : 0)) return false;
  text = code;
  return true;
}

// A missing code is named; an empty one or one ending in "/" opens the choice,
// and the next OK checks what was chosen.
bool TUiAccountInput::Validate(PStr& text) {
  const TFieldServices& services = FieldServices();
  if (!services.FindScet) return true;  // no chart of accounts to check against
  TScetLookup found = services.FindScet(text);
  if (found == TScetLookup::None) {
    std::string code(text.View());
    if (!code.empty() && code.back() != '/') {
      if (services.ShowScetNotFound) services.ShowScetNotFound(Parent, text);
      else ShowErrorBox(Parent, std::string("В плане счетов не найден счет \""_ru) + code + "\"");
    } else if (ButtonPressed(text)) {
      unsigned char data[kCodeMax + 1];
      // Copies the length byte along with the characters; the next line caps that length to match
      // the buffer.
      memcpy(data, text.b, size_t(std::min(text.Len(), kCodeMax)) + 1);
      data[0] = uint8_t(std::min(text.Len(), kCodeMax));
      SetData(data);
      TabToNext();
    }
    // Refuses even after a successful choice, so the dialog stays open with the new code in the
    // field.
    return false;
  }
  if (Leaf && found == TScetLookup::HasSubScets) {
    // Turns "51" into "51/" before the choice opens. Cancelling it refuses the OK, a choice made
    // lets it pass.
    if (text.Len() < kCodeMax) text.b[++text.b[0]] = '/';
    return ButtonPressed(text);
  }
  return true;
}

TUiAccountListInput* TUiAccountListInput::Construct(TUiDialog* parent, int column, int row, int width,
                                                    uint16_t options) {
  if (!parent) return nullptr;
  auto f = new TUiAccountListInput(parent);
  if (!f->Place(column, row, width, 1, uint16_t(options | kInputAdd))) {
    TUiObject::Free(f);
    return nullptr;
  }
  return f;
}

bool TUiAccountListInput::ButtonPressed(PStr& text) {
  CharSet separators = MakeCharSet(";");
  int words = PStrWordCount(text, separators);
  PStr last = text;
  int position = 0;
  if (words > 0) PStrWordAt(words, text, separators, last, position);
  PStr code(Prefix(last.View(), kCodeMax));
  if (!SelectScet(Parent, PStr(std::string_view("Выберите счет"_ru)), code, 0)) return false;
  std::string s(text.View());
  // Drops the last code but keeps its separator: "50;51" has position 4, is cut to "50;" and
  // becomes "50;60" when 60 is chosen. Text already ending in ";" is only appended to.
  if (!s.empty() && s.back() != ';' && position > 0) s.resize(size_t(position - 1));
  s += std::string(code.View());
  text = PStr(s);
  return true;
}
