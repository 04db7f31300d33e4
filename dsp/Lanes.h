// Lane types: 2, 4 or 8 doubles side by side, each lane computed with the same IEEE operation as one
// double would be. The same code is written once for a type T that is double or one of these, so a lane
// of a vector form holds exactly the bits of the scalar form for that lane's input.
//
// These are the compiler's generic vectors, not intrinsics: in a function built for the baseline (SSE2)
// a 4- or 8-lane operation becomes several 2-lane instructions, in one built for AVX2 or AVX-512 it is
// one instruction. The results are the same either way.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>
#include <utility>

using Lanes2 = double __attribute__((vector_size(2 * sizeof(double))));
using Lanes4 = double __attribute__((vector_size(4 * sizeof(double))));
using Lanes8 = double __attribute__((vector_size(8 * sizeof(double))));

// Inlined into the caller wherever it is, so that a helper runs with the caller's instruction set (the
// second form for lambdas).
#define KAVR_LANE_INLINE inline __attribute__((always_inline))
#define KAVR_LANE_INLINE_LAMBDA __attribute__((always_inline))

template <class T>
constexpr int kLaneCount = sizeof(T) / sizeof(double);

// The 64-bit integer lanes of the same width: the bit patterns of T and the masks comparisons give.
template <class T>
struct LaneIntegerOf;
template <>
struct LaneIntegerOf<double> {
  using Type = std::int64_t;
};
template <>
struct LaneIntegerOf<Lanes2> {
  using Type = std::int64_t __attribute__((vector_size(2 * sizeof(double))));
};
template <>
struct LaneIntegerOf<Lanes4> {
  using Type = std::int64_t __attribute__((vector_size(4 * sizeof(double))));
};
template <>
struct LaneIntegerOf<Lanes8> {
  using Type = std::int64_t __attribute__((vector_size(8 * sizeof(double))));
};
template <class T>
using LaneInteger = typename LaneIntegerOf<T>::Type;

// N independent values of a lane type T computed together: each operation is applied to every one of
// them before the next operation is, so that their N chains of dependent steps run side by side instead
// of one after the other. The functions written for lane types take a bundle as they take T, and each of
// its values holds the bits it would hold computed alone.
template <class T, int N>
struct Bundle {
  T part[N];
};

template <class T>
constexpr bool kIsBundle = false;
template <class T, int N>
constexpr bool kIsBundle<Bundle<T, N>> = true;

template <class T, int N>
struct LaneIntegerOf<Bundle<T, N>> {
  using Type = Bundle<LaneInteger<T>, N>;
};

// f of the parts with the same index of each bundle, as a bundle. Written out rather than looped, so that
// the parts stay in registers.
template <std::size_t i, class F, class... Bundles>
KAVR_LANE_INLINE auto OfParts(F f, const Bundles&... bundles) {
  return f(bundles.part[i]...);
}
template <class F, class T, int N, class... More, std::size_t... i>
KAVR_LANE_INLINE auto EachPart(std::index_sequence<i...>, F f, const Bundle<T, N>& first,
                               const More&... more) {
  return Bundle<decltype(f(first.part[0], more.part[0]...)), N>{{OfParts<i>(f, first, more...)...}};
}
template <class F, class T, int N, class... More>
KAVR_LANE_INLINE auto EachPart(F f, const Bundle<T, N>& first, const More&... more) {
  return EachPart(std::make_index_sequence<N>{}, f, first, more...);
}

// The operators of the lane types, part by part; a plain number stands for itself in every part.
#define KAVR_BUNDLE_OPERATOR(OP)                                                                   \
  template <class T, class U, int N>                                                               \
  KAVR_LANE_INLINE auto operator OP(const Bundle<T, N>& a, const Bundle<U, N>& b) {                \
    return EachPart([](auto x, auto y) KAVR_LANE_INLINE_LAMBDA { return x OP y; }, a, b);          \
  }                                                                                                \
  template <class T, int N, class S>                                                               \
  requires std::is_arithmetic_v<S> KAVR_LANE_INLINE auto operator OP(const Bundle<T, N>& a, S b) { \
    return EachPart([b](auto x) KAVR_LANE_INLINE_LAMBDA { return x OP b; }, a);                    \
  }                                                                                                \
  template <class T, int N, class S>                                                               \
  requires std::is_arithmetic_v<S> KAVR_LANE_INLINE auto operator OP(S a, const Bundle<T, N>& b) { \
    return EachPart([a](auto y) KAVR_LANE_INLINE_LAMBDA { return a OP y; }, b);                    \
  }
