#pragma once
// The blank editor's element factory: the kinds of a blank by their codes,
// the rest through the plain factory.
#include "editors/EditorObjects.h"
#include "editors/TUniEditor.h"

class TBlankElementFactory : public TElementFactory {
 public:
  TBlankObject* NewElement(TUniEditor* editor, uint16_t type, uint8_t viewFlag = 0) override;

 protected:
  TBlankObject* MakeForRecord(TUniEditor* editor, int16_t type, uint8_t viewFlag) override;
};

using TEditorObjectFactory = TBlankElementFactory;

// The factory of the window that shows a filled blank: its own frames, the
// live buttons and options and the charts; pictures and page breaks are the blank editor's.
class TViewElementFactory : public TBlankElementFactory {
 public:
  TBlankObject* NewElement(TUniEditor* editor, uint16_t type, uint8_t viewFlag = 0) override;
  bool KeepsLoaded(const TBlankObject* o, bool viewFlag) override;

 protected:
  TBlankObject* MakeForRecord(TUniEditor* editor, int16_t type, uint8_t viewFlag) override;
};

// The objects whose windows belong to the view of a filled blank (the live
// buttons and options, the charts): a page read again keeps them.
bool IsViewOwned(const TBlankObject* o);

// A blank's page without a window (the conversions, the tools): lines and
// objects made by the blank editor's factory.
class TBlankPage : public TUniEditor {
 public:
  static TBlankPage* Make();  // nil when a part cannot be made
  TElementFactory* CreateElementFactory() override { return new TBlankElementFactory; }

 protected:
  explicit TBlankPage(TUiObject* parent) : TUniEditor(parent) {}
};
