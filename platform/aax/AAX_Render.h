// The render call: the host hands each component's render procedure one record per instance and block.
#pragma once

#include <cstdint>

#include "platform/aax/AAX_IEffectParameters.h"

struct AAX_SRenderInfo {
  AAX_IEffectParameters* instance;  // the instance this block belongs to
  const float* const* inputs;       // inputChannels host buffers of numSamples each
  int32_t inputChannels;
  float* const* outputs;  // outputChannels host buffers of numSamples each
  int32_t outputChannels;
  int32_t numSamples;
};

// Audio thread: renders one block of every instance in [begin, end).
using AAX_CRenderProc = void (*)(AAX_SRenderInfo* const instancesBegin[], const void* instancesEnd);
