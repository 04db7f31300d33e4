// Every block's stereo form against two one-channel blocks: each lane must hold exactly the bits of its
// channel, and splitting the stereo state must give the two channels' states.
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp/DcBlocker.h"
#include "dsp/HalfBandFir.h"
#include "dsp/PostFilter.h"
#include "dsp/SaturatorA.h"
#include "dsp/SaturatorB.h"
#include "dsp/ToneFilter.h"
#include "dsp_test_support.h"

namespace {

// The two channels' inputs differ, so that a lane that took the other lane's value would show.
struct TwoSignals {
  std::mt19937_64 random{11};
  std::uniform_real_distribution<double> left{-1.5, 1.5}, right{-0.2, 0.9};
  StereoSample Next() { return StereoSample{left(random), right(random)}; }
};

template <template <class> class Block>
Block<double> AtRate(double rate) {
  Block<double> block;
  if constexpr (requires { block.ComputeCoefficients(rate); }) block.ComputeCoefficients(rate);
  return block;
}

// step(block, x, n, lane) steps a block by one sample n; a one-channel block serves the given lane.
template <template <class> class Block, class Step>
void ExpectLanesFollowTheirChannels(double rate, Step step) {
  Block<double> left = AtRate<Block>(rate), right = AtRate<Block>(rate);
  // The channels' histories differ from the start.
  for (double x : {0.4, -0.3, 0.8}) step(left, x, 0, 0);
  for (double x : {-0.6, 0.1}) step(right, x, 0, 1);
  Block<StereoSample> stereo = Join(left, right);
  TwoSignals signals;
  for (int n = 0; n < 3000; ++n) {
    const StereoSample x = signals.Next();
    const StereoSample out = step(stereo, x, n, 0);
    ASSERT_TRUE(SameBits(out[0], step(left, x[0], n, 0))) << "sample " << n;
    ASSERT_TRUE(SameBits(out[1], step(right, x[1], n, 1))) << "sample " << n;
  }
  Block<double> splitLeft, splitRight;
  Split(stereo, splitLeft, splitRight);
  EXPECT_TRUE(SameBits(splitLeft, left));
  EXPECT_TRUE(SameBits(splitRight, right));
}

const auto kOneStep = [](auto& block, auto x, int, int) { return block.ProcessSample(x); };

TEST(StereoForm, PostFilterLanesGiveTheBitsOfEachChannel) {
  for (double rate : {44100.0, 96000.0}) ExpectLanesFollowTheirChannels<PostFilterOf>(rate, kOneStep);
}

TEST(StereoForm, SaturatorLanesGiveTheBitsOfEachChannel) {
  for (double rate : {48000.0, 176400.0}) {
    ExpectLanesFollowTheirChannels<SaturatorAOf>(rate, kOneStep);
    ExpectLanesFollowTheirChannels<SaturatorBOf>(rate, kOneStep);
  }
}

TEST(StereoForm, DcBlockerLanesGiveTheBitsOfEachChannel) {
  ExpectLanesFollowTheirChannels<DcBlockerOf>(48000.0, kOneStep);
}

// Each lane has controls of its own, and they change every 700 samples, one lane at a time: the
// coefficients are formed again when either lane's smoothed controls move, and kept while neither does.
StereoSample Low(int n) {
  const double lows[] = {0.088, 0.035, 0.188};
  return StereoSample{lows[(n / 700) % 3], lows[((n + 350) / 700) % 3]};
}
StereoSample High(int n) {
  const double highs[] = {0.22, 0.043, 0.145, 0.088};
  return StereoSample{highs[(n / 700) % 4], highs[((n + 350) / 700 + 2) % 4]};
}

TEST(StereoForm, ToneFilterLanesGiveTheBitsOfEachChannelWhileTheControlsMove) {
  const auto step = [](auto& filter, auto x, int n, int lane) {
    if constexpr (std::is_same_v<decltype(x), double>)
      return filter.ProcessSample(x, Low(n)[lane], High(n)[lane]);
    else
      return filter.ProcessSample(x, Low(n), High(n));
  };
  for (double rate : {48000.0, 88200.0}) ExpectLanesFollowTheirChannels<ToneFilterOf>(rate, step);
}

TEST(StereoForm, JoiningAndSplittingKeepsEveryBitOfBothChannels) {
  ToneFilter left = AtRate<ToneFilterOf>(48000.0), right = AtRate<ToneFilterOf>(44100.0);
  left.ProcessSample(0.5, 0.088, 0.145);
  right.smoothedHigh = std::numeric_limits<double>::quiet_NaN();
  right.w3 = -0.0;
  ToneFilter splitLeft, splitRight;
  Split(Join(left, right), splitLeft, splitRight);
  EXPECT_TRUE(SameBits(splitLeft, left));
  EXPECT_TRUE(SameBits(splitRight, right));
}

TEST(StereoForm, TheHalfBandSumOfTwoLinesSideBySideIsEachLinesSum) {
  std::array<double, HalfBandFir::kLength> left{}, right{};
  std::array<StereoSample, HalfBandFir::kLength> both{};
  TwoSignals signals;
  for (int k = 0; k < HalfBandFir::kLength; ++k) {
    both[size_t(k)] = signals.Next();
    left[size_t(k)] = both[size_t(k)][0];
    right[size_t(k)] = both[size_t(k)][1];
  }
  const StereoSample sum = HalfBandFir::Convolve(both.data());
  EXPECT_TRUE(SameBits(sum[0], HalfBandFir::Convolve(left.data())));
  EXPECT_TRUE(SameBits(sum[1], HalfBandFir::Convolve(right.data())));
}

// After a run the stages it wrote back go on as the stages that took every step themselves.
void ExpectStagesGoOnAlike(HalfBandFir& runLeft, HalfBandFir& runRight, HalfBandFir& left, HalfBandFir& right,
                           TwoSignals& signals) {
  EXPECT_EQ(runLeft.denormalOffset, left.denormalOffset);
  EXPECT_EQ(runRight.denormalOffset, right.denormalOffset);
  for (int n = 0; n < 300; ++n) {
    const StereoSample x = signals.Next();
    ASSERT_TRUE(SameBits(runLeft.ProcessSample(x[0]), left.ProcessSample(x[0]))) << "after the run, " << n;
    ASSERT_TRUE(SameBits(runRight.ProcessSample(x[1]), right.ProcessSample(x[1]))) << "after the run, " << n;
  }
}

// A decimating run against the two stages taking each frame's pair of steps: the first step's output, as
// many frames at once as each lane type holds, and the stages going on afterwards as if they had stepped.
template <class V>
void ExpectDecimatingRunGivesTheBitsOfItsStages(int stepsBefore, int frames) {
  HalfBandFir left, right;
  TwoSignals signals;
  for (int n = 0; n < stepsBefore; ++n) {
    left.ProcessSample(signals.Next()[0]);
    right.ProcessSample(signals.Next()[1]);
  }
  HalfBandFir runLeft = left, runRight = right;
  StereoDecimatingRun<64> run(runLeft, runRight);
  std::vector<StereoSample> firsts, seconds;
  for (int f = 0; f < frames; ++f) {
    firsts.push_back(signals.Next());
    seconds.push_back(signals.Next());
    run.Store(f, firsts.back(), seconds.back());
  }
  constexpr int kPerOutput = kLaneCount<V> / 2;
  for (int f = 0; f + kPerOutput <= frames; f += kPerOutput) {
    const V out = run.template FirstOutputs<V>(f);
    for (int k = 0; k < kPerOutput; ++k) {
      ASSERT_TRUE(SameBits(out[2 * k], left.ProcessSample(firsts[size_t(f + k)][0]))) << "frame " << f + k;
      ASSERT_TRUE(SameBits(out[2 * k + 1], right.ProcessSample(firsts[size_t(f + k)][1])))
          << "frame " << f + k;
      left.Store(seconds[size_t(f + k)][0]);
      right.Store(seconds[size_t(f + k)][1]);
    }
  }
  run.Finish(runLeft, runRight);
  ExpectStagesGoOnAlike(runLeft, runRight, left, right, signals);
}

TEST(StereoForm, ADecimatingRunGivesTheBitsOfItsTwoStagesInTwoFourAndEightLanes) {
  struct Case {
    int stepsBefore;  // odd counts change the offsets' sign
    int frames;       // a multiple of four
  };
  for (const Case c : {Case{300, 64}, Case{0, 4}, Case{129, 32}, Case{7, 64}}) {
    SCOPED_TRACE(c.stepsBefore);
    ExpectDecimatingRunGivesTheBitsOfItsStages<Lanes2>(c.stepsBefore, c.frames);
    ExpectDecimatingRunGivesTheBitsOfItsStages<Lanes4>(c.stepsBefore, c.frames);
    ExpectDecimatingRunGivesTheBitsOfItsStages<Lanes8>(c.stepsBefore, c.frames);
  }
}

// Interpolating pairs through a run against the two stages taking each pair's x and zero: the same bits
// from a reset line (where the zero steps' values are not there yet), from a line that holds them, and
// when the line's older values were stored by other kinds of steps.
template <class V>
void ExpectInterpolatingPairsGiveTheBitsOfTheirStages() {
  struct Case {
    int pairsBefore;   // interpolating pairs each stage took before the run
    int stepsBefore;   // then plain steps of other inputs (odd counts change the offsets' sign)
    bool resetBefore;  // then a reset
    int runPairs;
  };
  const Case cases[] = {{0, 0, false, 64},  {64, 0, false, 64}, {100, 0, true, 64}, {10, 0, false, 1},
                        {80, 1, false, 64}, {80, 3, false, 40}, {200, 0, false, 13}};
  for (const Case& c : cases) {
    HalfBandFir left, right;
    TwoSignals signals;
    for (int n = 0; n < c.pairsBefore; ++n) {
      const StereoSample x = signals.Next();
      for (const double in : {x[0], 0.0}) left.ProcessSample(in);
      for (const double in : {x[1], 0.0}) right.ProcessSample(in);
    }
    for (int n = 0; n < c.stepsBefore; ++n) {
      left.ProcessSample(0.25);
      right.ProcessSample(-0.5);
    }
    if (c.resetBefore) {
      left.Reset();
      right.Reset();
    }
    // Three runs one after the other, so that a run also starts from the line another run left.
    HalfBandFir runLeft = left, runRight = right;
    for (int runs = 0; runs < 3; ++runs) {
      StereoInterpolatingPairsRun<64> run(runLeft, runRight);
      std::vector<StereoSample> inputs;
      for (int n = 0; n < c.runPairs; ++n) {
        inputs.push_back(signals.Next());
        run.Store(n, inputs.back());
      }
      // As many pairs at once as V holds, the rest one by one.
      const auto expectPairs = [&]<class W>(int n) {
        const W first = run.template FirstOutputs<W>(n), second = run.template SecondOutputs<W>(n);
        for (int k = 0; k < kLaneCount<W> / 2; ++k) {
          const StereoSample x = inputs[size_t(n + k)];
          ASSERT_TRUE(SameBits(first[2 * k], left.ProcessSample(x[0]))) << "pair " << n + k;
          ASSERT_TRUE(SameBits(first[2 * k + 1], right.ProcessSample(x[1]))) << "pair " << n + k;
          ASSERT_TRUE(SameBits(second[2 * k], left.ProcessSample(0.0))) << "pair " << n + k;
          ASSERT_TRUE(SameBits(second[2 * k + 1], right.ProcessSample(0.0))) << "pair " << n + k;
        }
      };
      int n = 0;
      for (; n + kLaneCount<V> / 2 <= c.runPairs; n += kLaneCount<V> / 2)
        expectPairs.template operator()<V>(n);
      for (; n < c.runPairs; ++n) expectPairs.template operator()<StereoSample>(n);
      run.Finish(runLeft, runRight);
    }
    ExpectStagesGoOnAlike(runLeft, runRight, left, right, signals);
  }
}

TEST(StereoForm, InterpolatingPairsGiveTheBitsOfTheirStagesInTwoFourAndEightLanes) {
  ExpectInterpolatingPairsGiveTheBitsOfTheirStages<Lanes2>();
  ExpectInterpolatingPairsGiveTheBitsOfTheirStages<Lanes4>();
  ExpectInterpolatingPairsGiveTheBitsOfTheirStages<Lanes8>();
}

}  // namespace
