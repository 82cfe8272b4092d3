#pragma once
// A push button showing an icon or a bitmap read from a file with its caption,
// above or left of it, in the current visual style or the classic look, with
// hover highlighting and a disabled look. A picture that cannot be read shows
// a cross.
#include <memory>
#include <string>
#include "winframe/TUiControl.h"

class TUiDialog;

// An image file held at the screen's size, loaded on first use.
class TPictureHolder {
 public:
  bool Loaded = false;
  int Width = 0, Height = 0;
  HANDLE Image = nullptr;  // owned
  std::string FileName;

  explicit TPictureHolder(std::string fileName) : FileName(std::move(fileName)) {}
  virtual ~TPictureHolder();
  TPictureHolder(const TPictureHolder&) = delete;
  TPictureHolder& operator=(const TPictureHolder&) = delete;

  virtual SIZE GetSize();
  // Loads once, then draws clipped to the rectangle; false when there is nothing to draw.
  virtual bool Draw(HDC dc, const RECT& rect, bool disabled, bool classic);
  virtual void DrawImage(HDC dc, const RECT& rect, bool disabled, bool classic);
  virtual bool Load();
  virtual bool LoadAt(int width, int height);
  virtual bool IsIcon() const = 0;

 protected:
  void Release();
};

class TIconHolder : public TPictureHolder {
 public:
  using TPictureHolder::TPictureHolder;
  bool IsIcon() const override { return true; }
  void DrawImage(HDC dc, const RECT& rect, bool disabled, bool classic) override;
};

class TBitmapHolder : public TPictureHolder {
 public:
  using TPictureHolder::TPictureHolder;
  bool IsIcon() const override { return false; }
  void DrawImage(HDC dc, const RECT& rect, bool disabled, bool classic) override;
};

// An icon holder for a name ending in ".ico" (any case), else a bitmap holder.
std::unique_ptr<TPictureHolder> MakePictureHolder(const std::string& fileName);

class TUiPictureButton : public TUiButton {
 public:
  bool Classic = true;  // controls are not themed
  bool Tracking = false, Hot = false;
  std::unique_ptr<TPictureHolder> Picture;
  bool PictureAbove = false;  // else the picture stands left of the caption

  static TUiPictureButton* Construct(TUiObject* parent, const RECT& rect, const char* caption, int windowId,
                                     uint16_t command, const char* pictureFile, bool pictureAbove);
  // Placed on the dialog's grid and grown to its picture; the caption's lines are
  // separated by carriage returns.
  static TUiPictureButton* ConstructOnGrid(TUiDialog* parent, int column, int row, int windowId, uint16_t command,
                                           const char* caption, const char* pictureFile, bool pictureAbove);

  bool Dispatch(TUiMessage& m) override;
  virtual void DrawItem(HDC dc, const RECT& rect, UINT itemState);
  virtual void MouseMove(TUiMessage& m);
  virtual void MouseLeave(TUiMessage& m);
  virtual void DoubleClick(TUiMessage& m);
  virtual void DrawContent(HDC dc, const RECT& content, bool disabled);

 private:
  TUiPictureButton(TUiObject* parent, const RECT& rect, const char* caption, int windowId, uint16_t command);
};
