// The graphics layer on its own: fetching images from files by scale, the frame a value shows, the draw
// order, the relayout flag, the first corner handle, hover tracking, fonts, and the framework's timers.
#include <limits>
#include <thread>

#include "tests/editor/GraphicsFixture.h"
#include "tests/editor/TestClock.h"

namespace {

using namespace iplug::igraphics;

// Each case gives the screen scale, the name asked for, how many files were looked for, the scale
// of the file found (0 for none) and the size in points. At scale 1, A.png is tried at 1x, then
// 3x, then 2x, and is found on the third try; its 40 by 20 pixels at 2x give 20 by 10 points. A
// scale of 1.5 or 2.5 is first tried at 2x or 3x, so the target scale is taken upward.
TEST(GraphicsLayer, AFetchLooksAtTheTargetScaleThenThreeThenTheLowerOnesAndSizesTheRecordInPoints) {
  const struct {
    float screenScale;
    const char* name;
    int lookups, foundScale, width, height;
  } cases[] = {
      {1.f, "A.png", 3, 2, 20, 10},  {1.f, "B.png", 1, 1, 10, 10},  {1.f, "C.png", 2, 3, 10, 10},
      {1.f, "D.png", 3, 0, 0, 0},    {2.f, "A.png", 1, 2, 20, 10},  {2.f, "B.png", 3, 1, 10, 10},
      {2.f, "C.png", 2, 3, 10, 10},  {1.5f, "A.png", 1, 2, 20, 10}, {2.5f, "C.png", 1, 3, 10, 10},
      {2.5f, "B.png", 3, 1, 10, 10},
  };
  // A exists only at 2x, B only at 1x and C only at 3x, while D exists at no scale, so each case
  // shows where the search stops.
  ScratchFolder folder;
  folder.WriteStrip("A@2x.png", 40, 20, {kRed});
  folder.WriteStrip("B.png", 10, 10, {kRed});
  // 31 pixels at 3x still come to 10 points wide, so the width in points comes out whole.
  folder.WriteStrip("C@3x.png", 31, 30, {kRed});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screenScale));
    // A new delegate for each case keeps an image decoded in an earlier case from being shared
    // with this one.
    TestDelegate delegate;
    delegate.Open(c.screenScale);
    const BitmapRef bitmap = delegate.Graphics().FetchBitmap(c.name, 1);
    // back() is the record of the fetch just made, since every fetch appends one.
    const IGraphics::FetchRecord& record = delegate.Graphics().GetFetchRecords().back();
    EXPECT_EQ(record.lookups, c.lookups);
    EXPECT_EQ(record.foundScale, c.foundScale);
    EXPECT_EQ(bitmap.IsValid(), c.foundScale != 0);
    EXPECT_EQ(bitmap.width, c.width);
    EXPECT_EQ(bitmap.height, c.height);
  }
}

// Two frames of 20 pixels at 2x make a strip 20 points high, so each frame is 10 points high. The
// second fetch reuses the first decode rather than reading the file again.
TEST(GraphicsLayer, FetchesOfOneNameShareOneDecodedImageWhileAGraphicsObjectLives) {
  ScratchFolder folder;
  folder.WriteStrip("A@2x.png", 40, 20, {kRed, kGreen});
  TestDelegate delegate;
  delegate.Open();
  const BitmapRef first = delegate.Graphics().FetchBitmap("A.png", 2);
  const BitmapRef second = delegate.Graphics().FetchBitmap("A.png", 2);
  const auto& records = delegate.Graphics().GetFetchRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[0].decoded);
  EXPECT_FALSE(records[1].decoded);
  EXPECT_EQ(first.bitmap, second.bitmap);
  EXPECT_EQ(first.FrameHeight(), 10);
}

// With three frames the value picks the nearest one of 0, 0.5 and 1. For example, 0.24 lies nearer
// 0 and gives red, 0.26 lies nearer 0.5 and gives green, and 0.76 lies nearer 1 and gives blue.
TEST(GraphicsLayer, ABitmapControlDrawsTheFrameNearestItsValueAtEveryScale) {
  const struct {
    double value;
    float screenScale;
    Argb colour;
  } cases[] = {
      {0.0, 1.f, kRed},   {0.24, 1.f, kRed}, {0.26, 1.f, kGreen}, {0.5, 1.f, kGreen}, {0.74, 1.f, kGreen},
      {0.76, 1.f, kBlue}, {1.0, 1.f, kBlue}, {0.5, 2.f, kGreen},  {1.0, 2.f, kBlue},
  };
  ScratchFolder folder;
  folder.WriteStrip("S@2x.png", 40, 40, {kRed, kGreen, kBlue});
  for (const auto& c : cases) {
    TestDelegate delegate;
    IControl* strip = nullptr;
    delegate.layout = [&](IGraphics& graphics) {
      strip =
          graphics.AddControl(std::make_unique<IBitmapControl>(30.f, 30.f, graphics.FetchBitmap("S.png", 3)));
    };
    delegate.Open(c.screenScale);
    strip->SetValueFromDelegate(c.value);
    // The centre in points is 40, which is scaled to surface pixels: 80 at screen scale 2.
    const int centre = int(40 * c.screenScale);
    EXPECT_EQ(delegate.Pixel(centre, centre), c.colour) << c.value << " at " << c.screenScale;
  }
}

