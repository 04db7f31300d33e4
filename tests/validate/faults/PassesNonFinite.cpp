// A render call that lets every input sample that is not finite through to its output.
#include <cmath>

#include "platform/aax/AAX_Render.h"

extern "C" void __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const[],
                                                                         const void*);

extern "C" void __wrap__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(AAX_SRenderInfo* const begin[],
                                                                         const void* end) {
  __real__ZN5iplug14RenderCallbackEPKP15AAX_SRenderInfoPKv(begin, end);
  for (AAX_SRenderInfo* const* info = begin; info != end; ++info)
    for (int c = 0; c < (*info)->outputChannels && c < (*info)->inputChannels; ++c)
      for (int i = 0; i < (*info)->numSamples; ++i)
        if (!std::isfinite((*info)->inputs[c][i])) (*info)->outputs[c][i] = (*info)->inputs[c][i];
}
