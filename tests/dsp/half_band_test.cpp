/*
 * Checks HalfBandFir against its tap table and against LiteralHalfBand, a reference that shifts
 * 129 values in place. Tests follow the alternating offset the stage adds and removes, on silence,
 * across resets and through the impulse response. They also check the outputs for a constant, an
 * alternating input and a quarter-rate sine. The last test drives both with random input and
 * resets, and requires identical bits and offsets at every step.
 */
#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "dsp/HalfBandFir.h"
#include "dsp_test_support.h"

namespace {

// h(d) for the odd distances, as the tap table lists them (d, h(d)).
constexpr std::array<std::pair<int, double>, 32> kTapTable = {{
    {1, 0.317956},   {33, 0.002635},  {3, -0.105047},  {35, -0.002082}, {5, 0.061915},   {37, 0.001627},
    {7, -0.043056},  {39, -0.001255}, {9, 0.032309},   {41, 0.000954},  {11, -0.025272}, {43, -0.000713},
    {13, 0.020254},  {45, 0.000524},  {15, -0.016470}, {47, -0.000377}, {17, 0.013505},  {49, 0.000264},
    {19, -0.011119}, {51, -0.000180}, {21, 0.009163},  {53, 0.000118},  {23, -0.007542}, {55, -0.000075},
    {25, 0.006187},  {57, 0.000045},  {27, -0.005051}, {59, -0.000025}, {29, 0.004099},  {61, 0.000012},
    {31, -0.003301}, {63, -0.000005},
}};

double TableTap(int distance) {
  // The centre tap. Even nonzero distances fall through to 0, since the table lists only odd ones.
  if (distance == 0) return 0.5;
  for (const auto& [d, h] : kTapTable)
    if (d == distance) return h;
  return 0.0;
}

// The stage as its steps read: 129 values shifted in place, newest at position 0.
struct LiteralHalfBand {
  double denormalOffset = 1e-15;
  std::array<double, 129> line{};

  void Reset() { line.fill(0.0); }

  double ProcessSample(double x) {
    // The sign flips before use, so the first call after setting 1e-15 works with -1e-15.
    denormalOffset = -denormalOffset;
    for (int k = 128; k >= 1; --k) line[k] = line[k - 1];
    // The sum never reads line[0] or line[128], so a sample first counts one step later, at
    // line[1].
    line[0] = x + denormalOffset;
    double sum = 0.0;
    // Outermost pair first and centre last; the bitwise test depends on this exact order of
    // additions.
    for (int d = 63; d >= 1; d -= 2) sum = sum + TableTap(d) * (line[64 - d] + line[64 + d]);
    sum = sum + 0.5 * line[64];
    // On the first silent step the sum is 0 and the offset is -1e-15, so the output is exactly
    // +1e-15.
    return sum - denormalOffset;
  }
};

// A stage as its owner sets it up: offset first, then the reset.
class HalfBandStage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The offset is set before the reset because Reset leaves it alone. SetUp is rerun inside
    // loops to restart a case from this state.
    stage.denormalOffset = 1e-15;
    stage.Reset();
  }
  HalfBandFir stage;
};

TEST_F(HalfBandStage, TheFirstSilentStepGivesExactlyThePositiveOffset) {
  EXPECT_EQ(stage.ProcessSample(0.0), 1e-15);
  EXPECT_EQ(stage.denormalOffset, -1e-15);
}

TEST_F(HalfBandStage, SilenceLeavesAnAlternatingResidueOfMinusTheOffset) {
  double previous = stage.ProcessSample(0.0);
  for (int step = 1; step < 1000; ++step) {
    const double out = stage.ProcessSample(0.0);
    // The bound tightens once the offsets have reached every position read, from step 128 on.
    const double bound = step < 128 ? 2.6e-16 : 1e-20;
    EXPECT_LE(std::fabs(out + stage.denormalOffset), bound) << "step " << step;
    EXPECT_LT(out * previous, 0.0) << "step " << step;
    previous = out;
  }
}