// The handle and the bubble are added before any control, yet both are drawn above them. R covers
// the whole 100-point editor, Y covers 40 to 60, and two B controls sit at 40,60 and in the corner
// at 80,80.
TEST(GraphicsLayer, ControlsAreDrawnInOrderThenTheCornerHandleThenTheBubble) {
  ScratchFolder folder;
  folder.WriteStrip("R@2x.png", 200, 200, {kRed});
  folder.WriteStrip("Y@2x.png", 40, 40, {kYellow});
  folder.WriteStrip("B@2x.png", 40, 40, {kBlue});
  TestDelegate delegate;
  IControl* lower = nullptr;
  delegate.layout = [&](IGraphics& graphics) {
    // Colours with the same channel values as kGreen, so the handle's stroke can be compared with
    // that constant.
    graphics.AddCornerResizer(EUIResizerMode::Scale, false, {255, 0, 255, 0}, {255, 0, 255, 0},
                              {255, 0, 255, 0}, 20.f);
    graphics.AddBubble();
    graphics.AddControl(std::make_unique<IBitmapControl>(0.f, 0.f, graphics.FetchBitmap("R.png", 1)));
    graphics.AddControl(std::make_unique<IBitmapControl>(40.f, 40.f, graphics.FetchBitmap("Y.png", 1)));
    lower =
        graphics.AddControl(std::make_unique<IBitmapControl>(40.f, 60.f, graphics.FetchBitmap("B.png", 1)));
    graphics.AddControl(std::make_unique<IBitmapControl>(80.f, 80.f, graphics.FetchBitmap("B.png", 1)));
  };
  delegate.Open();
  EXPECT_EQ(delegate.Pixel(10, 10), kRed);
  EXPECT_EQ(delegate.Pixel(50, 50), kYellow);
  // The handle's middle stroke crosses this pixel, above the control in the corner.
  EXPECT_EQ(delegate.Pixel(94, 95), kGreen);
  // The bubble is placed against the lower control, which spans 40 to 60 across and starts at 60
  // down. Its horizontal middle of 50 and its bottom edge of 60 put it centred just above that
  // control.
  delegate.Graphics().ShowBubble(*lower, "");
  const IRECT bubble = delegate.Graphics().GetBubble()->GetRECT();
  EXPECT_EQ(bubble.MW(), 50.f);
  EXPECT_EQ(bubble.B, 60.f);
  EXPECT_GE(bubble.H(), 20.f);
  // This pixel lies inside the yellow control, which has no blue, so a blue channel above 200 can
  // only come from the bubble drawn over it.
  const Argb covered = delegate.Pixel(42, 50);
  EXPECT_GT(covered.b, 200) << "the bubble's light fill lies over the yellow control";
}

// The layout returns at once when a handle exists, so a relayout adds none. Of the two handles
// added, only the 20-wide first one is kept.
TEST(GraphicsLayer, AResizeRunsTheLayoutAgainOnlyWhenTheHandleAskedForItAndOnlyTheFirstHandleIsKept) {
  for (bool relayout : {false, true}) {
    TestDelegate delegate;
    delegate.layout = [relayout](IGraphics& graphics) {
      if (graphics.GetCornerResizer() != nullptr) return;
      graphics.AddCornerResizer(EUIResizerMode::Scale, relayout, {}, {}, {}, 20.f);
      graphics.AddCornerResizer(EUIResizerMode::Scale, false, {}, {}, {}, 40.f);
    };
    delegate.Open();
    EXPECT_EQ(delegate.Graphics().GetCornerResizer()->GetRECT().W(), 20.f);
    // Scaling by 1.5 runs the layout again only when the kept handle was added with relayout on;
    // in both cases its width in points becomes 20 divided by 1.5, about 13.33.
    delegate.ResizeEditor(100, 100, 1.5f);
    EXPECT_EQ(delegate.layouts, relayout ? 2 : 1) << relayout;
    EXPECT_FLOAT_EQ(delegate.Graphics().GetCornerResizer()->GetRECT().W(), 20.f / 1.5f);
  }
}

TEST(GraphicsLayer, OnlyWithHoverTrackingOnIsAControlToldThatThePointerEntersAndLeavesIt) {
  for (bool hover : {false, true}) {
    ScratchFolder folder;
    folder.WriteStrip("Y@2x.png", 40, 40, {kYellow});
    TestDelegate delegate;
    IControl* target = nullptr;
    delegate.layout = [&](IGraphics& graphics) {
      graphics.SetHoverTracking(hover);
      target =
          graphics.AddControl(std::make_unique<IBitmapControl>(40.f, 40.f, graphics.FetchBitmap("Y.png", 1)));
    };
    delegate.Open();
    // 50,50 lies inside the control at 40 to 60, and 10,10 lies outside it, so the second call
    // always leaves the control unhovered.
    delegate.Graphics().OnMouseOver(50, 50, {});
    EXPECT_EQ(target->IsMouseOver(), hover);
    delegate.Graphics().OnMouseOver(10, 10, {});
    EXPECT_FALSE(target->IsMouseOver());
  }
}

