// The framework's component record, as the description fills it and as it reaches the host.
#include <gtest/gtest.h>

#include "platform/iplug/ComponentSetup.h"
#include "plugin/Description.h"
#include "tests/description/RecordingHost.h"

namespace {

using enum AAX_EProperty;
using iplug::ComponentSetup;
using iplug::ERoute;
using iplug::IOConfig;

// Only the parsed configs are returned; the channel and bus totals the parser also fills are
// thrown away.
std::vector<std::unique_ptr<IOConfig>> Parse(const char* layouts) {
  std::vector<std::unique_ptr<IOConfig>> configs;
  int inputs = 0, outputs = 0, inputBuses = 0, outputBuses = 0;
  iplug::ParseChannelLayouts(layouts, configs, inputs, outputs, inputBuses, outputBuses);
  return configs;
}

// Describes one component from the record on a recording host; the component the host received.
struct DescribedComponent {
  // Runs the description once, into a new effect descriptor of the wrapped host. The code is kept
  // in result rather than checked here, so each test asserts it itself.
  explicit DescribedComponent(const ComponentSetup& setup) {
    result = iplug::DescribeComponent(*collection.CreateEffectDescriptor(), setup);
  }
  // at(0) throws std::out_of_range when the description added no component, for instance after a
  // failing AddComponent, instead of reading past the end.
  const RecordingComponent& Get() { return *hostCollection.Effect().components.at(0); }

