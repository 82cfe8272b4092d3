/*
 * Runs the modal dialog that edits the margins, scale and show switches of a print settings
 * record. Execute builds the dialog, adds up the bytes its controls exchange, fills a buffer with
 * the printer title and six words, and writes the words back only after OK. The printer button
 * takes another path: HandleButton passes the record itself to the printer's setup, so what is
 * chosen there does not wait for OK. The order of the controls in BuildControls and of the words
 * in Execute must stay the same.
 */
#include "tables/PrintSetup.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/PStr.h"
#include "core/TListNode.h"
#include "core/Text1251.h"
#include "tables/PrintJob.h"
#include "winframe/TUiChoiceGroup.h"
#include "winframe/TUiControl.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiValueBox.h"

namespace {

// Cut to 50 characters, the width given to the printer box; empty when there is no printer choice.
std::string PrinterTitle() { return PrinterChoice ? PrinterChoice->GetPrinterTitle().substr(0, 50) : ""; }

// Built from the last text to the first, because each new node goes in front of the chain. The
// order counts: RefreshControls picks the switches by bit mask.
TStrNode* ShowSwitchTexts() {
  const char* texts[] = {"Номера &страниц"_ru, "&Заголовки таблиц"_ru, "Верхний колонтитул"_ru,
                         "Нижний колонтитул"_ru, "Колонтитулы на каждой странице"_ru, "Дату"_ru,
                         "День недели"_ru, "Время"_ru};
  TStrNode* chain = nullptr;
  for (int i = 7; i >= 0; --i) chain = NewStrNode(PStr(std::string_view(texts[i])), chain);
  return chain;
}

}  // namespace

// The settings pointer is kept, not copied, so the record must outlive the dialog.
TPrintSetupDialog::TPrintSetupDialog(TUiObject* parent, bool shortForm, TPageSetup* settings)
    : TUiDialog(parent, "Установка печати"_ru, 2), Settings(settings), ShortForm(shortForm) {
  HelpContext = 432;
}

bool TPrintSetupDialog::BuildControls() {
  PrinterBox = TUiValueBox::Construct(this, "", 2, 2, 50);
  auto top = TUiWordInput::ConstructRange(this, 10, 6, 3, 0, 150, false);
  auto left = TUiWordInput::ConstructRange(this, 4, 8, 3, 0, 150, false);
  auto right = TUiWordInput::ConstructRange(this, 16, 8, 3, 0, 150, false);
  auto bottom = TUiWordInput::ConstructRange(this, 10, 10, 3, 0, 150, false);
  auto frame = TUiGroupBox::ConstructGrid(this, "Поля, мм"_ru, 2, 4, 23, 9);
  auto scale = TUiWordInput::ConstructRange(this, 10, 14, 3, 0, 999, false);
  Checks = TUiChoiceGroup::Construct<TUiCheckGroup>(this, 29, 6, ShowSwitchTexts(), "Показывать"_ru, false);
  return PrinterBox && frame && AddControl(PrinterBox, "Принтер"_ru) && AddControl(top, "&Верхнее"_ru) &&
         AddControl(left, "&Левое"_ru) && AddControl(right, "&Правое"_ru) && AddControl(bottom, "&Нижнее"_ru) &&
         AddControl(scale, "&Масштаб, %"_ru) && AddControl(Checks, nullptr) && AddStdButtons(0x40 | 0x100) &&
         AddButton("&Принтер"_ru, kCmdChoosePrinter, 0);
}

void TPrintSetupDialog::RefreshControls() {
  TUiDialog::RefreshControls();
  // 0xFE covers bits 1 to 7, so the short form leaves only the first switch, page numbers,
  // available.
  if (Checks && ShortForm) Checks->EnableItems(0xFE, false);
}

void TPrintSetupDialog::HandleButton(int command) {
  TUiDialog::HandleButton(command);
  if (command != kCmdChoosePrinter || !PrinterChoice) return;
  // The orientation chosen there goes straight into the record.
  if (PrinterChoice->RunSetupDialog(this, Settings) && PrinterBox) PrinterBox->UpdateText(PStr(PrinterTitle()));
}

bool TPrintSetupDialog::Execute(TUiObject* parent, TPageSetup* settings, bool shortForm) {
  if (!settings) return false;
  auto dialog = new TPrintSetupDialog(parent, shortForm, settings);
  // Transfer record: the printer title, then top, left, right, bottom, scale, show word.
  uint16_t size = 0;
  if (dialog->Status == 0 && dialog->BuildControls())
    dialog->ForEachChild([&](TUiObject* c) {
      if (c->HasFlag(UiFlagExchange)) size += c->ExchangeData(nullptr, UiExchangeSize);
    });
  // Six words take 12 bytes. A failed build leaves the size at 0 and ends here, and the
  // subtractions of 12 below cannot go negative.
  if (size < 12) {
    TUiObject::Free(dialog);
    return false;
  }
  std::vector<uint8_t> buffer(size);
  PStr title(PrinterTitle());
  // Copies the length byte and the characters, but never into the last 12 bytes, which belong to
  // the words.
  std::memcpy(buffer.data(), title.b, std::min<size_t>(size - 12, size_t(title.Len()) + 1));
  uint16_t words[6] = {uint16_t(settings->Top), uint16_t(settings->Left), uint16_t(settings->Right),
                       uint16_t(settings->Bottom), uint16_t(settings->Scale), uint16_t(settings->Flags >> 16)};
  std::memcpy(buffer.data() + size - 12, words, 12);
  if (!RunDialogAndFree(dialog, buffer.data())) return false;
  std::memcpy(words, buffer.data() + size - 12, 12);
  settings->Top = int16_t(words[0]);
  settings->Left = int16_t(words[1]);
  settings->Right = int16_t(words[2]);
  settings->Bottom = int16_t(words[3]);
  settings->Scale = int16_t(words[4]);
  // The switches live in the high word and the low word is kept: flags 0x00030005 with a switch
  // word of 1 become 0x00010005.
  settings->Flags = (settings->Flags & 0xFFFF) | (uint32_t(words[5]) << 16);
  return true;
}

bool ShowPrintSetup(TUiObject* parent) { return TPrintSetupDialog::Execute(parent, &DefaultPrintSettings, false); }
