// The property dialogs handed to the blank objects, with what their dialogs
// ask of the blank editor.
#include "blanks/TButtonObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "core/SmallText.h"
#include "editors/DefinitionJump.h"

namespace {
// A null owner or an editor of another class gives null here, so each hook below that uses it
// tests the result before touching the editor.
TBlankEditor* BlankEditorOf(TUniEditor* owner) { return dynamic_cast<TBlankEditor*>(owner); }
}  // namespace

void InstallBlankPropertyDialogs() {
  gObjectOptionsDialog = [](TUniEditor* owner, TObjectOptionsData& d) { return RunObjectOptionsDialog(owner, d); };
  gFrameOptionsDialog = [](TUniEditor* owner, TFrameOptionsData& d) { return RunFrameParamsDialog(owner, d); };
  gFieldOptionsDialog = [](TUniEditor* owner, TFieldOptionsData& d) { return RunFieldParamsDialog(owner, d); };
  gButtonOptionsDialog = RunButtonOptionsDialog;
  // The hook set is taken as it stands and one member is replaced before it is set again, so the
  // hooks others put there survive.
  TBlankEditorHooks editor = BlankEditorHooks();
  editor.NewElementDialog = RunNewElementDialog;
  SetBlankEditorHooks(editor);
  gBlankEventsOf = [](TUniEditor* owner) -> TBlankEventList* {
    TBlankEditor* e = BlankEditorOf(owner);
    return e ? &e->Parts.Events : nullptr;
  };
  // Confirmed when an event was chosen.
  gEditEventBinding = [](TUniEditor* owner, TUiObject* dialog, std::string& eventName) {
    TBlankEditor* e = BlankEditorOf(owner);
    if (!e) return false;
    // The caller's name is overwritten only after a choice, so closing the dialog without one
    // leaves it as it was.
    const std::string select = eventName;
    std::string chosen;
    e->EditEvents(select, &chosen, dialog);
    if (chosen.empty()) return false;
    eventName = chosen;
    return true;
  };
  gJumpToHandler = [](TUniEditor* owner, const std::string& eventName) {
    TBlankEditor* e = BlankEditorOf(owner);
    // A name over 255 bytes is cut to what a short string's single length byte can count; when no
    // event has that name, nothing happens.
    TBlankEvent* ev = e ? FindBlankEvent(PStr(std::string_view(eventName).substr(0, 255)).b, &e->Parts.Events) : nullptr;
    if (!ev) return;
    auto text = [](const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; };
    if (TDefinitionJump* jump = TDefinitionJump::Create(text(ev->GetLibrary()), text(ev->GetFunction()))) {
      jump->Execute();
      delete jump;
    }
  };
}
