// The database editor built-ins: the window seam, the table kinds and the
// calls of the program's handlers.
#include "formula/builtins/DbEdit.h"

#include <map>

#include "core/TTypedValue.h"

namespace {

TDbEditWindow gWindow;

std::map<uint8_t, TDbEditTableKind>& TableKinds() {
  static std::map<uint8_t, TDbEditTableKind> kinds;
  return kinds;
}

}  // namespace

uint8_t DbEditHandlerKind(unsigned char letter) {
  // Д И У Н П А М В Ж Ф С Й К in 1251
  static const unsigned char kLetters[] = {0xC4, 0xC8, 0xD3, 0xCD, 0xCF, 0xC0, 0xCC,
                                           0xC2, 0xC6, 0xD4, 0xD1, 0xC9, 0xCA};
  for (uint8_t i = 0; i < sizeof kLetters; ++i)
    if (kLetters[i] == letter) return uint8_t(i + 1);
  return 0;
}

void InitDbEditArgs(TDbEditArgs& a, bool editor) {
  a = TDbEditArgs{};
  a.Editor = editor;
  a.Title = editor ? "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5 \xE1\xE0\xE7\xFB \xE4\xE0\xED\xED\xFB\xF5"
                   : "\xC2\xFB\xE1\xEE\xF0 \xE8\xE7 \xE1\xE0\xE7\xFB \xE4\xE0\xED\xED\xFB\xF5";
  a.HelpContext = editor ? 2022 : 1152;
  a.Permissions = editor ? 0x17 : 0;
}

TDbEditWindowSpec::TDbEditWindowSpec() = default;
TDbEditWindowSpec::~TDbEditWindowSpec() = default;

const TDbEditHandler* TDbEditWindowSpec::FindHandler(uint8_t kind) const {
  for (const TDbEditHandler& h : Handlers)
    if (h.Kind == kind) return &h;
  return nullptr;
}

void SetDbEditWindow(TDbEditWindow window) { gWindow = std::move(window); }

void RegisterDbEditTableKind(uint8_t objectType, TDbEditTableKind kind) {
  TableKinds()[objectType] = std::move(kind);
}

bool CallDbEditHandler(TDbEditWindowSpec&, uint8_t, void*, bool& answer) {
  answer = true;
  return true;
}

bool CallDbEditFieldHandler(TDbEditWindowSpec&, const TDbEditColumn&, void*, bool& answer) {
  answer = true;
  return true;
}
