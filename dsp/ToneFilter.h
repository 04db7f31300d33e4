// Two-control tone stage: a fourth-order prototype H(p) = N(p)/D(p), N = N0 + N1 p + ... + N4 p^4 and
// D = D0 + D1 p + ... + D4 p^4, each Ni and Di a polynomial in L (smoothed 1 - low) and H (smoothed high),
// made digital by p = F (1 - z^-1) / (1 + z^-1) without prewarping; a0 stays in the recursion.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "dsp/StereoSample.h"

// F and its powers, in lanes of V.
template <class V>
struct ToneRateTerms {
  V f{}, f2{}, f3{}, f4{};
};

// The digital coefficients for one pair of smoothed controls (or, in lanes of V, for several side by side);
// a[0] divides both sums of the recursion.
template <class V>
struct ToneCoefficients {
  std::array<V, 5> a;
  std::array<V, 5> b;
};

// T is the sample type: double for one channel, StereoSample for both side by side.
template <class T>
struct ToneFilterOf {
  // One row per term of the prototype's coefficients, in the order 1, L, H, L², L·H, H², L²·H, L·H², L²·H²:
  // its constant in D0..D4 and in N0..N4. A zero means the term does not occur; it adds an exact +0.
  struct Term {
    double d[5];
    double n[5];
  };
  static constexpr Term kTerms[9] = {
      {{1.89165938612305e-06, 5.84773317653659e-09, 3.81609719800236e-12, 6.60286127569399e-16, 0.0},
       {1.5815512900373e-06, 9.9677425108649e-10, 2.48184471026959e-13, 0.0, 0.0}},  // 1
      {{0.0, 1.11887001067737e-08, 1.38603283669398e-11, 4.14900946506348e-15, 3.10334479957618e-19},
       {-1.55054048042873e-06, 5.05476196619765e-10, 1.13415697533877e-12, 1.16646701382671e-16, 0.0}},  // L
      {{0.0, 5.61822837678545e-09, 6.82169587607501e-12, 1.74594889501524e-15, 0.0},
       {0.0, 4.69720733141079e-09, 3.24125726288252e-12, 8.19008754388966e-16, 0.0}},  // H
      {{0.0, -1.36447562277728e-08, -1.66212915750803e-11, -4.74326697987594e-15, -3.10334479957618e-19},
       {0.0, -1.24043238434298e-09, -1.35752299926304e-12, -1.16646701382671e-16, 0.0}},  // L²
      {{0.0, 0.0, 1.95228830988068e-11, 9.39637950771837e-15, 8.20595980657162e-19},
       {0.0, -4.60510522687332e-09, 1.47087060946334e-12, 3.72011206873759e-15,
        3.84934114562814e-19}},  // L·H
      {{0.0, 0.0, -2.060017071488e-12, -1.74594889501524e-15, 0.0},
       {0.0, 0.0, -1.72230935485062e-12, -1.58722626819567e-16, 0.0}},  // H²
      {{0.0, 0.0, -2.38083940229351e-11, -1.09677335132321e-14, -8.20595980657162e-19},
       {0.0, 0.0, -3.85293803981734e-12, -4.45721994768766e-15, -3.84934114562814e-19}},  // L²·H
      {{0.0, 0.0, 0.0, -7.15839046956248e-15, -8.20595980657162e-19},
       {0.0, 0.0, 1.68853858318688e-12, -6.50762769960225e-16, -7.45996346051965e-20}},  // L·H²
      {{0.0, 0.0, 0.0, 8.72974447507619e-15, 8.20595980657162e-19},
       {0.0, 0.0, 0.0, 7.93613134097836e-16, 7.45996346051965e-20}},  // L²·H²
  };

  static constexpr double kMinRate = 1.0;
  static constexpr double kMaxRate = 192000.0;
  static constexpr double kControlPole = 0.993;
  static constexpr double kControlWeight = 0.007000000000000006;
  static_assert(kControlWeight == 1.0 - kControlPole,
                "the weight is the complement formed in double precision");

  // F and its powers: exact up to F³ for a whole F up to 192000, F⁴ rounded once.
  using RateTerms = ToneRateTerms<T>;
  using Coefficients = ToneCoefficients<T>;

  T clampedRate{};
  RateTerms rateTerms;
  T smoothedLowComplement{};
  T smoothedHigh{};
  T w1{}, w2{}, w3{}, w4{};  // recursion history, w1 newest

  // The coefficients last formed, and the controls and rate they were formed for. Once the controls have
  // settled, the same L and H give the same coefficients, so they are formed again only when L, H or the
  // rate change: the samples are the same as forming them in every call.
  Coefficients lastCoefficients{};
  T lastLowComplement = Splat<T>(std::numeric_limits<double>::quiet_NaN());
  T lastHigh = Splat<T>(std::numeric_limits<double>::quiet_NaN());

  // Reads and writes only the rate fields, so the caller may repeat it before every sample. Clamping before
  // the truncation toward zero gives the same whole rate as truncating first, and keeps the conversion
  // defined for rates beyond the 32-bit range.
  void ComputeCoefficients(double rate) {
    const double atLeastMin = rate > kMinRate ? rate : kMinRate;
    const double bounded = atLeastMin < kMaxRate ? atLeastMin : kMaxRate;
    const T f = Splat<T>(static_cast<double>(static_cast<std::int32_t>(bounded)));
    if (AnyLaneDiffers(f, clampedRate)) lastHigh = Splat<T>(std::numeric_limits<double>::quiet_NaN());
    clampedRate = f;
    rateTerms.f = f;
    rateTerms.f2 = f * f;
    rateTerms.f3 = rateTerms.f2 * f;
    rateTerms.f4 = rateTerms.f3 * f;
  }

