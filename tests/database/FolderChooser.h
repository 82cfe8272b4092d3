#pragma once
// Plays the user at the environment library's database folder chooser: a
// thread waits for the chooser to show, types the folder, sets the read-only
// box and presses OK, or presses Cancel for an empty folder. One answer per
// showing, in turn; the chooser's title is checked.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <thread>

class TFolderChooserUser {
 public:
  struct TAnswer {
    std::string folder;  // empty: Cancel
    bool readOnly = false;
  };

  explicit TFolderChooserUser(std::string title) : title_(std::move(title)) {}
  ~TFolderChooserUser() { Stop(); }

  void Answer(std::string folder, bool readOnly = false) { answers_.push_back({std::move(folder), readOnly}); }
  void Start() {
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Shown() const { return shown_; }

 private:
  void Run() {
    while (!stop_) {
      HWND dialog = FindWindowA("#32770", title_.c_str());
      // A mark on the window: each showing is answered once.
      if (dialog && IsWindowVisible(dialog) && !GetPropA(dialog, "TrwAnswered")) {
        SetPropA(dialog, "TrwAnswered", reinterpret_cast<HANDLE>(1));
        ++shown_;
        TAnswer answer;
        if (!answers_.empty()) {
          answer = answers_.front();
          answers_.pop_front();
        }
        if (answer.folder.empty()) {
          PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        } else {
          SetDlgItemTextA(dialog, 100, answer.folder.c_str());
          CheckDlgButton(dialog, 102, answer.readOnly ? BST_CHECKED : BST_UNCHECKED);
          PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  std::string title_;
  std::deque<TAnswer> answers_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> shown_{0};
};
