/*
 * Answers an instance's questions from this object's own state: the sample rate fixed at
 * construction and the latency last reported.
 */
#include "host/HostController.h"

AAX_Result HostController::GetSampleRate(double* rate) const {
  if (rate == nullptr) return AAX_ERROR_NULL_OBJECT;
  *rate = sampleRate;
  return AAX_SUCCESS;
}

AAX_Result HostController::SetSignalLatency(int32_t samples) {
  latency.store(samples, std::memory_order_relaxed);
  return AAX_SUCCESS;
}

void HostController::ParameterChangedByPlugin(AAX_CParamID /*identifier*/, double /*normalizedValue*/) {}
