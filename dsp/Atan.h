// The chain's own arc tangent, the classical method: |x| is reduced by one of the identities
//   atan(x) = atan(c) + atan((x - c) / (1 + c x))   for c = 1/4, 1/2, 1, 3/2 (from 1/8, 7/16, 11/16, 19/16),
//   atan(x) = pi/2 - atan(1/x)                      from 39/16 on,
// the reduced argument goes through an odd polynomial of degree 25, and the sign of x is put back. The
// reduction at 1/8 and the refitted polynomial make it as accurate as a correctly rounding library's:
// within 0.51 units in the last place.
//
// Written once for a lane type (see Lanes.h): every reduction is formed as one quotient whose numerator
// and denominator each lane chooses, so a 2-, 4- or 8-lane form gives in each lane the bits of the scalar
// form, on every machine. There is no fused multiply-add in it.
//
// The method and its constants follow the freely distributable mathematical library that carries this
// notice:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely granted, provided that this
//   notice is preserved.
#pragma once

#include "dsp/Lanes.h"

namespace atan_detail {

// atan(1/4), atan(1/2), atan(1), atan(3/2), atan(inf) = pi/2, each as the nearest double and the rest.
constexpr double kHigh[5] = {2.4497866312686414e-01, 4.63647609000806093515e-01, 7.85398163397448278999e-01,
                             9.82793723247329054082e-01, 1.57079632679489655800e+00};
constexpr double kLow[5] = {1.0698755618734451e-17, 2.26987774529616870924e-17, 3.06161699786838301793e-17,
                            1.39033110312309984516e-17, 6.12323399573676603587e-17};
// The polynomial: atan(r) = r - r (T0 z + T1 z^2 + ... + T11 z^12), z = r^2, fitted to atan for |r| up to
// 0.41 with T0 as a sum of two doubles (its rounding would otherwise be the largest error).
constexpr double kT[12] = {0.3333333333333333,    -0.1999999999999982,  0.1428571428566423,
                           -0.11111111105586546,  0.09090908775051404,  -0.07692297000985325,
                           0.06666436180022643,   -0.05879059456206859, 0.052314195296644675,
                           -0.045560165735688864, 0.03468484669917052,  -0.016412995839625924};
constexpr double kT0Low = 1.7453431372238192e-17;
static_assert(std::bit_cast<std::uint64_t>(kHigh[0]) == 0x3fcf5b75f92c80dd);
static_assert(std::bit_cast<std::uint64_t>(kHigh[1]) == 0x3fddac670561bb4f);
static_assert(std::bit_cast<std::uint64_t>(kHigh[2]) == 0x3fe921fb54442d18);
static_assert(std::bit_cast<std::uint64_t>(kHigh[3]) == 0x3fef730bd281f69b);
static_assert(std::bit_cast<std::uint64_t>(kHigh[4]) == 0x3ff921fb54442d18);
static_assert(std::bit_cast<std::uint64_t>(kLow[0]) == 0x3c68ab6e3cf7afbd);
static_assert(std::bit_cast<std::uint64_t>(kLow[1]) == 0x3c7a2b7f222f65e2);
static_assert(std::bit_cast<std::uint64_t>(kLow[2]) == 0x3c81a62633145c07);
static_assert(std::bit_cast<std::uint64_t>(kLow[3]) == 0x3c7007887af0cbbd);
static_assert(std::bit_cast<std::uint64_t>(kLow[4]) == 0x3c91a62633145c07);

}  // namespace atan_detail

