// What an instance may ask of its host: implemented by the host, called by the framework.
#pragma once

#include "platform/aax/AAX.h"

class AAX_IController {
 public:
  virtual ~AAX_IController() = default;

  // Main or audio thread.
  virtual AAX_Result GetSampleRate(double* sampleRate) const = 0;

  // Audio thread (after a block) or main thread: the instance's signal latency in samples changed.
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;

  // Any thread: the plug-in itself changed a host parameter (a restore, an editor gesture).
  virtual void ParameterChangedByPlugin(AAX_CParamID identifier, double normalizedValue) = 0;
};
