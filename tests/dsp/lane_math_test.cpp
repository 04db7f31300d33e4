// The chain's own tanh and atan: accuracy against a long-double reference, measured beside the C library's
// on the same inputs, the values at the edges of every branch, and the lane forms against the scalar form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "lane_math_inputs.h"

namespace {

using namespace lane_math_inputs;

TEST(LaneMath, IsAtLeastAsAccurateAsTheLibraryOverMillionsOfValuesAndEveryEdge) {
  for (const Function& f : Functions()) {
    SCOPED_TRACE(f.name);
    double ours = 0.0, library = 0.0;
    double worstAt = 0.0;
    std::vector<double> all = f.inputs;
    all.insert(all.end(), f.edges.begin(), f.edges.end());
    for (double x : all) {
      if (std::isnan(x)) continue;
      const long double reference = f.reference((long double)x);
      const double error = UlpError(f.ours(x), reference);
      if (error > ours) {
        ours = error;
        worstAt = x;
      }
      library = std::max(library, UlpError(f.library(x), reference));
    }
    EXPECT_LE(ours, library) << "worst at " << worstAt;
    EXPECT_LT(ours, 2.2) << "worst at " << worstAt;  // the classical expm1 tanh's bound; atan's is 0.51
  }
}

TEST(LaneMath, SpecialValuesGiveTheLimits) {
  const double halfPi = 1.5707963267948966;
  struct Case {
    double x, tanh, atan;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0},     {kTrueMin, kTrueMin, kTrueMin}, {0x1p-56, 0x1p-56, 0x1p-56},
      {kInf, 1.0, halfPi}, {1e300, 1.0, halfPi},           {0x1p66, 1.0, halfPi},
  };
  for (const Case& c : cases) {
    for (double sign : {1.0, -1.0}) {
      EXPECT_TRUE(SameBits(Tanh(sign * c.x), sign * c.tanh)) << sign * c.x;
      EXPECT_TRUE(SameBits(Atan(sign * c.x), sign * c.atan)) << sign * c.x;
    }
  }
  EXPECT_TRUE(std::isnan(Tanh(kNaN)));
  EXPECT_TRUE(std::isnan(Atan(kNaN)));
  EXPECT_TRUE(std::isnan(Tanh(-kNaN)));
  EXPECT_TRUE(std::isnan(Atan(-kNaN)));
}

// Each lane of a vector form, fed a different input, holds the scalar form's bits for that input.
template <class T>
void ExpectLanesGiveScalarBits(const std::vector<double>& inputs) {
  constexpr int n = kLaneCount<T>;
  for (size_t i = 0; i + n <= inputs.size(); i += n) {
    const T x = LoadLanes<T>(inputs.data() + i);
    const T t = TanhOf(x), a = AtanOf(x);
    for (int lane = 0; lane < n; ++lane) {
      ASSERT_TRUE(SameBits(t[lane], Tanh(inputs[i + lane]))) << "tanh " << inputs[i + lane];
      ASSERT_TRUE(SameBits(a[lane], Atan(inputs[i + lane]))) << "atan " << inputs[i + lane];
    }
  }
}

TEST(LaneMath, EveryLaneOfTwoFourAndEightGivesTheScalarBits) {
  for (const Function& f : Functions()) {
    const std::vector<double> inputs = ShuffledInputs(f, 200000, 5);
    ExpectLanesGiveScalarBits<Lanes2>(inputs);
    ExpectLanesGiveScalarBits<Lanes4>(inputs);
    ExpectLanesGiveScalarBits<Lanes8>(inputs);
  }
}

}  // namespace
