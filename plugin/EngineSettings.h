// The ready-to-use numbers that parameter changes produce and the audio engine reads. Written by
// OnParamChange on the changing thread, read on the audio thread: no lock, every field one aligned atomic.
#pragma once

#include <atomic>
#include <cstdint>

// The four values that "Oversampling" sets, always one row of the table below.
struct OversamplingCombination {
  int32_t oversampledSubsteps;
  int32_t plainPasses;
  int32_t oversamplingFactor;
  int32_t oversamplingLatency;
};

inline constexpr OversamplingCombination kOversamplingCombinations[2] = {
    {0, 1, 1, 0},   // "Oversampling Off"
    {2, 0, 2, 64},  // "Oversampling On"
};

struct EngineSettings {
  // One pointer to a row, stored and loaded whole, so a reader can never see a mixture of the two rows.
  std::atomic<const OversamplingCombination*> oversampling{&kOversamplingCombinations[0]};
  std::atomic<double> gainStepDb{0.0};
  std::atomic<double> highPot{0.0};
  std::atomic<double> lowPot{0.0};
  std::atomic<int32_t> levelSteps{0};
  std::atomic<double> outputGain{0.0};
  std::atomic<int32_t> processingOn{0};
  std::atomic<int32_t> saturationCurve{0};
  std::atomic<int32_t> invertPolarity{0};
  std::atomic<double> padGain{0.0};
};

static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free &&
              std::atomic<const OversamplingCombination*>::is_always_lock_free);
