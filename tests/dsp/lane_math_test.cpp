// The chain's own tanh and atan: accuracy against a long-double reference, measured beside the C library's
// on the same inputs, the values at the edges of every branch, and the lane forms against the scalar form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/Atan.h"
#include "dsp/Tanh.h"
#include "dsp_test_support.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinNormal = std::numeric_limits<double>::min();
constexpr double kTrueMin = std::numeric_limits<double>::denorm_min();

// The error of v in units in the last place of the double nearest the reference.
double UlpError(double v, long double reference) {
  const double nearest = double(reference);
  int exponent;
  std::frexp(nearest, &exponent);
  const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
  return double(std::fabs((long double)v - reference) / ulp);
}

// Inputs from a fixed seed: half spread over magnitudes 2^-60 to 2^highExponent, half uniform within
// ±linear, each of either sign.
std::vector<double> Inputs(unsigned seed, double highExponent, double linear, int count) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> exponent(-60.0, highExponent), uniform(-linear, linear);
  std::vector<double> values(static_cast<size_t>(count));
  for (size_t i = 0; i + 1 < values.size(); i += 2) {
    values[i] = std::exp2(exponent(random)) * ((random() & 1) ? 1.0 : -1.0);
    values[i + 1] = uniform(random);
  }
  return values;
}

struct Function {
  const char* name;
  double (*ours)(double);
  double (*library)(double);
  long double (*reference)(long double);
  std::vector<double> inputs;
  std::vector<double> edges;  // thresholds of the branches, saturation, special values
};

std::vector<Function> Functions() {
  const std::vector<double> common = {0.0,         -0.0,   kTrueMin, -kTrueMin, 3 * kTrueMin, kMinNormal,
                                      -kMinNormal, 1e-300, -1e-300,  kInf,      -kInf,        1e300};
  std::vector<double> tanhEdges = common, atanEdges = common;
  // tanh: x itself below 2^-55; expm1's reduction steps at multiples of ln2 / 4 (k = 0, -1, -2, -3 below
  // |x| = 1, 3 to 31 above); 2^-k stops counting from k = 20; saturation at 22.
  for (double t : {0x1p-55, 0x1p-54, 0.5 * 0.34657359027997264, 0.5 * 1.0397207708399179,
                   0.5 * 1.7328679513998633, 1.0, 19.06, 20.0 * 0.34657359027997264, 19.4, 22.0, 30.0, 710.0})
    for (double x : {std::nextafter(t, 0.0), t, std::nextafter(t, kInf)}) {
      tanhEdges.push_back(x);
      tanhEdges.push_back(-x);
    }
  // atan: x itself below 2^-27; the reductions from 1/8, 7/16, 11/16, 19/16 and 39/16; pi/2 from 2^66.
  for (double t : {0x1p-27, 0.125, 0.4375, 0.6875, 1.1875, 2.4375, 0x1p66, 1.0, 0.5, 1.5})
    for (double x : {std::nextafter(t, 0.0), t, std::nextafter(t, kInf)}) {
      atanEdges.push_back(x);
      atanEdges.push_back(-x);
    }
  return {
      {"tanh", Tanh, [](double x) { return std::tanh(x); }, [](long double x) { return std::tanh(x); },
       Inputs(20261216, 5.0, 3.0, 3000000), tanhEdges},
      {"atan", Atan, [](double x) { return std::atan(x); }, [](long double x) { return std::atan(x); },
       Inputs(20261217, 70.0, 4.0, 3000000), atanEdges},
  };
}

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
    std::vector<double> inputs(f.inputs.begin(), f.inputs.begin() + 200000);
    inputs.insert(inputs.end(), f.edges.begin(), f.edges.end());
    inputs.push_back(kNaN);
    inputs.push_back(-kNaN);
    // Every edge next to every kind of neighbour.
    std::mt19937 random(5);
    std::shuffle(inputs.begin(), inputs.end(), random);
    ExpectLanesGiveScalarBits<Lanes2>(inputs);
    ExpectLanesGiveScalarBits<Lanes4>(inputs);
    ExpectLanesGiveScalarBits<Lanes8>(inputs);
  }
}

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

TEST(LaneMath, EveryValueOfABundleGivesTheScalarBits) {
  for (const Function& f : Functions()) {
    std::vector<double> inputs(f.inputs.begin(), f.inputs.begin() + 100000);
    inputs.insert(inputs.end(), f.edges.begin(), f.edges.end());
    inputs.push_back(kNaN);
    inputs.push_back(-kNaN);
    std::mt19937 random(6);
    std::shuffle(inputs.begin(), inputs.end(), random);
    ExpectBundleGivesScalarBits<Bundle<double, 3>>(inputs);
    ExpectBundleGivesScalarBits<Bundle<Lanes2, 3>>(inputs);
    ExpectBundleGivesScalarBits<Bundle<Lanes4, 3>>(inputs);
    ExpectBundleGivesScalarBits<Bundle<Lanes8, 3>>(inputs);
    ExpectBundleGivesScalarBits<Bundle<Bundle<Lanes8, 2>, 3>>(inputs);
  }
}

}  // namespace
