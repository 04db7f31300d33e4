// The user's gestures on the open editor, scripted as a host does: clicks, double-clicks and right-clicks
// on the switches, drags and wheel notches on the knobs, the corner handle, and what the host is told.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/editor/EditorHost.h"

namespace {

using namespace iplug::igraphics;

// The six parameters the layout draws as switches.
constexpr ParamIndex kSwitches[] = {kBypass, kPhaseInvert, kPad, kSaturationCurve, kGain, kOversampling};
// All ten controls: the four knobs first, then the six switches.
constexpr ParamIndex kAllControls[] = {kLevel, kOutput,       kHighGain, kLowGain,         kBypass,
                                       kGain,  kOversampling, kPad,      kSaturationCurve, kPhaseInvert};

// Bypass starts at 1 and the other switches at 0, so the first click gives 0 for bypass and 1 for
// the rest. Only gain and oversampling carry a bubble, with one text for each state.
TEST(EditorGestures, EachClickOnASwitchTogglesItShowingTheBubbleOnlyWhileHeldAndOnlyWhereTheTableSays) {
  const struct {
    ParamIndex param;
    double first, second;                    // values after the first and the second click
    const char *firstBubble, *secondBubble;  // null: no bubble
  } cases[] = {
      {kBypass, 0, 1, nullptr, nullptr},      {kPhaseInvert, 1, 0, nullptr, nullptr},
      {kPad, 1, 0, nullptr, nullptr},         {kSaturationCurve, 1, 0, nullptr, nullptr},
      {kGain, 1, 0, "High Gain", "Low Gain"}, {kOversampling, 1, 0, "Oversampling On", "Oversampling Off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    EditorHost host;
    host.Open();
    // Centre is in surface pixels, the unit the driver takes.
    const auto [x, y] = host.Centre(c.param);
    for (const auto& [value, bubble] :
         {std::pair{c.first, c.firstBubble}, std::pair{c.second, c.secondBubble}}) {
      // The press alone must toggle the switch and show its bubble, before any release.
      host.driver.Press(x, y);
      EXPECT_EQ(host.Value(c.param), value);
      // Frames count from 1, so value 0 shows frame 1 and value 1 shows frame 2.
      EXPECT_EQ(host.Frame(c.param), int(value) + 1);
      EXPECT_EQ(host.Bubble().IsShowing(), bubble != nullptr);
      if (bubble != nullptr) {
        EXPECT_EQ(host.Bubble().GetText(), bubble);
      }
      host.driver.Release(x, y);
      EXPECT_FALSE(host.Bubble().IsShowing());
    }
  }
}

TEST(EditorGestures, ADoubleClickLeavesEachSwitchAndKnobAsItWas) {
  // Each control gets a fresh host, so before is its default value.
  for (ParamIndex param : kAllControls) {
    EditorHost host;
    host.Open();
    const double before = host.Value(param);
    const auto [x, y] = host.Centre(param);
    host.driver.DoubleClick(x, y);
    EXPECT_EQ(host.Value(param), before) << param;
  }
}

// A right-click must start no gesture and send no change. The one trace it leaves is the press
// offered to the container.
TEST(EditorGestures, ARightClickOnAnyControlChangesNothingAndTellsTheHostOnlyOfThePress) {
  for (ParamIndex param : kAllControls) {
    SCOPED_TRACE(param);
    EditorHost host;
    host.Open();
    const double before = host.Value(param);
    const auto [x, y] = host.Centre(param);
    host.driver.RightClick(x, y);
    EXPECT_EQ(host.Value(param), before);
    EXPECT_FALSE(host.Bubble().IsShowing());
    EXPECT_TRUE(host.container.gestures.empty());
    EXPECT_TRUE(host.controller.parameterChanges.empty());
    ASSERT_EQ(host.container.offeredPresses.size(), 1u);
    // The offer names the parameter by its host ID, not by its index.
    EXPECT_EQ(host.container.offeredPresses[0].first, iplug::IPlugAAX::HostParameterID(param));
  }
}

// Bypass starts at 1. A press the host declines toggles it to 0 inside a gesture. A press the host
// takes leaves it at 1 and opens no gesture.
TEST(EditorGestures, EveryPressIsOfferedToTheHostWithItsModifiersAndAPressTheHostTakesNeverReachesTheSwitch) {
  const struct {
    uint32_t modifiers;
    bool hostTakes;
    double bypassAfter;
  } cases[] = {
      {AAX_eModifiers_None, false, 0},
      {AAX_eModifiers_Shift, false, 0},
      {AAX_eModifiers_Control | AAX_eModifiers_Option, false, 0},
      {AAX_eModifiers_None, true, 1},
      {AAX_eModifiers_Control | AAX_eModifiers_Option, true, 1},
  };
  for (const auto& c : cases) {
    EditorHost host;
    host.container.takePresses = c.hostTakes;
    host.Open();
    host.Click(kBypass, c.modifiers);
    using Offer = std::pair<std::string, uint32_t>;
    // Here "7" is the host ID of the bypass parameter, and the modifiers pass to the offer
    // unchanged.
    EXPECT_EQ(host.container.offeredPresses, std::vector<Offer>{Offer("7", c.modifiers)});
    EXPECT_EQ(host.Value(kBypass), c.bypassAfter);
    EXPECT_EQ(host.container.gestures.empty(), c.hostTakes);
  }
}

// The action function records what it can already see when it runs. The level value, the one
// change sent to the host and the engine's levelSteps must all show 7, so the order is parameter,
// host, settings, then action.
TEST(EditorGestures, AChangeGoesToTheParameterTheHostAndTheSettingsBeforeTheActionWithTheGestureAroundIt) {
  EditorHost host;
  host.Open();
  struct Seen {
    double value;
    size_t hostChanges;
    int32_t levelSteps;
  };
  std::vector<Seen> seen;
  IControl& level = host.Control(kLevel);
  level.actionFunction = [&](IControl*) {
    seen.push_back({host.Value(kLevel), host.controller.parameterChanges.size(),
                    host.plugin->GetEngineSettings().levelSteps.load()});
  };
  const auto [x, y] = host.Centre(kLevel);
  // From the default 6, 31.2 pixels up is one step, so the level becomes 7.
  host.driver.Drag(x, y, 0, -31.2f);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].value, 7);
  EXPECT_EQ(seen[0].hostChanges, 1u);
  EXPECT_EQ(seen[0].levelSteps, 7);
  using Change = std::pair<std::string, double>;
  // Level runs from 0 to 20 here, so 7 is 7 / 20 = 0.35 normalised, sent under host ID "5".
  EXPECT_EQ(host.controller.parameterChanges, std::vector<Change>{Change("5", 0.35)});
  // The one change sits between a begin and an end gesture on the same ID.
  EXPECT_EQ(host.container.gestures, (std::vector<std::string>{"begin 5", "end 5"}));
}

