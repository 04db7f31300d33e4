// The framework's record of one component of the effect (one channel configuration), and the routine
// that declares the component to the host from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/aax/AAX_IEffectDescriptor.h"
#include "platform/iplug/IPlugProcessor.h"

namespace iplug {

struct ComponentSetup {
  static constexpr int kMaxAdditionalMIDINodes = 15;
  static constexpr int kMaxAuxOutputStems = 32;
  static constexpr int kMaxStemNameLength = 32;
  static constexpr AAX_CTypeID kNoCode = AAX_FourCharCode("none");

  // Text fields point at constant texts, except the auxiliary stems' names, which are numbered.
  bool mNeedsGlobalMIDI = false;
  const char* mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0xFFFF;
  bool mNeedsInputMIDI = false;
  const char* mInputMIDINodeName = "InputMIDI";
  uint32_t mInputMIDIChannelMask = 0xFFFF;
  int32_t mNumAdditionalInputMIDINodes = 0;
  bool mNeedsOutputMIDI = false;
  const char* mOutputMIDINodeName = "OutputMIDI";
  uint32_t mOutputMIDIChannelMask = 0xFFFF;
  bool mNeedsTransport = false;
  const char* mTransportNodeName = "Transport";
  int32_t mMeterCount = 0;
  std::vector<uint32_t> mMeterIds;
  int32_t mNumAuxOutputStems = 0;
  std::array<std::array<char, kMaxStemNameLength>, kMaxAuxOutputStems> mAuxOutputStemNames{};
  std::array<AAX_EStemFormat, kMaxAuxOutputStems> mAuxOutputStemFormats = [] {
    std::array<AAX_EStemFormat, kMaxAuxOutputStems> formats;
    formats.fill(AAX_eStemFormat_Mono);
    return formats;
  }();
  AAX_EStemFormat mHybridInputStemFormat = AAX_eStemFormat_None;
  AAX_EStemFormat mHybridOutputStemFormat = AAX_eStemFormat_None;
  AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Mono;
  AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Mono;
  bool mHostGeneratedGui = false;
  bool mCanBypass = true;
  bool mWantsSideChain = false;
  AAX_CTypeID mVendorCode = kNoCode;
  AAX_CTypeID mProductCode = kNoCode;
  AAX_CTypeID mNativeTypeCode = kNoCode;
  AAX_CTypeID mAudioSuiteTypeCode = kNoCode;
  bool mProperty304Enabled = true;
  int32_t mLatency = 0;
};

// The stem format for the channel count of one bus of a configuration; AAX_eStemFormat_None for a count
// that has no format (or a bus that does not exist).
AAX_EStemFormat StemFormatForChannels(ERoute direction, int bus, const IOConfig& config);

// Thread of the registration request: adds one component, declared from the record, with the framework's
// render procedure. Returns AAX_SUCCESS; a failing host call throws AAX::Exception::ResultError.
AAX_Result DescribeComponent(AAX_IEffectDescriptor& effect, const ComponentSetup& setup);

}  // namespace iplug
