// A master bypass that passes the input through at once, whatever latency was reported.
#include <algorithm>

#include "platform/aax/AAX_CEffectParameters.h"
#include "platform/aax/AAX_Render.h"

extern "C" void __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const[],
                                                                         const void*);

extern "C" void __wrap__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const begin[],
                                                                         const void* end) {
  // Renders first and then overwrites the outputs, so the delay that the render applied is
  // discarded.
  __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(begin, end);
  for (AAX_SRenderInfo* const* info = begin; info != end; ++info) {
    auto* effect = static_cast<AAX_CEffectParameters*>((*info)->instance);
    double bypass = 0.0;
    // Reads the master bypass as a normalised value. 0.5 or above counts as on.
    effect->GetParameterNormalizedValue(effect->GetMasterBypassParameterID(), &bypass);
    if (bypass < 0.5) continue;
    // Copies only the channels that both sides have. A negative numSamples is raised to 0 and
    // copies nothing.
    for (int c = 0; c < (*info)->outputChannels && c < (*info)->inputChannels; ++c)
      std::copy_n((*info)->inputs[c], std::max((*info)->numSamples, 0), (*info)->outputs[c]);
  }
}
