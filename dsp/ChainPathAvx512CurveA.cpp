/*
 * Defines kAvx512CurveA: curve A's host-rate and oversampled runs, built for AVX-512.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_RUNS(kAvx512CurveA, __attribute__((target("avx512f,avx512dq"))), Lanes8,
                SaturatorAOf<StereoSample>)
