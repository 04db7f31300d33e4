// ns per ProcessSample for each signal block, fed a busy programme-like signal. The "WithCoefficients"
// variants also call ComputeCoefficients before every sample, as the per-block processor does. The
// "Shape" cases time the waveshaper alone, ns per value, in the lanes of each instruction set's path.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>

#include "dsp/ChainPaths.h"
#include "dsp/DcBlocker.h"
#include "dsp/HalfBandFir.h"
#include "dsp/PostFilter.h"
#include "dsp/SaturatorA.h"
#include "dsp/SaturatorB.h"
#include "dsp/ToneFilter.h"

namespace {

// Each Shape path steps through the arrays by its lane count, so this length must stay a multiple
// of every lane count, or the last loads and stores run past the end.
constexpr std::size_t kSignalLength = 4096;

// Built on the first call as a function-local static and shared by every benchmark; the amplitudes
// sum to 0.95, so each sample lies within ±0.95.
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
// ToneFilter runs after the down-sampling, at the host rate; the other blocks run at twice it.
template <>
constexpr double kRate<ToneFilter> = 48000.0;

template <typename Block>
double Step(Block& block, double x) {
  return block.ProcessSample(x);
}
// As a non-template overload it is chosen over the template for ToneFilter, whose ProcessSample
// takes two control values besides the input.
double Step(ToneFilter& filter, double x) {
  return filter.ProcessSample(x, 0.088, 0.145);
}

template <typename Block, bool kWithCoefficients>
void BM_Block(benchmark::State& state) {
  const auto& signal = Signal();
  Block block;
  // Only blocks that have ComputeCoefficients(double) get their coefficients, once, before timing;
  // for the others the branch compiles away.
  if constexpr (requires { block.ComputeCoefficients(1.0); }) block.ComputeCoefficients(kRate<Block>);
  std::size_t n = 0;
  for (auto _ : state) {
    // The time this call adds is the gap between each block's paired cases.
    if constexpr (kWithCoefficients) block.ComputeCoefficients(kRate<Block>);
    benchmark::DoNotOptimize(Step(block, signal[n]));
    n = (n + 1) % kSignalLength;
  }
}

// The values a run's waveshaper takes, as many at a time as V holds; the saturator's input and its v.
template <class Saturator, class V>
KAVR_LANE_INLINE void ShapeValues(const double* input, const double* v, double* out) {
  for (std::size_t n = 0; n < kSignalLength; n += kLaneCount<V>)
    StoreLanes(out + n, Saturator::Shape(LoadLanes<V>(input + n), LoadLanes<V>(v + n)));
}
// flatten inlines ShapeValues and Shape into one function built for TARGET, and noinline keeps it
// a real call, so each case times code for its own set.
#define KAVR_SHAPE_PATH(NAME, TARGET, WIDE)                                                                \
  template <class Saturator>                                                                               \
  TARGET __attribute__((flatten, noinline)) void NAME(const double* input, const double* v, double* out) { \
    ShapeValues<Saturator, WIDE>(input, v, out);                                                           \
  }
KAVR_SHAPE_PATH(ShapeBaseline, , Lanes2)
KAVR_SHAPE_PATH(ShapeAvx2, __attribute__((target("avx2"))), Lanes4)
KAVR_SHAPE_PATH(ShapeAvx512, __attribute__((target("avx512f,avx512dq"))), Lanes8)
#undef KAVR_SHAPE_PATH

template <class Saturator, InstructionSet kSet>
void BM_Shape(benchmark::State& state) {
  // Code built for AVX2 or AVX-512 cannot run on a CPU without it, so the case is reported as
  // skipped.
  if (!CpuRuns(kSet)) {
    state.SkipWithError("this machine does not run the path");
    return;
  }
  // Picked at compile time from kSet; the last branch stands for kAvx512.
  constexpr auto shape = kSet == InstructionSet::kBaseline ? ShapeBaseline<Saturator>
                         : kSet == InstructionSet::kAvx2   ? ShapeAvx2<Saturator>
                                                           : ShapeAvx512<Saturator>;
  // Driven a little and band-passed about as the chain does it.
  const auto& signal = Signal();
  std::array<double, kSignalLength> input, v, out;
  for (std::size_t n = 0; n < kSignalLength; ++n) {
    input[n] = 2.0 * signal[n];
    // A first difference scaled by 0.66 × 8 = 5.28; at n = 0 it takes the last sample, as in a
    // repeating signal.
    v[n] = 0.66 * (signal[n] - signal[(n + kSignalLength - 1) % kSignalLength]) * 8.0;
  }
  for (auto _ : state) {
    shape(input.data(), v.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    // Makes the stores into out count as observed, so the shaping cannot be dropped.
    benchmark::ClobberMemory();
  }
  // kIsRate divides by the elapsed time and kInvert turns the rate into time per value: 10,000
  // iterations of 4096 values in 0.041 s give about 1e-9 s.
  state.counters["ns_per_value"] = benchmark::Counter(
      double(state.iterations()) * kSignalLength, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// DcBlocker and HalfBandFir have no WithCoefficients case.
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

BENCHMARK(BM_Shape<SaturatorA, InstructionSet::kBaseline>)->Name("Shape/curve_A/baseline");
BENCHMARK(BM_Shape<SaturatorA, InstructionSet::kAvx2>)->Name("Shape/curve_A/AVX2");
BENCHMARK(BM_Shape<SaturatorA, InstructionSet::kAvx512>)->Name("Shape/curve_A/AVX-512");
BENCHMARK(BM_Shape<SaturatorB, InstructionSet::kBaseline>)->Name("Shape/curve_B/baseline");
BENCHMARK(BM_Shape<SaturatorB, InstructionSet::kAvx2>)->Name("Shape/curve_B/AVX2");
BENCHMARK(BM_Shape<SaturatorB, InstructionSet::kAvx512>)->Name("Shape/curve_B/AVX-512");

}  // namespace
