// The kinds by code. A new object starts where the editor then moves it with
// MoveTo; an object for a record gets its geometry from the record.
#include "blanks/TBlankElementFactory.h"

#include "blanks/TButtonObject.h"
#include "blanks/TChartObject.h"
#include "blanks/TFieldObject.h"
#include "blanks/TFrameObject.h"
#include "blanks/TImageObject.h"
#include "blanks/LiveControls.h"

TBlankObject* TBlankElementFactory::MakeForRecord(TUniEditor* editor, int16_t type, uint8_t viewFlag) {
  switch (type) {
    case kFrameObject: return new TFrameObject(editor, 0, 0, 10, 1);
    case kPageBreakObject: return new TPageBreakObject(editor, 0);
    case kImageObject: return new TImageObject(editor, 0, 0);
    case kFieldObject: return new TFieldObject(editor, 0, 0, 10, 1);
    case kButtonObject: return new TButtonObject(editor, 0, 0, 12, 2);
    case kOptionObject: return new TOptionObject(editor, 0, 0, 12, 1);
    case kChartObject: return TChartObject::Make(editor);
    default: return TElementFactory::MakeForRecord(editor, type, viewFlag);
  }
}

TBlankObject* TBlankElementFactory::NewElement(TUniEditor* editor, uint16_t type, uint8_t viewFlag) {
  switch (int16_t(type)) {
    case kFrameObject:
    case kPageBreakObject:
    case kImageObject:
    case kChartObject:
    case kFieldObject: return MakeForRecord(editor, int16_t(type), viewFlag);
    case kButtonObject:
    case kOptionObject: return editor ? MakeForRecord(editor, int16_t(type), viewFlag) : nullptr;  // named by the editor's counters
    default: return TElementFactory::NewElement(editor, type, viewFlag);
  }
}

TBlankObject* TViewElementFactory::MakeForRecord(TUniEditor* editor, int16_t type, uint8_t viewFlag) {
  if (type == kFrameObject) return new TFrameViewObject(editor, 0, 0, 10, 1);
  if (type == kButtonObject) return new TButtonViewObject(editor, 0, 0, 12, 2);
  if (type == kOptionObject) return new TOptionViewObject(editor, 0, 0, 12, 1);
  if (type == kChartObject) return TChartObject::Make<TChartViewObject>(editor);
  return TBlankElementFactory::MakeForRecord(editor, type, viewFlag);
}

// A page added to a view brings no live controls and no charts: their windows
// belong to the view's own objects.
bool IsViewOwned(const TBlankObject* o) { return IsLiveObject(o) || dynamic_cast<const TChartViewObject*>(o); }

bool TViewElementFactory::KeepsLoaded(const TBlankObject* o, bool viewFlag) { return !viewFlag || !IsViewOwned(o); }

TBlankObject* TViewElementFactory::NewElement(TUniEditor* editor, uint16_t type, uint8_t viewFlag) {
  if (int16_t(type) == kFrameObject) return MakeForRecord(editor, kFrameObject, viewFlag);
  return TBlankElementFactory::NewElement(editor, type, viewFlag);
}

TBlankPage* TBlankPage::Make() {
  auto* e = new TBlankPage(nullptr);
  if (e->Init()) return e;
  TUiObject::Free(e);
  return nullptr;
}
