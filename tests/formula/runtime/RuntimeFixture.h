#pragma once
// A stand-in for the error window: the report functions post into this list
// while a hidden window plays the main window.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/UiHooks.h"
#include "formula/runtime/ErrorReport.h"

class RuntimeFixture : public testing::Test {
 protected:
  static inline TErrorList* list = nullptr;
  static inline HWND mainWindow = nullptr;
  static inline int refreshes = 0;

  void SetUp() override {
    mainWindow = CreateWindowA("STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    TUiHooks ui;
    ui.MainWindow = [] { return mainWindow; };
    SetUiHooks(ui);
    list = new TErrorList;
    TErrorWindowHooks hooks;
    hooks.Find = [](bool create, bool) { return list; };
    hooks.Refresh = [] { ++refreshes; };
    SetErrorWindowHooks(hooks);
    ResetErrorState();
    SetErrorSettings(false, false, false);
  }
  void TearDown() override {
    SetErrorWindowHooks({});
    SetUiHooks({});
    delete list;
    list = nullptr;
    DestroyWindow(mainWindow);
  }
  std::string TextAt(int i) { return list->At(i)->Text; }
};
