/*
 * Checks the post filter, the two saturators and the DC blocker through their sample step and
 * coefficient call. It covers the zeroed state under silence, what a rate change may and may not
 * touch, the unused slots above each filter's order, worked coefficients and outputs at 48 kHz,
 * and saturators settling to the tanh of a held level over one shared band-pass. It also checks
 * that every lane and bundle form of the waveshapers matches a plain scalar form bit for bit, and
 * that the gains computed from the coefficients match a table. Fresh builds each block as its
 * constructor leaves it, plus coefficients where the type has them. Numerator, Denominator and
 * Histories copy fields into arrays, so whole sets compare in one expectation.
 */
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dsp/DcBlocker.h"
#include "dsp/PostFilter.h"
#include "dsp/SaturatorA.h"
#include "dsp/SaturatorB.h"
#include "dsp_test_support.h"

namespace {

// The highest index of each block's recursion: 4 by default, 3 for PostFilter. For PostFilter the
// slot test checks indices 4 and 5; for the others it checks only 5.
template <typename Block>
constexpr int kOrder = 4;
template <>
constexpr int kOrder<PostFilter> = 3;

// Only b0 to b4 go in; the five-term arrays are what GainDb is given below.
std::array<double, 5> Numerator(const IirBlock& s) {
  return {s.b0, s.b1, s.b2, s.b3, s.b4};
}
std::array<double, 5> Denominator(const IirBlock& s) {
  return {s.a0, s.a1, s.a2, s.a3, s.a4};
}
// For an IirBlock these are the current x and y and five older values of each; the DcBlocker
// overload has just one older value of each.
std::array<double, 12> Histories(const IirBlock& s) {
  return {s.x, s.y, s.x1, s.x2, s.x3, s.x4, s.x5, s.y1, s.y2, s.y3, s.y4, s.y5};
}
std::array<double, 4> Histories(const DcBlocker& s) {
  return {s.x, s.y, s.x1, s.y1};
}

// A block as the plug-in's constructor leaves it, with coefficients for `rate` where it has any.
template <typename Block>
Block Fresh(double rate) {
  Block block;
  // A type without a ComputeCoefficients(rate) member is returned default-constructed, so one
  // helper serves all four block types.
  if constexpr (requires { block.ComputeCoefficients(rate); }) block.ComputeCoefficients(rate);
  return block;
}

// Each input is stepped once, in order, giving one output per input; the signature matches the run
// pointer in the worked-output cases.
template <typename Block>
std::vector<double> RunFresh(double rate, const std::vector<double>& inputs) {
  Block block = Fresh<Block>(rate);
  std::vector<double> outputs;
  for (double input : inputs) outputs.push_back(block.ProcessSample(input));
  return outputs;
}

// The fresh block is returned as an IirBlock, so coefficients of different block types share one
// type and one function-pointer signature.
template <typename Block>
IirBlock CoefficientsAt(double rate) {
  return Fresh<Block>(rate);
}

template <typename Block>
class EveryBlock : public ::testing::Test {};
using EveryBlockType = ::testing::Types<PostFilter, SaturatorA, SaturatorB, DcBlocker>;
TYPED_TEST_SUITE(EveryBlock, EveryBlockType);

// EXPECT_EQ against 0.0 also accepts -0.0, since the two compare equal; any other value in an
// output or a history fails.
TYPED_TEST(EveryBlock, SilenceFromTheZeroedStateStaysExactlyZero) {
  TypeParam block = Fresh<TypeParam>(48000.0);
  for (int step = 0; step < 64; ++step) EXPECT_EQ(block.ProcessSample(0.0), 0.0) << "step " << step;
  for (double value : Histories(block)) EXPECT_EQ(value, 0.0);
}

template <typename Block>
class RecursiveBlock : public ::testing::Test {};
using RecursiveBlocks = ::testing::Types<PostFilter, SaturatorA, SaturatorB>;
TYPED_TEST_SUITE(RecursiveBlock, RecursiveBlocks);

// Seven nonzero inputs first, so the histories are nonzero and a call that cleared or shifted them
// would show.
TYPED_TEST(RecursiveBlock, ARateChangeReplacesOnlyTheCoefficients) {
  TypeParam block = Fresh<TypeParam>(48000.0);
  for (double input : {0.3, -0.7, 0.9, 0.1, -0.2, 0.6, -0.4}) block.ProcessSample(input);
  const auto histories = Histories(block);

  block.ComputeCoefficients(96000.0);
  // The reference is a block built directly at the new rate, so the coefficients must not depend
  // on the rate they replace.
  const IirBlock atNewRate = CoefficientsAt<TypeParam>(96000.0);

  EXPECT_EQ(Histories(block), histories);
  EXPECT_EQ(Numerator(block), Numerator(atNewRate));
  EXPECT_EQ(Denominator(block), Denominator(atNewRate));
}

// SameBits is given the whole block, so calling again at the same rate must reproduce each
// coefficient exactly and leave the state alone.
TYPED_TEST(RecursiveBlock, RepeatingTheCoefficientCallChangesNothing) {
  TypeParam block = Fresh<TypeParam>(44100.0);
  for (double input : {0.5, -0.25, 0.125}) block.ProcessSample(input);
  const TypeParam before = block;
  block.ComputeCoefficients(44100.0);
  EXPECT_TRUE(SameBits(block, before));
}

TYPED_TEST(RecursiveBlock, SlotsBeyondTheFilterOrderStayZero) {
  TypeParam block = Fresh<TypeParam>(96000.0);
  // A sine makes every slot up to the order nonzero, so only the slots above it are expected to
  // stay at zero.
  for (int step = 0; step < 32; ++step) block.ProcessSample(std::sin(0.37 * step));
  // Each row is padded with a zero to six entries; xs[k - 1] holds x_k, while as[k] holds a_k.
  const std::array<double, 6> xs = {block.x1, block.x2, block.x3, block.x4, block.x5, 0.0};
  const std::array<double, 6> ys = {block.y1, block.y2, block.y3, block.y4, block.y5, 0.0};
  const std::array<double, 6> as = {block.a0, block.a1, block.a2, block.a3, block.a4, block.a5};
  const std::array<double, 6> bs = {block.b0, block.b1, block.b2, block.b3, block.b4, block.b5};
  for (int k = kOrder<TypeParam> + 1; k <= 5; ++k) {
    EXPECT_EQ(xs[k - 1], 0.0) << "x" << k;
    EXPECT_EQ(ys[k - 1], 0.0) << "y" << k;
    EXPECT_EQ(as[k], 0.0) << "a" << k;
    EXPECT_EQ(bs[k], 0.0) << "b" << k;
  }
}

TEST(SmallFilters, TheLeadingCoefficientAt48kHzIsTheWorkedValue) {
  struct Case {
    std::string block;
    double a0;
    double expected;
    int digits;  // 0: exact
  };
  const Case cases[] = {
      {"SaturatorA", CoefficientsAt<SaturatorA>(48000.0).a0, 1.0, 0},
      {"SaturatorB", CoefficientsAt<SaturatorB>(48000.0).a0, 1.0, 0},
      {"PostFilter", CoefficientsAt<PostFilter>(48000.0).a0, 1.000432, 7},
  };
  for (const Case& c : cases) {
    // A digit count of 0 means an exact comparison; the saturators' a0 must be exactly 1.0.
    if (c.digits == 0)
      EXPECT_EQ(c.a0, c.expected) << c.block;
    else
      EXPECT_TRUE(MatchesDigits(c.a0, c.expected, c.digits)) << c.block;
  }
}

TEST(SmallFilters, FromTheZeroedStateTheWorkedInputsGiveTheWorkedOutputs) {
  // Three steps up, one down, then silence, fed from the zeroed state at 48 kHz.
  const std::vector<double> five = {0.5, 0.5, 0.5, -0.5, 0.0};
  struct Case {
    std::string block;
    std::vector<double> (*run)(double, const std::vector<double>&);
    std::vector<double> inputs;
    std::vector<double> expected;
    int digits;
  };
  const Case cases[] = {
      {"PostFilter",
       RunFresh<PostFilter>,
       five,
       {6.87799672, 7.95039189, 7.04458711, -5.97393323, -1.86828379},
       9},
      {"SaturatorA",
       RunFresh<SaturatorA>,
       five,
       {0.461204376, 0.431057778, 0.414133132, -0.462245329, 0.0118966113},
       9},
      {"SaturatorB",
       RunFresh<SaturatorB>,
       five,
       {0.460717468, 0.432782539, 0.419455077, -0.462395738, 0.0116371458},
       9},
      {"DcBlocker", RunFresh<DcBlocker>, {1.0, 1.0, 1.0, 0.0}, {1.0, 0.999, 0.998001, -0.002997001}, 15},
  };
  for (const Case& c : cases) {
    const std::vector<double> outputs = c.run(48000.0, c.inputs);
    for (std::size_t n = 0; n < c.expected.size(); ++n)
      EXPECT_TRUE(MatchesDigits(outputs[n], c.expected[n], c.digits)) << c.block << ", sample " << n;
  }
}

// The saturator is returned after the last step, so its y and band-pass fields can be read.
template <typename Saturator>
Saturator HeldAt(double level, double rate, int steps) {
  Saturator saturator = Fresh<Saturator>(rate);
  for (int step = 0; step < steps; ++step) saturator.ProcessSample(level);
  return saturator;
}

TEST(Saturators, AHeldConstantSettlesToItsTanh) {
  struct Case {
    double level;
    double expected;
    int digits;
  };
  const Case cases[] = {
      {0.5, 0.462117157, 9}, {-0.5, -0.462117157, 9}, {0.05, std::tanh(0.05), 15}, {2.0, std::tanh(2.0), 15}};
  for (const Case& c : cases) {
    // 48000 steps at 48 kHz is one second; y must then equal tanh of the level (tanh 0.5 is
    // 0.462117157 to 9 digits), and y1 must have fallen below 1e-12.
    const SaturatorA a = HeldAt<SaturatorA>(c.level, 48000.0, 48000);
    const SaturatorB b = HeldAt<SaturatorB>(c.level, 48000.0, 48000);
    EXPECT_TRUE(MatchesDigits(a.y, c.expected, c.digits)) << "SaturatorA at " << c.level;
    EXPECT_TRUE(MatchesDigits(b.y, c.expected, c.digits)) << "SaturatorB at " << c.level;
    EXPECT_LT(std::fabs(a.y1), 1e-12) << "band-pass output of SaturatorA at " << c.level;
  }
}

TEST(Saturators, BothCurvesShareOneBandPass) {
  // 47999.5 adds a rate that is not a whole number.
  for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 47999.5}) {
    SaturatorA a = Fresh<SaturatorA>(rate);
    SaturatorB b = Fresh<SaturatorB>(rate);
    EXPECT_EQ(Numerator(a), Numerator(b)) << rate;
    EXPECT_EQ(Denominator(a), Denominator(b)) << rate;
    EXPECT_EQ(a.b2, 0.0) << rate;
    // Both saturators get the same input, so y1 to y4 can only differ if the curve's output
    // reached the band-pass state.
    for (int step = 0; step < 200; ++step) {
      const double input = 1.5 * std::sin(0.05 * step) + 0.3 * std::cos(1.7 * step);
      a.ProcessSample(input);
      b.ProcessSample(input);
    }
    const std::array<double, 4> va = {a.y1, a.y2, a.y3, a.y4};
    const std::array<double, 4> vb = {b.y1, b.y2, b.y3, b.y4};
    EXPECT_EQ(va, vb) << rate;
  }
}

