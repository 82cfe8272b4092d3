#pragma once
// A window of its own around one universal editor, with the File and Edit
// menus of the program's main window, so that the editor's context menu and
// print commands have what they stand on. The demo program and the tests that
// drive the editor with keys and the mouse both open it.
#include <windows.h>

#include <string>

#include "core/Text1251.h"
#include "editors/HighlightText.h"
#include "editors/TUniEditor.h"
#include "winframe/TUiMessage.h"
#include "winframe/TUiWindow.h"

class TEditorDemoFrame : public TUiWindow {
 public:
  TUniEditor* Editor = nullptr;

  using TMaker = TUniEditor* (*)(TUiObject* parent);

  // The editor's switches are set by `setup` before the windows are made;
  // `make` makes the editor (a descendant with objects, for one).
  template <class Setup>
  explicit TEditorDemoFrame(Setup setup, TMaker make = &TUniEditor::Construct) : TUiWindow(nullptr, "Редактор"_ru) {
    Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    X = Y = 0;
    W = 760;
    H = 520;
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, CmdEditorPrintDialog, "Печать..."_ru);
    AppendMenuA(file, MF_STRING, CmdEditorPreview, "Просмотр"_ru);
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, CmdCut, "Вырезать"_ru);
    AppendMenuA(edit, MF_STRING, CmdCopy, "Копировать"_ru);
    AppendMenuA(edit, MF_STRING, CmdPaste, "Вставить"_ru);
    AppendMenuA(edit, MF_STRING, CmdDeleteSelection, "Удалить"_ru);
    AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(edit, MF_STRING, CmdEditorSelectAll, "Выделить все"_ru);
    AppendMenuA(edit, MF_STRING, CmdFind, "Найти..."_ru);
    AppendMenuA(edit, MF_STRING, CmdReplace, "Заменить..."_ru);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "Файл"_ru);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "Правка"_ru);
    Id = reinterpret_cast<INT_PTR>(bar);
    Editor = make(this);
    if (Editor) {
      Editor->Style |= WS_VISIBLE;
      setup(Editor);
    }
  }

  void AfterCreate() override {
    TUiWindow::AfterCreate();
    Fit();
    if (Editor && Editor->Window) SetFocus(Editor->Window);
  }
  bool Dispatch(TUiMessage& m) override {
    if (!m.Route && m.Msg == WM_SETFOCUS && Editor && Editor->Window) {
      SetFocus(Editor->Window);
      return true;
    }
    return TUiWindow::Dispatch(m);
  }
  void HandleSize(TUiMessage& m) override {
    TUiWindow::HandleSize(m);
    Fit();
  }

 private:
  void Fit() {
    if (!Editor || !Editor->Window) return;
    RECT r;
    GetClientRect(Window, &r);
    MoveWindow(Editor->Window, 0, 0, r.right, r.bottom, TRUE);
  }
};

// A library of the language with what its colouring must tell apart: a "//"
// inside a string, a block comment over three lines, numbers, a date and a time.
inline std::string SampleLibrary() {
  return std::string(
      "// Библиотека расчетов\n"
      "ФУНКЦИЯ Итог(Сумма, Ставка)\n"
      "  ПЕРЕМ Адрес = \"http://host/путь\"  // ссылка не комментарий\n"
      "  /* блочный комментарий\n"
      "     на трех строках\n"
      "     кончается здесь */ Итог = Сумма * Ставка / 100\n"
      "  Срок = 31.12.2024; Час = 12:30:00; Доля = 12.5\n"
      "  ЕСЛИ Итог > 1000 ТО Итог = Round(Итог, 2) КОН\n"
      "КОНЕЦ_ФУНКЦИИ\n"_ru);
}
