// ns per ProcessSample for each signal block, fed a busy programme-like signal. The "WithCoefficients"
// variants also call ComputeCoefficients before every sample, as the per-block processor does.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>

#include "dsp/DcBlocker.h"
#include "dsp/HalfBandFir.h"
#include "dsp/PostFilter.h"
#include "dsp/SaturatorA.h"
#include "dsp/SaturatorB.h"
#include "dsp/ToneFilter.h"

namespace {

constexpr std::size_t kSignalLength = 4096;

const std::array<double, kSignalLength>& Signal() {
  static const auto signal = [] {
    std::array<double, kSignalLength> s{};
    for (std::size_t n = 0; n < kSignalLength; ++n)
      s[n] = 0.6 * std::sin(0.013 * n) + 0.3 * std::sin(0.41 * n) + 0.05 * std::sin(2.3 * n);
    return s;
  }();
  return signal;
}

// The rates the blocks run at with oversampling on behind a 48 kHz host.
template <typename Block>
constexpr double kRate = 96000.0;
template <>
constexpr double kRate<ToneFilter> = 48000.0;

template <typename Block>
double Step(Block& block, double x) {
  return block.ProcessSample(x);
}
double Step(ToneFilter& filter, double x) {
  return filter.ProcessSample(x, 0.088, 0.145);
}

template <typename Block, bool kWithCoefficients>
void BM_Block(benchmark::State& state) {
  const auto& signal = Signal();
  Block block;
  if constexpr (requires { block.ComputeCoefficients(1.0); }) block.ComputeCoefficients(kRate<Block>);
  std::size_t n = 0;
  for (auto _ : state) {
    if constexpr (kWithCoefficients) block.ComputeCoefficients(kRate<Block>);
    benchmark::DoNotOptimize(Step(block, signal[n]));
    n = (n + 1) % kSignalLength;
  }
}

BENCHMARK(BM_Block<PostFilter, false>)->Name("PostFilter");
BENCHMARK(BM_Block<PostFilter, true>)->Name("PostFilter/WithCoefficients");
BENCHMARK(BM_Block<SaturatorA, false>)->Name("SaturatorA");
BENCHMARK(BM_Block<SaturatorA, true>)->Name("SaturatorA/WithCoefficients");
BENCHMARK(BM_Block<SaturatorB, false>)->Name("SaturatorB");
BENCHMARK(BM_Block<SaturatorB, true>)->Name("SaturatorB/WithCoefficients");
BENCHMARK(BM_Block<ToneFilter, false>)->Name("ToneFilter");
BENCHMARK(BM_Block<ToneFilter, true>)->Name("ToneFilter/WithCoefficients");
BENCHMARK(BM_Block<DcBlocker, false>)->Name("DcBlocker");
BENCHMARK(BM_Block<HalfBandFir, false>)->Name("HalfBandFir");

}  // namespace