// The waveshapers as written, one tanh or atan of a double at a time.
double PlainShapeA(double x, double v) {
  const double v3 = v * v * v;
  return Tanh(x) - (0.6 * Tanh(v3 * v) + 0.7 * Tanh(v3));
}
double PlainShapeB(double x, double v) {
  const double v2 = v * v, v3 = v2 * v;
  // v3·v·v·v·v is v to the seventh power, built by left-to-right multiplication from v³.
  return (Tanh(x) - (0.7 * Tanh(v3) + 0.05 * Tanh(v2))) + 0.6 * Atan(v3 * v * v * v * v);
}

// Each lane of the waveshaper's lane and bundle forms, fed different values, holds the plain form's bits.
template <class Saturator, class V>
void ExpectShapeGivesThePlainBits(double (*plain)(double, double), const std::vector<double>& x,
                                  const std::vector<double>& v) {
  // The number of doubles in V: 1 for double, 8 for Bundle<Lanes4, 2>. With 40049 inputs and n =
  // 8, 5006 groups are checked and the last input is left out.
  constexpr size_t n = sizeof(V) / sizeof(double);
  for (size_t i = 0; i + n <= x.size(); i += n) {
    double out[n];
    StoreLanes(out, Saturator::Shape(LoadLanes<V>(&x[i]), LoadLanes<V>(&v[i])));
    for (size_t k = 0; k < n; ++k)
      ASSERT_TRUE(SameBits(out[k], plain(x[i + k], v[i + k]))) << "x " << x[i + k] << ", v " << v[i + k];
  }
}

