#pragma once
// Editors with objects for the tests: a factory that makes the plain object
// for every kind up to 9, as the blank editor's factory makes its kinds, and
// an editor in the demo window that shows objects.
#include <windows.h>

#include "EditorFixture.h"
#include "editors/TUniEditor.h"

class TAnyKindFactory : public TElementFactory {
 public:
  TBlankObject* NewElement(TUniEditor* editor, uint16_t type, uint8_t = 0) override {
    if (type > 9) return nullptr;
    auto* o = new TBlankObject(editor, 1, 1, 1, 1);
    o->TypeCode = int16_t(type);
    return o;
  }

 protected:
  TBlankObject* MakeForRecord(TUniEditor* editor, int16_t type, uint8_t) override {
    return type >= 0 && type <= 9 ? new TBlankObject(editor, 1, 1, 1, 1) : nullptr;
  }
};

// An editor that makes objects of kind 1 and shows them.
class TObjectEditor : public TUniEditor {
 public:
  static TObjectEditor* Make(TUiObject* parent) {
    auto* e = new TObjectEditor(parent);
    if (!e->Init()) {
      TUiObject::Free(e);
      return nullptr;
    }
    return e;
  }
  TElementFactory* CreateElementFactory() override { return new TAnyKindFactory; }
  uint16_t ChooseNewObjectType() override { return 1; }

 protected:
  explicit TObjectEditor(TUiObject* parent) : TUniEditor(parent) {}
};

inline TBlankObject* MakeObject(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t type = 1, uint8_t stops = 0,
                                uint8_t moves = 0, uint8_t grows = 0) {
  auto* o = new TBlankObject;
  o->X = x, o->Y = y, o->Width = w, o->Height = h;
  o->TypeCode = int16_t(type);
  o->CursorStop = stops, o->AutoShift = moves, o->AutoSize = grows;
  return o;
}
