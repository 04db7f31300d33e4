/*
 * Checks the plugin's parameter table from two sides. The framework side covers defaults, kinds,
 * ranges, steps, labels, how stored values are constrained, display texts and the Output taper.
 * The host side is seen through the parameters object after Initialise: its identifiers, Master
 * Bypass, automation, and the refusal of a second initialisation. The tests also cover the
 * plugin's configuration, how the framework orders editor limits, and how SetupDouble repairs a
 * bad range. Each test builds its own InstanceHolder, which creates an instance through the
 * factory and drops its reference on destruction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "plugin/Parameters.h"
#include "tests/plugin/TestInstance.h"

namespace {

using iplug::IParam;

TEST(ParameterTable, ANewInstanceHoldsEveryParameterAtItsDefault) {
  InstanceHolder instance;
  // These are indexed by parameter index, in the same order as the rows of the next test. Level's
  // default of 6 is the one the factory test also expects.
  const double expected[kParamCount] = {0, 0, 1, 1, 6, 0, 1, 0, 0, 0};
  for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(instance.plugin->GetParam(i)->Value(), expected[i]) << i;
}

TEST(ParameterTable, EachParameterHasTheKindRangeStepAndLabelOfTheTable) {
  struct Row {
    int index;
    const char* name;
    IParam::EParamType type;
    double minimum, maximum, step;
    const char* label;
    bool stepped;
  };
  // The curve row expects no name and no kind, and it is not stepped even though its range is 0 to
  // 1 with step 1.
  const Row rows[] = {
      {kOutput, "Output", IParam::kTypeDouble, -96, 12, 0.1, "dB", false},
      {kGain, "Gain", IParam::kTypeInt, 0, 1, 1, "", true},
      {kHighGain, "High Gain", IParam::kTypeInt, 0, 3, 1, "", true},
      {kLowGain, "Low Gain", IParam::kTypeInt, 0, 2, 1, "", true},
      {kLevel, "Level", IParam::kTypeInt, 0, 20, 1, "", true},
      {kOversampling, "Oversampling", IParam::kTypeInt, 0, 1, 1, "", true},
      {kBypass, "Bypass", IParam::kTypeInt, 0, 1, 1, "", true},
      {kSaturationCurve, "", IParam::kTypeNone, 0, 1, 1, "", false},
      {kPhaseInvert, "Phase Invert", IParam::kTypeInt, 0, 1, 1, "", true},
      {kPad, "Pad", IParam::kTypeInt, 0, 1, 1, "", true},
  };
  InstanceHolder instance;
  for (const Row& row : rows) {
    const IParam& p = *instance.plugin->GetParam(row.index);
    SCOPED_TRACE(row.index);
    EXPECT_STREQ(p.GetName(), row.name);
    EXPECT_EQ(p.Type(), row.type);
    EXPECT_EQ(p.GetMin(), row.minimum);
    EXPECT_EQ(p.GetMax(), row.maximum);
    EXPECT_EQ(p.GetStep(), row.step);
    EXPECT_STREQ(p.GetLabel(), row.label);
    EXPECT_STREQ(p.GetGroup(), "");
    EXPECT_EQ(p.GetUnit(), 21);
    EXPECT_EQ(p.GetStepped(), row.stepped);
  }
}

TEST(ParameterTable, StoredValuesAreConstrainedAsTheParameterKindSays) {
  struct Case {
    int index;
    double stored;
    double held;
  };
  // Stepped kinds round to the nearest step and then clamp. Level 20.6 rounds to 21 and clamps to
  // 20, while High Gain 1.5 rounds up to 2.
  const Case cases[] = {
      {kOutput, 3.14159, 3.14159},   // not stepped
      {kOutput, 20, 12},             // clamped above
      {kOutput, -100, -96},          // clamped below
      {kLevel, 20.6, 20},            // rounded, then clamped
      {kLevel, 6.4, 6},              //
      {kLevel, 25, 20},              //
      {kHighGain, 1.4, 1},           //
      {kHighGain, 1.5, 2},           // to the nearest step
      {kLowGain, -3, 0},             //
      {kSaturationCurve, 0.5, 0.5},  // no type, no step: only clamped
      {kSaturationCurve, 0.7, 0.7},  //
      {kSaturationCurve, 3, 1},      //
      {kSaturationCurve, -1, 0},     //
  };
  for (const Case& c : cases) {
    // A fresh instance per case keeps one case's stored value from leaking into the next.
    InstanceHolder instance;
    instance.plugin->GetParam(c.index)->Set(c.stored);
    EXPECT_EQ(instance.plugin->GetParam(c.index)->Value(), c.held) << c.index << " " << c.stored;
  }
}

TEST(ParameterTable, OutputFollowsItsPowerCurveWithOneDecimal) {
  InstanceHolder instance;
  const IParam& output = *instance.plugin->GetParam(kOutput);
  // A linear map would put 0 dB at 96/108, about 0.889. The power curve puts it near the middle at
  // 0.50015, and 0.5 maps back to about -0.005 dB.
  EXPECT_NEAR(output.ToNormalized(0.0), 0.50015, 5e-6);
  EXPECT_NEAR(output.FromNormalized(0.5), -0.005, 5e-4);
  EXPECT_EQ(output.FromNormalized(0.0), -96.0);
  EXPECT_EQ(output.FromNormalized(1.0), 12.0);
  EXPECT_EQ(output.GetDisplayPrecision(), 1);
  EXPECT_EQ(output.GetDisplay(0.0), "0.0");
}

TEST(ParameterTable, DisplayTextsNameExactValuesAndOthersShowPlainNumbers) {
  struct Case {
    int index;
    double value;
    const char* display;
  };
  // Level step n reads n+1 dB up to step 19, and step 20 also reads 20dB. Parameters without texts
  // show the plain integer, and Output shows one decimal, so -6.25 becomes -6.2.
  const Case cases[] = {
      {kHighGain, 2, "3dB"},
      {kHighGain, 0, "-6dB"},
      {kLowGain, 2, "6dB"},
      {kLevel, 6, "7dB"},
      {kLevel, 0, "1dB"},
      {kLevel, 18, "19dB"},
      {kLevel, 19, "20dB"},
      {kLevel, 20, "20dB"},
      {kGain, 1, "High Gain"},
      {kGain, 0, "Low Gain"},
      {kOversampling, 1, "Oversampling On"},
      {kBypass, 1, "1"},
      {kPhaseInvert, 0, "0"},
      {kPad, 1, "1"},
      {kOutput, -6.25, "-6.2"},
  };
  InstanceHolder instance;
  for (const Case& c : cases)
    EXPECT_EQ(instance.plugin->GetParam(c.index)->GetDisplay(c.value), c.display)
        << c.index << " " << c.value;
}

TEST(ParameterTable, EveryLevelStepHasItsOwnDisplayText) {
  InstanceHolder instance;
  // Covers all 21 steps of Level's 0 to 20 range.
  for (int step = 0; step <= 20; ++step)
    EXPECT_NE(instance.plugin->GetParam(kLevel)->GetDisplayText(step), nullptr) << step;
}

TEST(ParameterTable, TheHostListsMasterBypassAndNineParametersButNoneForTheCurve) {
  InstanceHolder instance;
  // Host parameters only exist after Initialise has been given a controller.
  instance.Initialise();
  std::set<std::string> identifiers;
  bool masterBypass = false;
  for (int32_t i = 0; i < instance.parameters->GetNumberOfParameters(); ++i) {
    const AAX_IParameter* p = instance.parameters->GetParameter(i);
    // Master Bypass is recognised by its name, so it stays out of the set of identifiers.
    if (std::string(p->Name()) == "Master Bypass") {
      masterBypass = true;
      continue;
    }
    identifiers.insert(p->Identifier());
  }
  EXPECT_TRUE(masterBypass);
  // The nine identifiers skip 8, the one the curve would take, and the lookup below confirms no
  // record answers to it.
  EXPECT_EQ(identifiers, (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "9", "10"}));
  EXPECT_EQ(instance.parameters->FindParameter("8"), nullptr);
}

TEST(ParameterTable, ASecondInitialisationIsRefusedAndLeavesOneSetOfHostParameters) {
  InstanceHolder instance;
  instance.Initialise();
  RecordingController second;
  // The count of 10 is the nine table parameters plus Master Bypass, so a refused second call adds
  // none.
  EXPECT_EQ(instance.parameters->Initialize(&second), AAX_ERROR_ALREADY_INITIALIZED);
  EXPECT_EQ(instance.parameters->GetNumberOfParameters(), 10);
  // The host's changes still reach the one record of each parameter.
  ASSERT_EQ(instance.parameters->SetParameterNormalizedValue("5", 1.0), AAX_SUCCESS);
  // Normalized 1.0 maps to the top of Level's 0 to 20 range.
  EXPECT_EQ(instance.plugin->GetParam(kLevel)->Value(), 20);
  EXPECT_EQ(instance.parameters->SetParameterNormalizedValue(AAX_CEffectParameters::kMasterBypassID, 1.0),
            AAX_SUCCESS);
  // Bypass records are counted by name, so a duplicate from the second Initialize call would show
  // up as 2.
  int bypassRecords = 0;
  for (int32_t i = 0; i < instance.parameters->GetNumberOfParameters(); ++i)
    bypassRecords += std::string(instance.parameters->GetParameter(i)->Name()) == "Master Bypass";
  EXPECT_EQ(bypassRecords, 1);
}

TEST(ParameterTable, HostParametersCarryNameRangeDefaultAndTaper) {
  struct Row {
    const char* identifier;
    const char* name;
    AAX_EParameterType type;
    double minimum, maximum, defaultValue;
    const char* display;
  };
  const Row rows[] = {
      {"1", "Output", AAX_EParameterType::Double, -96, 12, 0, "0.0 dB"},
      {"2", "Gain", AAX_EParameterType::Integer, 0, 1, 0, "0"},
      {"5", "Level", AAX_EParameterType::Integer, 0, 20, 6, "6"},
      {"7", "Bypass", AAX_EParameterType::Integer, 0, 1, 1, "1"},
      {"10", "Pad", AAX_EParameterType::Integer, 0, 1, 0, "0"},
  };
  InstanceHolder instance;
  instance.Initialise();
  for (const Row& row : rows) {
    const AAX_IParameter* p = instance.parameters->FindParameter(row.identifier);
    ASSERT_NE(p, nullptr) << row.identifier;
    EXPECT_STREQ(p->Name(), row.name);
    EXPECT_EQ(p->Type(), row.type);
    EXPECT_EQ(p->Minimum(), row.minimum);
    EXPECT_EQ(p->Maximum(), row.maximum);
    EXPECT_EQ(p->DefaultValue(), row.defaultValue);
    char display[64];
    // Only Output's formatted default carries its unit, as 0.0 dB; the integer parameters show
    // bare numbers.
    p->FormatValue(p->DefaultValue(), display, sizeof display);
    EXPECT_STREQ(display, row.display);
  }
  const AAX_IParameter* output = instance.parameters->FindParameter("1");
  EXPECT_NEAR(output->RealToNormalized(0.0), 0.50015, 5e-6);
  EXPECT_NEAR(output->NormalizedToReal(0.5), -0.005, 5e-4);
  // The host's current value for Output is its default of 0 dB passed through the same taper.
  EXPECT_NEAR(output->GetNormalizedValue(), 0.50015, 5e-6);
}

TEST(ParameterTable, AutomationStoresTheConstrainedRealValue) {
  InstanceHolder instance;
  instance.Initialise();
  // The value is rounded to the nearest step, so Level holds 10.
  instance.parameters->SetParameterNormalizedValue("5", 0.52);  // 10.4 steps
  EXPECT_EQ(instance.plugin->GetParam(kLevel)->Value(), 10.0);
  instance.parameters->SetParameterNormalizedValue("1", 1.0);
  EXPECT_EQ(instance.plugin->GetParam(kOutput)->Value(), 12.0);
  // The curve has no host record, so automation addressed to 8 is rejected and the curve keeps its
  // default.
  EXPECT_EQ(instance.parameters->SetParameterNormalizedValue("8", 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(instance.plugin->GetParam(kSaturationCurve)->Value(), 0.0);
}

TEST(ParameterTable, TheConfigurationReachesTheFramework) {
  InstanceHolder instance;
  const KAVR& plugin = *instance.plugin;
  EXPECT_EQ(plugin.NParams(), 10);
  ASSERT_EQ(plugin.GetPresets().size(), 1u);
  EXPECT_EQ(plugin.GetPresets()[0].name, "empty");
  EXPECT_EQ(plugin.GetPluginName(), "KAVR");
  EXPECT_EQ(plugin.GetMakerName(), "Kelvaro");
  EXPECT_EQ(plugin.GetPluginVersionString(), "v3.0.0");
  EXPECT_EQ(plugin.GetUniqueID(), 0x4B617631);  // 'Kav1'
  EXPECT_EQ(plugin.GetMakerID(), 0x4B76726F);   // 'Kvro'
  EXPECT_EQ(plugin.GetLatency(), 0);
  // The limits derive from the 259 by 658 editor: halved and truncated gives 129 and 329, and
  // doubled gives 518 and 1316.
  EXPECT_EQ(plugin.GetEditorWidth(), 259);
  EXPECT_EQ(plugin.GetEditorHeight(), 658);
  EXPECT_EQ(plugin.GetMinWidth(), 129);
  EXPECT_EQ(plugin.GetMaxWidth(), 518);
  EXPECT_EQ(plugin.GetMinHeight(), 329);
  EXPECT_EQ(plugin.GetMaxHeight(), 1316);
  EXPECT_TRUE(plugin.DoesStateChunks());
  EXPECT_FALSE(plugin.DoesMIDIIn());
  // The first configuration is checked for one input channel and the second for two output
  // channels.
  ASSERT_EQ(plugin.GetIOConfigs().size(), 2u);
  EXPECT_EQ(plugin.GetIOConfigs()[0]->NChannels(iplug::ERoute::kInput, 0), 1);
  EXPECT_EQ(plugin.GetIOConfigs()[1]->NChannels(iplug::ERoute::kOutput, 0), 2);
}

TEST(ParameterTable, TheFrameworkOrdersEditorLimits) {
  iplug::PluginConfig config = MakePluginConfig();
  // Swapping min and max hands the framework reversed limits, which it must put back in order.
  std::swap(config.editorMinWidth, config.editorMaxWidth);
  std::swap(config.editorMinHeight, config.editorMaxHeight);
  iplug::IPluginBase base(config);
  EXPECT_EQ(base.GetMinWidth(), 129);
  EXPECT_EQ(base.GetMaxWidth(), 518);
  EXPECT_EQ(base.GetMinHeight(), 329);
  EXPECT_EQ(base.GetMaxHeight(), 1316);
}

TEST(ParameterTable, SetupRaisesADegenerateMaximumAndTakesDecimalPlacesFromTheStep) {
  IParam p;
  // The maximum of 1 lies below the minimum of 2, so it is raised to minimum plus step, 2.25. The
  // step of 0.25 has two decimal places, which sets the display precision.
  p.SetupDouble("x", 5, 2, 1, 0.25, "", IParam::kFlagsNone, "", IParam::ShapeLinear(), IParam::kUnitCustom,
                nullptr);
  EXPECT_EQ(p.GetMax(), 2.25);
  EXPECT_EQ(p.Value(), 2.25);  // the default brought into the range
  EXPECT_EQ(p.GetDisplayPrecision(), 2);
}

}  // namespace
