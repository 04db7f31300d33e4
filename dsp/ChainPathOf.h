// One curve's runs on one instruction set: ChainRun compiled with the function-level target of that set.
// Everything the run calls is inlined into it (flatten), so the whole run, and nothing outside it, uses that
// set; the rest of the module stays baseline code. Each curve of each set is a translation unit of its own,
// so that the six compile side by side.
#pragma once

#include "dsp/ChainPaths.h"

template <class Saturator, bool kOversampled, class Wide, bool kMoving>
KAVR_LANE_INLINE RunResult RunChain(ChainBlocks<Saturator>& blocks, const RunControls& controls,
                                    const double* inL, const double* inR, double* outL, double* outR,
                                    int frames, const HalfBandStages* stages) {
  ChainRun<Saturator, kOversampled, Wide, kMoving> run(blocks, controls, inL, inR, outL, outR, frames);
  return run.Process(stages);
}

// A run in which something moves and one in which nothing does are functions of their own, so that the
// settled run's loop, the common case, carries none of the moving stages' code. Defines RUNS, the curve's
// runs at the host rate and oversampled.
#define KAVR_CHAIN_RUNS(RUNS, TARGET, WIDE, SATURATOR)                                                      \
  namespace {                                                                                               \
  template <bool kOversampled, bool kMoving>                                                                \
  TARGET __attribute__((flatten, noinline)) RunResult RunOf(ChainBlocks<SATURATOR>& blocks,                 \
                                                            const RunControls& controls, const double* inL, \
                                                            const double* inR, double* outL, double* outR,  \
                                                            int frames, const HalfBandStages* stages) {     \
    return RunChain<SATURATOR, kOversampled, WIDE, kMoving>(blocks, controls, inL, inR, outL, outR, frames, \
                                                            stages);                                        \
  }                                                                                                         \
  template <bool kOversampled>                                                                              \
  RunResult Run(ChainBlocks<SATURATOR>& blocks, const RunControls& controls, const double* inL,             \
                const double* inR, double* outL, double* outR, int frames, const HalfBandStages* stages) {  \
    return AnyMoves(controls)                                                                               \
               ? RunOf<kOversampled, true>(blocks, controls, inL, inR, outL, outR, frames, stages)          \
               : RunOf<kOversampled, false>(blocks, controls, inL, inR, outL, outR, frames, stages);        \
  }                                                                                                         \
  }                                                                                                         \
  constinit const ChainRuns<SATURATOR> RUNS = {Run<false>, Run<true>};
