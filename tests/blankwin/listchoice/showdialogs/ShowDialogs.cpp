// Shows the text editor of ВВОД_ТЕКСТА and the list choice window of ВЫБОР
// for real, one after the other, and prints (UTF-8) what the user left in
// them: the drive script types into them with real keys.
#include <windows.h>

#include <cstdio>

#include "blankwin/inputdlg/InputValueDlg.h"
#include "blankwin/listchoice/ListChoiceDlg.h"
#include "core/CodePage.h"
#include "core/Text1251.h"
#include "core/UiText.h"
#include "formula/runtime/Module.h"

int main() {
  BindLangLibrary();
  TFormulaModule* module = TFormulaModule::Create(nullptr, PStr("Касса"_ru).b, 0, nullptr);
  TInputTextArgs text;
  text.Title = "Правка заметок"_ru;
  text.Label = "Заметки"_ru;
  text.Text = "first";
  TInputOutcome outcome = RunInputTextDialog(module, text);
  std::string shown = text.Text;
  for (size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.replace(at, 2, "/");
  std::printf("text %s %s\n", outcome == TInputOutcome::Ok ? "ok" : "cancel", trw::AnsiToUtf8(shown).c_str());
  TListChoiceArgs choice;
  choice.Title = "Выбор счета"_ru;
  choice.Items = {"50", "51", "60"};
  int32_t chosen = -2;
  bool made = RunListChoiceDialog(module, choice, chosen);
  std::printf("choice %s %d\n", made ? "made" : "failed", int(chosen));
  delete module;
  return 0;
}
