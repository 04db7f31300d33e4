// The effect's description: name, category, one component per channel configuration, the create
// procedures, identifier, vendor and version. It reads no instance and keeps nothing between requests.
#include "plugin/Description.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/aax/AAX_HostServices.h"
#include "platform/iplug/AAX_CEffectGUI_IPLUG.h"
#include "plugin/Factory.h"

namespace {

constexpr uint32_t kCategoryBits = 0x40;
constexpr const char* kMIDINodeName = "KAVR Midi";
constexpr const char* kFailedCheck = "err == AAX_SUCCESS";
constexpr int32_t kAssertionFlags = 1;

struct TypeCodes {
  AAX_CTypeID native;
  AAX_CTypeID audioSuite;
};

// By the configuration's position in the configuration text, which therefore holds two at most.
constexpr TypeCodes kTypeCodes[] = {
    {AAX_FourCharCode("IEF1"), AAX_FourCharCode("IEA1")},
    {AAX_FourCharCode("IEF2"), AAX_FourCharCode("IEA2")},
};

// The create procedure in the type the host calls it as.
AAX_IEffectParameters* CreateEffectParameters() {
  return CreateParametersObject();
}

}  // namespace

AAX_Result AddEffectTitles(AAX_IEffectDescriptor& effect, AAX_ICollection& collection, const char* name) {
  const std::string text = name;
  AAX_Result err = AAX_SUCCESS;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.empty()) break;
    err |= effect.AddTitle(line.c_str());
    collection.AddPackageTitle(line.c_str());
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return err;
}

void FillComponentSetup(int /*position*/, const iplug::IOConfig& config, AAX_CTypeID nativeTypeCode,
                        AAX_CTypeID audioSuiteTypeCode, iplug::ComponentSetup& setup) {
  using iplug::ERoute;
  const iplug::PluginConfig plugin = MakePluginConfig();
  setup.mInputStemFormat = iplug::StemFormatForChannels(ERoute::kInput, 0, config);
  setup.mOutputStemFormat = iplug::StemFormatForChannels(ERoute::kOutput, 0, config);
  // Further output buses would become auxiliary stems "Output 2", "Output 3", ...; our layouts have none.
  setup.mNumAuxOutputStems = config.NBuses(ERoute::kOutput) - 1;
  const int auxStems = std::clamp(setup.mNumAuxOutputStems, 0, iplug::ComponentSetup::kMaxAuxOutputStems);
  for (int s = 0; s < auxStems; ++s) {
    std::snprintf(setup.mAuxOutputStemNames[size_t(s)].data(), iplug::ComponentSetup::kMaxStemNameLength,
                  "Output %i", s + 2);
    setup.mAuxOutputStemFormats[size_t(s)] = iplug::StemFormatForChannels(ERoute::kOutput, s + 1, config);
  }
  setup.mVendorCode = AAX_CTypeID(plugin.makerCode);
  setup.mProductCode = AAX_CTypeID(plugin.pluginCode);
  setup.mNativeTypeCode = nativeTypeCode;
  setup.mAudioSuiteTypeCode = audioSuiteTypeCode;
  setup.mCanBypass = true;
  setup.mNeedsInputMIDI = false;
  setup.mInputMIDINodeName = kMIDINodeName;
  setup.mInputMIDIChannelMask = 1;
  setup.mNeedsOutputMIDI = false;
  setup.mOutputMIDINodeName = kMIDINodeName;
  setup.mOutputMIDIChannelMask = 1;
  setup.mNeedsTransport = true;
  setup.mLatency = 0;
}

// Called by AAXRegisterPlugin for each registration request, on the host's thread of that request. The
// host calls that fail count into the result; a failure inside a component throws through this.
AAX_Result DescribeEffects(AAX_ICollection* collection) {
  AAX_IEffectDescriptor* effect = collection->CreateEffectDescriptor();
  if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;
  const iplug::PluginConfig plugin = MakePluginConfig();

  AAX_Result err = AAX_SUCCESS;
  err |= AddEffectTitles(*effect, *collection, plugin.pluginTitle);
  err |= effect->AddCategoryBits(kCategoryBits);

  std::vector<std::unique_ptr<iplug::IOConfig>> configs;
  int maxInputChannels = 0, maxOutputChannels = 0, maxInputBuses = 0, maxOutputBuses = 0;
  const int count = iplug::ParseChannelLayouts(plugin.channelLayouts, configs, maxInputChannels,
                                               maxOutputChannels, maxInputBuses, maxOutputBuses);
  for (int position = 0; position < std::min(count, int(std::size(kTypeCodes))); ++position) {
    const TypeCodes& codes = kTypeCodes[position];
    iplug::ComponentSetup setup;
    FillComponentSetup(position, *configs[size_t(position)], codes.native, codes.audioSuite, setup);
    err |= iplug::DescribeComponent(*effect, setup);
    if (err != AAX_SUCCESS) ReportAssertionToHost(__FILE__, __LINE__, kFailedCheck, kAssertionFlags);
  }

  err |= effect->AddCreateProc(CreateEffectParameters, kAAX_ProcPtrID_Create_EffectParameters);
  err |= effect->AddCreateProc(iplug::CreateGuiObject, kAAX_ProcPtrID_Create_EffectGUI);

  // Registered only when every step so far succeeded.
  if (err == AAX_SUCCESS) err = collection->RegisterEffect(kEffectIdentifier, effect);
  if (err != AAX_SUCCESS) ReportAssertionToHost(__FILE__, __LINE__, kFailedCheck, kAssertionFlags);

  collection->SetVendorName(plugin.makerTitle);
  collection->SetPackageVersionNumber(uint32_t(plugin.versionWord));
  return err;
}
