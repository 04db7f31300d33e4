// The chain's own tanh and atan in bundles of bundles against the scalar form (see lane_bundle_check.h).
#include "lane_bundle_check.h"

namespace {

using namespace lane_math_inputs;

TEST(LaneMath, EveryValueOfABundleOfBundlesGivesTheScalarBits) {
  ExpectBundleGivesScalarBits<Bundle<Bundle<Lanes8, 2>, 3>>();
}

}  // namespace
