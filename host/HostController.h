// What an instance may ask of the host: the sample rate it runs at, and where it tells its latency.
#pragma once

#include <atomic>

#include "platform/aax/AAX_IController.h"

class HostController final : public AAX_IController {
 public:
  explicit HostController(double sampleRate) : sampleRate(sampleRate) {}

  // Main or audio thread: the rate never changes for the life of the instance.
  AAX_Result GetSampleRate(double* rate) const override;

  // Audio thread after a block, or main thread: one store, no lock.
  AAX_Result SetSignalLatency(int32_t samples) override;

  // Any thread: the host keeps no automation lanes or controls of its own that would follow the change.
  void ParameterChangedByPlugin(AAX_CParamID identifier, double normalizedValue) override;

  // The latency last reported, in samples.
  int32_t SignalLatency() const { return latency.load(std::memory_order_relaxed); }

 private:
  const double sampleRate;
  std::atomic<int32_t> latency{0};
};
