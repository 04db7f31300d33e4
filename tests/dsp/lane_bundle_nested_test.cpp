// The chain's own tanh and atan in bundles of bundles against the scalar form (see lane_bundle_check.h). A
// nesting of narrow lanes: the operations map the same way at any width, and a wide one takes minutes to
// compile for the sanitizers.
#include "lane_bundle_check.h"

namespace {

using namespace lane_math_inputs;

TEST(LaneMath, EveryValueOfABundleOfBundlesGivesTheScalarBits) {
  ExpectBundleGivesScalarBits<Bundle<Bundle<Lanes2, 2>, 3>>();
}

}  // namespace