TEST(GraphicsLayer, AFontIsFoundAsAFileWhenTheModuleHasNoneAndAMissingOneFailsToLoad) {
  ScratchFolder folder;
  // The copy lands in the scratch folder, so the relative name Face.ttf is found as a file in the
  // working directory.
  std::filesystem::copy_file("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
                             "Face.ttf");
  TestDelegate delegate;
  delegate.Open();
  EXPECT_TRUE(delegate.Graphics().AddFont("Face", "Face.ttf"));
  EXPECT_FALSE(delegate.Graphics().AddFont("Missing", "Missing.ttf"));
  const TextStyle style{"Face", 14.f, kColorBlack};
  EXPECT_GT(delegate.Graphics().MeasureText(style, "-6dB").W(), 0.f);
  // A font that failed to load measures zero width instead of falling back to another face.
  EXPECT_EQ(delegate.Graphics().MeasureText({"Missing", 14.f, kColorBlack}, "-6dB").W(), 0.f);
}

// Each case first sizes the graphics to 100 by 100 at 1.5, then applies its own size and scale. A
// NaN scale keeps 1.5 (150 wide), while an infinite scale gives 200 and a negative infinite one
// gives 50, that is, scales of 2 and 0.5. A size of -5 by 0 keeps 100 at scale 1.
TEST(GraphicsLayer, WhatIsNoSizeOrScaleLeavesTheGraphicsObjectsOwnAndEverySizeInPixelsIsDefined) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    int width, height;
    float scale;
    int windowWidth, surfaceWidth;
  } cases[] = {
      {100, 100, nan, 150, 150}, {100, 100, inf, 200, 200}, {100, 100, -inf, 50, 50},
      {-5, 0, 1.f, 100, 100},    {80, 90, 1.f, 80, 80},
  };
  for (const auto& c : cases) {
    TestDelegate delegate;
    delegate.Open();
    IGraphicsWin& graphics = delegate.Graphics();
    graphics.Resize(100, 100, 1.5f);
    graphics.Resize(c.width, c.height, c.scale);
    EXPECT_EQ(graphics.WindowWidth(), c.windowWidth) << c.width << " at " << c.scale;
    EXPECT_EQ(graphics.SurfaceWidth(), c.surfaceWidth) << c.width << " at " << c.scale;
    // An undefined screen scale falls back to 1 instead of keeping an earlier value.
    graphics.SetScreenScale(nan);
    EXPECT_EQ(graphics.GetScreenScale(), 1.f);
  }
  // NaN and negative sizes give 0, 129.5 is cut down to 129, and anything above the largest whole
  // size is held at kMaxWholeSize.
  EXPECT_EQ(WholeSize(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(WholeSize(-3e9), 0);
  EXPECT_EQ(WholeSize(129.5), 129);
  EXPECT_EQ(WholeSize(5e9), kMaxWholeSize);
}

TEST(GraphicsLayer, ASurfaceTheBackEndRefusesDrawsNothingAndStrandsNothing) {
  ScratchFolder folder;
  folder.WriteStrip("S@2x.png", 40, 40, {kRed});
  TestDelegate delegate;
  // The same delegate with a 40000-wide graphics object, so that the back end refuses the surface.
  delegate.graphicsFactory = [&delegate] { return new IGraphicsWin(delegate, 40000, 10, 60, 1.f); };
  delegate.layout = [](IGraphics& graphics) {
    for (int i = 0; i < 10; ++i)
      graphics.AddControl(
          std::make_unique<IBitmapControl>(float(i) * 20.f, 0.f, graphics.FetchBitmap("S.png", 1)));
  };
  delegate.Open();
  // The leak checker of the sanitizer build sees what each draw would strand.
  for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(delegate.Graphics().DrawToPNG("refused.png"));
}

// A 20 ms timer: 19 ms is not yet due. After 100 ms in all, processing on another thread runs
// nothing. Processing on the creating thread then runs the timer once, not five times. The next
// run falls due 20 ms after that one, so it comes only at the second step of 10 ms.
TEST(GraphicsLayer, ATimerRunsOnlyOnItsOwnThreadOnceItsIntervalHasPassed) {
  TestClock& clock = TestClock::Get();
  int runs = 0;
  const auto timer = iplug::Timer::Create([&](iplug::Timer&) { ++runs; }, 20);
  clock.AdvanceAndRunTimers(19);
  EXPECT_EQ(runs, 0);
  clock.Advance(81);
  std::thread([] { iplug::Timer::ProcessTimers(); }).join();
  EXPECT_EQ(runs, 0);
  iplug::Timer::ProcessTimers();
  EXPECT_EQ(runs, 1);
  clock.AdvanceAndRunTimers(10);
  EXPECT_EQ(runs, 1);
  clock.AdvanceAndRunTimers(10);
  EXPECT_EQ(runs, 2);
}

}  // namespace
