/*
 * Checks ToneFilter against LiteralToneFilter, which forms each coefficient from
 * ToneFilter::kTerms on every sample with the sums in a fixed order; the block must give the same
 * bits for coefficients, outputs, smoothed controls and history. It also covers truncation and
 * clamping of the rate, coefficient calls that leave the signal state alone, and worked impulse
 * responses and control movement from construction and after settling. Further tests check the
 * settled fast path against full calls, and gains from the coefficients against a table, against a
 * measured sine, and across rates at zero and Nyquist. AtRate, Impulse, History and SettledGainDb
 * are the shared helpers; Impulse moves the filter's state, so a test that reuses the filter sees
 * that movement.
 */
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>

#include "dsp/ToneFilter.h"
#include "dsp_test_support.h"

namespace {

// The filter as the formulas read, with nothing taken out of the per-sample work: Dᵢ and Nᵢ summed over
// the terms that occur, aₖ = Σᵢ mᵢₖ·Dᵢ·Fⁱ and bₖ = Σᵢ mᵢₖ·Nᵢ·Fⁱ. The block must give the same bits.
struct LiteralToneFilter {
  // mᵢₖ, the coefficient of z^-k in (1 - z^-1)^i (1 + z^-1)^(4-i); row k, column i.
  static constexpr double kM[5][5] = {
      {1, 1, 1, 1, 1}, {4, 2, 0, -2, -4}, {6, 0, -2, 0, 6}, {4, -2, 0, 2, -4}, {1, -1, 1, -1, 1},
  };

  // f is the clamped rate, l and h are the smoothed low complement and high control, and w1 to w4
  // are the recursion's past w values, newest first.
  double f = 0.0, l = 0.0, h = 0.0, w1 = 0.0, w2 = 0.0, w3 = 0.0, w4 = 0.0;

  void ComputeCoefficients(double rate) {
    // The int32 cast truncates toward zero before clamping to [1, 192000]: 32000.5 becomes 32000,
    // and 0.5 becomes 0 and is then raised to 1.
    const double r = static_cast<double>(static_cast<std::int32_t>(rate));
    f = r > 1.0 ? r : 1.0;
    f = f < 192000.0 ? f : 192000.0;
  }

  // For each power i, d[i] and n[i] take table terms t = 0 to 8 in order; a floating sum depends
  // on that order, so the block must add in the same one.
  static ToneFilter::Coefficients Coefficients(double l, double h, double f) {
    const double terms[9] = {1.0, l, h, l * l, l * h, h * h, (l * l) * h, l * (h * h), (l * l) * (h * h)};
    // Each power is a left-to-right product of f, such as (f·f)·f for f³.
    const double powers[5] = {1.0, f, f * f, f * f * f, f * f * f * f};
    double d[5], n[5];
    for (int i = 0; i < 5; ++i) {
      bool firstD = true, firstN = true;
      for (int t = 0; t < 9; ++t) {
        const double cd = ToneFilter::kTerms[t].d[i], cn = ToneFilter::kTerms[t].n[i];
        // A zero table entry adds nothing. The first nonzero product starts the sum instead of 0.0
        // + product, which would turn a -0.0 product into +0.0.
        if (cd != 0.0) {
          d[i] = firstD ? cd * terms[t] : d[i] + cd * terms[t];
          firstD = false;
        }
        if (cn != 0.0) {
          n[i] = firstN ? cn * terms[t] : n[i] + cn * terms[t];
          firstN = false;
        }
      }
    }
    ToneFilter::Coefficients c;
    // Each coefficient starts from the i = 0 term and adds i = 1 to 4 in turn, each term rounded
    // as (m·d)·fⁱ. Row 0 of kM is all ones, so a0 = d0 + d1·f + d2·f² + d3·f³ + d4·f⁴.
    for (int k = 0; k < 5; ++k) {
      c.a[k] = kM[k][0] * d[0] * powers[0];
      c.b[k] = kM[k][0] * n[0] * powers[0];
      for (int i = 1; i < 5; ++i) {
        c.a[k] = c.a[k] + kM[k][i] * d[i] * powers[i];
        c.b[k] = c.b[k] + kM[k][i] * n[i] * powers[i];
      }
    }
    return c;
  }