TEST(EditorGestures, DraggingTheLevelKnobMovesItInWholeStepsOverFourHeightsTenTimesFinerWithShiftOrControl) {
  const struct {
    double start;
    float dy;  // pixels, upward negative
    uint32_t modifiers;
    double expected;
  } cases[] = {
      {0, -624, AAX_eModifiers_None, 20},  {0, 100, AAX_eModifiers_None, 0},
      {0, -624, AAX_eModifiers_Shift, 2},  {0, -624, AAX_eModifiers_Control, 2},
      {6, -31.2f, AAX_eModifiers_None, 7}, {6, 62.4f, AAX_eModifiers_None, 4},
      {20, -50, AAX_eModifiers_None, 20},  {6, -1000, AAX_eModifiers_None, 20},
  };
  for (const auto& c : cases) {
    EditorHost host;
    host.SetValue(kLevel, c.start);
    host.Open();
    const auto [x, y] = host.Centre(kLevel);
    host.driver.Drag(x, y, 0, c.dy, c.modifiers);
    EXPECT_EQ(host.Value(kLevel), c.expected) << c.start << " " << c.dy << " " << c.modifiers;
    // The frame follows the value, 1-based.
    EXPECT_EQ(host.Frame(kLevel), int(c.expected) + 1);
  }
}

