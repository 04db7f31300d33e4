// The chain's own tanh and atan in bundles of eight lanes against the scalar form (see lane_bundle_check.h).
#include "lane_bundle_check.h"

namespace {

using namespace lane_math_inputs;

TEST(LaneMath, EveryValueOfABundleOfEightLanesGivesTheScalarBits) {
  ExpectBundleGivesScalarBits<Bundle<Lanes8, 3>>();
}

}  // namespace
