/*
 * Expands KAVR_CHAIN_PATH as kAvx512Path, built for AVX-512 in Lanes8.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_PATH(kAvx512Path, __attribute__((target("avx512f,avx512dq"))), Lanes8)
