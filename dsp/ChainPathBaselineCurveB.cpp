/*
 * Defines kBaselineCurveB: curve B's host-rate and oversampled runs, as baseline code.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_RUNS(kBaselineCurveB, , Lanes2, SaturatorBOf<StereoSample>)
