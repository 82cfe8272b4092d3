#pragma once
// The journal window under an MDI main window of the test's own, on a fresh
// database with a small chart; the dialogs it opens are driven through the
// modal seam by real keys and button clicks.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>

#include "ModalScript.h"
#include "accounting/HozOpTest.h"
#include "accwindows/HozOpDialog.h"
#include "accwindows/JournalSettings.h"
#include "accwindows/JournalWindow.h"
#include "accwindows/ProvDialog.h"
#include "accwindows/ProvGrid.h"
#include "core/AppFonts.h"
#include "core/IniFile.h"
#include "core/TItemList.h"
#include "core/Text1251.h"
#include "tables/FrameFixture.h"
#include "winframe/Shot.h"
#include "winframe/TUiAccountInput.h"
#include "winframe/TUiInputLine.h"
#include "winframe/TUiNumberInput.h"
#include "winframe/TUiDateInput.h"

namespace journaltest {

inline void Pump() { PumpMessagesNow(); }

// Types letters and digits as key presses into the focused window.
inline void TypeKeys(const std::string& text) {
  for (char c : text) {
    WORD vk = c == '.' ? VK_DECIMAL : WORD(std::toupper(static_cast<unsigned char>(c)));
    PressKeys({vk});
  }
  Pump();
}

inline void TypeInto(TUiInputLine* field, const std::string& text) {
  ASSERT_TRUE(field && field->Window);
  SetFocus(field->Window);
  SendMessageA(field->Window, EM_SETSEL, 0, -1);
  TypeKeys(text);
}

inline std::string TextOf(TUiInputLine* field) {
  PStr t;
  field->GetText(t);
  return std::string(t.View());
}

inline bool Enabled(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  return b && b->Window && IsWindowEnabled(b->Window);
}

inline void Click(TUiDialog* d, int command) {
  TUiButton* b = d->ButtonOfCommand(command);
  ASSERT_TRUE(b && b->Window) << command;
  SendMessageA(b->Window, BM_CLICK, 0, 0);
  Pump();
}

// The status texts of a grid joined by " | ".
inline std::string StatusOf(TTableGrid* grid) {
  TTaggedStrNode* chain = grid->GetStatusTexts();
  std::string out;
  for (TTaggedStrNode* n = chain; n; n = static_cast<TTaggedStrNode*>(n->Next)) {
    if (!out.empty()) out += " | ";
    out += std::string(reinterpret_cast<const char*>(n->Text + 1), n->Text[0]);
  }
  ListFreeAll(chain);
  return out;
}

inline std::string CellOf(TTableGrid* grid, int32_t column, int32_t row) {
  PStr t;
  grid->CellTextAt(column, row, t);
  return std::string(t.View());
}

inline RECT WindowRect(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r;
}

// The main window, counting the notices posted to it.
class NoticeFrame : public TUiMdiFrame {
 public:
  std::map<WPARAM, int> notices;
  std::function<void(WPARAM)> onNotice;
  using TUiMdiFrame::TUiMdiFrame;
  bool Dispatch(TUiMessage& m) override {
    if (m.Msg == kAppNotifyMessage) {
      ++notices[m.WParam];
      if (onNotice) onNotice(m.WParam);
    }
    return TUiMdiFrame::Dispatch(m);
  }
};

class JournalTest : public hozoptest::HozOpTest {
 protected:
  void SetUp() override {
    HozOpTest::SetUp();
    memcpy(savedSettings, JournalSettingsBlock, sizeof savedSettings);
    memcpy(savedOptions, OptionsBlock, sizeof savedOptions);
    SetSettingsWord(JournalSettingsBlock, kJournalFlagsByte, jfEntriesPane | jfDocument | jfFirstSum);
    JournalSettingsBlock[kEntryRowsByte] = 4;
    SetDefaultAppFonts();
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Window");
    main = new NoticeFrame("main", bar);
    main->X = main->Y = 0;
    main->W = 960;
    main->H = 720;
    bool refused;
    ASSERT_TRUE(app.CreateChecked(main, refused));
    app.MainWindow = main;
    ShowWindow(main->Window, SW_SHOW);
    SetForegroundWindow(main->Window);
    Pump();
  }
  void TearDown() override {
    if (main) TUiObject::Free(main);
    main = nullptr;
    app.MainWindow = nullptr;
    Pump();
    memcpy(JournalSettingsBlock, savedSettings, sizeof savedSettings);
    memcpy(OptionsBlock, savedOptions, sizeof savedOptions);
    HozOpTest::TearDown();
  }

  TJournalFrame* Open() {
    TJournalFrame* frame = OpenJournal();
    Pump();
    if (frame && frame->Grid) SetFocus(frame->Grid->Window);
    Pump();
    return frame;
  }

  // Runs the handler of the dialog or box with that caption while it shows.
  // Dialogs are made on screen for the handler; boxes are recorded and
  // answered from the queue (else their default button).
  struct Script {
    TModalRecorder recorder;
    std::map<std::string, std::function<void(TUiDialog*)>> dialogs;
    std::vector<std::string> boxes;
    Script() {
      recorder.onShow = [this](const TModalRequest& r) {
        if (r.kind == TModalKind::Box) {
          boxes.push_back(r.text);
          return;
        }
        if (r.kind != TModalKind::Dialog) return;
        auto d = dynamic_cast<TUiDialog*>(static_cast<TUiObject*>(r.dialog));
        auto it = dialogs.find(r.caption);
        if (!d || it == dialogs.end()) {
          ADD_FAILURE() << "unexpected dialog " << r.caption;
          return;
        }
        ASSERT_TRUE(d->OpenForScript());
        Pump();
        it->second(d);
      };
    }
  };

  // In an open entry dialog: debit, credit and sum typed, then OK.
  static void EnterEntry(TUiDialog* dialog, const std::string& debit, const std::string& credit,
                         const std::string& sum) {
    auto d = dynamic_cast<TProvDialog*>(dialog);
    ASSERT_TRUE(d);
    TypeInto(d->DebitInput, debit);
    TypeInto(d->CreditInput, credit);
    TypeInto(d->SumInput, sum);
    SaveScreenShot("entry_dialog", WindowRect(d->Window));
    Click(d, IDOK);
  }

  FrameApp app;
  NoticeFrame* main = nullptr;
  uint8_t savedSettings[36];
  uint8_t savedOptions[sizeof OptionsBlock];
};

}  // namespace journaltest