TEST(EditorGestures, TheKnobHidesThePointerWhileDraggedAndShowsItAgainOnRelease) {
  EditorHost host;
  host.Open();
  const auto [x, y] = host.Centre(kLowGain);
  host.driver.Press(x, y);
  host.driver.Move(x, y - 10);
  // The pointer must already be hidden during the move, not only once the drag ends.
  EXPECT_TRUE(host.Graphics().IsCursorHidden());
  host.driver.Release(x, y - 10);
  EXPECT_FALSE(host.Graphics().IsCursorHidden());
}

// The output knob is 58 points tall, so 232 pixels is four heights and reaches either end, 12.0 dB
// up and -96.0 dB down, from the default 0 dB. A tenth of that, 23.2 pixels up, gives 3.0 dB.
TEST(EditorGestures, TheOutputBubbleShowsOneDecimalAndTheLabelCentredOnTheKnobsTopEdge) {
  const struct {
    float dy;
    const char* text;
  } cases[] = {{-232, "12.0 dB"}, {-23.2f, "3.0 dB"}, {232, "-96.0 dB"}};
  for (const auto& c : cases) {
    EditorHost host;
    host.Open();
    const auto [x, y] = host.Centre(kOutput);
    host.driver.Press(x, y);
    host.driver.Move(x, y + c.dy);
    const IBubbleControl& bubble = host.Bubble();
    ASSERT_TRUE(bubble.IsShowing());
    EXPECT_EQ(bubble.GetText(), c.text);
    // 129 is the middle of the knob's 100 to 158 span and 563 its top edge, so the bubble sits
    // centred just above the knob.
    EXPECT_EQ(bubble.GetRECT().MW(), 129.f);
    EXPECT_EQ(bubble.GetRECT().B, 563.f);
    EXPECT_GE(bubble.GetRECT().W(), 50.f);
    EXPECT_GE(bubble.GetRECT().H(), 20.f);
    host.driver.Release(x, y + c.dy);
    EXPECT_FALSE(bubble.IsShowing());
  }
}

// A stepped knob moves one whole step per notch, with or without Shift, and stops at its end: low
// gain already at 2 stays 2. The output knob moves 0.01 normalised per notch, or 0.001 with Shift
// or Control.
TEST(EditorGestures, AWheelNotchMovesASteppedKnobOneStepAndTheOutputKnobAHundredthOfItsRange) {
  const struct {
    ParamIndex param;
    double start;
    float notches;
    uint32_t modifiers;
    double expectedValue;   // stepped knobs
    double normalisedStep;  // the output knob
  } cases[] = {
      {kHighGain, 1, 1, AAX_eModifiers_None, 2, 0},    {kHighGain, 1, -1, AAX_eModifiers_None, 0, 0},
      {kLowGain, 2, 1, AAX_eModifiers_None, 2, 0},     {kLevel, 6, 1, AAX_eModifiers_Shift, 7, 0},
      {kOutput, 0, 1, AAX_eModifiers_None, 0, 0.01},   {kOutput, 0, -1, AAX_eModifiers_None, 0, -0.01},
      {kOutput, 0, 1, AAX_eModifiers_Shift, 0, 0.001}, {kOutput, 0, 1, AAX_eModifiers_Control, 0, 0.001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.param);
    EditorHost host;
    host.SetValue(c.param, c.start);
    host.Open();
    const double before = host.plugin->GetParam(c.param)->GetNormalized();
    const auto [x, y] = host.Centre(c.param);
    host.driver.Wheel(x, y, c.notches, c.modifiers);
    // The output knob is continuous, so it is checked by its normalised change within a tolerance.
    if (c.param == kOutput) {
      EXPECT_NEAR(host.plugin->GetParam(kOutput)->GetNormalized() - before, c.normalisedStep, 1e-9);
    } else {
      EXPECT_EQ(host.Value(c.param), c.expectedValue);
      EXPECT_EQ(host.Frame(c.param), int(c.expectedValue) + 1);
    }
  }
}

