// The exported entries. The callers are not C++: no exception may leave here.
#include "outside/tredit3/Control.h"

#include <algorithm>

namespace {
// Runs body and turns an exception into the failure value. Because the function is noexcept, an
// exception must be swallowed here; one that got past the catch would end the process. R is given
// explicitly where the failure value alone would deduce the wrong type, as with nullptr or a bool
// body answering BOOL.
template <class R, class F>
R Guarded(R failure, F body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}
}  // namespace

TREDIT3_API EdHandle TREDIT3_CALL edCreateCtrl(const EdCreateRecord* create) {
  return Guarded<EdHandle>(nullptr, [&]() -> EdHandle {
    if (!create) return nullptr;
    // If the constructor throws, new releases the memory itself and Guarded answers nullptr. A
    // control that was built but is not Ok() has to be deleted here, because the caller gets no
    // handle to destroy it with.
    auto* ctrl = new EdControl(*create);
    if (ctrl->Ok()) return ctrl;
    delete ctrl;
    return nullptr;
  });
}

TREDIT3_API void TREDIT3_CALL edDestroyCtrl(EdHandle ctrl) {
  // The comma gives the lambda an int to return, as Guarded needs a value even for a void entry. A
  // null handle is fine, since delete ignores it.
  Guarded(0, [&] { return delete ctrl, 0; });
}

TREDIT3_API HWND TREDIT3_CALL edGetHWND(EdHandle ctrl) { return ctrl ? ctrl->hwnd : nullptr; }

TREDIT3_API BOOL TREDIT3_CALL edLoadFile(EdHandle ctrl, const wchar_t* file, int32_t* mode) {
  return Guarded<BOOL>(FALSE, [&] { return ctrl && ctrl->Ok() && ctrl->LoadFile(file, mode); });
}

TREDIT3_API BOOL TREDIT3_CALL edSaveFile(EdHandle ctrl, const wchar_t* file, int32_t mode) {
  return Guarded<BOOL>(FALSE, [&] { return ctrl && ctrl->SaveFile(file, mode); });
}

TREDIT3_API BOOL TREDIT3_CALL edLoadText(EdHandle ctrl, const wchar_t* text, int32_t lastIndex) {
  return Guarded<BOOL>(FALSE, [&] {
    // A null text is accepted only together with a negative lastIndex, which means an empty text.
    if (!ctrl || !ctrl->Ok() || (lastIndex >= 0 && !text)) return false;
    // The index of the last character becomes a count: 4 gives 5 characters, -1 gives an empty
    // view. The widening comes before the addition, so the largest int32_t does not overflow. The
    // view needs no terminator.
    ctrl->LoadText(lastIndex >= 0 ? std::wstring_view(text, static_cast<size_t>(lastIndex) + 1)
                                  : std::wstring_view());
    return true;
  });
}

TREDIT3_API void TREDIT3_CALL edSetCaretPosition(EdHandle ctrl, int32_t line, int32_t column) {
  // Both branches end in 0, so the conditional has one type although SetCaret's own result is
  // dropped.
  Guarded(0, [&] { return ctrl && ctrl->Ok() ? (ctrl->SetCaret(line, column), 0) : 0; });
}

TREDIT3_API BOOL TREDIT3_CALL edGetPosition(EdHandle ctrl, int32_t selector, EdPosition* position) {
  // position is left untouched when FALSE is answered.
  if (!ctrl || !position || selector != 1) return FALSE;
  position->column = ctrl->doc.caret.col;
  position->line = ctrl->doc.caret.line;
  return TRUE;
}

TREDIT3_API int32_t TREDIT3_CALL edGetMode(EdHandle ctrl, int32_t selector) {
  if (!ctrl) return 0;
  if (selector == kEdModeInsert) return ctrl->insertMode;
  if (selector == kEdModeSelection) return ctrl->doc.HasSelection();
  return 0;
}

TREDIT3_API void TREDIT3_CALL edExecCommand(EdHandle ctrl, int32_t command) {
  Guarded(0, [&] { return ctrl && ctrl->Ok() ? (ctrl->Exec(command), 0) : 0; });
}

TREDIT3_API BOOL TREDIT3_CALL edCanExecCommand(EdHandle ctrl, int32_t command) {
  return Guarded<BOOL>(FALSE, [&] { return ctrl && ctrl->Ok() && ctrl->CanExec(command); });
}

TREDIT3_API BOOL TREDIT3_CALL edInsertText(EdHandle ctrl, const wchar_t* text) {
  return Guarded<BOOL>(FALSE, [&] { return ctrl && ctrl->Ok() && text && ctrl->InsertText(text); });
}

TREDIT3_API int32_t TREDIT3_CALL edGetLineCount(EdHandle ctrl) { return ctrl ? ctrl->doc.LineCount() : 0; }

TREDIT3_API BOOL TREDIT3_CALL edGetLine(EdHandle ctrl, int32_t line, int32_t* length, wchar_t* buffer,
                                         int32_t flag) {
  // Builds the whole text first, then either reports its length or copies what fits. A caller asks
  // twice: with a nil buffer for the size, then with a buffer and its room in length.
  return Guarded<BOOL>(FALSE, [&] {
    if (!ctrl || !length) return false;
    const tre::Document& doc = ctrl->doc;
    std::wstring text;
    // Without a selection the flag has no effect and the numbered line is answered; with one, line
    // is not even checked.
    if (flag == kEdLineSelection && doc.HasSelection()) {
      // The document joins selected lines with a bare LF, so each one grows to CR LF and the
      // length counts both characters.
      for (wchar_t c : doc.Selected()) c == L'\n' ? text += L"\r\n" : text += c;
    } else {
      if (line < 0 || line >= doc.LineCount()) return false;
      text = doc.Line(line);
    }
    if (!buffer) {
      *length = static_cast<int32_t>(text.size());
      return true;
    }
    // A negative size counts as no room, which keeps the copy count from going below zero.
    int32_t room = std::max<int32_t>(0, *length);
    int32_t n = std::min<int32_t>(room, static_cast<int32_t>(text.size()));
    std::copy_n(text.data(), n, buffer);
    // With room 6, "abcde" gets a terminator at index 5; with room 5 it gets none. A longer text
    // is cut and still answers TRUE, so length is the only reliable end of the copy.
    if (n < room) buffer[n] = L'\0';
    *length = n;
    return true;
  });
}

TREDIT3_API void TREDIT3_CALL edReloadTuneSettings(EdHandle ctrl, const EdSettingsRecord* settings) {
  Guarded(0, [&] { return ctrl && ctrl->Ok() ? (ctrl->ReloadSettings(settings), 0) : 0; });
}

TREDIT3_API int32_t TREDIT3_CALL edPreparePrinting(EdHandle ctrl, const EdPrintRecord* print) {
  // 0 pages stands for a missing handle or record and for an exception alike.
  return Guarded<int32_t>(0, [&] { return ctrl && print ? ctrl->PreparePrinting(*print) : 0; });
}

TREDIT3_API void TREDIT3_CALL edPrintingOver(EdHandle ctrl) {
  if (ctrl) ctrl->PrintingOver();
}

TREDIT3_API BOOL TREDIT3_CALL edPrintPage(EdHandle ctrl, const EdPageRecord* page) {
  return Guarded<BOOL>(FALSE, [&] { return ctrl && page && ctrl->PrintPage(*page); });
}
