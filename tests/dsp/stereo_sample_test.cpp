// Every block's stereo form against two one-channel blocks: each lane must hold exactly the bits of its
// channel, and splitting the stereo state must give the two channels' states.
#include <array>
#include <cmath>
#include <limits>
#include <random>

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

// A run of two stages against the two stages stepped one by one: the same outputs, and when the run is
// finished the stages go on as if they had taken every step themselves.
TEST(StereoForm, AHalfBandRunGivesTheBitsOfItsTwoStages) {
  struct Case {
    int stepsBefore[2];  // steps each channel's stage has taken before the run (the offsets' signs differ)
    int runSteps;
    int storeEvery;  // every this many steps the output is not used
  };
  const Case cases[] = {{{300, 171}, 128, 2}, {{5, 0}, 1, 1000}, {{129, 130}, 77, 3}, {{0, 0}, 2, 1}};
  for (const Case& c : cases) {
    HalfBandFir left, right, runLeft, runRight;
    TwoSignals signals;
    for (int n = 0; n < c.stepsBefore[0]; ++n) left.ProcessSample(signals.Next()[0]);
    for (int n = 0; n < c.stepsBefore[1]; ++n) right.ProcessSample(signals.Next()[1]);
    runLeft = left;
    runRight = right;
    {
      StereoHalfBandRun<128> run(runLeft, runRight, c.runSteps);
      for (int n = 0; n < c.runSteps; ++n) {
        const StereoSample x = signals.Next();
        if (n % c.storeEvery == c.storeEvery - 1) {
          run.Store(x);
          left.Store(x[0]);
          right.Store(x[1]);
        } else {
          const StereoSample out = run.ProcessSample(x);
          ASSERT_TRUE(SameBits(out[0], left.ProcessSample(x[0]))) << "step " << n;
          ASSERT_TRUE(SameBits(out[1], right.ProcessSample(x[1]))) << "step " << n;
        }
      }
      run.Finish(runLeft, runRight);
    }
    EXPECT_EQ(runLeft.denormalOffset, left.denormalOffset);
    EXPECT_EQ(runRight.denormalOffset, right.denormalOffset);
    for (int n = 0; n < 300; ++n) {
      const StereoSample x = signals.Next();
      ASSERT_TRUE(SameBits(runLeft.ProcessSample(x[0]), left.ProcessSample(x[0]))) << "after the run, " << n;
      ASSERT_TRUE(SameBits(runRight.ProcessSample(x[1]), right.ProcessSample(x[1])))
          << "after the run, " << n;
    }
  }
}

// Interpolating pairs through a run against the two stages taking each pair's x and zero: the same bits
// from a reset line (where the zero steps' values are not there yet), from a line that holds them, and
// when the line's older values were stored by other kinds of steps.
TEST(StereoForm, InterpolatingPairsGiveTheBitsOfTheirStages) {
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
      StereoInterpolatingRun<128> run(runLeft, runRight, c.runPairs);
      for (int n = 0; n < c.runPairs; ++n) {
        const StereoSample x = signals.Next();
        StereoSample first, second;
        run.Interpolate(x, first, second);
        ASSERT_TRUE(SameBits(first[0], left.ProcessSample(x[0]))) << "pair " << n;
        ASSERT_TRUE(SameBits(first[1], right.ProcessSample(x[1]))) << "pair " << n;
        ASSERT_TRUE(SameBits(second[0], left.ProcessSample(0.0))) << "pair " << n;
        ASSERT_TRUE(SameBits(second[1], right.ProcessSample(0.0))) << "pair " << n;
      }
      run.Finish(runLeft, runRight);
    }
  }
}

}  // namespace
