// Each path is ChainRun compiled with the function-level target of its instruction set. Everything the run
// calls is inlined into it (flatten), so the whole run, and nothing outside it, uses that set; the rest of
// the module stays baseline code.
#include "dsp/ChainPaths.h"

#include <atomic>

namespace {

template <class Saturator, bool kOversampled, class Wide, bool kMoving>
KAVR_LANE_INLINE RunResult Run(ChainBlocks<Saturator>& blocks, const RunControls& controls, const double* inL,
                               const double* inR, double* outL, double* outR, int frames,
                               const HalfBandStages* stages) {
  ChainRun<Saturator, kOversampled, Wide, kMoving> run(blocks, controls, inL, inR, outL, outR, frames);
  return run.Process(stages);
}

// A run in which something moves and one in which nothing does are functions of their own, so that the
// settled run's loop, the common case, carries none of the moving stages' code.
#define KAVR_CHAIN_PATH(NAME, TARGET, WIDE)                                                                 \
  template <class Saturator, bool kOversampled, bool kMoving>                                               \
  TARGET __attribute__((flatten, noinline)) RunResult NAME##Of(                                             \
      ChainBlocks<Saturator>& blocks, const RunControls& controls, const double* inL, const double* inR,    \
      double* outL, double* outR, int frames, const HalfBandStages* stages) {                               \
    return Run<Saturator, kOversampled, WIDE, kMoving>(blocks, controls, inL, inR, outL, outR, frames,      \
                                                       stages);                                             \
  }                                                                                                         \
  template <class Saturator, bool kOversampled>                                                             \
  RunResult NAME(ChainBlocks<Saturator>& blocks, const RunControls& controls, const double* inL,            \
                 const double* inR, double* outL, double* outR, int frames, const HalfBandStages* stages) { \
    return AnyMoves(controls) ? NAME##Of<Saturator, kOversampled, true>(blocks, controls, inL, inR, outL,   \
                                                                        outR, frames, stages)               \
                              : NAME##Of<Saturator, kOversampled, false>(blocks, controls, inL, inR, outL,  \
                                                                         outR, frames, stages);             \
  }
KAVR_CHAIN_PATH(RunBaseline, , Lanes2)
KAVR_CHAIN_PATH(RunAvx2, __attribute__((target("avx2"))), Lanes4)
KAVR_CHAIN_PATH(RunAvx512, __attribute__((target("avx512f,avx512dq"))), Lanes8)
#undef KAVR_CHAIN_PATH

using A = SaturatorAOf<StereoSample>;
using B = SaturatorBOf<StereoSample>;
constexpr ChainPath kPaths[] = {
    {{RunBaseline<A, false>, RunBaseline<A, true>}, {RunBaseline<B, false>, RunBaseline<B, true>}},
    {{RunAvx2<A, false>, RunAvx2<A, true>}, {RunAvx2<B, false>, RunAvx2<B, true>}},
    {{RunAvx512<A, false>, RunAvx512<A, true>}, {RunAvx512<B, false>, RunAvx512<B, true>}},
};

InstructionSet Widest() {
  InstructionSet widest = InstructionSet::kBaseline;
  for (InstructionSet set : kInstructionSets)
    if (CpuRuns(set)) widest = set;
  return widest;
}

// Chosen while the module loads, before any audio.
std::atomic<InstructionSet> gCurrent{Widest()};

}  // namespace

const char* NameOf(InstructionSet set) {
  constexpr const char* kNames[] = {"baseline", "AVX2", "AVX-512"};
  return kNames[int(set)];
}

bool CpuRuns(InstructionSet set) {
  __builtin_cpu_init();
  switch (set) {
    case InstructionSet::kBaseline:
      return true;
    case InstructionSet::kAvx2:
      return __builtin_cpu_supports("avx2");
    case InstructionSet::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  }
  return false;
}

const ChainPath& CurrentChainPath() {
  return kPaths[int(gCurrent.load(std::memory_order_relaxed))];
}

void UseInstructionSet(InstructionSet set) {
  if (CpuRuns(set)) gCurrent.store(set, std::memory_order_relaxed);
}

InstructionSet CurrentInstructionSet() {
  return gCurrent.load(std::memory_order_relaxed);
}
