/*
 * Gives each test a scratch folder, named after the process id and the test so that parallel runs
 * stay apart, and removes it afterwards. Derived fixtures must call both SetUp and TearDown.
 */
#pragma once
// A scratch folder for the file tests, with whole-file reads and writes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "TestFolders.h"

class FileFixture : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = trwtest::FreshTempFolder("trwcomp" + trwtest::Pid() + "_" +
          testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { trwtest::RemoveTree(dir); }
  std::string Path(const std::string& name) { return dir + "\\" + name; }
  static std::string ReadAll(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened reads the same as an empty one.
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
  }
  static void WriteAll(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
};
