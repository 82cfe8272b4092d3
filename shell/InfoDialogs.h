#pragma once
// The dialogs that show the dealer's picture and page: a picture file at its
// own size, and a page in the environment library's embedded browser.
#include <windows.h>

#include <string>

#include "winframe/TUiDialog.h"

// A bitmap made from a picture file (any format the system's OLE picture
// loader reads: BMP, JPEG, GIF...); nil when the file cannot be read whole or
// decoded. The caller deletes it.
HBITMAP LoadPictureFile(const std::string& file);

// The picture, its client area exactly the bitmap, centred over its parent.
class TPictureDialog : public TUiTemplateDialog {
 public:
  TPictureDialog(TUiObject* parent, HBITMAP bitmap);  // owns the bitmap
  void Destruct() override;
  bool Dispatch(TUiMessage& m) override;
  void HandleInitDialog(TUiMessage& m) override;
  SIZE Size() const { return size_; }

 private:
  HBITMAP bitmap_;
  SIZE size_{};
};

// Shows the picture file modally; nothing when it cannot be read or decoded.
void ShowPictureFile(TUiObject* parent, const std::string& file);

// The embedded browser as a dialog control; its window is the browser's.
class TWebBrowserControl : public TUiControl {
 public:
  TWebBrowserControl(TUiObject* parent, int id, const RECT& rect, const std::string& address);
  const char* ClassName() override { return "WBCtl"; }
  bool CreateHandle() override;
  void Destruct() override;
  void* Browser() const { return browser_; }

 private:
  void* browser_ = nullptr;
  std::string address_;
};

class TWebBrowserDialog : public TUiDialog {
 public:
  TWebBrowserControl* Page = nullptr;

  // The browser takes lines by columns of the dialog's character grid.
  static TWebBrowserDialog* Construct(TUiObject* parent, int lines, int columns, const std::string& address,
                                      const std::string& title);
  TWebBrowserDialog(TUiObject* parent, int lines, int columns, const std::string& address, const std::string& title);
  bool BuildControls() override;

 private:
  int lines_, columns_;
  std::string address_;
};