namespace atan_detail {

// a + b = sum + error exactly.
template <class T>
KAVR_LANE_INLINE void TwoSum(T a, T b, T& sum, T& error) {
  sum = a + b;
  const T bPart = sum - a;
  error = (a - (sum - bPart)) + (b - bPart);
}

// a = high + low, each half with at most 26 significant bits, so that products of halves are exact.
template <class T>
KAVR_LANE_INLINE void Split(T a, T& high, T& low) {
  const T c = 134217729.0 * a;  // 2^27 + 1
  high = c - (c - a);
  low = a - high;
}

// a b - p exactly, for p = a b rounded.
template <class T>
KAVR_LANE_INLINE T ProductError(T a, T b, T p) {
  T ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  return ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Which of the reductions each lane takes, by the magnitude a.
template <class T>
struct Ranges {
  using Mask = decltype(T{} < T{});
  KAVR_LANE_INLINE explicit Ranges(T a)
      : reduced(a >= Splat<T>(0.125)),
        upToQuarter(a < Splat<T>(0.4375)),    // reduced about 1/4
        upToHalf(a < Splat<T>(0.6875)),       // about 1/2
        upToOne(a < Splat<T>(1.1875)),        // about 1
        upToOneHalf(a < Splat<T>(2.4375)) {}  // about 3/2, beyond that about infinity

  // The value of each lane's case.
  KAVR_LANE_INLINE T Choose(T below, T quarter, T half, T one, T oneHalf, T infinity) const {
    return Select(
        reduced,
        Select(upToQuarter, quarter,
               Select(upToHalf, half, Select(upToOne, one, Select(upToOneHalf, oneHalf, infinity)))),
        below);
  }
  KAVR_LANE_INLINE T Constants(double below, double quarter, double half, double one, double oneHalf,
                               double infinity) const {
    return Choose(Splat<T>(below), Splat<T>(quarter), Splat<T>(half), Splat<T>(one), Splat<T>(oneHalf),
                  Splat<T>(infinity));
  }

  Mask reduced, upToQuarter, upToHalf, upToOne, upToOneHalf;
};

}  // namespace atan_detail

// atan, lane by lane. NaN gives NaN, ±inf gives ±pi/2, ±0 gives ±0.
//
// The reduced argument is carried as q + delta, q = numerator / denominator rounded and delta the
// quotient's remainder over the denominator (the denominator itself as an exact sum of two), and the
// result is summed as atan(c) + q exactly before the small terms are added: the only rounding that counts
// is the last one.
template <class T>
KAVR_LANE_INLINE T AtanOf(T x) {
  using namespace atan_detail;
  const T a = Abs(x);
  const Ranges<T> ranges(a);
  // Every numerator is exact: 4a - 1, 2a - 1, a - 1 and a - 1.5 lose nothing in their ranges.
  const T numerator = ranges.Choose(a, 4.0 * a - 1.0, 2.0 * a - 1.0, a - 1.0, a - 1.5, Splat<T>(-1.0));
  // The denominator as an exact sum: 1, 4 + a, 2 + a, a + 1, 1 + 1.5 a, a.
  T halfSum, halfError;
  TwoSum(a, 0.5 * a, halfSum, halfError);  // 1.5 a
  T sumHigh, sumError;
  TwoSum(ranges.Constants(0.0, 4.0, 2.0, 1.0, 1.0, 0.0), ranges.Choose(Splat<T>(1.0), a, a, a, halfSum, a),
         sumHigh, sumError);
  const T denominator = sumHigh;
  const T denominatorLow =
      sumError + Select(AndNot(ranges.upToOneHalf, ranges.upToOne), halfError, Splat<T>(0.0));

  const T q = numerator / denominator;
  const T product = q * denominator;
  const T remainder = (numerator - product) - ProductError(q, denominator, product);
  const T delta = (remainder - q * denominatorLow) / denominator;

  // atan(q) = q - q (z T0 + z w (T2 + w (T4 + ...)) + w (T1 + w (T3 + ...))), w = z^2. The leading
  // product q z T0 is formed with the rounding errors of z and of z T0.
  const T z = q * q;
  const T zError = ProductError(q, q, z);
  const T w = z * z;
  const T s1Rest = z * (w * (kT[2] + w * (kT[4] + w * (kT[6] + w * (kT[8] + w * kT[10])))));
  const T s2 = w * (kT[1] + w * (kT[3] + w * (kT[5] + w * (kT[7] + w * (kT[9] + w * kT[11])))));
  const T m = z * kT[0];
  const T mError = (ProductError(z, Splat<T>(kT[0]), m) + zError * kT[0]) + z * kT0Low;
  const T cube = q * m;  // about q^3 / 3
  const T cubeError = ProductError(q, m, cube);
  const T tail = cubeError + q * (mError + (s1Rest + s2));

  const T high = ranges.Constants(0.0, kHigh[0], kHigh[1], kHigh[2], kHigh[3], kHigh[4]);
  const T low = ranges.Constants(0.0, kLow[0], kLow[1], kLow[2], kLow[3], kLow[4]);
  T lead, leadError, body, bodyError;
  TwoSum(high, q, lead, leadError);
  TwoSum(lead, -cube, body, bodyError);
  T magnitude = body + (bodyError + (leadError + ((low + (delta - delta * z)) - tail)));
  magnitude = Select(a < Splat<T>(0x1p-27), a, magnitude);                            // atan(x) rounds to x
  magnitude = Select(a < Splat<T>(0x1p66), magnitude, Splat<T>(kHigh[4] + kLow[4]));  // and to pi/2
  return Select(x != x, x + x, WithSignOf(magnitude, x));
}

// Eight lanes as two halves of four: on CPUs with AVX-512 the eight-lane form is slower than twice the
// four-lane one (its many selects), and the lanes do not depend on one another. A bundle of eight-lane
// values is a bundle of twice as many halves.
namespace atan_detail {

template <int N, std::size_t... half, std::size_t... whole>
KAVR_LANE_INLINE Bundle<Lanes8, N> InHalves(const Bundle<Lanes8, N>& x, std::index_sequence<half...>,
                                            std::index_sequence<whole...>) {
  const Bundle<Lanes4, 2 * N> halves = AtanOf(Bundle<Lanes4, 2 * N>{
      {(half % 2 == 0 ? __builtin_shufflevector(x.part[half / 2], x.part[half / 2], 0, 1, 2, 3)
                      : __builtin_shufflevector(x.part[half / 2], x.part[half / 2], 4, 5, 6, 7))...}});
  return {{__builtin_shufflevector(halves.part[2 * whole], halves.part[2 * whole + 1], 0, 1, 2, 3, 4, 5, 6,
                                   7)...}};
}

}  // namespace atan_detail

template <int N>
KAVR_LANE_INLINE Bundle<Lanes8, N> AtanOf(const Bundle<Lanes8, N>& x) {
  return atan_detail::InHalves(x, std::make_index_sequence<2 * N>{}, std::make_index_sequence<N>{});
}
template <>
KAVR_LANE_INLINE Lanes8 AtanOf(Lanes8 x) {
  return AtanOf(Bundle<Lanes8, 1>{{x}}).part[0];
}

inline double Atan(double x) {
  return AtanOf(x);
}