TEST(Saturators, EveryLaneFormOfTheWaveshapersGivesThePlainBits) {
  // Inputs of every size the chain meets and beyond, where the powers of v overflow or vanish.
  std::mt19937_64 random(7);
  // Magnitudes from 2^-40 to 2^12, each with a random sign, drawn from a fixed seed.
  std::uniform_real_distribution<double> exponent(-40.0, 12.0);
  std::vector<double> x, v;
  for (int i = 0; i < 40000; ++i) {
    x.push_back(std::exp2(exponent(random)) * ((random() & 1) ? 1.0 : -1.0));
    v.push_back(std::exp2(exponent(random)) * ((random() & 1) ? 1.0 : -1.0));
  }
  // All 49 ordered pairs of these values are added; 1e300 cubed overflows to infinity, which takes
  // the powers of v to their limits.
  const double specials[] = {0.0, -0.0, 1e300, -1e300, INFINITY, -INFINITY, NAN};
  for (double a : specials)
    for (double b : specials) {
      x.push_back(a);
      v.push_back(b);
    }
  ExpectShapeGivesThePlainBits<SaturatorA, double>(PlainShapeA, x, v);
  ExpectShapeGivesThePlainBits<SaturatorA, Lanes2>(PlainShapeA, x, v);
  ExpectShapeGivesThePlainBits<SaturatorA, Lanes8>(PlainShapeA, x, v);
  ExpectShapeGivesThePlainBits<SaturatorA, Bundle<Lanes4, 2>>(PlainShapeA, x, v);
  ExpectShapeGivesThePlainBits<SaturatorB, double>(PlainShapeB, x, v);
  ExpectShapeGivesThePlainBits<SaturatorB, Lanes2>(PlainShapeB, x, v);
  ExpectShapeGivesThePlainBits<SaturatorB, Lanes8>(PlainShapeB, x, v);
  ExpectShapeGivesThePlainBits<SaturatorB, Bundle<Lanes4, 2>>(PlainShapeB, x, v);
  ExpectShapeGivesThePlainBits<SaturatorB, Bundle<Lanes8, 2>>(PlainShapeB, x, v);
}

