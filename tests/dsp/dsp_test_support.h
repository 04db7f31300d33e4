// Helpers shared by the signal-block tests: digit-wise comparison, responses from digital coefficients,
// bitwise equality of plain state.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstring>
#include <numbers>

// True when `actual` rounds to `expected` written with `digits` significant digits.
inline ::testing::AssertionResult MatchesDigits(double actual, double expected, int digits) {
  const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - (digits - 1));
  if (std::fabs(actual - expected) <= 0.5 * unit * (1.0 + 1e-9)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not "
                                       << ::testing::PrintToString(expected) << " to " << digits << " digits";
}

// Gain in dB of B(z)/A(z) on the unit circle, z = e^{jω}, ω = 2π·frequency/rate; b[k] and a[k] belong to
// z^-k.
inline double GainDb(const double* b, const double* a, std::size_t count, double frequency, double rate) {
  const std::complex<double> zInverse = std::polar(1.0, -2.0 * std::numbers::pi * frequency / rate);
  std::complex<double> numerator = 0.0, denominator = 0.0, power = 1.0;
  for (std::size_t k = 0; k < count; ++k) {
    numerator += b[k] * power;
    denominator += a[k] * power;
    power *= zInverse;
  }
  return 20.0 * std::log10(std::abs(numerator / denominator));
}

template <typename T>
bool SameBits(const T& left, const T& right) {
  return std::memcmp(&left, &right, sizeof(T)) == 0;
}