  double ProcessSample(double x, double low, double high) {
    // Each call moves l a fixed fraction toward 1 - low and h toward high. From zero at low = high
    // = 0.088, five calls give l ≈ 0.912·(1 - 0.993⁵) ≈ 0.03148 and h ≈ 0.003037, the values
    // tested below.
    l = (1.0 - low) * 0.007000000000000006 + l * 0.993;
    h = high * 0.007000000000000006 + h * 0.993;
    // The coefficients are rebuilt every sample from the freshly smoothed controls, so each
    // smoothing step reaches the output at once.
    const ToneFilter::Coefficients c = Coefficients(l, h, f);
    // Both the feedback sum and the output are divided by a0 rather than using normalised
    // coefficients, and the block has to round the same way.
    const double w = x - (c.a[1] * w1 + c.a[2] * w2 + c.a[3] * w3 + c.a[4] * w4) / c.a[0];
    const double y = (c.b[0] * w + c.b[1] * w1 + c.b[2] * w2 + c.b[3] * w3 + c.b[4] * w4) / c.a[0];
    // The history shifts from the oldest slot down, so each slot takes its neighbour's value
    // before that value is overwritten.
    w4 = w3;
    w3 = w2;
    w2 = w1;
    w1 = w;
    return y;
  }
};

ToneFilter AtRate(double rate) {
  ToneFilter filter;
  filter.ComputeCoefficients(rate);
  return filter;
}

// One followed by four zeros at fixed controls; the filter's smoothing and history move along with
// it.
std::array<double, 5> Impulse(ToneFilter& filter, double low, double high) {
  std::array<double, 5> outputs;
  for (int n = 0; n < 5; ++n) outputs[n] = filter.ProcessSample(n == 0 ? 1.0 : 0.0, low, high);
  return outputs;
}

std::array<double, 4> History(const ToneFilter& f) {
  return {f.w1, f.w2, f.w3, f.w4};
}

double SettledGainDb(double low, double high, double frequency, double rate) {
  // CoefficientsFor is given 1 - low, the value l settles on, so this is the gain with the
  // controls fully settled and no smoothing.
  const ToneFilter::Coefficients c = AtRate(rate).CoefficientsFor(1.0 - low, high);
  return GainDb(c.b.data(), c.a.data(), 5, frequency, rate);
}

TEST(ToneFilter, TheRateIsTruncatedTowardZeroAndClamped) {
  struct Case {
    double rate;
    double clamped;
  };
  // The rate cases: 96.9 gives 96, 0.5 and 1.5 give 1, negatives give 1, 48000.7 gives 48000, and
  // anything above 192000 gives 192000.
  const Case cases[] = {{96.9, 96.0},         {0.0, 1.0},           {0.5, 1.0},         {1.5, 1.0},
                        {-48000.0, 1.0},      {44100.0, 44100.0},   {48000.7, 48000.0}, {192000.0, 192000.0},
                        {192000.9, 192000.0}, {250000.0, 192000.0}, {1e12, 192000.0}};
  for (const Case& c : cases) {
    ToneFilter given = AtRate(c.rate);
    ToneFilter whole = AtRate(c.clamped);
    EXPECT_EQ(given.clampedRate, c.clamped) << c.rate;
    // Fifty samples must match a filter built at the clamped rate exactly, so only the clamped
    // value can reach the processing.
    for (int n = 0; n < 50; ++n) {
      const double x = std::sin(0.3 * n);
      EXPECT_EQ(given.ProcessSample(x, 0.088, 0.145), whole.ProcessSample(x, 0.088, 0.145)) << c.rate;
    }
  }
}

TEST(ToneFilter, ComputingCoefficientsLeavesTheSignalStateAlone) {
  ToneFilter filter = AtRate(48000.0);
  for (int n = 0; n < 40; ++n) filter.ProcessSample(std::cos(0.2 * n), 0.188, 0.043);
  const ToneFilter before = filter;

  // A new rate must leave both smoothed controls and the w history untouched. A second call at the
  // same rate must then change no bit.
  filter.ComputeCoefficients(96000.0);
  EXPECT_EQ(filter.smoothedLowComplement, before.smoothedLowComplement);
  EXPECT_EQ(filter.smoothedHigh, before.smoothedHigh);
  EXPECT_EQ(History(filter), History(before));

  const ToneFilter once = filter;
  filter.ComputeCoefficients(96000.0);
  EXPECT_TRUE(SameBits(filter, once));
}

TEST(ToneFilter, SilenceFromConstructionGivesZeroWhileTheControlsMove) {
  ToneFilter filter = AtRate(48000.0);
  double lastL = 0.0, lastH = 0.0;
  for (int n = 0; n < 20; ++n) {
    // From construction the history is all zero, so zero input keeps every w at exactly zero while
    // the controls climb.
    EXPECT_EQ(filter.ProcessSample(0.0, 0.088, 0.088), 0.0);
    EXPECT_EQ(History(filter), (std::array<double, 4>{}));
    EXPECT_GT(filter.smoothedLowComplement, lastL);
    EXPECT_GT(filter.smoothedHigh, lastH);
    lastL = filter.smoothedLowComplement;
    lastH = filter.smoothedHigh;
  }
  // After 20 calls l is about 0.912·(1 - 0.993²⁰) ≈ 0.119, still below its 0.912 target; the same
  // holds for h.
  EXPECT_LT(lastL, 0.912);
  EXPECT_LT(lastH, 0.088);
}

TEST(ToneFilter, AnImpulseFromConstructionGivesTheWorkedSequence) {
  struct Case {
    double low, high;
    std::array<double, 5> outputs;
  };
  // Both impulses start from controls near zero, so these differ from the settled impulse tested
  // further down.
  const Case cases[] = {
      {0.088, 0.088, {0.00824435833, 0.0143032265, 0.0112442302, 0.00989820808, 0.00850676462}},
      {0.035, 0.22, {0.00931743048, 0.0140694499, 0.0109652328, 0.00954281678, 0.00816892595}},
  };
  for (const Case& c : cases) {
    ToneFilter filter = AtRate(48000.0);
    const auto outputs = Impulse(filter, c.low, c.high);
    for (int n = 0; n < 5; ++n)
      EXPECT_TRUE(MatchesDigits(outputs[n], c.outputs[n], 9)) << c.low << "/" << c.high << ", sample " << n;
  }
}

TEST(ToneFilter, FiveCallsFromConstructionMoveTheControlsAsWorked) {
  ToneFilter filter = AtRate(48000.0);
  Impulse(filter, 0.088, 0.088);
  EXPECT_TRUE(MatchesDigits(filter.smoothedLowComplement, 0.0314762372, 9));
  EXPECT_TRUE(MatchesDigits(filter.smoothedHigh, 0.00303718079, 9));
}

// 20000 silent calls at 48 kHz with both controls at the middle position.
class SettledToneFilter : public ::testing::Test {
 protected:
  // The member initializer runs first, so this silence goes through a filter that already has 48
  // kHz coefficients; 0.993²⁰⁰⁰⁰ ≈ e^-140 leaves the controls at their targets.
  void SetUp() override {
    for (int n = 0; n < 20000; ++n) filter.ProcessSample(0.0, 0.088, 0.088);
  }
  ToneFilter filter = AtRate(48000.0);
};

TEST_F(SettledToneFilter, TheControlsReachTheirTargets) {
  EXPECT_TRUE(MatchesDigits(filter.smoothedLowComplement, 0.912, 12));
  EXPECT_TRUE(MatchesDigits(filter.smoothedHigh, 0.088, 12));
}

TEST_F(SettledToneFilter, AnImpulseGivesTheWorkedSequence) {
  const std::array<double, 5> expected = {0.0886842671, 0.000319090753, 0.000263450033, 0.000218410006,
                                          0.000181214001};
  const auto outputs = Impulse(filter, 0.088, 0.088);
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(MatchesDigits(outputs[n], expected[n], 9)) << "sample " << n;
}

TEST_F(SettledToneFilter, AConstantInputSettlesAtTheLowFrequencyGain) {
  double out = 0.0;
  for (int n = 0; n < 20000; ++n) out = filter.ProcessSample(1.0, 0.088, 0.088);
  // 0.0885245902 is -21.06 dB, the 0 Hz gain in the table for these controls.
  EXPECT_TRUE(MatchesDigits(out, 0.0885245902, 9));
}

TEST_F(SettledToneFilter, SettledControlsGiveTheBitsOfFullCallsByTheRecursionAlone) {
  // ProcessSettledSample takes no controls; its 5000 outputs and the final state must match full
  // calls at the same controls bit for bit.
  EXPECT_TRUE(filter.HasSettledOn(0.088, 0.088));
  ToneFilter full = filter;
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> signal(-1.0, 1.0);
  for (int n = 0; n < 5000; ++n) {
    const double x = signal(random);
    ASSERT_TRUE(SameBits(filter.ProcessSettledSample(x), full.ProcessSample(x, 0.088, 0.088))) << n;
  }
  EXPECT_TRUE(SameBits(filter, full));
  EXPECT_TRUE(filter.HasSettledOn(0.088, 0.088));
}

TEST_F(SettledToneFilter, ControlsHaveNotSettledWhileTheyMoveOrTheCoefficientsAreStale) {
  struct Case {
    const char* what;
    double low, high, rate;
  };
  const Case cases[] = {{"another low", 0.035, 0.088, 48000.0},
                        {"another high", 0.088, 0.22, 48000.0},
                        {"another rate", 0.088, 0.088, 96000.0}};
  for (const Case& c : cases) {
    // The low and high cases call ComputeCoefficients again at the same 48 kHz, which changes no
    // bit (as tested earlier). So HasSettledOn must notice the control values themselves.
    ToneFilter moved = filter;
    moved.ComputeCoefficients(c.rate);
    EXPECT_FALSE(moved.HasSettledOn(c.low, c.high)) << c.what;
  }
  // A filter just built at 48 kHz has not settled even on the middle controls.
  EXPECT_FALSE(AtRate(48000.0).HasSettledOn(0.088, 0.088)) << "from construction";
}

TEST(ToneFilter, GainsAtSettledControlsMatchTheTable) {
  const std::array<double, 8> frequencies = {0.0, 30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0, 24000.0};
  struct Case {
    double low, high;
    std::array<double, 8> gainsDb;
  };
  // In the table, every row with low 0.088 reads -21.06 dB at 0 Hz, and every row with high 0.088
  // reads -21.06 dB at 24 kHz: the 0 Hz gain follows low alone and the Nyquist gain follows high
  // alone.
  const Case cases[] = {
      {0.088, 0.088, {-21.06, -21.05, -20.98, -20.85, -20.91, -21.02, -21.06, -21.06}},
      {0.035, 0.088, {-26.92, -26.57, -24.57, -21.88, -21.06, -20.92, -21.02, -21.06}},
      {0.188, 0.088, {-15.37, -15.55, -16.92, -20.07, -21.14, -21.13, -21.07, -21.06}},
      {0.088, 0.043, {-21.06, -21.03, -20.83, -20.59, -22.04, -25.06, -26.31, -26.43}},
      {0.088, 0.145, {-21.06, -21.07, -21.15, -20.98, -19.22, -17.89, -17.63, -17.61}},
      {0.088, 0.22, {-21.06, -21.10, -21.34, -20.89, -17.37, -15.32, -14.94, -14.91}},
  };
  for (const Case& c : cases)
    for (std::size_t f = 0; f < frequencies.size(); ++f)
      EXPECT_NEAR(SettledGainDb(c.low, c.high, frequencies[f], 48000.0), c.gainsDb[f], 0.005)
          << c.low << "/" << c.high << " at " << frequencies[f] << " Hz";
}

TEST(ToneFilter, ASineThroughTheSettledFilterComesOutAtTheTableGain) {
  struct Case {
    double low, high, frequency, gainDb;
  };
  const Case cases[] = {{0.088, 0.22, 1000.0, -17.37},
                        {0.088, 0.22, 10000.0, -14.94},
                        {0.035, 0.088, 100.0, -24.57},
                        {0.188, 0.088, 30.0, -15.55}};
  constexpr int kRate = 48000;
  for (const Case& c : cases) {
    ToneFilter filter = AtRate(kRate);
    // 20000 silent calls settle the controls before the sine starts.
    for (int n = 0; n < 20000; ++n) filter.ProcessSample(0.0, c.low, c.high);
    const double omega = 2.0 * std::numbers::pi * c.frequency / kRate;
    std::complex<double> projection = 0.0;
    for (int n = 0; n < 2 * kRate; ++n) {
      const double y = filter.ProcessSample(std::sin(omega * n), c.low, c.high);
      // Only the second second is projected, after the first has let the transient die. Each
      // frequency is a whole number of Hz, so it fits whole cycles into the 48000 summed samples.
      if (n >= kRate) projection += y * std::polar(1.0, -omega * n);
    }
    // A sine of amplitude A gives a projection of magnitude A·N/2 over N samples, so amplitude =
    // 2|projection| / N.
    const double amplitude = 2.0 * std::abs(projection) / kRate;
    EXPECT_NEAR(20.0 * std::log10(amplitude), c.gainDb, 0.005)
        << c.low << "/" << c.high << " at " << c.frequency;
  }
}

TEST(ToneFilter, ZeroAndNyquistGainsAreTheSameAtEveryRate) {
  struct Case {
    double low, high, zeroDb, nyquistDb;
  };
  const Case cases[] = {{0.035, 0.043, -26.92, -26.43},
                        {0.088, 0.088, -21.06, -21.06},
                        {0.188, 0.145, -15.37, -17.61},
                        {0.088, 0.22, -21.06, -14.91}};
  for (const Case& c : cases) {
    const double zeroAt48k = SettledGainDb(c.low, c.high, 0.0, 48000.0);
    const double nyquistAt48k = SettledGainDb(c.low, c.high, 24000.0, 48000.0);
    EXPECT_NEAR(zeroAt48k, c.zeroDb, 0.005) << c.low;
    EXPECT_NEAR(nyquistAt48k, c.nyquistDb, 0.005) << c.high;
    for (double rate : {44100.0, 96000.0}) {
      EXPECT_NEAR(SettledGainDb(c.low, c.high, 0.0, rate), zeroAt48k, 1e-8) << c.low << " at " << rate;
      // The Nyquist frequency is half of each rate, so the 96 kHz case is compared at 48 kHz.
      EXPECT_NEAR(SettledGainDb(c.low, c.high, rate / 2.0, rate), nyquistAt48k, 1e-8)
          << c.high << " at " << rate;
    }
  }
}

TEST(ToneFilter, CoefficientsAreTheLiteralSumsToTheBit) {
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (double rate :
       {1.0, 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 12345.0}) {
    const ToneFilter filter = AtRate(rate);
    for (int trial = 0; trial < 2000; ++trial) {
      // The first two trials take the extreme corners, l = 0 with h = 1 and l = 1 with h = 0; the
      // rest are uniform in [0, 1).
      const double l = trial == 0 ? 0.0 : trial == 1 ? 1.0 : unit(random);
      const double h = trial == 0 ? 1.0 : trial == 1 ? 0.0 : unit(random);
      const ToneFilter::Coefficients block = filter.CoefficientsFor(l, h);
      // The literal form gets the rate itself as f. Each rate here is a whole number in [1,
      // 192000], which truncation and clamping leave as it is.
      const ToneFilter::Coefficients literal = LiteralToneFilter::Coefficients(l, h, rate);
      for (int k = 0; k < 5; ++k) {
        ASSERT_EQ(block.a[k], literal.a[k]) << "a" << k << " at " << rate << ", L " << l << ", H " << h;
        ASSERT_EQ(block.b[k], literal.b[k]) << "b" << k << " at " << rate << ", L " << l << ", H " << h;
      }
    }
  }
}

TEST(ToneFilter, ProcessingFollowsTheLiteralAlgorithmToTheBit) {
  const double lows[] = {0.035, 0.088, 0.188};
  const double highs[] = {0.043, 0.088, 0.145, 0.22};
  const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0, 32000.5, 88200.0};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> signal(-1.5, 1.5);
  // Both filters start default-constructed; n = 0 gives both their first rate before the first
  // sample.
  ToneFilter block;
  LiteralToneFilter literal;
  double low = 0.088, high = 0.088;
  for (int n = 0; n < 60000; ++n) {
    if (n % 10000 == 0) {
      // Six rates across 60000 samples, including 32000.5, which both forms truncate to 32000.
      block.ComputeCoefficients(rates[n / 10000]);
      literal.ComputeCoefficients(rates[n / 10000]);
    }
    if (n % 777 == 0) {
      // Controls change every 777 samples, so most changes land while the smoothing is still
      // moving.
      low = lows[random() % 3];
      high = highs[random() % 4];
    }
    const double x = signal(random);
    ASSERT_EQ(block.ProcessSample(x, low, high), literal.ProcessSample(x, low, high)) << "sample " << n;
    ASSERT_EQ(block.smoothedLowComplement, literal.l);
    ASSERT_EQ(block.smoothedHigh, literal.h);
    ASSERT_EQ(History(block), (std::array<double, 4>{literal.w1, literal.w2, literal.w3, literal.w4}));
  }
}

}  // namespace