// The drag starts inside the 20-point handle, at 239 to 259 by 638 to 658. (500, 780) gives ratios
// 2 and 1.2, and the smaller, 1.2, wins. The view is 259 × 1.2 = 310.8 and 658 × 1.2 = 789.6, cut
// to 310 by 789. Far and near drags clamp at 2 and 0.5.
TEST(EditorGestures,
     TheCornerHandleScalesByTheSmallerRatioWithinHalfAndTwiceAndADoubleClickRestoresScaleOne) {
  const struct {
    float toX, toY;  // from (250, 650)
    float scale;
    float viewWidth, viewHeight;
  } cases[] = {
      {375, 975, 1.5f, 388, 987},
      {500, 780, 1.2f, 310, 789},
      {10000, 10000, 2.f, 518, 1316},
      {5, 10, 0.5f, 129, 329},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    EditorHost host;
    host.Open();
    host.driver.Drag(250, 650, c.toX - 250, c.toY - 650);
    EXPECT_FLOAT_EQ(host.Graphics().GetDrawScale(), c.scale);
    float w = 0, h = 0;
    ASSERT_EQ(host.gui->GetViewSize(&w, &h), AAX_SUCCESS);
    EXPECT_EQ(std::pair(w, h), std::pair(c.viewWidth, c.viewHeight));
    ASSERT_FALSE(host.container.sizes.empty());
    EXPECT_EQ(host.container.sizes.back(), std::pair(c.viewWidth, c.viewHeight));

    // The handle is 20 pixels on a side at any scale, in the bottom-right corner.
    host.driver.DoubleClick(c.viewWidth - 10, c.viewHeight - 10);
    // The double-click must also restore the 259 by 658 size and tell the container of it.
    EXPECT_EQ(host.Graphics().GetDrawScale(), 1.f);
    EXPECT_EQ(host.Graphics().Width(), 259);
    EXPECT_EQ(host.Graphics().Height(), 658);
    EXPECT_EQ(host.container.sizes.back(), std::pair(259.f, 658.f));
  }
}

TEST(EditorGestures, TheEditorObjectReportsItsDrawAndScreenScalesWhileOpenAndZerosWhileClosed) {
  const struct {
    float screenScale;
    float dragBy;  // from the corner, in surface pixels on both axes
    float drawScale;
  } cases[] = {
      {1.f, 0.f, 1.f},
      {2.f, 0.f, 1.f},
      {1.f, 125.f, 1.5f},
      {2.f, 250.f, 1.5f},
  };
  // At screen scale 2 the handle corner is at surface (500, 1300), and a 250-pixel drag is 125
  // points. That scales by 375 / 250 = 1.5, as 125 pixels does at screen scale 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenScale);
    EditorHost host(c.screenScale);
    float drawScale = -1, screenScale = -1;
    ASSERT_EQ(host.gui->GetViewScales(&drawScale, &screenScale), AAX_SUCCESS);
    // Before the first open, the editor object reports (0, 0) rather than any scale.
    EXPECT_EQ(std::pair(drawScale, screenScale), std::pair(0.f, 0.f));
    host.Open();
    const float corner = 250 * c.screenScale;
    // The vertical move keeps the 650 / 250 ratio, so both axes ask for the same scale.
    if (c.dragBy != 0) host.driver.Drag(corner, corner * 650 / 250, c.dragBy, c.dragBy * 650 / 250);
    ASSERT_EQ(host.gui->GetViewScales(&drawScale, &screenScale), AAX_SUCCESS);
    EXPECT_FLOAT_EQ(drawScale, c.drawScale);
    EXPECT_EQ(screenScale, c.screenScale);
    host.Close();
    ASSERT_EQ(host.gui->GetViewScales(&drawScale, &screenScale), AAX_SUCCESS);
    EXPECT_EQ(std::pair(drawScale, screenScale), std::pair(0.f, 0.f));
  }
}

TEST(EditorGestures, TheCornerHandleTakesItsMouseOverColourWhileThePointerIsOverIt) {
  EditorHost host;
  host.Open();
  const ICornerResizerControl& handle = *host.Graphics().GetCornerResizer();
  host.driver.Move(250, 650);
  // Over the handle the colour takes full alpha, 255, and away from it drops back to 10.
  EXPECT_EQ(handle.CurrentColor(), (IColor{255, 0, 0, 0}));
  host.driver.Move(200, 600);
  EXPECT_EQ(handle.CurrentColor(), (IColor{10, 0, 0, 0}));
}

