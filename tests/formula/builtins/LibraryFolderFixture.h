#pragma once
// Programs run both ways over libraries of a fresh library folder of their own.
#include <windows.h>

#include <string>
#include <vector>

#include "LangRunFixture.h"
#include "TestFolders.h"
#include "core/ModalSeam.h"
#include "core/ProgramFolders.h"
#include "formula/LibraryFiles.h"

class LibraryFolderFixture : public LangRunFixture {
 protected:
  std::string dir, savedProject;
  // Names the folder; each test suite takes its own.
  virtual const char* FolderStem() const = 0;
  void SetUp() override {
    LangRunFixture::SetUp();
    dir = trwtest::FreshTempFolder(FolderStem() + trwtest::Pid());
    savedProject = FolderSettings().projectDir;
    FolderSettings().projectDir = dir;
  }
  void TearDown() override {
    SetModalScript({});
    FolderSettings().projectDir = savedProject;
    trwtest::RemoveTree(dir);
    LangRunFixture::TearDown();
  }
  void WriteLib(const std::string& name, const std::vector<std::string>& lines) {
    ASSERT_TRUE(libfiles::WriteSource(dir + "\\" + name, lines));
  }
};
