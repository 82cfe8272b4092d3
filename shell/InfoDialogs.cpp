// The picture and browser dialogs of the dealer information.
#include "shell/InfoDialogs.h"

#include <ocidl.h>
#include <olectl.h>

#include <memory>

#include "core/EnvLib.h"

namespace {

constexpr uint16_t kBrowserHelpContext = 1405;

// CreateFileA reports failure as INVALID_HANDLE_VALUE and not as nil, so that is the value tested;
// the destructor then closes the file on each early return of the loader.
struct TFileHandle {
  HANDLE h;
  ~TFileHandle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

// The file is read whole into a global memory block, the block is wrapped in a stream, OLE decodes
// the stream, and the resulting bitmap is copied so that it outlives the picture object.
HBITMAP LoadPictureFile(const std::string& file) {
  TFileHandle f{CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  // An empty file is refused, and so is one above 0x7FFFFFFF bytes, because OleLoadPicture takes
  // the size as a signed 32-bit LONG.
  if (!GetFileSizeEx(f.h, &size) || size.QuadPart <= 0 || size.QuadPart > 0x7FFFFFFF) return nullptr;
  const DWORD bytes = DWORD(size.QuadPart);
  // CreateStreamOnHGlobal requires a movable block, which is why it has to be locked for the read.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return nullptr;
  void* data = GlobalLock(block);
  DWORD got = 0;
  // A short read counts as a failure, so a truncated file is never decoded.
  bool read = data && ReadFile(f.h, data, bytes, &got, nullptr) && got == bytes;
  if (data) GlobalUnlock(block);
  HBITMAP copy = nullptr;
  IStream* stream = nullptr;
  // FALSE keeps the block ours: releasing the stream does not free it, so GlobalFree below comes
  // after the stream's Release.
  if (read && SUCCEEDED(CreateStreamOnHGlobal(block, FALSE, &stream))) {
    IPicture* picture = nullptr;
    if (SUCCEEDED(OleLoadPicture(stream, LONG(bytes), FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)))) {
      SHORT type = PICTYPE_UNINITIALIZED;
      OLE_HANDLE handle = 0;
      // Icons and metafiles give no bitmap to copy.
      if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(picture->get_Handle(&handle)))
        copy = HBITMAP(CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)), IMAGE_BITMAP, 0, 0, 0));
      // The picture owns its handle and destroys it here, so the copy has to be made before.
      picture->Release();
    }
    stream->Release();
  }
  GlobalFree(block);
  return copy;
}

//--- the picture dialog

TPictureDialog::TPictureDialog(TUiObject* parent, HBITMAP bitmap)
    : TUiTemplateDialog(parent, "TREMPTDIALOG"), bitmap_(bitmap) {
  BITMAP info{};
  if (bitmap_ && GetObjectA(bitmap_, sizeof info, &info)) size_ = {info.bmWidth, info.bmHeight};
}

void TPictureDialog::Destruct() {
  TUiTemplateDialog::Destruct();
  // Setting the member to nil afterwards keeps a second call from deleting the bitmap twice.
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
}

