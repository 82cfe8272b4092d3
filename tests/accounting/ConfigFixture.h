/*
 * Lets the configuration code run without the real filter and forms, by giving it a table of
 * functions that make, load and compare small test objects. SetUp installs that table before
 * InitDataPaths, which builds the objects, and TearDown releases them before the table is emptied.
 * Form and Filter look the current objects up at each call, so they stay right after a test has
 * rebuilt them. The settings are global, so SetUp clears them and each test gets a folder of its
 * own.
 */
#pragma once
// Stand-ins for the settings objects the configuration file carries (the
// operations filter and the report forms), a scratch current folder, and the
// configuration objects made by InitDataPaths.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestFolders.h"
#include "accounting/ConfigFile.h"
#include "accounting/LockDate.h"
#include "accounting/ZofList.h"
#include "core/FileUtils.h"
#include "core/PendingWarnings.h"
#include "core/ProgramFolders.h"
#include "core/TBaseObj.h"
#include "core/Numbers.h"
#include "core/TDataStream.h"
#include "database/ProgramSettings.h"

namespace cfgtest {

// Reads a length byte and the characters after it. Null gives an empty text, and the view is valid
// only as long as the bytes at p.
inline std::string_view Text(const unsigned char* p) {
  return p ? std::string_view(reinterpret_cast<const char*>(p + 1), p[0]) : std::string_view();
}

// Stream form: name and account text as short strings, kind, field.
class TTestForm : public TBaseObj {
 public:
  PStr Name, Accounts;
  uint8_t Kind = 0, Field = 0;
  bool WriteTo(TDataStream& s, uint16_t) override {
    StreamWritePStr(s, Name);
    StreamWritePStr(s, Accounts);
    StreamWriteU8(s, Kind);
    StreamWriteU8(s, Field);
    return s.Status == 0;
  }
};

// Stream form: four bytes.
class TTestFilter : public TBaseObj {
 public:
  uint8_t Data[4] = {};
  // Not part of WriteTo. The configuration code gets and sets it through FilterOn and
  // SwitchFilter.
  bool On = false;
  bool WriteTo(TDataStream& s, uint16_t) override {
    s.Write(Data, sizeof Data);
    return s.Status == 0;
  }
};

// Filled by SaveFilterFile, which writes nothing to disk, and emptied in SetUp.
inline std::vector<std::string> gFilterFilesSaved;

inline TConfigObjectMakers TestMakers() {
  TConfigObjectMakers m;
  m.NewFilter = []() -> TBaseObj* { return new TTestFilter; };
  m.LoadFilter = [](TBaseObj* f, TDataStream& s, int) {
    s.Read(static_cast<TTestFilter*>(f)->Data, 4);
    return s.Status == 0;
  };
  m.FilterOn = [](TBaseObj* f) { return static_cast<TTestFilter*>(f)->On; };
  m.SwitchFilter = [](TBaseObj* f, bool on) { static_cast<TTestFilter*>(f)->On = on; };
  m.FilterFileName = [](std::string_view name) { return JoinDirFile(GetFiltersDir(), AddDefaultExt(name, "FLT")); };
  m.SaveFilterFile = [](const std::string& file, TBaseObj*) {
    gFilterFilesSaved.push_back(file);
    return true;
  };
  m.LoadFilterFile = [](const std::string&, TBaseObj*) { return true; };
  m.NewForm = [](int kind) -> TBaseObj* {
    auto* f = new TTestForm;
    f->Kind = uint8_t(kind);
    f->Name = PStr("form " + std::to_string(kind));
    return f;
  };
  m.LoadForm = [](TDataStream& s, int) -> TBaseObj* {
    auto* f = new TTestForm;
    // Reads in the order WriteTo writes. A failed text or a bad stream status, as from a file cut
    // short, frees the half-read form and returns null.
    bool ok = StreamReadPStr(s, f->Name, 255) && StreamReadPStr(s, f->Accounts, 255);
    f->Kind = StreamReadU8(s);
    f->Field = StreamReadU8(s);
    if (!ok || s.Status) {
      delete f;
      return nullptr;
    }
    return f;
  };
  m.SetOldForm = [](TBaseObj* f, int kind, const unsigned char* name, const unsigned char* accounts, uint8_t field) {
    auto* form = static_cast<TTestForm*>(f);
    form->Kind = uint8_t(kind);
    form->Name = PStr(Text(name));
    form->Accounts = PStr(Text(accounts));
    form->Field = field;
  };
  m.CompareForms = [](TBaseObj* a, TBaseObj* b) {
    return static_cast<TTestForm*>(a)->Name.View().compare(static_cast<TTestForm*>(b)->Name.View());
  };
  return m;
}

// The cast is unchecked and holds only while the makers above are installed.
inline TTestForm* Form(int kind) { return static_cast<TTestForm*>(ConfigForm(kind)); }
inline TTestFilter* Filter() { return static_cast<TTestFilter*>(ConfigFilter); }

// A scratch folder as the current and start folder, the stand-ins installed
// and the settings at their defaults.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, here);
    saved = here;
    static int seq = 0;
    // The process id and the counter keep folders apart, both between test programs running at
    // once and between tests in one run.
    dir = trwtest::FreshTempFolder("trwcfg" + trwtest::Pid() + "_" + std::to_string(++seq));
    SetCurrentDirectoryA(dir.c_str());
    FreeFolderSettings();
    FolderSettings().startFolder = dir;
    memset(ProgramSettingsBlock, 0, sizeof ProgramSettingsBlock);
    memset(OptionsBlock, 0, sizeof OptionsBlock);
    memset(JournalSettingsBlock, 0, sizeof JournalSettingsBlock);
    // Saved before it is cleared, because TearDown puts the block's former content back.
    memcpy(reporting, ReportingBlock, sizeof reporting);
    memset(ReportingBlock, 0, sizeof ReportingBlock);
    NumberFormatSettings = TNumberFormatSettings();
    LockDateSetting = 0;
    SetConfigObjectMakers(TestMakers());
    SetConfigFileName("TRWN8");
    gFilterFilesSaved.clear();
    DiscardPendingWarnings();
    ASSERT_TRUE(InitDataPaths());
  }
  void TearDown() override {
    DoneDataPaths();
    SetConfigObjectMakers(TConfigObjectMakers());
    FreeFolderSettings();
    DiscardPendingWarnings();
    // The process must leave the scratch folder first, since Windows does not remove a current
    // folder.
    SetCurrentDirectoryA(saved.c_str());
    trwtest::RemoveTree(dir);
    memcpy(ReportingBlock, reporting, sizeof reporting);
  }

  std::string ReadAll(const std::string& name) {
    std::string bytes;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A missing file gives an empty string, the same as an empty file.
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n) bytes.append(buffer, n);
    CloseHandle(h);
    return bytes;
  }
  void WriteAll(const std::string& name, const std::string& bytes) {
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
  }

  std::string dir, saved;
  uint8_t reporting[sizeof ReportingBlock] = {};
};

}  // namespace cfgtest
