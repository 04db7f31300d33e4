/*
 * Defines kAvx2CurveA: curve A's host-rate and oversampled runs, built for AVX2.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_RUNS(kAvx2CurveA, __attribute__((target("avx2"))), Lanes4, SaturatorAOf<StereoSample>)
