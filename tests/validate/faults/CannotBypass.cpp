// The components are described without the can-bypass property.
#include "platform/iplug/ComponentSetup.h"

extern "C" AAX_Result __real__ZN5iplug17DescribeComponentER21AAX_IEffectDescriptorRKNS_14ComponentSetupE(
    AAX_IEffectDescriptor& effect, const iplug::ComponentSetup& setup);

extern "C" AAX_Result __wrap__ZN5iplug17DescribeComponentER21AAX_IEffectDescriptorRKNS_14ComponentSetupE(
    AAX_IEffectDescriptor& effect, const iplug::ComponentSetup& setup) {
  // Works on a copy, so the caller's setup keeps its mCanBypass. Every other field reaches the
  // wrapped function unchanged.
  iplug::ComponentSetup withoutBypass = setup;
  withoutBypass.mCanBypass = false;
  return __real__ZN5iplug17DescribeComponentER21AAX_IEffectDescriptorRKNS_14ComponentSetupE(effect,
                                                                                            withoutBypass);
}
