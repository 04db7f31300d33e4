/*
 * Builds one component from a ComponentSetup record: MIDI nodes, meters, stems, side chain,
 * identifiers and latency, and then the render procedure. Each host call's result is assigned to
 * an AAX_CheckedResult, which throws on failure. The routine therefore either finishes and returns
 * success, or leaves by exception before the component is added. StemFormatForChannels picks a
 * stem format from a bus's channel count through a small table.
 */
#include "platform/iplug/ComponentSetup.h"

#include <algorithm>

#include "platform/aax/AAX_Exception.h"
#include "platform/iplug/IPlugAAX.h"

namespace iplug {

namespace {

struct StemFormatRow {
  int channels;
  AAX_EStemFormat format;
};

// Only mono and stereo have formats; for example, a 6-channel bus gives AAX_eStemFormat_None.
constexpr StemFormatRow kStemFormats[] = {{1, AAX_eStemFormat_Mono}, {2, AAX_eStemFormat_Stereo}};

constexpr uint32_t kTransportMask = 0xFFFF;

}  // namespace

AAX_EStemFormat StemFormatForChannels(ERoute direction, int bus, const IOConfig& config) {
  const int channels = config.NChannels(direction, bus);
  for (const StemFormatRow& row : kStemFormats)
    if (row.channels == channels) return row.format;
  return AAX_eStemFormat_None;
}

AAX_Result DescribeComponent(AAX_IEffectDescriptor& effect, const ComponentSetup& setup) {
  using enum AAX_EProperty;
  AAX_IComponentDescriptor& component = *effect.NewComponentDescriptor();
  AAX_CheckedResult result;

  if (setup.mNeedsGlobalMIDI)
    result = component.AddMIDINode(AAX_EMIDINodeType::Global, setup.mGlobalMIDINodeName,
                                   setup.mGlobalMIDIEventMask);
  if (setup.mNeedsInputMIDI) {
    // One node plus the clamped extras, all with the same name and mask. For example, 3 extras
    // give 4 nodes, -2 gives 1, and 20 gives 16.
    const int nodes =
        1 + std::clamp(setup.mNumAdditionalInputMIDINodes, 0, ComponentSetup::kMaxAdditionalMIDINodes);
    for (int n = 0; n < nodes; ++n)
      result = component.AddMIDINode(AAX_EMIDINodeType::LocalInput, setup.mInputMIDINodeName,
                                     setup.mInputMIDIChannelMask);
  }
  if (setup.mNeedsOutputMIDI)
    result = component.AddMIDINode(AAX_EMIDINodeType::LocalOutput, setup.mOutputMIDINodeName,
                                   setup.mOutputMIDIChannelMask);
  if (setup.mNeedsTransport) {
    result = component.AddMIDINode(AAX_EMIDINodeType::Transport, "Transport", kTransportMask);
    result = component.AddProperty(UsesTransport, 1);
  }
  // Capped by the number of ids. For example, mMeterCount 4 with 2 ids declares 2 meters; a count
  // of 0 or less declares none.
  const int meters = std::min(setup.mMeterCount, int(setup.mMeterIds.size()));
  if (meters >= 1) result = component.AddMeters(setup.mMeterIds.data(), meters);

  // The clamp keeps the indexes inside the 32-entry name and format arrays; for example, 40
  // becomes 32.
  const int auxStems = std::clamp(setup.mNumAuxOutputStems, 0, ComponentSetup::kMaxAuxOutputStems);
  for (size_t s = 0; s < size_t(auxStems); ++s)
    result = component.AddAuxOutputStem(setup.mAuxOutputStemNames[s].data(), setup.mAuxOutputStemFormats[s]);
  // Hybrid formats are declared only as a pair; a single one set is ignored.
  if (setup.mHybridInputStemFormat != AAX_eStemFormat_None &&
      setup.mHybridOutputStemFormat != AAX_eStemFormat_None) {
    result = component.AddProperty(HybridInputStemFormat, setup.mHybridInputStemFormat);
    result = component.AddProperty(HybridOutputStemFormat, setup.mHybridOutputStemFormat);
  }
  // The main input and output stem formats are always declared.
  result = component.AddProperty(InputStemFormat, setup.mInputStemFormat);
  result = component.AddProperty(OutputStemFormat, setup.mOutputStemFormat);

  if (setup.mHostGeneratedGui) result = component.AddProperty(UsesHostGeneratedGUI, 1);
  // CanBypass is always declared, as 0 or 1.
  result = component.AddProperty(CanBypass, setup.mCanBypass ? 1 : 0);
  if (setup.mWantsSideChain) {
    result = component.AddSideChainIn();
    result = component.AddProperty(SupportsSideChainInput, 1);
  }

  result = component.AddProperty(ManufacturerID, setup.mVendorCode);
  result = component.AddProperty(ProductID, setup.mProductCode);
  result = component.AddProperty(PlugInID_Native, setup.mNativeTypeCode);
  // The AudioSuite id is declared only when it has been set away from kNoCode.
  if (setup.mAudioSuiteTypeCode != ComponentSetup::kNoCode)
    result = component.AddProperty(PlugInID_AudioSuite, setup.mAudioSuiteTypeCode);
  // Declared only when it is disabled, with the value 0.
  if (!setup.mProperty304Enabled) result = component.AddProperty(Property304, 0);
  result = component.AddProperty(LatencyContribution, uint32_t(setup.mLatency));

  result = component.AddRenderProc(RenderCallback);
  // The component is added last, after all its properties and the render procedure.
  result = effect.AddComponent(&component);
  return AAX_SUCCESS;
}

}  // namespace iplug
