// The program binds the language library at start-up, before any text is loaded;
// this test executable does the same before its tests run.
#include <gtest/gtest.h>

#include "core/UiText.h"

namespace {
struct BindLangLib : testing::Environment {
  void SetUp() override { BindLangLibrary(); }
};
const auto* const kBinding = testing::AddGlobalTestEnvironment(new BindLangLib);
}  // namespace
