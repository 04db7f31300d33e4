/*
 * Checks how parameter values become the engine's settings. Load copies every atomic field, plus
 * the four fields of the oversampling combination reached through an atomic pointer, into one
 * Settings value that compares with ==. Each test uses a fresh InstanceHolder, changes a parameter
 * and compares whole snapshots. For bad indices or values, the snapshot after must equal the one
 * before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/plugin/TestInstance.h"

namespace {

// Every field of the settings, loaded once, for whole-block comparisons.
struct Settings {
  int32_t oversampledSubsteps, plainPasses, oversamplingFactor, oversamplingLatency;
  double gainStepDb, highPot, lowPot;
  int32_t levelSteps;
  double outputGain;
  int32_t processingOn, saturationCurve, invertPolarity;
  double padGain;
  bool operator==(const Settings&) const = default;
};

Settings Load(const KAVR& plugin) {
  const EngineSettings& s = plugin.GetEngineSettings();
  // Dereferenced once, so all four oversampling fields come from the same combination object.
  const OversamplingCombination& o = *s.oversampling.load();
  return {o.oversampledSubsteps, o.plainPasses,   o.oversamplingFactor, o.oversamplingLatency,
          s.gainStepDb.load(),   s.highPot.load(),  s.lowPot.load(),      s.levelSteps.load(),
          s.outputGain.load(),   s.processingOn.load(), s.saturationCurve.load(), s.invertPolarity.load(),
          s.padGain.load()};
}

TEST(EngineSettings, ANewInstanceHoldsTheMappingOfTheDefaults) {
  InstanceHolder instance;
  const Settings expected{0, 1, 1, 0, 1.2, 0.088, 0.088, 6, 1.0, 1, 0, 0, 0.31622776601683794};
  EXPECT_EQ(Load(*instance.plugin), expected);
}

TEST(EngineSettings, OutputDecibelsBecomeALinearGain) {
  // Worked: 12 dB gives 10^(12/20) ≈ 3.981 and -96 dB gives 10^(-4.8) ≈ 1.585e-5; EXPECT_EQ
  // demands the exact double.
  const struct {
    double db, gain;
  } cases[] = {{-96, 1.584893192461114e-05}, {0, 1.0}, {12, 3.9810717055349722}};
  for (const auto& c : cases) {
    InstanceHolder instance;
    instance.SetValue(kOutput, c.db);
    EXPECT_EQ(instance.plugin->GetEngineSettings().outputGain.load(), c.gain) << c.db;
  }
}

TEST(EngineSettings, EachSteppedValueWritesItsRowOfTheTable) {
  struct Case {
    int index;
    double value;
    // Exactly one of the two member pointers is set, matching whether the stepped value lands in a
    // double field or an int field.
    double Settings::*doubleField;
    int32_t Settings::*intField;
    double expected;
  };
  const Case cases[] = {
      {kGain, 0, &Settings::gainStepDb, nullptr, 1.2},
      {kGain, 1, &Settings::gainStepDb, nullptr, 2.0},
      {kHighGain, 0, &Settings::highPot, nullptr, 0.043},
      {kHighGain, 1, &Settings::highPot, nullptr, 0.088},
      {kHighGain, 2, &Settings::highPot, nullptr, 0.145},
      {kHighGain, 3, &Settings::highPot, nullptr, 0.22},
      {kLowGain, 0, &Settings::lowPot, nullptr, 0.035},
      {kLowGain, 1, &Settings::lowPot, nullptr, 0.088},
      {kLowGain, 2, &Settings::lowPot, nullptr, 0.188},
      {kLevel, 0, nullptr, &Settings::levelSteps, 0},
      {kLevel, 20, nullptr, &Settings::levelSteps, 20},
      {kBypass, 0, nullptr, &Settings::processingOn, 0},
      {kSaturationCurve, 1, nullptr, &Settings::saturationCurve, 1},
      {kSaturationCurve, 0.5, nullptr, &Settings::saturationCurve, 0},
      {kSaturationCurve, 0.999, nullptr, &Settings::saturationCurve, 0},
      {kPhaseInvert, 1, nullptr, &Settings::invertPolarity, 1},
      {kPad, 0, &Settings::padGain, nullptr, 0.31622776601683794},
      {kPad, 1, &Settings::padGain, nullptr, std::pow(10.0, -1.5)},  // 0.0316227766016838
  };
  // The defaults test shows saturationCurve starting at 0, so without the move to 1 the cases
  // expecting 0 would pass untouched.
  for (const Case& c : cases) {
    InstanceHolder instance;
    if (c.index == kSaturationCurve) instance.SetValue(kSaturationCurve, 1);  // start away from the answer
    instance.SetValue(c.index, c.value);
    const Settings s = Load(*instance.plugin);
    // An int field is widened to double so one EXPECT_EQ covers both kinds; the values are small
    // integers, so widening is exact.
    const double actual = c.doubleField != nullptr ? s.*c.doubleField : double(s.*c.intField);
    EXPECT_EQ(actual, c.expected) << c.index << " " << c.value;
  }
}

TEST(EngineSettings, OversamplingSetsItsFourFieldsTogetherAndSwitchesBack) {
  InstanceHolder instance;
  instance.SetValue(kOversampling, 1);
  Settings s = Load(*instance.plugin);
  // Switching on must write all four fields together, and switching off must restore the default
  // four.
  EXPECT_EQ((std::array{s.oversampledSubsteps, s.plainPasses, s.oversamplingFactor, s.oversamplingLatency}),
            (std::array{2, 0, 2, 64}));
  instance.SetValue(kOversampling, 0);
  s = Load(*instance.plugin);
  EXPECT_EQ((std::array{s.oversampledSubsteps, s.plainPasses, s.oversamplingFactor, s.oversamplingLatency}),
            (std::array{0, 1, 1, 0}));
}

TEST(EngineSettings, IndicesOutsideTheTableChangeNothing) {
  InstanceHolder instance;
  const Settings before = Load(*instance.plugin);
  // Negative, small positive and very large indices each go to OnParamChange, and every field must
  // stay as it was.
  for (int index : {-1, -1000, 10, 11, 1 << 30}) instance.plugin->OnParamChange(index);
  EXPECT_EQ(Load(*instance.plugin), before);
}

TEST(EngineSettings, ValuesNotInTheTableLeaveEveryFieldUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int index;
    double value;
  } cases[] = {{kLevel, 21}, {kHighGain, 4}, {kLowGain, -1}, {kGain, 2}, {kOversampling, 2}, {kBypass, nan},
               {kPad, 3e9}, {kPhaseInvert, -3e9}, {kSaturationCurve, 1e300}};
  for (const auto& c : cases) {
    InstanceHolder instance;
    const Settings before = Load(*instance.plugin);
    // Past the framework's constraint: the mapping itself must reject the value.
    instance.plugin->GetParam(c.index)->currentValue.store(c.value);
    instance.plugin->OnParamChange(c.index);
    EXPECT_EQ(Load(*instance.plugin), before) << c.index << " " << c.value;
  }
}

TEST(EngineSettings, PadOnLiesTwentyDecibelsBelowPadOff) {
  InstanceHolder instance;
  const double off = instance.plugin->GetEngineSettings().padGain.load();
  instance.SetValue(kPad, 1);
  const double on = instance.plugin->GetEngineSettings().padGain.load();
  EXPECT_DOUBLE_EQ(on, 0.0316227766016838);
  EXPECT_NEAR(20.0 * std::log10(off / on), 20.0, 1e-12);
}

TEST(EngineSettings, TheDriveStepsCombineWithTheGainStep) {
  InstanceHolder instance;
  instance.SetValue(kGain, 1);
  instance.SetValue(kLevel, 20);
  const Settings s = Load(*instance.plugin);
  // Twenty level steps of the 2.0 dB step chosen by Gain=1 give 40 dB; both numbers are exact in
  // binary, so the product is compared exactly.
  EXPECT_EQ(s.levelSteps * s.gainStepDb, 40.0);
}

}  // namespace
