// The chain's run compiled for each instruction set the module can use: the x86-64 baseline (SSE2, on
// every such CPU), AVX2 and AVX-512. Every path gives the same bits; the widest one this CPU runs is chosen
// once, when the module is loaded.
#pragma once

#include "dsp/ChainRun.h"

enum class InstructionSet { kBaseline, kAvx2, kAvx512 };

inline constexpr InstructionSet kInstructionSets[] = {InstructionSet::kBaseline, InstructionSet::kAvx2,
                                                      InstructionSet::kAvx512};

const char* NameOf(InstructionSet set);
// Whether this CPU (and its operating system) runs the set.
bool CpuRuns(InstructionSet set);

// One run of ChainRun<Saturator, oversampled, ...>.
template <class Saturator>
using ChainRunFunction = RunResult (*)(ChainBlocks<Saturator>& blocks, const RunControls& controls,
                                       const double* inL, const double* inR, double* outL, double* outR,
                                       int frames, const HalfBandStages* stages);

// One curve's runs on one instruction set: at the host rate, oversampled.
template <class Saturator>
using ChainRuns = ChainRunFunction<Saturator>[2];

struct ChainPath {
  const ChainRuns<SaturatorAOf<StereoSample>>& curveA;
  const ChainRuns<SaturatorBOf<StereoSample>>& curveB;

  template <class Saturator>
  ChainRunFunction<Saturator> For(bool oversampled) const {
    if constexpr (std::is_same_v<Saturator, SaturatorAOf<StereoSample>>)
      return curveA[oversampled];
    else
      return curveB[oversampled];
  }
};

// Each instruction set's runs of each curve (ChainPath*.cpp).
extern const ChainRuns<SaturatorAOf<StereoSample>> kBaselineCurveA, kAvx2CurveA, kAvx512CurveA;
extern const ChainRuns<SaturatorBOf<StereoSample>> kBaselineCurveB, kAvx2CurveB, kAvx512CurveB;

// The path in use: audio thread, no lock.
const ChainPath& CurrentChainPath();
// Tests: use the path of another set this CPU runs, for every run from now on.
void UseInstructionSet(InstructionSet set);
InstructionSet CurrentInstructionSet();