void TPictureDialog::HandleInitDialog(TUiMessage& m) {
  TUiTemplateDialog::HandleInitDialog(m);
  RECT r{0, 0, size_.cx, size_.cy};
  // Grows the wanted client area by the borders and caption of the window's own styles, so the
  // client comes out as large as the bitmap.
  AdjustWindowRectEx(&r, DWORD(GetWindowLongA(Window, GWL_STYLE)), FALSE, DWORD(GetWindowLongA(Window, GWL_EXSTYLE)));
  int w = r.right - r.left, h = r.bottom - r.top;
  HWND over = Parent ? Parent->Window : nullptr;
  RECT around{};
  // A minimised parent has no useful rectangle, so the dialog is then centred on the desktop.
  if (!over || IsIconic(over) || !GetWindowRect(over, &around)) GetWindowRect(GetDesktopWindow(), &around);
  // The halves are taken of the sum of the edges: a parent from 100 to 900 and a width of 300 give
  // x = (1000 - 300) / 2 = 350.
  SetWindowPos(Window, nullptr, (around.left + around.right - w) / 2, (around.top + around.bottom - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextA(Window, "");
}

bool TPictureDialog::Dispatch(TUiMessage& m) {
  if (m.Route == 0 && m.Msg == WM_ACTIVATE && LOWORD(m.WParam) != WA_INACTIVE) {
    // The base handles the activation first, so that the SetFocus after it has the last word.
    bool handled = TUiTemplateDialog::Dispatch(m);
    // No control takes the focus: the dialog keeps it, so Escape and Enter close it.
    SetFocus(Window);
    return handled;
  }
  // Escape and Enter come from the dialog manager without a button to route them by.
  if (m.Route == 0 && m.Msg == WM_COMMAND && m.LParam == 0 &&
      (LOWORD(m.WParam) == IDCANCEL || LOWORD(m.WParam) == IDOK)) {
    EndModal(LOWORD(m.WParam));
    return true;
  }
  if (m.Route == 0 && m.Msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Window, &ps);
    // Without a bitmap nothing is drawn, but BeginPaint and EndPaint still run: they validate the
    // area, or WM_PAINT would keep coming.
    if (HDC memory = bitmap_ ? CreateCompatibleDC(dc) : nullptr) {
      HGDIOBJ old = SelectObject(memory, bitmap_);
      BitBlt(dc, 0, 0, size_.cx, size_.cy, memory, 0, 0, SRCCOPY);
      // The bitmap must be out of the memory context before Destruct deletes it, since GDI does
      // not delete a selected bitmap.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    EndPaint(Window, &ps);
    return true;
  }
  return TUiTemplateDialog::Dispatch(m);
}

// From here the dialog owns the bitmap and deletes it in Destruct.
void ShowPictureFile(TUiObject* parent, const std::string& file) {
  HBITMAP bitmap = LoadPictureFile(file);
  if (!bitmap) return;
  RunDialogAndFree(new TPictureDialog(parent, bitmap), nullptr);
}

//--- the browser dialog

TWebBrowserControl::TWebBrowserControl(TUiObject* parent, int id, const RECT& r, const std::string& address)
    : TUiControl(parent, id, "", r.left, r.top, r.right - r.left, r.bottom - r.top), address_(address) {}

// The browser library makes the window, so this replaces the usual creation: the window's
// procedure is saved, the control is subclassed, and the page is loaded last.
bool TWebBrowserControl::CreateHandle() {
  if (Status != 0) return false;
  SetFlag(UiFlagCreateWithParent, false);
  HWND parent = Parent ? Parent->Window : nullptr;
  RECT r{X, Y, X + W, Y + H};
  browser_ = parent ? WebBrowserCreate(parent, r, GetControlId()) : nullptr;
  Window = WebBrowserWindow(browser_);
  if (!Window) {
    Status = UiStatusNotCreated;
    return false;
  }
  // Read before subclassing, while it is still the browser's own procedure.
  SavedProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Window, GWLP_WNDPROC));
  SubclassControl();
  AfterCreate();
  WebBrowserGoTo(browser_, address_.c_str());
  return true;
}

void TWebBrowserControl::Destruct() {
  TUiControl::Destruct();
  // The browser is destroyed only after the base has finished with the control.
  WebBrowserDestroy(browser_);
  browser_ = nullptr;
}

TWebBrowserDialog* TWebBrowserDialog::Construct(TUiObject* parent, int lines, int columns, const std::string& address,
                                                const std::string& title) {
  return NewUiDialog<TWebBrowserDialog>(parent, lines, columns, address, title);
}

TWebBrowserDialog::TWebBrowserDialog(TUiObject* parent, int lines, int columns, const std::string& address,
                                     const std::string& title)
    : TUiDialog(parent, title.c_str(), 1), lines_(lines), columns_(columns), address_(address) {
  HelpContext = kBrowserHelpContext;
}

bool TWebBrowserDialog::BuildControls() {
  // CellRect takes the columns before the lines, the reverse of the constructor's order.
  Page = new TWebBrowserControl(this, -1, CellRect(1, 1, columns_, lines_, false), address_);
  return AddControl(Page, nullptr) && AddStdButtons(0x40);
}