TEST(SmallFilters, GainsFromTheDigitalCoefficientsMatchTheTable) {
  struct Case {
    std::string block;
    IirBlock (*coefficients)(double);
    double rate;
    std::array<double, 5> gainsDb;  // at 10 Hz, 100 Hz, 1 kHz, 10 kHz, 20 kHz
  };
  const std::array<double, 5> frequencies = {10.0, 100.0, 1000.0, 10000.0, 20000.0};
  // Tolerance is 0.005 dB. At 10 Hz to 1 kHz each block's gains agree at both rates, and they part
  // only near the 48 kHz rate's 24 kHz Nyquist.
  const Case cases[] = {
      {"PostFilter", CoefficientsAt<PostFilter>, 48000.0, {21.16, 23.46, 23.49, 23.47, 23.00}},
      {"PostFilter", CoefficientsAt<PostFilter>, 96000.0, {21.16, 23.46, 23.49, 23.47, 23.40}},
      {"saturator band-pass", CoefficientsAt<SaturatorA>, 48000.0, {-35.32, -15.59, -3.96, -2.89, -24.77}},
      {"saturator band-pass", CoefficientsAt<SaturatorA>, 96000.0, {-35.32, -15.59, -3.96, -2.94, -5.73}},
  };
  for (const Case& c : cases) {
    const IirBlock s = c.coefficients(c.rate);
    const auto b = Numerator(s);
    const auto a = Denominator(s);
    for (std::size_t f = 0; f < frequencies.size(); ++f)
      EXPECT_NEAR(GainDb(b.data(), a.data(), 5, frequencies[f], c.rate), c.gainsDb[f], 0.005)
          << c.block << " at " << c.rate << ", " << frequencies[f] << " Hz";
  }
}

}  // namespace