TEST_F(HalfBandStage, AResetKeepsTheSignTheStepsLeftTheOffsetWith) {
  struct Case {
    int stepsBeforeReset;
    double firstOutput;
  };
  // Trace for 1 step: the offset ends at -1e-15, and Reset clears only the line. The next step
  // flips it to +1e-15, the sum is 0, and the output is -1e-15. Even counts give +1e-15.
  const Case cases[] = {{1, -1e-15}, {3, -1e-15}, {129, -1e-15}, {2, 1e-15}, {128, 1e-15}};
  for (const Case& c : cases) {
    SetUp();
    for (int step = 0; step < c.stepsBeforeReset; ++step) stage.ProcessSample(0.7);
    stage.Reset();
    EXPECT_EQ(stage.ProcessSample(0.0), c.firstOutput) << c.stepsBeforeReset << " steps";
  }
}

TEST_F(HalfBandStage, TheImpulseResponseIsTheTapTable) {
  for (int step = 0; step < 400; ++step) {
    const double out = stage.ProcessSample(step == 0 ? 1.0 : 0.0);
    if (step <= 128)
      EXPECT_NEAR(out, TableTap(std::abs(64 - step)), 2e-15) << "step " << step;
    else
      EXPECT_LE(std::fabs(out + stage.denormalOffset), 1e-20) << "step " << step;
  }
}

TEST_F(HalfBandStage, AConstantComesOutScaledByTheZeroFrequencyGain) {
  for (double level : {1.0, -1.0, 0.5, -0.003, 1e-6}) {
    SetUp();
    for (int step = 0; step < 400; ++step) {
      const double out = stage.ProcessSample(level);
      // From step 128 every position read holds the constant.
      if (step >= 128) {
        EXPECT_NEAR(out, 0.999994 * level, 1e-14) << level << ", step " << step;
      }
    }
  }
}

TEST_F(HalfBandStage, AnAlternatingInputComesOutAtTheNyquistGain) {
  for (int step = 0; step < 400; ++step) {
    const double x = step % 2 == 0 ? 1.0 : -1.0;
    const double out = stage.ProcessSample(x);
    if (step >= 128) {
      EXPECT_NEAR(out, 0.000006 * x, 1e-14) << "step " << step;
    }
  }
}

TEST_F(HalfBandStage, AQuarterRateSineComesOutAtHalfAmplitude64StepsLate) {
  struct Case {
    double amplitude, phase;
  };
  const Case cases[] = {{1.0, 0.0}, {0.8, 0.3}, {0.01, -1.1}};
  for (const Case& c : cases) {
    SetUp();
    const auto sine = [&](int n) { return c.amplitude * std::sin(std::numbers::pi / 2.0 * n + c.phase); };
    for (int step = 0; step < 600; ++step) {
      const double out = stage.ProcessSample(sine(step));
      if (step >= 128) {
        // The 64-step lag is the centre position of the line.
        EXPECT_NEAR(out, 0.5 * sine(step - 64), 1e-12) << c.amplitude << ", step " << step;
      }
    }
  }
}

TEST_F(HalfBandStage, TheTwiceWrittenLineGivesTheSameBitsAsShiftingInPlace) {
  LiteralHalfBand literal;
  literal.Reset();
  // A fixed seed, so a failing step reproduces.
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> signal(-2.0, 2.0);
  for (int step = 0; step < 20000; ++step) {
    // Resets happen at steps 1000, 4001, 7002 and so on. Each 5000-step block starts with 300
    // zeros, so silence is covered too.
    if (step % 3001 == 1000) {
      stage.Reset();
      literal.Reset();
    }
    const double x = step % 5000 < 300 ? 0.0 : signal(random);
    ASSERT_EQ(stage.ProcessSample(x), literal.ProcessSample(x)) << "step " << step;
    ASSERT_EQ(stage.denormalOffset, literal.denormalOffset);
  }
}

}  // namespace
