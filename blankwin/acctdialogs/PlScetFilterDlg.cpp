/*
 * Edits a chart-of-accounts filter in a modal dialog and connects the account windows to the hooks
 * through which other code reaches them. The dialog works on its own copy of the filter:
 * ShowFilter spreads that copy over the controls and ReadControls gathers it back, so OK and
 * saving read first, while reset and opening a file change the copy and then show it.
 * RunPlScetFilterDialog hands the copy back to the caller. InstallAccountDialogs registers the
 * account dialogs and the test of accounts against the current filter.
 */
#include "blankwin/acctdialogs/PlScetFilterDlg.h"

#include <cmath>
#include <string>

#include "accounting/HozOp.h"
#include "accounting/PlOst.h"
#include "accounting/PlScet.h"
#include "accwindows/PlScetWindow.h"
#include "accwindows/ScetDialog.h"
#include "accwindows/ScetSelect.h"
#include "core/MessageBox.h"
#include "core/Numbers.h"
#include "core/Text1251.h"
#include "datawin/accounting/ChartMaintDialogs.h"
#include "formula/builtins/AccountLang.h"
#include "winframe/FileDialog.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiComboBox.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiGridCheckBox.h"
#include "winframe/TUiInputLine.h"

namespace {

// Both the typing limits of the input lines and the lengths at which stored texts are cut for
// showing.
constexpr int kPatternMax = 63, kBoundMax = 18;

// The bounds in control order: sum, quantity, price; from, to.
struct TBoundRef {
  double* value;  // nil: the sum bound (64-bit hundredths)
  // Set for the sum bounds alone; BoundText and TakeBound test it to tell which of the two
  // pointers to follow.
  int64_t* sum;
  // The value is stored times 100: a price shown as 12.5 is held as 1250.
  bool hundredths;
  // Selects the "no bound" marker, since the lower and the upper end have different ones.
  bool lower;
};

// The result points into the filter, so writing through it changes the filter, and it must not
// outlive it. Even indexes are lower ends and odd ones upper ends, in the order in which
// BuildControls fills Bounds.
TBoundRef BoundAt(TPlScetFilter& f, int i) {
  switch (i) {
    case 0: return {nullptr, &f.SumLow, true, true};
    case 1: return {nullptr, &f.SumHigh, true, false};
    case 2: return {&f.QtyLow, nullptr, false, true};
    case 3: return {&f.QtyHigh, nullptr, false, false};
    case 4: return {&f.PriceLow, nullptr, true, true};
    default: return {&f.PriceHigh, nullptr, true, false};
  }
}

// A bound equal to its marker gives an empty text, which TakeBound turns back into the marker.
std::string BoundText(const TBoundRef& b) {
  long double x;
  if (b.sum) {
    if (*b.sum == (b.lower ? kFilterSumLowNone : kFilterSumHighNone)) return {};
    x = KopecksToAmount(*b.sum);
  } else {
    if (*b.value == (b.lower ? kFilterLowNone : kFilterHighNone)) return {};
    // A price of 1250 is shown as 12.5; a quantity is stored as typed and needs no scaling.
    x = b.hundredths ? *b.value / 100.0L : *b.value;
  }
  PStr text;
  FormatNumberPlain(text, x);
  return std::string(text.View()).substr(0, kBoundMax);
}

// The reverse of BoundText. An empty text, one that is no number and one too large for a double
// all become "no bound", without a message.
void TakeBound(const TBoundRef& b, const PStr& text) {
  long double x = 0;
  bool given = text.Len() > 0 && PStrToFloat(text, x) && std::isfinite(double(x));
  if (b.sum) {
    *b.sum = given ? RoundKopecks(x) : (b.lower ? kFilterSumLowNone : kFilterSumHighNone);
  } else if (!given) {
    *b.value = b.lower ? kFilterLowNone : kFilterHighNone;
  } else {
    *b.value = b.hundredths ? double(RoundKopecks(x)) : double(x);
  }
}

// The position in this list is the value kept in the filter's Choice: 0 does not matter, 1 yes, 2
// no. Reordering the items would change the meaning of stored filters.
TStrNode* ChoiceItems() {
  return NewStrNode(PStr("Безразлично"_ru), NewStrNode(PStr("Да"_ru), NewStrNode(PStr("Нет"_ru), nullptr)));
}

std::string Cut(const PStr& text, size_t n) { return std::string(text.View()).substr(0, n); }

}  // namespace

TPlScetFilterDlg::TPlScetFilterDlg(TUiObject* parent, const TPlScetFilter& filter)
    : TUiDialog(parent, "Фильтр плана счетов"_ru, 1), Filter(filter) {}