  // Declared before collection so it is constructed first; collection keeps its address.
  RecordingCollection hostCollection;
  AAX_ICollection collection{&hostCollection};
  AAX_Result result;
};

// Each row names a config, a direction and a bus. For example, config 3 ("1-2") has a two-channel
// output bus 0, which gives 0x10002. Its output bus 1, which "1-2" does not have, gives
// 0xFF9C0000, the same value as the six-channel input of config 2.
TEST(ComponentSetup, ABusStemFormatFollowsItsChannelCount) {
  // Index 0 is "1-1", 1 is "2-2", 2 is "6-6" and 3 is "1-2".
  const auto configs = Parse("1-1 2-2 6-6 1-2");
  const struct {
    size_t config;
    ERoute direction;
    int bus;
    AAX_EStemFormat format;
  } cases[] = {
      {0, ERoute::kInput, 0, 0x1},         {0, ERoute::kOutput, 0, 0x1},
      {1, ERoute::kInput, 0, 0x10002},     {1, ERoute::kOutput, 0, 0x10002},
      {2, ERoute::kInput, 0, 0xFF9C0000},  {3, ERoute::kOutput, 0, 0x10002},
      {3, ERoute::kOutput, 1, 0xFF9C0000},
  };
  // Guards the configs[c.config] lookups below.
  ASSERT_EQ(configs.size(), 4u);
  for (const auto& c : cases)
    EXPECT_EQ(iplug::StemFormatForChannels(c.direction, c.bus, *configs[c.config]), c.format)
        << c.config << " " << int(c.direction) << " " << c.bus;
}

TEST(ComponentSetup, AFreshRecordDeclaresOnlyStemsBypassCodesAndLatency) {
  DescribedComponent described{ComponentSetup{}};
  ASSERT_EQ(described.result, AAX_SUCCESS);
  const RecordingComponent& component = described.Get();
  const AAX_CTypeID none = AAX_FourCharCode("none");
  // A default record declares exactly these seven properties, and the three identifiers all carry
  // the code of "none".
  const std::map<AAX_EProperty, uint32_t> properties = {
      {InputStemFormat, 0x1}, {OutputStemFormat, 0x1}, {CanBypass, 1},           {ManufacturerID, none},
      {ProductID, none},      {PlugInID_Native, none}, {LatencyContribution, 0},
  };
  EXPECT_EQ(component.properties, properties);
  EXPECT_TRUE(component.nodes.empty());
  EXPECT_TRUE(component.auxOutputStems.empty());
  EXPECT_TRUE(component.meters.empty());
  EXPECT_EQ(component.sideChainInputs, 0);
  // Exactly one render procedure, even when nothing else is declared.
  EXPECT_EQ(component.renderProcs.size(), 1u);
}

TEST(ComponentSetup, EveryOptionOfTheRecordIsDeclaredWithinItsLimits) {
  ComponentSetup setup;
  setup.mNeedsGlobalMIDI = true;
  setup.mNeedsInputMIDI = true;
  setup.mInputMIDINodeName = "In";
  setup.mInputMIDIChannelMask = 3;
  // Twenty are asked for, but the expected nodes below hold only 16 local inputs.
  setup.mNumAdditionalInputMIDINodes = 20;
  setup.mNeedsOutputMIDI = true;
  setup.mNeedsTransport = true;
  // This name is not used: the expected transport node is called "Transport".
  setup.mTransportNodeName = "Not used";
  setup.mMeterCount = 2;
  setup.mMeterIds = {7, 8};
  // Forty are asked for; 32 aux stems are expected, each unnamed and with format 0x1.
  setup.mNumAuxOutputStems = 40;
  setup.mHybridInputStemFormat = 0x1;
  setup.mHybridOutputStemFormat = 0x10002;
  setup.mHostGeneratedGui = true;
  setup.mCanBypass = false;
  setup.mWantsSideChain = true;
  // With this false the property is still declared, with value 0, whereas the default record
  // declares no Property304 at all.
  setup.mProperty304Enabled = false;
  setup.mLatency = 64;

  DescribedComponent described{setup};
  ASSERT_EQ(described.result, AAX_SUCCESS);
  const RecordingComponent& component = described.Get();

  // Expected order is global, local inputs, output, transport. The global and output nodes carry
  // fixed names and mask 0xFFFF, whatever the record's channel mask.
  std::vector<RecordedNode> nodes = {{AAX_EMIDINodeType::Global, "GlobalMIDI", 0xFFFF}};
  nodes.insert(nodes.end(), 16, {AAX_EMIDINodeType::LocalInput, "In", 3});  // one and at most 15 more
  nodes.push_back({AAX_EMIDINodeType::LocalOutput, "OutputMIDI", 0xFFFF});
  nodes.push_back({AAX_EMIDINodeType::Transport, "Transport", 0xFFFF});
  EXPECT_EQ(component.nodes, nodes);
  EXPECT_EQ(component.meters, (std::vector<uint32_t>{7, 8}));
  EXPECT_EQ(component.auxOutputStems, std::vector<RecordedStem>(32, {"", 0x1}));
  EXPECT_EQ(component.sideChainInputs, 1);
  const AAX_CTypeID none = AAX_FourCharCode("none");
  const std::map<AAX_EProperty, uint32_t> properties = {
      {UsesTransport, 1},
      {HybridInputStemFormat, 0x1},
      {HybridOutputStemFormat, 0x10002},
      {InputStemFormat, 0x1},
      {OutputStemFormat, 0x1},
      {UsesHostGeneratedGUI, 1},
      {CanBypass, 0},
      {SupportsSideChainInput, 1},
      {ManufacturerID, none},
      {ProductID, none},
      {PlugInID_Native, none},
      {Property304, 0},
      {LatencyContribution, 64},
  };
  EXPECT_EQ(component.properties, properties);
}

TEST(ComponentSetup, HybridStemFormatsAreDeclaredOnlyWhenBothAreSet) {
  const struct {
    AAX_EStemFormat input, output;
    bool declared;
  } cases[] = {{0x1, 0x1, true}, {0x1, 0xFF9C0000, false}, {0xFF9C0000, 0x10002, false}};
  for (const auto& c : cases) {
    ComponentSetup setup;
    setup.mHybridInputStemFormat = c.input;
    setup.mHybridOutputStemFormat = c.output;
    DescribedComponent described{setup};
    EXPECT_EQ(described.Get().properties.count(HybridInputStemFormat), c.declared ? 1u : 0u);
    EXPECT_EQ(described.Get().properties.count(HybridOutputStemFormat), c.declared ? 1u : 0u);
  }
}

TEST(ComponentSetup, FurtherOutputBusesBecomeNumberedAuxiliaryStems) {
  // A two-channel main output followed by further buses of one and two channels.
  const auto configs = Parse("2-2.1.2");
  ASSERT_EQ(configs.size(), 1u);
  ComponentSetup setup;
  // FillComponentSetup copies config 0 and the two codes into setup. The extra output buses become
  // aux stems numbered from 2, one past the main output, each with the format its channel count
  // gives.
  FillComponentSetup(0, *configs[0], AAX_FourCharCode("IEF1"), AAX_FourCharCode("IEA1"), setup);
  DescribedComponent described{setup};
  EXPECT_EQ(described.Get().auxOutputStems,
            (std::vector<RecordedStem>{{"Output 2", 0x1}, {"Output 3", 0x10002}}));
}

}  // namespace
