// The inputs the lane-math tests feed the chain's own tanh and atan: values spread over every magnitude
// from a fixed seed, and the edges of every branch of each method.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "dsp/Atan.h"
#include "dsp/Tanh.h"
#include "dsp_test_support.h"

namespace lane_math_inputs {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kMinNormal = std::numeric_limits<double>::min();
inline constexpr double kTrueMin = std::numeric_limits<double>::denorm_min();

// The error of v in units in the last place of the double nearest the reference.
inline double UlpError(double v, long double reference) {
  const double nearest = double(reference);
  int exponent;
  std::frexp(nearest, &exponent);
  const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
  return double(std::fabs((long double)v - reference) / ulp);
}

// Inputs from a fixed seed: half spread over magnitudes 2^-60 to 2^highExponent, half uniform within
// ±linear, each of either sign.
inline std::vector<double> Inputs(unsigned seed, double highExponent, double linear, int count) {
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

inline std::vector<Function> Functions() {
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

// The first `count` inputs of a function, its edges and both NaNs, shuffled so that every edge stands next
// to every kind of neighbour.
inline std::vector<double> ShuffledInputs(const Function& f, size_t count, unsigned seed) {
  std::vector<double> inputs(f.inputs.begin(), f.inputs.begin() + std::ptrdiff_t(count));
  inputs.insert(inputs.end(), f.edges.begin(), f.edges.end());
  inputs.push_back(kNaN);
  inputs.push_back(-kNaN);
  std::mt19937 random(seed);
  std::shuffle(inputs.begin(), inputs.end(), random);
  return inputs;
}

}  // namespace lane_math_inputs
