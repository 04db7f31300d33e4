// The check of the chain's own tanh and atan in bundles of lane vectors against the scalar form. Each
// bundle type is checked in a file of its own: the bundles' forms take long to compile, and so they compile
// side by side.
#pragma once

#include <gtest/gtest.h>

#include "lane_math_inputs.h"

namespace lane_math_inputs {

// Each value of a bundle, fed a different input, holds the scalar form's bits for that input: the
// bundle's operations act on each of its values alone, whatever the lane type inside, bundles of bundles
// too.
template <class B>
void ExpectBundleGivesScalarBits(const std::vector<double>& inputs) {
  constexpr size_t n = sizeof(B) / sizeof(double);
  for (size_t i = 0; i + n <= inputs.size(); i += n) {
    const B x = LoadLanes<B>(inputs.data() + i);
    double t[n], a[n];
    StoreLanes(t, TanhOf(x));
    StoreLanes(a, AtanOf(x));
    for (size_t k = 0; k < n; ++k) {
      ASSERT_TRUE(SameBits(t[k], Tanh(inputs[i + k]))) << "tanh " << inputs[i + k];
      ASSERT_TRUE(SameBits(a[k], Atan(inputs[i + k]))) << "atan " << inputs[i + k];
    }
  }
}

// The shuffled inputs of both functions.
template <class B>
void ExpectBundleGivesScalarBits() {
  for (const Function& f : Functions()) {
    SCOPED_TRACE(f.name);
    ExpectBundleGivesScalarBits<B>(ShuffledInputs(f, 100000, 6));
  }
}

}  // namespace lane_math_inputs
