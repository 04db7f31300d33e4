// The chain's own tanh and atan in bundles of scalars and of two and four lanes against the scalar form (see
// lane_bundle_check.h).
#include "lane_bundle_check.h"

namespace {

using namespace lane_math_inputs;

TEST(LaneMath, EveryValueOfABundleGivesTheScalarBits) {
  ExpectBundleGivesScalarBits<Bundle<double, 3>>();
  ExpectBundleGivesScalarBits<Bundle<Lanes2, 3>>();
  ExpectBundleGivesScalarBits<Bundle<Lanes4, 3>>();
}

}  // namespace
