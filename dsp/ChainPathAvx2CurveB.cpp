/*
 * Defines kAvx2CurveB: curve B's host-rate and oversampled runs, built for AVX2.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_RUNS(kAvx2CurveB, __attribute__((target("avx2"))), Lanes4, SaturatorBOf<StereoSample>)