KAVR_BUNDLE_OPERATOR(+)
KAVR_BUNDLE_OPERATOR(-)
KAVR_BUNDLE_OPERATOR(*)
KAVR_BUNDLE_OPERATOR(/)
KAVR_BUNDLE_OPERATOR(<)
KAVR_BUNDLE_OPERATOR(>=)
KAVR_BUNDLE_OPERATOR(==)
KAVR_BUNDLE_OPERATOR(!=)
KAVR_BUNDLE_OPERATOR(&)
KAVR_BUNDLE_OPERATOR(|)
KAVR_BUNDLE_OPERATOR(<<)
#undef KAVR_BUNDLE_OPERATOR

template <class T, int N>
KAVR_LANE_INLINE Bundle<T, N> operator-(const Bundle<T, N>& a) {
  return EachPart([](auto x) KAVR_LANE_INLINE_LAMBDA { return -x; }, a);
}

// The same value in every lane.
template <class T>
KAVR_LANE_INLINE constexpr T Splat(double value) {
  if constexpr (std::is_same_v<T, double>)
    return value;
  else if constexpr (kIsBundle<T>)
    return EachPart([value](auto part) KAVR_LANE_INLINE_LAMBDA { return Splat<decltype(part)>(value); }, T{});
  else
    return T{} + value;
}

// Copies rather than std::bit_cast: the undefined-behaviour checker misreads the latter on vector types.
template <class T>
KAVR_LANE_INLINE LaneInteger<T> BitsOf(T x) {
  if constexpr (kIsBundle<T>) {
    return EachPart([](auto part) KAVR_LANE_INLINE_LAMBDA { return BitsOf(part); }, x);
  } else {
    LaneInteger<T> bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    return bits;
  }
}
template <class T>
KAVR_LANE_INLINE T FromBits(LaneInteger<T> bits) {
  if constexpr (kIsBundle<T>) {
    return EachPart(
        [](auto part)
            KAVR_LANE_INLINE_LAMBDA { return FromBits<std::remove_cvref_t<decltype(T{}.part[0])>>(part); },
        bits);
  } else {
    T x;
    __builtin_memcpy(&x, &bits, sizeof x);
    return x;
  }
}
// mask ? a : b lane by lane; a mask is what a comparison gives (bool, or all ones / all zeros per lane).
KAVR_LANE_INLINE double Select(bool mask, double a, double b) {
  return mask ? a : b;
}
template <class T>
requires(!std::is_same_v<T, double> && !kIsBundle<T>) KAVR_LANE_INLINE T
    Select(LaneInteger<T> mask, T a, T b) {
  return mask ? a : b;
}
template <class M, class T, int N>
KAVR_LANE_INLINE Bundle<T, N> Select(const Bundle<M, N>& mask, const Bundle<T, N>& a, const Bundle<T, N>& b) {
  return EachPart([](auto m, auto x, auto y) KAVR_LANE_INLINE_LAMBDA { return Select(m, x, y); }, mask, a, b);
}

// a and not b, for masks.
KAVR_LANE_INLINE bool AndNot(bool a, bool b) {
  return a && !b;
}
template <class M>
KAVR_LANE_INLINE M AndNot(M a, M b) {
  if constexpr (kIsBundle<M>)
    return EachPart([](auto x, auto y) KAVR_LANE_INLINE_LAMBDA { return AndNot(x, y); }, a, b);
  else
    return a & ~b;
}

constexpr std::int64_t kSignBit = std::int64_t(0x8000000000000000ull);

template <class T>
KAVR_LANE_INLINE T Abs(T x) {
  return FromBits<T>(BitsOf(x) & ~kSignBit);
}

// |magnitude| with the sign of `sign`, for a magnitude whose sign bit is clear.
template <class T>
KAVR_LANE_INLINE T WithSignOf(T magnitude, T sign) {
  return FromBits<T>(BitsOf(magnitude) | (BitsOf(sign) & kSignBit));
}

// Loads and stores of a lane type from doubles in memory (or from lane values, whose doubles follow one
// another), without any alignment.
template <class T>
KAVR_LANE_INLINE T LoadLanes(const void* p) {
  T v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
KAVR_LANE_INLINE void StoreLanes(void* p, T v) {
  __builtin_memcpy(p, &v, sizeof v);
}