// After the first failure ok stays false and the remaining controls are not added; the false
// result reports that the dialog could not be built.
bool TPlScetFilterDlg::BuildControls() {
  LastLevel = TUiGridCheckBox::Construct(this, "Применять только к счетам последнего уровня"_ru, 2, 1);
  bool ok = AddControl(LastLevel, nullptr);
  ok = ok && AddControl(TUiGroupBox::ConstructGrid(this, "Шаблоны"_ru, 1, 2, 74, 6), nullptr);
  // Patterns never carry quotes or backslashes: they go into filter files as texts.
  CharSet refused = MakeCharSet("\"'\\");
  Patterns[0] = TUiAccountListInput::Construct(this, 16, 3, 53, kPatternMax);
  Patterns[1] = TUiInputLine::Construct(this, 16, 4, 55, 1, kPatternMax);
  Patterns[2] = TUiInputLine::Construct(this, 16, 5, 55, 1, kPatternMax);
  const char* labels[3] = {"&Код"_ru, "&Наименование"_ru, "Единицы"_ru};
  for (int i = 0; i < 3 && ok; ++i) {
    if (!Patterns[i]) return false;
    Patterns[i]->SetAllowedChars(refused, false);
    ok = AddControlEx(Patterns[i], labels[i], true, 14, false);
  }
  CaseMatters = TUiGridCheckBox::Construct(this, "Различать строчные и прописные б&уквы"_ru, 2, 6);
  ok = ok && AddControl(CaseMatters, nullptr);
  ok = ok && AddControl(TUiGroupBox::ConstructGrid(this, "Диапазоны"_ru, 1, 7, 74, 5), nullptr);
  const char* rows[3] = {"Суммовой остаток с"_ru, "Количественный остаток с"_ru, "Фиксированная цена с"_ru};
  for (int r = 0; r < 3 && ok; ++r) {
    // Row r takes the places 2r and 2r + 1: the quantity row, r = 1, fills Bounds[2] and
    // Bounds[3], as BoundAt numbers them.
    Bounds[2 * r] = TUiInputLine::Construct(this, 29, 8 + r, 18, 1, kBoundMax);
    Bounds[2 * r + 1] = TUiInputLine::Construct(this, 53, 8 + r, 18, 1, kBoundMax);
    if (!Bounds[2 * r] || !Bounds[2 * r + 1]) return false;
    ok = AddControlEx(Bounds[2 * r], rows[r], true, 27, false) &&
         AddControlEx(Bounds[2 * r + 1], "по"_ru, true, 4, false);
  }
  ok = ok && AddControl(TUiGroupBox::ConstructGrid(this, "Параметры"_ru, 1, 11, 74, 5), nullptr);
  // Control order: active, passive, analytics, quantities, collapsed, fixed price.
  struct {
    int choice;
    const char* label;
    int column, row, labelWidth;
  } lists[] = {{kPsActive, "&Активный"_ru, 14, 12, 12},
               {kPsPassive, "&Пассивный"_ru, 14, 13, 12},
               {kPsAnalytic, "Аналитика"_ru, 14, 14, 12},
               {kPsQuantity, "&Количественно-суммовой учет"_ru, 59, 12, 28},
               {kPsCollapsed, "&Свернутое сальдо субсчетов"_ru, 59, 13, 28},
               {kPsFixedPrice, "Фиксированная цена"_ru, 59, 14, 28}};
  for (auto& l : lists) {
    if (!ok) break;
    // Stored under the mark's own index rather than the order of this table, because ShowFilter
    // and ReadControls walk Choices and Filter.Choice by the same index.
    Choices[l.choice] = TUiComboBox::ConstructDropList(this, l.column, l.row, ChoiceItems());
    ok = Choices[l.choice] && AddControlEx(Choices[l.choice], l.label, true, l.labelWidth, false);
  }
  return ok && AddStdButtons(0x40 | 0x100) && AddButton("С&брос"_ru, kReset, 0) &&
         AddButton("&Открыть"_ru, kOpen, 0) && AddButton("&Сохранить"_ru, kSave, 0);
}

void TPlScetFilterDlg::AfterShow() { ShowFilter(); }

void TPlScetFilterDlg::ShowFilter() {
  LastLevel->SetCheck(Filter.LastLevel ? BST_CHECKED : BST_UNCHECKED);
  const PStr* patterns[3] = {&Filter.Code, &Filter.Name, &Filter.Units};
  for (int i = 0; i < 3; ++i) Patterns[i]->SetText(PStr(Cut(*patterns[i], kPatternMax)));
  // The box asks the opposite of the field: it is checked when case is not ignored.
  CaseMatters->SetCheck(Filter.IgnoreCase == 0 ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < 6; ++i) Bounds[i]->SetText(PStr(BoundText(BoundAt(Filter, i))));
  // A value outside the three items, such as 7, is shown as the first one, "Безразлично".
  for (int i = 0; i < kPsChoices; ++i) Choices[i]->SetData(Filter.Choice[i] <= 2 ? Filter.Choice[i] : 0);
}