// A drag far past either end must leave the knob and its parameter at that end, 1 or 0. Every
// normalised value sent to the host must be finite.
TEST(EditorGestures, APointerBeyondEveryNumberLeavesEachKnobAndItsParameterAtANumber) {
  const struct {
    ParamIndex param;
    float dy;
    double expected;  // normalised
  } cases[] = {
      {kLevel, 5e37f, 0},   {kLevel, -5e37f, 1},   {kOutput, 5e37f, 0},
      {kOutput, -5e37f, 1}, {kHighGain, 5e37f, 0}, {kLowGain, -5e37f, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.param) + " by " + std::to_string(c.dy));
    EditorHost host;
    host.Open();
    const auto [x, y] = host.Centre(c.param);
    // The later steps of this drag lie at infinity, and the moves between them are not a number.
    host.driver.Drag(x, y, 0, c.dy);
    EXPECT_EQ(host.plugin->GetParam(c.param)->GetNormalized(), c.expected);
    EXPECT_EQ(host.Control(c.param).GetValue(), c.expected);
    for (const auto& [id, normalized] : host.controller.parameterChanges)
      EXPECT_TRUE(std::isfinite(normalized)) << id;

    // The same knob then takes a move to a position that is not a number, between two finite ones.
    // Its value must stay finite.
    const double before = host.Value(c.param);
    const size_t told = host.controller.parameterChanges.size();
    host.driver.Press(x, y);
    host.driver.Move(x, std::numeric_limits<float>::quiet_NaN());
    host.driver.Move(x, y - 100.f);
    host.driver.Release(x, y - 100.f);
    EXPECT_TRUE(std::isfinite(host.Value(c.param)));
    // At the top, moving up changes nothing, so no further change reaches the host. From the
    // bottom the 100-pixel move may raise it.
    if (c.expected == 1) {
      EXPECT_EQ(host.Value(c.param), before);
      EXPECT_EQ(host.controller.parameterChanges.size(), told);
    }
  }
}

// Neither a user-input value nor a value sent to the editor may move the parameter off its default
// 6 when it is not finite. The host is told nothing.
TEST(EditorGestures, AValueThatIsNotANumberFromAControlReachesNoParameterAndTheControlKeepsItsValue) {
  for (const double normalized :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EditorHost host;
    host.Open();
    IBitmapControl& knob = host.Control(kLevel);
    const double before = knob.GetValue();
    knob.SetValueFromUserInput(normalized);
    EXPECT_EQ(knob.GetValue(), before);
    EXPECT_EQ(host.Value(kLevel), 6);
    host.plugin->SendEditorValue(kLevel, normalized);
    EXPECT_EQ(host.Value(kLevel), 6);
    EXPECT_TRUE(host.controller.parameterChanges.empty());
  }
}

// The wheel bubble must outlive half the hold time and be gone 20 ms past the full hold. A held
// knob's bubble stays through three holds and goes only on release.
TEST(EditorGestures, ABubbleAWheelNotchShowsGoesByItselfWhileOneAHeldKnobShowsStays) {
  // The wait is derived from the bubble's own hold constant, so the timings follow it if it
  // changes.
  constexpr int kHold = IBubbleControl::kHoldMs;
  EditorHost host;
  host.Open();
  const auto [x, y] = host.Centre(kHighGain);
  host.driver.Wheel(x, y, 1);
  ASSERT_TRUE(host.Bubble().IsShowing());
  EXPECT_EQ(host.Bubble().GetText(), "3dB");
  host.AdvanceTimers(kHold / 2);
  EXPECT_TRUE(host.Bubble().IsShowing());
  host.AdvanceTimers(kHold / 2 + 20);
  EXPECT_FALSE(host.Bubble().IsShowing());

  const auto [levelX, levelY] = host.Centre(kLevel);
  host.driver.Press(levelX, levelY);
  host.driver.Move(levelX, levelY - 40.f);
  ASSERT_TRUE(host.Bubble().IsShowing());
  host.AdvanceTimers(3 * kHold);
  EXPECT_TRUE(host.Bubble().IsShowing());
  host.driver.Release(levelX, levelY - 40.f);
  EXPECT_FALSE(host.Bubble().IsShowing());
}

}  // namespace
