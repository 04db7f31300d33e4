// The chain's own hyperbolic tangent: tanh(x) = -t / (t + 2) with t = expm1(-2|x|) below |x| = 1, and
// 1 - 2 / (t + 2) with t = expm1(2|x|) above, the sign of x put back; 1 from |x| = 22 on, x itself below
// 2^-55. expm1 is the classical one: r = y - k ln2 with |r| <= ln2 / 2, a rational approximation on r
// with the correction term c of the reduction, and 2^k put back.
//
// Written once for a lane type (see Lanes.h): every branch of the method is computed and the lane's own
// chosen, so a 2-, 4- or 8-lane form gives in each lane the bits of the scalar form, on every machine.
// There is no fused multiply-add in it.
//
// The method and its constants follow the freely distributable mathematical library that carries this
// notice:
//   Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved.
//   Developed at SunPro, a Sun Microsystems, Inc. business.
//   Permission to use, copy, modify, and distribute this software is freely granted, provided that this
//   notice is preserved.
#pragma once

#include "dsp/Lanes.h"

namespace tanh_detail {

constexpr double kLn2Hi = 6.93147180369123816490e-01;  // ln 2 with 32 trailing zero bits: k ln2Hi is exact
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
// The rational approximation's coefficients, in hxs = r^2 / 2.
constexpr double kQ1 = -3.33333333333331316428e-02;
constexpr double kQ2 = 1.58730158725481460165e-03;
constexpr double kQ3 = -7.93650757867487942473e-05;
constexpr double kQ4 = 4.00821782732936239552e-06;
constexpr double kQ5 = -2.01099218183624371326e-07;
static_assert(std::bit_cast<std::uint64_t>(kLn2Hi) == 0x3fe62e42fee00000);
static_assert(std::bit_cast<std::uint64_t>(kLn2Lo) == 0x3dea39ef35793c76);
static_assert(std::bit_cast<std::uint64_t>(kInvLn2) == 0x3ff71547652b82fe);
static_assert(std::bit_cast<std::uint64_t>(kQ1) == 0xbfa11111111110f4);
static_assert(std::bit_cast<std::uint64_t>(kQ2) == 0x3f5a01a019fe5585);
static_assert(std::bit_cast<std::uint64_t>(kQ3) == 0xbf14ce199eaadbb7);
static_assert(std::bit_cast<std::uint64_t>(kQ4) == 0x3ed0cfca86e65239);
static_assert(std::bit_cast<std::uint64_t>(kQ5) == 0xbe8afdb76e09c32d);

// Adding this rounds a value below 2^51 in magnitude to a whole number, which then stands in the low bits.
constexpr double kRoundingShift = 0x1.8p52;

// expm1(y) for y in [-2, 0] or [2, 44], the arguments tanh gives it: k = round(y / ln2) is then -3 to 0
// or 3 to 64. From k = 57 on the result is only accurate enough for tanh, which rounds to 1 there.
template <class T>
KAVR_LANE_INLINE T Expm1(T y) {
  const T shifted = y * kInvLn2 + kRoundingShift;
  const T kd = shifted - kRoundingShift;
  const LaneInteger<T> k = BitsOf(shifted) - BitsOf(Splat<T>(kRoundingShift));
  const T hi = y - kd * kLn2Hi;
  const T lo = kd * kLn2Lo;
  const T x = hi - lo;
  const T c = (hi - x) - lo;  // what rounding x lost

  const T hfx = 0.5 * x;
  const T hxs = x * hfx;
  // 1 + hxs Q1 + ... + hxs^5 Q5, in pairs of terms so that fewer steps wait on one another.
  const T hxs2 = hxs * hxs;
  const T r1 = (1.0 + hxs * kQ1) + hxs2 * ((kQ2 + hxs * kQ3) + hxs2 * (kQ4 + hxs * kQ5));
  const T t = 3.0 - r1 * hfx;
  const T e = hxs * ((r1 - t) / (6.0 - x * t));

  // 2^k put back. With c = 0 at k = 0, x - ec is x - (x e - hxs).
  const T ec = (x * (e - c) - c) - hxs;
  const T twoToK = FromBits<T>((k + 1023) << 52);
  const T twoToMinusK = FromBits<T>((1023 - k) << 52);
  const T atZero = x - ec;
  const T atMinusOne = 0.5 * (x - ec) - 0.5;
  const T below = (1.0 - (ec - x)) * twoToK - 1.0;           // k <= -2: exp(y) - 1 is enough
  const T near = ((1.0 - twoToMinusK) - (ec - x)) * twoToK;  // k < 20: 1 - 2^-k is exact
  // From k = 20 on. Beyond k = 56, where 2^-k no longer counts, tanh rounds to 1 whatever t is.
  const T far = ((x - (ec + twoToMinusK)) + 1.0) * twoToK;
  const T negative = Select(kd == Splat<T>(0.0), atZero, Select(kd == Splat<T>(-1.0), atMinusOne, below));
  return Select(kd < Splat<T>(1.0), negative, Select(kd < Splat<T>(20.0), near, far));
}

}  // namespace tanh_detail

// tanh, lane by lane. NaN gives NaN, ±inf gives ±1, ±0 gives ±0.
template <class T>
KAVR_LANE_INLINE T TanhOf(T x) {
  const T a = Abs(x);
  const auto belowOne = a < Splat<T>(1.0);
  const auto belowSaturation = a < Splat<T>(22.0);  // false for NaN
  const T bounded = Select(belowSaturation, a, Splat<T>(22.0));
  const T t = tanh_detail::Expm1(Select(belowOne, -2.0 * bounded, 2.0 * bounded));
  const T q = Select(belowOne, -t, Splat<T>(2.0)) / (t + 2.0);
  T magnitude = Select(belowOne, q, 1.0 - q);
  magnitude = Select(a < Splat<T>(0x1p-55), a, magnitude);
  magnitude = Select(belowSaturation, magnitude, Splat<T>(1.0));
  return Select(x != x, x + x, WithSignOf(magnitude, x));
}

inline double Tanh(double x) {
  return TanhOf(x);
}
