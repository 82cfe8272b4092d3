// The property dialogs handed to the blank objects, with what their dialogs
// ask of the blank editor.
#include "blanks/TButtonObject.h"
#include "blankwin/blankedit/BlankEditor.h"
#include "blankwin/propdialogs/PropDialogs.h"
#include "core/SmallText.h"
#include "editors/DefinitionJump.h"

namespace {
TBlankEditor* BlankEditorOf(TUniEditor* owner) { return dynamic_cast<TBlankEditor*>(owner); }

// The identifiers of the blank's other fields and options.
std::vector<std::string> OtherIdentifiers(TUniEditor* owner, const TBlankObject* except) {
  std::vector<std::string> names;
  for (int32_t i = 0; owner && owner->Objects && i < owner->Objects->Count; ++i) {
    TBlankObject* o = owner->Objects->Object(i);
    if (o == except) continue;
    if (auto* f = dynamic_cast<TFieldObject*>(o); f && f->Ident && !f->Ident->Name.empty())
      names.push_back(f->Ident->Name);
  }
  return names;
}
}  // namespace

void InstallBlankPropertyDialogs() {
  gObjectOptionsDialog = [](TUniEditor* owner, TObjectOptionsData& d) { return RunObjectOptionsDialog(owner, d); };
  gFrameOptionsDialog = [](TUniEditor* owner, TFrameOptionsData& d) { return RunFrameParamsDialog(owner, d); };
  gFieldOptionsDialog = [](TUniEditor* owner, TFieldOptionsData& d) { return RunFieldParamsDialog(owner, d); };
  gButtonOptionsDialog = RunButtonOptionsDialog;
  if (!gCollectBlankNames) gCollectBlankNames = OtherIdentifiers;
  gBlankEventsOf = [](TUniEditor* owner) -> TBlankEventList* {
    TBlankEditor* e = BlankEditorOf(owner);
    return e ? &e->Parts.Events : nullptr;
  };
  // Confirmed when an event was chosen.
  gEditEventBinding = [](TUniEditor* owner, TUiObject* dialog, std::string& eventName) {
    TBlankEditor* e = BlankEditorOf(owner);
    if (!e) return false;
    const std::string select = eventName;
    std::string chosen;
    e->EditEvents(dialog, &select, &chosen);
    if (chosen.empty()) return false;
    eventName = chosen;
    return true;
  };
  gJumpToHandler = [](TUniEditor* owner, const std::string& eventName) {
    TBlankEditor* e = BlankEditorOf(owner);
    TBlankEvent* ev = e ? FindBlankEvent(PStr(std::string_view(eventName).substr(0, 255)).b, &e->Parts.Events) : nullptr;
    if (!ev) return;
    auto text = [](const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; };
    if (TDefinitionJump* jump = TDefinitionJump::Create(text(ev->GetLibrary()), text(ev->GetFunction()))) {
      jump->Execute();
      delete jump;
    }
  };
}
