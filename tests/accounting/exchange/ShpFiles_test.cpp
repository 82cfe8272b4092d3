#include "accounting/exchange/ShpFiles.h"

#include <gtest/gtest.h>

#include "ShpTest.h"
#include "core/FileUtils.h"
#include "core/ScramblePassword.h"

using namespace exchtest;

namespace {

class ShpFilesTest : public ExchangeTest {};

// The database written and read back in each version comes back as it was.
TEST_F(ShpFilesTest, RoundTripInEachVersion) {
  Fill();
  TSnapshot before = Snapshot(), beforeNoIds = Snapshot(false);
  struct Case {
    const char* name;
    bool (*write)(const std::string&, bool);
    bool dos;
    bool uuid;
  } cases[] = {{"v89.shp", WriteShpV8, false, true},
               {"v89dos.shp", WriteShpV8, true, true},
               {"v30.shp", WriteShpV3, false, false},
               {"v30dos.shp", WriteShpV3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModalRecorder boxes;
    ExchangeOptions.Dos866 = c.dos;
    ASSERT_TRUE(c.write(File(c.name), false));
    ASSERT_TRUE(ReadShpFile(PlScetDb, HozOpDb, File(c.name), true, true)) << BoxTexts(boxes);
    // Version 3.0 carries no identifiers.
    EXPECT_EQ(Snapshot(c.uuid), c.uuid ? before : beforeNoIds);
    EXPECT_TRUE(boxes.Shown().empty()) << BoxTexts(boxes);
  }
}

}  // namespace
