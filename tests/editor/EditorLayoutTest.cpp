// The editor as the layout builds it: the graphics object, the controls of the table, and the frames the
// values show.
#include <gtest/gtest.h>

#include "tests/editor/EditorHost.h"

namespace {

using namespace iplug::igraphics;

// One row per parameter control. knob tells a knob from a switch, rect is in points, and bubble
// marks the controls that have an action function.
struct LayoutRow {
  ParamIndex param;
  bool knob;
  IRECT rect;
  bool bubble;
};

// In the order the layout adds them, after the background.
constexpr LayoutRow kLayout[] = {
    {kLevel, true, {51, 380, 207, 536}, true},     {kOutput, true, {100, 563, 158, 621}, true},
    {kHighGain, true, {139, 169, 197, 227}, true}, {kLowGain, true, {60, 169, 118, 227}, true},
    {kBypass, false, {112, 15, 144, 47}, false},   {kPhaseInvert, false, {156, 297, 186, 327}, false},
    {kPad, false, {114, 297, 144, 327}, false},    {kSaturationCurve, false, {72, 297, 102, 327}, false},
    {kGain, false, {98, 82, 156, 140}, true},      {kOversampling, false, {80, 247, 180, 259}, true},
};

// Index 0 is the background, so row i of the table is control i + 1. The background is 258 points
// wide, one less than the graphics object.
TEST(EditorLayout, TheBackgroundComesFirstThenTheTenControlsOfTheTableInOrder) {
  EditorHost host;
  host.Open();
  const IGraphics& graphics = host.Graphics();
  ASSERT_EQ(graphics.NControls(), 11);
  const IControl& background = *graphics.GetControl(0);
  EXPECT_EQ(background.GetRECT(), (IRECT{0, 0, 258, 658}));
  EXPECT_EQ(background.GetParamIdx(), kNoParameter);
  for (int i = 0; i < 10; ++i) {
    const LayoutRow& row = kLayout[i];
    const IControl& control = *graphics.GetControl(i + 1);
    SCOPED_TRACE(row.param);
    EXPECT_EQ(control.GetParamIdx(), row.param);
    EXPECT_EQ(control.GetRECT(), row.rect);
    EXPECT_EQ(dynamic_cast<const IBKnobControl*>(&control) != nullptr, row.knob);
    EXPECT_EQ(dynamic_cast<const IBSwitchControl*>(&control) != nullptr, !row.knob);
    EXPECT_EQ(control.GetTag(), kNoTag);
    EXPECT_EQ(control.GetGroup(), "");
    // The rows marked with a bubble are exactly those whose control has an action function.
    EXPECT_EQ(bool(control.actionFunction), row.bubble);
  }
}

// The corner handle fills the last 20 points of the 259 by 658 area, and idles at alpha 10.
TEST(EditorLayout, TheGraphicsObjectIs259By658PointsAt60FramesAndScale1WithHoverTrackingAndNoMultiTouch) {
  EditorHost host;
  host.Open();
  const IGraphicsWin& graphics = host.Graphics();
  EXPECT_EQ(graphics.Width(), 259);
  EXPECT_EQ(graphics.Height(), 658);
  EXPECT_EQ(graphics.FPS(), 60);
  EXPECT_EQ(graphics.GetDrawScale(), 1.f);
  EXPECT_EQ(graphics.GetMinScale(), 0.5f);
  EXPECT_EQ(graphics.GetMaxScale(), 2.f);
  EXPECT_EQ(graphics.moduleInstance, gModuleInstance);
  EXPECT_TRUE(graphics.GetHoverTracking());
  EXPECT_FALSE(graphics.GetMultiTouch());
  EXPECT_FALSE(graphics.GetLayoutOnResize());

  const ICornerResizerControl* handle = graphics.GetCornerResizer();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->GetRECT(), (IRECT{239, 638, 259, 658}));
  EXPECT_EQ(handle->CurrentColor(), (IColor{10, 0, 0, 0}));

  const IBubbleControl* bubble = graphics.GetBubble();
  ASSERT_NE(bubble, nullptr);
  EXPECT_FALSE(bubble->IsShowing());
  EXPECT_EQ(bubble->GetStyle().font, "Roboto-Regular");
  EXPECT_EQ(bubble->GetStyle().size, 14.f);
  EXPECT_EQ(bubble->GetStyle().color, (IColor{255, 0, 0, 0}));
  // The font the bubble names was registered from the module.
  EXPECT_GT(graphics.MeasureText(bubble->GetStyle(), "0dB").W(), 0.f);
}

// Stepped values show frame value + 1. The level's default 6 shows 7, bypass's 1 shows 2, and
// output at 0 dB shows 31.
TEST(EditorLayout, OpeningAtTheDefaultsShowsTheFrameOfEachDefaultValue) {
  const struct {
    ParamIndex param;
    int frame;
  } cases[] = {
      {kLevel, 7}, {kOutput, 31},      {kHighGain, 2},        {kLowGain, 2}, {kBypass, 2},
      {kGain, 1},  {kOversampling, 1}, {kSaturationCurve, 1}, {kPad, 1},     {kPhaseInvert, 1},
  };
  EditorHost host;
  host.Open();
  for (const auto& c : cases) EXPECT_EQ(host.Frame(c.param), c.frame) << c.param;
}

// Frames run from 1 at -96 dB to 61 at 12 dB. They are not linear in decibels: -6 and 6 dB land 9
// and 13 frames from 0 dB's 31.
TEST(EditorLayout, TheOutputKnobShowsTheFrameOfItsValueOnItsPowerCurve) {
  const struct {
    double decibels;
    int frame;
  } cases[] = {{-96, 1}, {-6, 22}, {0, 31}, {6, 44}, {12, 61}};
  for (const auto& c : cases) {
    EditorHost host;
    host.SetValue(kOutput, c.decibels);
    host.Open();
    EXPECT_EQ(host.Frame(kOutput), c.frame) << c.decibels;
  }
}

TEST(EditorLayout, ClosingAndReopeningShowsEveryControlOnceAtTheFrameOfTheCurrentValue) {
  EditorHost host;
  host.Open();
  // The gain switch goes from 0 to 1 while open. Level is set to 12 while closed, and the reopened
  // editor must show both.
  host.Click(kGain);
  host.Close();
  host.SetValue(kLevel, 12);
  host.Open();
  const IGraphics& graphics = host.Graphics();
  ASSERT_EQ(graphics.NControls(), 11);
  for (const LayoutRow& row : kLayout) {
    int bound = 0;
    for (int i = 0; i < graphics.NControls(); ++i)
      bound += graphics.GetControl(i)->GetParamIdx() == row.param;
    // Reopening must rebuild the controls rather than add a second set, so each parameter is bound
    // once among the 11.
    EXPECT_EQ(bound, 1) << row.param;
  }
  EXPECT_EQ(host.Frame(kGain), 2);
  // Level 12 shows frame 13, and bypass keeps its default frame 2.
  EXPECT_EQ(host.Frame(kLevel), 13);
  EXPECT_EQ(host.Frame(kBypass), 2);
}

}  // namespace
