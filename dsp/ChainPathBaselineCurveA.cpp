/*
 * Defines kBaselineCurveA: curve A's host-rate and oversampled runs, as baseline code.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_RUNS(kBaselineCurveA, , Lanes2, SaturatorAOf<StereoSample>)
