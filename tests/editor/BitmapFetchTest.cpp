// The layout's fetches of the module's images: how many lookups the first fetch of each takes on displays
// at 100 % and 200 %, and the three fetches of "SWV.png" decoding it once.
#include <gtest/gtest.h>

#include <map>

#include "tests/editor/EditorHost.h"

namespace {

// Every fetch record must find the 2x image. A 1x screen then needs three lookups. A 2x screen,
// and a 1.25 screen that targets scale 2 as well, need one.
TEST(BitmapFetch, TheFirstFetchOfEachImageFindsItOnTheThirdLookupAt100PercentAndOnTheFirstAt200) {
  const struct {
    float screenScale;
    int targetScale;
    int lookups;
  } cases[] = {{1.f, 1, 3}, {2.f, 2, 1}, {1.25f, 2, 1}};
  for (const auto& c : cases) {
    EditorHost host(c.screenScale);
    host.Open();
    std::map<std::string, int> firstLookups;
    for (const auto& record : host.Graphics().GetFetchRecords()) {
      EXPECT_EQ(record.targetScale, c.targetScale) << record.name;
      EXPECT_EQ(record.foundScale, 2) << record.name;
      // try_emplace keeps only the first record of each name, so the later fetches of the same
      // image cannot overwrite the lookup count of its first.
      firstLookups.try_emplace(record.name, record.lookups);
    }
    EXPECT_EQ(firstLookups.size(), 9u);  // the background and eight strips
    for (const auto& [name, lookups] : firstLookups)
      EXPECT_EQ(lookups, c.lookups) << name << " at " << c.screenScale;
  }
}

TEST(BitmapFetch, TheSelectorImageIsFetchedThreeTimesAndDecodedOnceAndEveryOtherImageOnce) {
  EditorHost host;
  host.Open();
  std::map<std::string, std::pair<int, int>> fetchesAndDecodes;
  for (const auto& record : host.Graphics().GetFetchRecords()) {
    // The map entry starts at (0, 0) on the first record of a name, and the binding counts into it
    // in place.
    auto& [fetches, decodes] = fetchesAndDecodes[record.name];
    ++fetches;
    // decoded adds 1 only for the fetches that decoded the file, so the sum is the number of
    // decodes.
    decodes += record.decoded;
  }
  for (const auto& [name, counts] : fetchesAndDecodes) {
    EXPECT_EQ(counts.first, name == "SWV.png" ? 3 : 1) << name;
    EXPECT_EQ(counts.second, 1) << name;
  }
}

TEST(BitmapFetch, TheRecordsSizesAreInPointsWhateverTheScaleOfTheImageFound) {
  for (float screenScale : {1.f, 2.f}) {
    EditorHost host(screenScale);
    host.Open();
    // The height is 21 frames of 156 points, 21 × 156 = 3276. It reads the same at both screen
    // scales, though the file found is the 2x one.
    const auto level = host.Graphics().FetchBitmap("LEVEL.png", 21);
    EXPECT_EQ(level.width, 156);
    EXPECT_EQ(level.height, 3276);
    EXPECT_EQ(level.FrameHeight(), 156);
    const auto background = host.Graphics().FetchBitmap("BG.png", 1);
    EXPECT_EQ(background.width, 258);
    EXPECT_EQ(background.height, 658);
  }
}

}  // namespace