  // The coefficients are aₖ = Σᵢ mᵢₖ·Dᵢ·Fⁱ and bₖ = Σᵢ mᵢₖ·Nᵢ·Fⁱ, mᵢₖ the coefficient of z^-k in
  // (1 - z^-1)^i (1 + z^-1)^(4-i). Only Fⁱ can leave the per-sample work without changing a rounding:
  // spreading Fⁱ over the terms of Dᵢ would round differently.
  Coefficients CoefficientsFor(T l, T h) const { return CoefficientsAt(l, h, rateTerms); }

  // The same for lanes of controls and rate terms side by side: V is T or any lane type.
  template <class V>
  KAVR_LANE_INLINE static ToneCoefficients<V> CoefficientsAt(V l, V h, const ToneRateTerms<V>& r) {
    const V l2 = l * l;
    const V h2 = h * h;
    const V terms[9] = {Splat<V>(1.0), l, h, l2, l * h, h2, l2 * h, l * h2, l2 * h2};
    V d[5] = {};
    V n[5] = {};
    // Unrolled, the ten sums stay in registers instead of going through memory.
#pragma GCC unroll 9
    for (int t = 0; t < 9; ++t) {
#pragma GCC unroll 5
      for (int i = 0; i < 5; ++i) {
        d[i] = d[i] + kTerms[t].d[i] * terms[t];
        n[i] = n[i] + kTerms[t].n[i] * terms[t];
      }
    }
    return {Digitise(d, r), Digitise(n, r)};
  }

  // Σᵢ mᵢₖ·Pᵢ·Fⁱ for k = 0..4, i ascending; the zero multipliers are left out. Pᵢ·Fⁱ is shared by the five
  // sums because the multipliers ±1, ±2 and ±4 scale exactly; 6·P₄ is formed before the product, as written.
  template <class V>
  KAVR_LANE_INLINE static std::array<V, 5> Digitise(const V (&p)[5], const ToneRateTerms<V>& r) {
    const V p1 = p[1] * r.f, p2 = p[2] * r.f2, p3 = p[3] * r.f3, p4 = p[4] * r.f4;
    return {p[0] + p1 + p2 + p3 + p4,                     //
            4.0 * p[0] + 2.0 * p1 - 2.0 * p3 - 4.0 * p4,  //
            6.0 * p[0] - 2.0 * p2 + (6.0 * p[4]) * r.f4,  //
            4.0 * p[0] - 2.0 * p1 + 2.0 * p3 - 4.0 * p4,  //
            p[0] - p1 + p2 - p3 + p4};
  }

  // Needs one ComputeCoefficients before the first call. low must lie in (0, 1), high in [0, 1].
  T ProcessSample(T x, T low, T high) {
    smoothedLowComplement = NextLowComplement(low);
    smoothedHigh = NextHigh(high);
    if (AnyLaneDiffers(smoothedLowComplement, lastLowComplement) || AnyLaneDiffers(smoothedHigh, lastHigh)) {
      lastCoefficients = CoefficientsFor(smoothedLowComplement, smoothedHigh);
      lastLowComplement = smoothedLowComplement;
      lastHigh = smoothedHigh;
    }
    return ProcessSettledSample(x);
  }

  // Whether the controls have settled on these low and high values: a call with them leaves the smoothed
  // controls as they are, and the coefficients last formed are theirs. Every further call with the same
  // values is then ProcessSettledSample.
  bool HasSettledOn(T low, T high) const {
    return SameLanes(NextLowComplement(low), smoothedLowComplement) &&
           SameLanes(NextHigh(high), smoothedHigh) && SameLanes(lastLowComplement, smoothedLowComplement) &&
           SameLanes(lastHigh, smoothedHigh);
  }

  // ProcessSample for controls that have settled: the recursion alone, with the coefficients last formed.
  T ProcessSettledSample(T x) {
    return ProcessSampleWith(lastCoefficients, x);
  }

  // The recursion alone, with coefficients formed beforehand for this sample's smoothed controls.
  KAVR_LANE_INLINE T ProcessSampleWith(const Coefficients& c, T x) {
    const T w = x - (c.a[1] * w1 + c.a[2] * w2 + c.a[3] * w3 + c.a[4] * w4) / c.a[0];
    const T out = (c.b[0] * w + c.b[1] * w1 + c.b[2] * w2 + c.b[3] * w3 + c.b[4] * w4) / c.a[0];
    w4 = w3;
    w3 = w2;
    w2 = w1;
    w1 = w;
    return out;
  }

  // The smoothed controls of the next sample, from those of this one.
  KAVR_LANE_INLINE static T NextLowComplement(T smoothed, T low) {
    return (1.0 - low) * kControlWeight + smoothed * kControlPole;
  }
  KAVR_LANE_INLINE static T NextHigh(T smoothed, T high) {
    return high * kControlWeight + smoothed * kControlPole;
  }

 private:
  T NextLowComplement(T low) const {
    return NextLowComplement(smoothedLowComplement, low);
  }
  T NextHigh(T high) const {
    return NextHigh(smoothedHigh, high);
  }
};
using ToneFilter = ToneFilterOf<double>;
