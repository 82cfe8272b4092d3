#pragma once
// Table frames under an MDI main window and in dialogs, over the made-up rows
// of SampleGrid, with the settings in a file of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "FramePage.h"
#include "GridFixture.h"
#include "core/IniFile.h"
#include "core/Text1251.h"
#include "tables/TTableFrame.h"
#include "winframe/TUiApp.h"
#include "winframe/TUiMdiFrame.h"

// A grid whose settings live in a section of its own.
class SectionGrid : public SampleGrid {
 public:
  std::string section;
  int32_t refreshes = 0;
  bool opens = true;
  SectionGrid(TUiObject* parent, uint16_t options, std::string name)
      : SampleGrid(parent, options), section(std::move(name)) {}
  bool GetSettingsSection(PStr& s) override {
    s = PStr(section);
    return true;
  }
  bool OpenData() override {
    ++refreshes;
    return opens;
  }
};

class SampleFrame : public TTableFrame {
 public:
  std::string section;
  int32_t rows = 40;
  SampleFrame(TUiObject* parent, std::string name) : TTableFrame(parent, "Таблица"_ru, 0), section(std::move(name)) {}
  explicit SampleFrame(TUiDialog* dialog, std::string name) : TTableFrame(dialog), section(std::move(name)) {}
  TTableGrid* CreateGrid(void*) override {
    auto g = new SectionGrid(this, kGridVLines | kGridHLines, section);
    g->rows = rows;
    return g;
  }
  SectionGrid* Sample() const { return static_cast<SectionGrid*>(Grid); }
};

class FrameApp : public TUiApp {
 public:
  FrameApp() : TUiApp("frames") {}
  void CreateMainWindow() override {}
};

inline std::string& FrameIniName() {
  static std::string name;
  return name;
}

// An MDI main window on the stage's place and a settings file of its own.
class FrameTest : public testing::Test {
 protected:
  void SetUp() override {
    SetDefaultAppFonts();
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    FrameIniName() = std::string(dir) + "trw_frame_test.ini";
    DeleteFileA(FrameIniName().c_str());
    TAppIniNames names;
    names.UserIniName = [](std::string* name) {
      *name = FrameIniName();
      return true;
    };
    SetAppIniNames(names);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "Window");
    main = new TUiMdiFrame("main", bar);
    main->X = main->Y = 0;
    main->W = 900;
    main->H = 700;
    bool refused;
    ASSERT_TRUE(app.CreateChecked(main, refused));
    app.MainWindow = main;
    ShowWindow(main->Window, SW_SHOW);
    SetForegroundWindow(main->Window);
  }
  void TearDown() override {
    if (main) TUiObject::Free(main);
    app.MainWindow = nullptr;
    SetAppIniNames(TAppIniNames());
    DeleteFileA(FrameIniName().c_str());
  }

  // An MDI table window; nil when it was not made.
  SampleFrame* Open(const std::string& section) {
    SampleFrame* f = TTableFrame::Construct(new SampleFrame(static_cast<TUiObject*>(nullptr), section), nullptr);
    if (!f) return nullptr;
    bool refused;
    if (!app.CreateChecked(f, refused)) return nullptr;
    Settle();
    return f;
  }
  // The window's rectangle in the MDI client's coordinates.
  RECT PlaceOf(TUiObject* frame) {
    RECT r;
    GetWindowRect(frame->Window, &r);
    MapWindowPoints(nullptr, main->Client->Window, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  void Settle() { PumpMessagesNow(); }

  FrameApp app;
  TUiMdiFrame* main = nullptr;
};
