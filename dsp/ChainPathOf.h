// One instruction set's path: ChainRun compiled with the function-level target of that set. Everything the
// run calls is inlined into it (flatten), so the whole run, and nothing outside it, uses that set; the rest
// of the module stays baseline code. Each path is a translation unit of its own, so that the three compile
// side by side.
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
// settled run's loop, the common case, carries none of the moving stages' code. Defines the path's table as
// PATH_OBJECT.
#define KAVR_CHAIN_PATH(PATH_OBJECT, TARGET, WIDE)                                                           \
  namespace {                                                                                                \
  template <class Saturator, bool kOversampled, bool kMoving>                                                \
  TARGET __attribute__((flatten, noinline)) RunResult RunOf(ChainBlocks<Saturator>& blocks,                  \
                                                            const RunControls& controls, const double* inL,  \
                                                            const double* inR, double* outL, double* outR,   \
                                                            int frames, const HalfBandStages* stages) {      \
    return RunChain<Saturator, kOversampled, WIDE, kMoving>(blocks, controls, inL, inR, outL, outR, frames,  \
                                                            stages);                                         \
  }                                                                                                          \
  template <class Saturator, bool kOversampled>                                                              \
  RunResult Run(ChainBlocks<Saturator>& blocks, const RunControls& controls, const double* inL,              \
                const double* inR, double* outL, double* outR, int frames, const HalfBandStages* stages) {   \
    return AnyMoves(controls) ? RunOf<Saturator, kOversampled, true>(blocks, controls, inL, inR, outL, outR, \
                                                                     frames, stages)                         \
                              : RunOf<Saturator, kOversampled, false>(blocks, controls, inL, inR, outL,      \
                                                                      outR, frames, stages);                 \
  }                                                                                                          \
  using A = SaturatorAOf<StereoSample>;                                                                      \
  using B = SaturatorBOf<StereoSample>;                                                                      \
  }                                                                                                          \
  constinit const ChainPath PATH_OBJECT = {{Run<A, false>, Run<A, true>}, {Run<B, false>, Run<B, true>}};
