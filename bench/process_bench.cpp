// ProcessAudioBlock on 512-frame stereo blocks at 48 kHz: ns per frame in each mode and curve on the widest
// path this machine runs, the narrower paths, and the pass-through. "x real time" is 1 s / (48000 x the time
// per frame). The "moving" cases change "Level" and "High Gain" before every block, so that the drive and
// tone smoothers never settle. The "render" cases time the host's whole render call with "Bypass" 0 (the
// float buffers converted in and out around ProcessAudioBlock) beside a plain copy of the same buffers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/ChainPaths.h"
#include "platform/aax/AAX_Render.h"
#include "plugin/Factory.h"

namespace {

constexpr int kFrames = 512;
constexpr double kRate = 48000.0;

struct Mode {
  int oversampling, curve, processing;
  bool moving = false;
  InstructionSet path = InstructionSet::kAvx512;  // the widest this machine runs, if not this one
};

void SetFrameCounters(benchmark::State& state) {
  const double frames = double(state.iterations()) * kFrames;
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ProcessBlocks(benchmark::State& state, Mode mode) {
  const InstructionSet widest = CurrentInstructionSet();
  UseInstructionSet(mode.path);
  if (CurrentInstructionSet() != mode.path && mode.path != InstructionSet::kAvx512) {
    state.SkipWithError("this machine does not run the path");
    return;
  }
  KAVR* plugin = static_cast<KAVR*>(CreateParametersObject());
  const std::pair<int, double> settings[] = {{kOversampling, mode.oversampling},
                                             {kSaturationCurve, mode.curve},
                                             {kBypass, mode.processing},
                                             {kGain, 1},
                                             {kLevel, 12}};
  for (auto [index, value] : settings) {
    plugin->GetParam(index)->Set(value);
    plugin->OnParamChange(index);
  }
  plugin->currentSampleRate = kRate;
  plugin->ResetProcessing();

  std::vector<double> in[2], out[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(kFrames);
    out[c].resize(kFrames);
    for (int i = 0; i < kFrames; ++i)
      in[c][size_t(i)] = 0.5 * std::sin(0.05 * i + c) + 0.2 * std::sin(0.9 * i);
  }
  double* inputs[2] = {in[0].data(), in[1].data()};
  double* outputs[2] = {out[0].data(), out[1].data()};
  int block = 0;
  for (auto _ : state) {
    if (mode.moving) {
      ++block;
      for (auto [index, value] : {std::pair{kLevel, 12 + block % 2}, std::pair{kHighGain, 2 + block % 2}}) {
        plugin->GetParam(index)->Set(value);
        plugin->OnParamChange(index);
      }
    }
    plugin->ProcessAudioBlock(inputs, outputs, kFrames);
    benchmark::DoNotOptimize(out[0].data());
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state);
  state.counters["frames_per_s"] =
      benchmark::Counter(double(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
  plugin->DropReference();
  UseInstructionSet(widest);
}

// Two channels of host floats, as a render call takes them.
struct HostBuffers {
  std::vector<float> in[2], out[2];
  const float* inputs[2];
  float* outputs[2];
  HostBuffers() {
    for (int c = 0; c < 2; ++c) {
      in[c].resize(kFrames);
      out[c].resize(kFrames);
      for (int i = 0; i < kFrames; ++i) in[c][size_t(i)] = float(0.5 * std::sin(0.05 * i + c));
      inputs[c] = in[c].data();
      outputs[c] = out[c].data();
    }
  }
};

void RenderPassThrough(benchmark::State& state) {
  KAVR* plugin = static_cast<KAVR*>(CreateParametersObject());
  plugin->GetParam(kBypass)->Set(0);
  plugin->OnParamChange(kBypass);
  plugin->currentSampleRate = kRate;
  plugin->ResetProcessing();
  HostBuffers buffers;
  AAX_SRenderInfo info{plugin, buffers.inputs, 2, buffers.outputs, 2, kFrames};
  for (auto _ : state) {
    plugin->RenderBlock(info);
    benchmark::DoNotOptimize(buffers.out[0].data());
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state);
  plugin->DropReference();
}

void RenderPlainCopy(benchmark::State& state) {
  HostBuffers buffers;
  for (auto _ : state) {
    for (int c = 0; c < 2; ++c) std::memcpy(buffers.outputs[c], buffers.inputs[c], sizeof(float) * kFrames);
    benchmark::DoNotOptimize(buffers.out[0].data());
    benchmark::ClobberMemory();
  }
  SetFrameCounters(state);
}

BENCHMARK_CAPTURE(ProcessBlocks, host_rate_curve_A, Mode{0, 0, 1});
BENCHMARK_CAPTURE(ProcessBlocks, host_rate_curve_B, Mode{0, 1, 1});
BENCHMARK_CAPTURE(ProcessBlocks, oversampled_curve_A, Mode{1, 0, 1});
BENCHMARK_CAPTURE(ProcessBlocks, oversampled_curve_B, Mode{1, 1, 1});
BENCHMARK_CAPTURE(ProcessBlocks, pass_through, Mode{0, 0, 0});
BENCHMARK_CAPTURE(ProcessBlocks, host_rate_curve_A_moving, Mode{0, 0, 1, true});
BENCHMARK_CAPTURE(ProcessBlocks, oversampled_curve_A_moving, Mode{1, 0, 1, true});
// The narrower paths, which other machines take.
BENCHMARK_CAPTURE(ProcessBlocks, host_rate_curve_A_avx2, Mode{0, 0, 1, false, InstructionSet::kAvx2});
BENCHMARK_CAPTURE(ProcessBlocks, oversampled_curve_A_avx2, Mode{1, 0, 1, false, InstructionSet::kAvx2});
BENCHMARK_CAPTURE(ProcessBlocks, host_rate_curve_A_baseline, Mode{0, 0, 1, false, InstructionSet::kBaseline});
BENCHMARK_CAPTURE(ProcessBlocks, oversampled_curve_A_baseline,
                  Mode{1, 0, 1, false, InstructionSet::kBaseline});
BENCHMARK(RenderPassThrough)->Name("render_pass_through");
BENCHMARK(RenderPlainCopy)->Name("render_plain_copy");

}  // namespace

// The run's header names the path the module takes on this machine (bench/compare-peers.sh prints it too).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("instruction set", NameOf(CurrentInstructionSet()));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
