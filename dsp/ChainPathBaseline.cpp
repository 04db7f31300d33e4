/*
 * Expands KAVR_CHAIN_PATH as kBaselinePath, with no target attribute, in Lanes2.
 */
#include "dsp/ChainPathOf.h"

KAVR_CHAIN_PATH(kBaselinePath, , Lanes2)