// Overwrites the filter with what the controls hold now. Nothing is refused here: a bound that
// does not read as a number is simply dropped by TakeBound.
void TPlScetFilterDlg::ReadControls() {
  Filter.LastLevel = LastLevel->GetCheck() == BST_CHECKED ? 1 : 0;
  PStr* patterns[3] = {&Filter.Code, &Filter.Name, &Filter.Units};
  for (int i = 0; i < 3; ++i) Patterns[i]->GetText(*patterns[i]);
  Filter.IgnoreCase = CaseMatters->GetCheck() == BST_CHECKED ? 0 : 1;
  for (int i = 0; i < 6; ++i) {
    PStr text;
    Bounds[i]->GetText(text);
    TakeBound(BoundAt(Filter, i), text);
  }
  for (int i = 0; i < kPsChoices; ++i) Filter.Choice[i] = uint8_t(Choices[i]->GetData());
}

void TPlScetFilterDlg::Ok(TUiMessage& m) {
  // The controls are read before the base class ends the dialog, as RunPlScetFilterDialog takes
  // the filter from the dialog afterwards.
  ReadControls();
  TUiDialog::Ok(m);
}

void TPlScetFilterDlg::HandleButton(int command) {
  if (command == kReset) {
    // Resets the dialog's copy; the caller's filter changes when the dialog has ended.
    ResetPlScetFilter(Filter);
    ShowFilter();
    return;
  }
  if (command != kOpen && command != kSave) {
    TUiDialog::HandleButton(command);
    return;
  }
  bool save = command == kSave;
  TFilterNode* filters = AddFileFilter("Файлы фильтров"_ru, "FPS", AddFileFilter("Все файлы"_ru, "*", nullptr));
  int index = 1;
  PStr name(PlScetFilterFileName(""));
  if (!ChooseFile(this, save ? "Запись фильтра на диск"_ru : "Чтение фильтра с диска"_ru, filters, index,
                  save ? 2 : 1, name))
    return;
  // The chosen name goes through the same function that gave the suggested one, so both follow one
  // naming rule.
  std::string file = PlScetFilterFileName(std::string(name.View()));
  if (save) {
    // The file must get what is on the screen, which may be newer than the copy.
    ReadControls();
    if (!SavePlScetFilterFile(file, Filter)) ShowErrorBox(this, "Ошибка записи фильтра"_ru);
  } else if (!LoadPlScetFilterFile(file, Filter)) {
    ShowErrorBox(this, "Ошибка чтения фильтра"_ru);
  }
  // Shows the file just read, or after saving the bounds as they were understood: a text that was
  // no number now appears empty.
  ShowFilter();
}

// A false result does not mean an unchanged filter: the caller gets the dialog's copy after Cancel
// too. The hold tells whether the dialog still exists after its modal loop; a dead one is neither
// read nor freed.
bool RunPlScetFilterDialog(TUiObject* owner, TPlScetFilter& filter) {
  auto* dialog = NewUiDialog<TPlScetFilterDlg>(owner, filter);
  if (!dialog) return false;
  TUiHold hold(dialog);
  bool ok = RunDialog(dialog, nullptr) == IDOK && hold.Alive();
  // A file opened in the dialog is in its filter even when it was cancelled.
  if (hold.Alive()) {
    filter = dialog->Filter;
    TUiObject::Free(dialog);
  }
  return ok;
}

namespace {

bool SelectScet(TUiObject* owner, const PStr& caption, PStr& code, int options) {
  return SelectScetDialog(owner, caption, code, options);
}

// This adapter and MoveOst bind the program's own databases, so that callers of the hooks need not
// know them.
bool MoveProv(TUiObject* owner, PStr& source, PStr& target) {
  return MoveProvToScet(owner, PlScetDb, HozOpDb, source, target, true, true);
}

bool MoveOst(TUiObject* owner, TScetRec* account, PStr& target) {
  return MoveOstToScet(owner, PlScetDb, PlOstDb, account, target, true, true);
}

}  // namespace

void InstallAccountDialogs() {
  TAccountDialogHooks hooks;
  hooks.SelectScet = SelectScet;
  hooks.EditScet = EditScetDialog;
  hooks.AskDeleteChoice = AskDeleteScetChoice;
  hooks.MoveProv = MoveProv;
  hooks.MoveOst = MoveOst;
  hooks.EditPlScetFilter = RunPlScetFilterDialog;
  SetAccountDialogHooks(hooks);
  TPlScetFilterHook filter;
  filter.IsOn = IsPlScetFilterOn;
  // The current filter is fetched at each call, so a changed filter takes effect without setting
  // the hook again.
  filter.Matches = [](TScetRec* account) { return PlScetFilterMatches(GetPlScetFilter(), account); };
  SetPlScetFilterHook(filter);
}
