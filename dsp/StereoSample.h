// Both channels' samples side by side: channel 0 in lane 0, channel 1 in lane 1. Addition, subtraction,
// multiplication and division act lane by lane with the same IEEE rounding as on one double, and tanh and
// atan are written for lanes, so each lane holds exactly the bits that the one-channel arithmetic gives.
// The signal blocks are written once for a sample type T, double or StereoSample.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dsp/Lanes.h"

using StereoSample = Lanes2;

// Whether a != b in any lane (NaN differs from everything).
inline bool AnyLaneDiffers(double a, double b) {
  return a != b;
}
inline bool AnyLaneDiffers(StereoSample a, StereoSample b) {
  const auto differs = a != b;
  return (differs[0] | differs[1]) != 0;
}

// Whether a and b hold the same bits in every lane.
inline bool SameLanes(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool SameLanes(StereoSample a, StereoSample b) {
  return SameLanes(a[0], b[0]) && SameLanes(a[1], b[1]);
}

// A block's stereo form is made from its two one-channel forms and split back into them. This relies on a
// block type of T having nothing but fields of T (or arrays of them), in the same order for both types.
template <template <class> class Block>
constexpr std::size_t kFieldCount = sizeof(Block<double>) / sizeof(double);

template <template <class> class Block>
Block<StereoSample> Join(const Block<double>& left, const Block<double>& right) {
  constexpr std::size_t n = kFieldCount<Block>;
  static_assert(sizeof(Block<StereoSample>) == n * sizeof(StereoSample), "fields of the sample type only");
  const auto l = std::bit_cast<std::array<double, n>>(left);
  const auto r = std::bit_cast<std::array<double, n>>(right);
  std::array<StereoSample, n> lanes;
  for (std::size_t k = 0; k < n; ++k) lanes[k] = StereoSample{l[k], r[k]};
  return std::bit_cast<Block<StereoSample>>(lanes);
}

template <template <class> class Block>
void Split(const Block<StereoSample>& stereo, Block<double>& left, Block<double>& right) {
  constexpr std::size_t n = kFieldCount<Block>;
  const auto lanes = std::bit_cast<std::array<StereoSample, n>>(stereo);
  std::array<double, n> l, r;
  for (std::size_t k = 0; k < n; ++k) {
    l[k] = lanes[k][0];
    r[k] = lanes[k][1];
  }
  left = std::bit_cast<Block<double>>(l);
  right = std::bit_cast<Block<double>>(r);
}
