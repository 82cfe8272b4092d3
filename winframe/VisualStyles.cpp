// Run-time binding of the visual styles library and bitmaps scaled to the screen.
#include "winframe/VisualStyles.h"

#include <cmath>
#include "core/DrawHelpers.h"

namespace {
// Binds the theme library by name on first use and routes the wrappers through one table of
// entries. Binding fills that table once, and Api chooses between it and an override set by
// SetThemeApi; each wrapper tests its entry before calling it. ThemeApi and ThemeLibraryLoaded
// report the bound library even while an override is in place. The bitmap functions at the end
// work apart from this and scale resources by the screen's resolution.
struct TBinding {
  TThemeApi api{};
  bool loaded = false;
};

// Looked up by name; a missing entry stays nil and is never reported.
template <class F>
void Bind(HMODULE lib, F& entry, const char* name) {
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

const TBinding& Binding() {
  // A static local runs the lambda once and keeps the result. The library is not unloaded, so the
  // entries stay valid.
  static const TBinding binding = [] {
    TBinding b;
    HMODULE lib = LoadLibraryA("UxTheme.dll");
    b.loaded = lib != nullptr;
    if (!lib) return b;
// The list's name serves both as the field and as the text looked up, so a field must be spelled
// exactly like the exported function.
#define TRW_THEME_BIND(name) Bind(lib, b.api.name, #name);
    TRW_THEME_ENTRIES(TRW_THEME_BIND)
#undef TRW_THEME_BIND
    return b;
  }();
  return binding;
}

const TThemeApi* gOverride = nullptr;

const TThemeApi& Api() { return gOverride ? *gOverride : Binding().api; }
}  // namespace

const TThemeApi& ThemeApi() { return Binding().api; }
bool ThemeLibraryLoaded() { return Binding().loaded; }

const TThemeApi* SetThemeApi(const TThemeApi* api) {
  const TThemeApi* old = gOverride;
  // The pointer is kept, not the table, so an override must outlive its use. Entries left nil in
  // it make the wrappers answer their neutral values.
  gOverride = api;
  return old;
}

HTHEME OpenThemeDataSafe(HWND window, LPCWSTR className) {
  return Api().OpenThemeData ? Api().OpenThemeData(window, className) : nullptr;
}

HRESULT CloseThemeDataSafe(HTHEME theme) { return Api().CloseThemeData ? Api().CloseThemeData(theme) : E_FAIL; }

HRESULT DrawThemeBackgroundSafe(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip) {
  return Api().DrawThemeBackground ? Api().DrawThemeBackground(theme, dc, part, state, rect, clip) : E_FAIL;
}

HRESULT DrawThemeParentBackgroundSafe(HWND window, HDC dc, const RECT* rect) {
  return Api().DrawThemeParentBackground ? Api().DrawThemeParentBackground(window, dc, const_cast<RECT*>(rect)) : E_FAIL;
}

HRESULT GetThemeBackgroundContentRectSafe(HTHEME theme, HDC dc, int part, int state, const RECT* bounds,
                                          RECT* content) {
  return Api().GetThemeBackgroundContentRect
             ? Api().GetThemeBackgroundContentRect(theme, dc, part, state, bounds, content)
             : E_FAIL;
}

HRESULT EnableThemeDialogTextureSafe(HWND window, DWORD flags) {
  return Api().EnableThemeDialogTexture ? Api().EnableThemeDialogTexture(window, flags) : E_FAIL;
}

bool IsThemeBackgroundPartiallyTransparentSafe(HTHEME theme, int part, int state) {
  return Api().IsThemeBackgroundPartiallyTransparent &&
         Api().IsThemeBackgroundPartiallyTransparent(theme, part, state);
}

DWORD GetThemeAppPropertiesSafe() { return Api().GetThemeAppProperties ? Api().GetThemeAppProperties() : 0; }

void SetThemeAppPropertiesSafe(DWORD flags) {
  if (Api().SetThemeAppProperties) Api().SetThemeAppProperties(flags);
}

// Without the library the properties read as 0, so the answer is false and controls take the
// classic look.
bool ThemedControlsAllowed() { return (GetThemeAppPropertiesSafe() & STAP_ALLOW_CONTROLS) != 0; }

//--- scaled bitmaps

int ScaleDesignSize(int value, int dpi) {
  if (dpi <= 96) return value;
  // At 120 dpi, 10 gives 12.5 and becomes 12, while 14 gives 17.5 and becomes 18.
  return int(std::lrint(double(value) * dpi / 96.0));  // the default rounding mode: halves to even
}

HBITMAP LoadScaledBitmapAt(const char* name, int dpi) {
  HINSTANCE inst = GetModuleHandleA(nullptr);
  // Zero sizes without a default-size flag load the bitmap at its own size, which is the base for
  // scaling.
  auto bitmap = static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, 0));
  if (!bitmap || dpi <= 96) return bitmap;
  SIZE size;
  GetBitmapSize(bitmap, size);
  DeleteObject(bitmap);
  // The resource is loaded a second time so that LoadImage does the stretching: 16 by 16 at 144
  // dpi comes out as 24 by 24. The caller owns the bitmap and must delete it.
  return static_cast<HBITMAP>(
      LoadImageA(inst, name, IMAGE_BITMAP, ScaleDesignSize(size.cx, dpi), ScaleDesignSize(size.cy, dpi), 0));
}

HBITMAP LoadScaledBitmap(const char* name) { return LoadScaledBitmapAt(name, ScreenDpiY()); }
