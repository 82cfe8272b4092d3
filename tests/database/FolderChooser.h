#pragma once
// Plays the user at the database folder chooser through the modal seam: each
// showing with the expected title takes the next answer (the folder and the
// read-only box, or Cancel for an empty folder). Every other request goes on
// to the script that was installed before Start.
#include <windows.h>

#include <deque>
#include <string>

#include "core/ModalSeam.h"

class TFolderChooserUser {
 public:
  struct TAnswer {
    std::string folder;  // empty: Cancel
    bool readOnly = false;
  };

  explicit TFolderChooserUser(std::string title) : title_(std::move(title)) {}
  ~TFolderChooserUser() { Stop(); }
  TFolderChooserUser(const TFolderChooserUser&) = delete;
  TFolderChooserUser& operator=(const TFolderChooserUser&) = delete;

  void Answer(std::string folder, bool readOnly = false) { answers_.push_back({std::move(folder), readOnly}); }
  void Start() {
    if (started_) return;
    started_ = true;
    previous_ = SetModalScript([this](const TModalRequest& r) { return Take(r); });
  }
  void Stop() {
    if (!started_) return;
    started_ = false;
    SetModalScript(std::move(previous_));
  }
  int Shown() const { return shown_; }
  // The folders the chooser offered first, one a showing.
  const std::deque<std::string>& Offered() const { return offered_; }

 private:
  int Take(const TModalRequest& r) {
    if (r.kind != TModalKind::FolderDialog || r.caption != title_) {
      if (previous_) return previous_(r);
      return r.kind == TModalKind::Box ? IDOK : IDCANCEL;
    }
    ++shown_;
    auto* choice = static_cast<TFolderChoice*>(r.dialog);
    offered_.push_back(choice->folder);
    TAnswer answer;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    if (answer.folder.empty()) return IDCANCEL;
    choice->folder = answer.folder;
    choice->readOnly = answer.readOnly;
    return IDOK;
  }

  std::string title_;
  std::deque<TAnswer> answers_;
  std::deque<std::string> offered_;
  TModalScript previous_;
  bool started_ = false;
  int shown_ = 0;
};
