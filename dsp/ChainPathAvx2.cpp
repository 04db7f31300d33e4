/*
 * Expands KAVR_CHAIN_PATH as kAvx2Path, built for AVX2 in Lanes4.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_PATH(kAvx2Path, __attribute__((target("avx2"))), Lanes4)
