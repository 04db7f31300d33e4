/*
 * KAVR's per-block processor is run directly and checked in several ways. Its output must match a
 * plain reference chain bit for bit in many scenarios on every instruction set the machine runs.
 * The tests also check switches of oversampling and pass-through, latency reports, the silence
 * residue without subnormals, smoother settling after a reset, and recovery from non-finite input
 * that does not depend on block cutting. Each test builds its instance through InstanceHolder,
 * connects channels, sets the rate and calls ResetProcessing before the first block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "tests/engine/EngineFixture.h"
#include "tests/engine/ReferenceChain.h"

namespace {

// A parameter set through the instance at an exact frame; the scenario loop ends the block before
// it at that frame.
struct Change {
  int frame;  // applied before this frame
  int index;
  double value;
};

// A sample-rate change between blocks, given to both the plug-in and the reference from that frame
// on.
struct RateChange {
  int frame;  // applied before this frame
  double rate;
};

struct Scenario {
  std::string name;
  double rate;
  std::vector<Change> changes;
  // Lengths are used in turn and cut short at the next change; for example, {1, 7, 128, 333} with
  // a change at 300 gives blocks ending at 1, 8, 136 and 300.
  std::vector<int> blocks;  // block lengths, repeated until the input ends
  std::vector<RateChange> rateChanges = {};
  // The noise runs from -amplitude to +amplitude on both channels; 0 makes the input exact
  // silence.
  double amplitude = 0.7;  // of the noise at both inputs; 0 for silence
  InstructionSet path = InstructionSet::kBaseline;
};

// Every scenario on every instruction set this machine runs.
template <size_t N>
std::vector<Scenario> EveryPath(const Scenario (&scenarios)[N]) {
  // Each scenario is copied once per runnable instruction set, with the set's name appended, so a
  // failure names its path.
  std::vector<Scenario> all;
  for (InstructionSet set : RunnableInstructionSets())
    for (Scenario scenario : scenarios) {
      scenario.name += std::string(", ") + NameOf(set);
      scenario.path = set;
      all.push_back(scenario);
    }
  return all;
}

// The plug-in's loop against the plain one, sample for sample, bit for bit, on every instruction set this
// machine runs.
TEST(ProcessAudioBlock, GivesTheBitsOfThePlainAlgorithmInEveryModeCurveAndRateOnEveryPath) {
  // Each scenario gives a name, the starting rate, parameter changes by frame, the block lengths
  // and, optionally, rate changes, noise amplitude and path.
  const Scenario scenarios[] = {
      {"defaults", 48000, {}, {512}},
      {"curve B", 44100, {{0, kSaturationCurve, 1}}, {256}},
      {"oversampled A", 48000, {{0, kOversampling, 1}}, {64}},
      {"oversampled B, hot",
       96000,
       {{0, kOversampling, 1}, {0, kSaturationCurve, 1}, {0, kGain, 1}, {0, kLevel, 20}},
       {100}},
      {"tone, pad, invert",
       88200,
       {{0, kHighGain, 3}, {0, kLowGain, 0}, {0, kPad, 1}, {0, kPhaseInvert, 1}, {0, kOutput, -6.5}},
       {37}},
      {"changes in the middle",
       48000,
       {{300, kLevel, 18},
        {700, kOversampling, 1},
        {901, kSaturationCurve, 1},
        {1500, kGain, 1},
        {1800, kOversampling, 0},
        {2100, kHighGain, 0},
        {2400, kOutput, 6},
        {2600, kBypass, 0},
        {2700, kBypass, 1},
        {3000, kPad, 1},
        {3300, kSaturationCurve, 0}},
       {1, 7, 128, 333}},
      {"odd rate", 22050.5, {{0, kOversampling, 1}, {1000, kOversampling, 0}}, {512}},
      // Moved and moved back while passed through: no change of path rate; moved and left: one.
      {"switches during pass-through",
       48000,
       {{0, kOversampling, 1},
        {2000, kBypass, 0},
        {2500, kOversampling, 0},
        {3000, kOversampling, 1},
        {3500, kBypass, 1},
        {6000, kBypass, 0},
        {6500, kOversampling, 0},
        {7000, kBypass, 1},
        {9000, kBypass, 0},
        {9500, kOversampling, 1},
        {10000, kBypass, 1}},
       {256}},
      // Silence lets histories decay towards the offset's residue, where subnormal values would appear.
      {"silence", 48000, {}, {512}, {}, 0.0},
      {"silence, curve B", 44100, {{0, kSaturationCurve, 1}, {25000, kOversampling, 1}}, {480}, {}, 0.0},
      {"rate changes between blocks",
       44100,
       {{0, kOversampling, 1}, {0, kLevel, 14}, {5000, kOversampling, 0}, {5000, kSaturationCurve, 1}},
       {300, 1, 77},
       {{1500, 96000}, {3000, 48000}, {4000, 192000}, {7000, 22050}, {9000, 44100}}},
      // The chain runs 256 frames at a time in groups of 16: blocks of 255, 256 and 257 frames and longer
      // ones, with the drive, tone and output smoothers and the tone filter's own smoothing moving across
      // the boundaries.
      {"changes next to run boundaries",
       48000,
       {{255, kLevel, 18},
        {512, kHighGain, 0},
        {769, kOversampling, 1},
        {1025, kLowGain, 2},
        {1536, kSaturationCurve, 1},
        {2300, kOutput, -9},
        {4000, kPad, 1},
        {6000, kOversampling, 0},
        {6001, kHighGain, 3}},
       {1024}},
      {"moving controls in long blocks, oversampled B",
       44100,
       {{0, kOversampling, 1},
        {0, kSaturationCurve, 1},
        {0, kHighGain, 3},
        {0, kLevel, 16},
        {700, kLowGain, 0},
        {1400, kOutput, -3},
        {2100, kPad, 1},
        {2800, kLevel, 2}},
       {700, 257, 255, 256, 17, 33}},
      {"moving controls in long blocks, curve A",
       96000,
       {{0, kHighGain, 0}, {0, kLevel, 20}, {5000, kLowGain, 1}},
       {1000, 511, 513}},
  };
  constexpr int kFrames = 30000;  // long enough for the tone controls to settle and silence to decay
  // The same scenario is repeated on every path, and every path must give the reference's bits.
  for (const Scenario& scenario : EveryPath(scenarios)) {
    SCOPED_TRACE(scenario.name);
    // The path is set before the instance is made and reset, and is put back when this scenario
    // ends.
    const InstructionSetInScope path(scenario.path);
    InstanceHolder instance;
    KAVR& plugin = *instance.plugin;
    KAVRInspector::Connect(plugin, 2);
    // The rate is set before ResetProcessing so the reset settles everything at that rate; the
    // reference is then reset from the settings the plug-in ended up with.
    plugin.currentSampleRate = scenario.rate;
    ReferenceChain reference;
    plugin.ResetProcessing();
    reference.Reset(plugin.GetEngineSettings());

    // Seed 7 gives every scenario and path the same input noise.
    const Stereo in = Noise(kFrames, scenario.amplitude, 7);
    Stereo out(kFrames), expected(kFrames);
    size_t nextChange = 0, nextBlock = 0, nextRate = 0;
    double rate = scenario.rate;
    int frame = 0;
    while (frame < kFrames) {
      // Every change due at this frame is applied, since several may share a frame.
      while (nextChange < scenario.changes.size() && scenario.changes[nextChange].frame == frame) {
        instance.SetValue(scenario.changes[nextChange].index, scenario.changes[nextChange].value);
        ++nextChange;
      }
      if (nextRate < scenario.rateChanges.size() && scenario.rateChanges[nextRate].frame == frame)
        plugin.currentSampleRate = rate = scenario.rateChanges[nextRate++].rate;
      int length = scenario.blocks[nextBlock++ % scenario.blocks.size()];
      if (nextChange < scenario.changes.size())
        length = std::min(length, scenario.changes[nextChange].frame - frame);
      if (nextRate < scenario.rateChanges.size())
        length = std::min(length, scenario.rateChanges[nextRate].frame - frame);
      length = std::min(length, kFrames - frame);
      Process(plugin, in, out, frame, length);
      const double* inputs[2] = {in.left.data() + frame, in.right.data() + frame};
      double* outputs[2] = {expected.left.data() + frame, expected.right.data() + frame};
      // The reference is given the plug-in's settings after the block's changes and the same rate,
      // for two channels.
      reference.Process(plugin.GetEngineSettings(), rate, inputs, outputs, length, 2);
      // The latency is checked after every block, not only at the end.
      EXPECT_EQ(plugin.GetLatency(), reference.latency) << frame;
      frame += length;
    }
    int mismatches = 0;
    // SameBits compares the bit patterns, so a NaN or a zero of the other sign counts as a
    // mismatch like any other difference.
    for (int i = 0; i < kFrames; ++i)
      if (!SameBits(out.left[size_t(i)], expected.left[size_t(i)]) ||
          !SameBits(out.right[size_t(i)], expected.right[size_t(i)]))
        ++mismatches;
    EXPECT_EQ(mismatches, 0);
  }
}

// Renders the input in blocks of up to 512 frames at 48 kHz, with "Oversampling" set to `from` at the start
// and to `to` before the frame `switchAt`.
Stereo RenderWithSwitch(const Stereo& in, int channels, const std::vector<Change>& settings, int from, int to,
                        int switchAt) {
  InstanceHolder instance;
  // Every render starts at 48 kHz with the given settings and the starting mode in place before
  // ResetProcessing.
  instance.Initialise(48000);
  for (const Change& c : settings) instance.SetValue(c.index, c.value);
  instance.SetValue(kOversampling, from);
  KAVRInspector::Connect(*instance.plugin, channels);
  instance.plugin->ResetProcessing();
  Stereo out(in.Frames());
  for (int frame = 0; frame < in.Frames();) {
    // A switchAt of -1 never matches, which gives a render without a switch.
    if (frame == switchAt) instance.SetValue(kOversampling, to);
    int length = std::min(512, in.Frames() - frame);
    // The block before the switch ends exactly at switchAt, so the new mode starts on that frame.
    if (frame < switchAt) length = std::min(length, switchAt - frame);
    Process(*instance.plugin, in, out, frame, length);
    frame += length;
  }
  return out;
}

// A switch of "Oversampling" starts the path from empty: nothing in the 200 ms after it rises above what the
// same settings give without a switch. (Carrying the histories across gave several times the peak.)
TEST(ProcessAudioBlock, ASwitchOfOversamplingInEitherDirectionBringsNoBurst) {
  struct Settings {
    const char* name;
    std::vector<Change> changes;
  };
  const Settings rows[] = {
      {"defaults", {}},
      {"Level 20, Gain 1", {{0, kLevel, 20}, {0, kGain, 1}}},
      {"defaults, curve B", {{0, kSaturationCurve, 1}}},
      {"Level 20, Gain 1, curve B", {{0, kLevel, 20}, {0, kGain, 1}, {0, kSaturationCurve, 1}}}};
  // At 48 kHz both are 9600 frames, 200 ms: the window watched after a switch, and the start
  // skipped when taking the steady peak.
  constexpr int kAfter = 48000 / 5, kSettle = 48000 / 5;
  const int switchFrames[] = {36000, 42000};
  // The input runs 9600 frames past the later switch frame, so the whole window after each switch
  // is rendered.
  const Stereo stereo = PinkNoise(42000 + kAfter, 0.5, 1);
  Stereo mono = stereo;
  // For the one-channel runs the right input is silence, and only the left output is measured.
  std::fill(mono.right.begin(), mono.right.end(), 0.0);
  for (const Settings& row : rows)
    for (int channels = 1; channels <= 2; ++channels) {
      const Stereo& in = channels == 1 ? mono : stereo;
      const auto peak = [&](const Stereo& out, int first, int last) {
        return std::max(Peak(out.left, first, last), channels == 2 ? Peak(out.right, first, last) : 0.0);
      };
      // The steady peak: both modes without a switch, once past the start.
      double steady = 0.0;
      // The steady peak is the larger of both modes without a switch, so a switch passes if it
      // stays within 10% of either mode's level.
      for (int mode = 0; mode < 2; ++mode)
        steady = std::max(
            steady, peak(RenderWithSwitch(in, channels, row.changes, mode, mode, -1), kSettle, in.Frames()));
      for (int from = 0; from < 2; ++from)
        for (int at : switchFrames) {
          SCOPED_TRACE(testing::Message() << row.name << ", " << channels << " channel(s), "
                                          << (from ? "on to off" : "off to on") << " at frame " << at);
          const Stereo out = RenderWithSwitch(in, channels, row.changes, from, 1 - from, at);
          // Each switch is tried in both directions at both frames, and the peak in the 200 ms
          // after it must stay within 110% of the steady peak.
          EXPECT_LE(peak(out, at, at + kAfter), 1.1 * steady);
        }
    }
}

// Only processing at the other factor is a change of path rate: a pass-through between two processed blocks
// (with "Oversampling" moved and moved back meanwhile) continues every history as if it had not been there.
TEST(ProcessAudioBlock, APassThroughIsNoChangeOfPathRate) {
  // Both runs process frames 0 to 999 oversampled. The second run then passes frames 1000 to 1499
  // through, with kBypass at 0, and goes back to processing from frame 1000. Both then render
  // frames 1000 to 2999 again from the same input, so their output must match bit for bit.
  const Stereo in = PinkNoise(3000, 0.5, 2);
  for (bool toggledMeanwhile : {false, true}) {
    SCOPED_TRACE(toggledMeanwhile ? "toggled meanwhile" : "left alone");
    Stereo outputs[2] = {Stereo(3000), Stereo(3000)};
    for (int bypassed = 0; bypassed < 2; ++bypassed) {
      InstanceHolder instance;
      instance.SetValue(kOversampling, 1);
      KAVRInspector::Connect(*instance.plugin, 2);
      instance.plugin->ResetProcessing();
      Process(*instance.plugin, in, outputs[bypassed], 0, 1000);
      if (bypassed) {
        instance.SetValue(kBypass, 0);
        // Oversampling is moved and moved back inside the pass-through, so the path at the next
        // processed block is the one it had before.
        if (toggledMeanwhile) instance.SetValue(kOversampling, 0);
        Process(*instance.plugin, in, outputs[bypassed], 1000, 500);
        if (toggledMeanwhile) instance.SetValue(kOversampling, 1);
        instance.SetValue(kBypass, 1);
      }
      Process(*instance.plugin, in, outputs[bypassed], 1000, 2000);
    }
    EXPECT_EQ(Bits(outputs[1].left), Bits(outputs[0].left));
    EXPECT_EQ(Bits(outputs[1].right), Bits(outputs[0].right));
  }
}

TEST(ProcessAudioBlock, PassThroughCopiesConnectedChannelsAndTouchesNoState) {
  InstanceHolder instance;
  KAVR& plugin = *instance.plugin;
  // Only one channel is connected. The warm-up leaves the histories non-zero, so an untouched
  // state is not just an all-zero one.
  KAVRInspector::Connect(plugin, 1);
  const Stereo warmUp = Noise(256, 0.5, 3);
  Stereo scratch(256);
  Process(plugin, warmUp, scratch, 0, 256);

  instance.SetValue(kBypass, 0);
  const std::vector<uint64_t> before = Bits(KAVRInspector::State(plugin));
  const Stereo in = Noise(300, 0.5, 4);
  // The output is prefilled with 42, so a write to the unconnected right channel would show.
  Stereo out(300, 42.0);
  Process(plugin, in, out, 0, 300);
  EXPECT_EQ(out.left, in.left);
  EXPECT_EQ(out.right, std::vector<double>(300, 42.0));  // the unconnected output is left alone
  EXPECT_EQ(Bits(KAVRInspector::State(plugin)), before);
}

// Latency goes to the controller only when it changes. Turning oversampling on reports 64 once
// across two blocks, pass-through reports 0, processing again reports 64, and turning oversampling
// off reports 0.
TEST(ProcessAudioBlock, LatencyIsReportedOnlyWhenItChanges) {
  InstanceHolder instance;
  instance.Initialise();
  KAVR& plugin = *instance.plugin;
  KAVRInspector::Connect(plugin, 2);
  const Stereo in(64);
  Stereo out(64);
  auto block = [&] { Process(plugin, in, out, 0, 64); };

  block();
  EXPECT_TRUE(instance.controller.latencies.empty());  // oversampling off: never reported
  instance.SetValue(kOversampling, 1);
  block();
  block();
  EXPECT_EQ(instance.controller.latencies, std::vector<int32_t>{64});
  instance.SetValue(kBypass, 0);
  block();
  block();
  EXPECT_EQ(instance.controller.latencies, (std::vector<int32_t>{64, 0}));
  instance.SetValue(kBypass, 1);
  block();
  EXPECT_EQ(instance.controller.latencies, (std::vector<int32_t>{64, 0, 64}));
  instance.SetValue(kOversampling, 0);
  block();
  EXPECT_EQ(instance.controller.latencies, (std::vector<int32_t>{64, 0, 64, 0}));
  EXPECT_EQ(plugin.GetLatency(), 0);

  // An empty block still checks the latency.
  instance.SetValue(kOversampling, 1);
  // A block of zero frames still brings the reported latency up to date with the settings.
  Process(plugin, in, out, 0, 0);
  EXPECT_EQ(plugin.GetLatency(), 64);
}

// max_element returns the first of equal magnitudes, so the index is the earliest peak.
int PeakIndex(const std::vector<double>& samples) {
  return int(std::max_element(samples.begin(), samples.end(),
                              [](double a, double b) { return std::fabs(a) < std::fabs(b); }) -
             samples.begin());
}

TEST(ProcessAudioBlock, TheOversampledPathIsSixtyFourSamplesLate) {
  Stereo impulse(1024);
  // An impulse of 0.01 at frame 100 on both channels, at Level 0, at 48 kHz.
  impulse.left[100] = impulse.right[100] = 0.01;
  int peaks[2];
  for (int oversampling = 0; oversampling < 2; ++oversampling) {
    InstanceHolder instance;
    instance.SetValue(kLevel, 0);
    instance.SetValue(kOversampling, oversampling);
    KAVRInspector::Connect(*instance.plugin, 2);
    instance.plugin->currentSampleRate = 48000;
    instance.plugin->ResetProcessing();
    Stereo out(1024);
    Process(*instance.plugin, impulse, out, 0, 1024);
    peaks[oversampling] = PeakIndex(out.left);
    EXPECT_EQ(PeakIndex(out.right), peaks[oversampling]);
  }
  // The oversampled path's peak comes 64 frames after the plain path's, the same 64 reported as
  // latency above.
  EXPECT_EQ(peaks[1] - peaks[0], 64);
}

bool Subnormal(double v) {
  return std::fpclassify(v) == FP_SUBNORMAL;
}

TEST(ProcessAudioBlock, SilenceLeavesAResidueOfTheOffsetAndNoSubnormals) {
  for (int oversampling = 0; oversampling < 2; ++oversampling) {
    SCOPED_TRACE(oversampling);
    InstanceHolder instance;
    instance.SetValue(kOversampling, oversampling);
    KAVRInspector::Connect(*instance.plugin, 2);
    instance.plugin->ResetProcessing();
    // 188 blocks of 512 frames give 96256 frames of silence; only the second half is checked, once
    // histories have had time to decay.
    const int frames = 512 * 188;
    const Stereo in(frames);
    Stereo out(frames);
    for (int first = 0; first < frames; first += 512) Process(*instance.plugin, in, out, first, 512);
    bool anyZero = false, anySubnormal = false, large = false;
    for (int i = frames / 2; i < frames; ++i)
      for (double v : {out.left[size_t(i)], out.right[size_t(i)]}) {
        // Every output sample must stay non-zero and not subnormal, yet no larger than 1e-12: a
        // tiny residue of the offset instead of decaying to zero. The state values must not be
        // subnormal either.
        anyZero |= v == 0.0;
        anySubnormal |= Subnormal(v);
        large |= std::fabs(v) > 1e-12;
      }
    EXPECT_FALSE(anyZero);
    EXPECT_FALSE(anySubnormal);
    EXPECT_FALSE(large);
    const std::vector<double> state = KAVRInspector::State(*instance.plugin);
    for (size_t k = 0; k < state.size(); ++k) EXPECT_FALSE(Subnormal(state[k])) << "state value " << k;
  }
}

TEST(ProcessAudioBlock, PhaseInvertIsNotTheExactNegation) {
  const Stereo in = Noise(2000, 0.3, 11);
  Stereo plain(2000), inverted(2000);
  for (int invert = 0; invert < 2; ++invert) {
    InstanceHolder instance;
    instance.SetValue(kPhaseInvert, invert);
    KAVRInspector::Connect(*instance.plugin, 2);
    instance.plugin->ResetProcessing();
    Process(*instance.plugin, in, invert ? inverted : plain, 0, 2000);
  }
  bool differs = false;
  for (int i = 0; i < 2000; ++i) {
    // Each inverted sample must lie within 1e-14 of the exact negation, yet at least one must
    // differ from it.
    EXPECT_NEAR(inverted.left[size_t(i)], -plain.left[size_t(i)], 1e-14);
    differs |= inverted.left[size_t(i)] != -plain.left[size_t(i)];
  }
  EXPECT_TRUE(differs);
}

TEST(ProcessAudioBlock, ResetSettlesTheSmoothersAndLevelChangesMoveTheDrivePerStep) {
  for (int oversampling = 0; oversampling < 2; ++oversampling) {
    SCOPED_TRACE(oversampling);
    InstanceHolder instance;
    KAVR& plugin = *instance.plugin;
    instance.SetValue(kOversampling, oversampling);
    instance.SetValue(kHighGain, 3);
    KAVRInspector::Connect(plugin, 2);
    plugin.currentSampleRate = 48000;
    plugin.ResetProcessing();
    // Drive from Level L is 10^(L·1.2/20). The untouched instance's drive matches L = 6, about
    // 2.29, and Level 12 gives about 5.25. The reset puts every smoother straight at its target:
    // high 0.22 for HighGain 3, pad 10^-0.5 (about 0.316), output 1 and low 0.088.
    const double drive6 = std::pow(10.0, 6 * 1.2 / 20.0);
    EXPECT_EQ(KAVRInspector::Drive(plugin).state, drive6);
    EXPECT_EQ(KAVRInspector::High(plugin).state, 0.22);
    EXPECT_EQ(KAVRInspector::Pad(plugin).state, std::pow(10.0, -0.5));
    EXPECT_EQ(KAVRInspector::Output(plugin).state, 1.0);
    EXPECT_EQ(KAVRInspector::Low(plugin).state, 0.088);
    for (ToneFilter* tone : {&KAVRInspector::ToneL(plugin), &KAVRInspector::ToneR(plugin)}) {
      // The tone filters' own smoothing starts at the same targets, with the low gain kept as its
      // complement 1 - 0.088.
      EXPECT_EQ(tone->smoothedLowComplement, 1.0 - 0.088);
      EXPECT_EQ(tone->smoothedHigh, 0.22);
    }

    const Stereo in(1);
    Stereo out(1);
    Process(plugin, in, out, 0, 1);
    // A one-frame block after the reset leaves the drive within 1e-15 of its target, so no ramp
    // starts from the reset.
    EXPECT_NEAR(KAVRInspector::Drive(plugin).state, drive6, 1e-15);  // no ramp after a reset

    instance.SetValue(kLevel, 12);
    OnePoleSmoother expected = KAVRInspector::Drive(plugin);
    // The expected copy runs at 48 kHz in both modes, and in one frame the drive takes four steps
    // towards the Level 12 target, or eight when oversampled. The high smoother takes two steps in
    // both modes.
    expected.SetCoefficient(48000);
    const double drive12 = std::pow(10.0, 12 * 1.2 / 20.0);
    const int steps = oversampling ? 8 : 4;
    for (int s = 0; s < steps; ++s) expected.Next(drive12);
    OnePoleSmoother high = KAVRInspector::High(plugin);
    high.Next(0.22);
    high.Next(0.22);
    Process(plugin, in, out, 0, 1);
    EXPECT_EQ(KAVRInspector::Drive(plugin).state, expected.state);
    EXPECT_EQ(KAVRInspector::High(plugin).state, high.state);
  }
}

// A fresh instance renders at its settings from the first sample: the tone filters' own smoothing starts
// settled too, so the shelves do not sweep in from another curve.
TEST(ProcessAudioBlock, AFreshInstanceIsNoLouderAtTheStartThanLater) {
  struct Case {
    double rate;
    int highGain, lowGain;
  };
  const Case cases[] = {{44100, 1, 1}, {48000, 1, 1}, {96000, 1, 1}, {48000, 3, 0}, {48000, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, high " << c.highGain << ", low " << c.lowGain);
    InstanceHolder instance;
    KAVR& plugin = *instance.plugin;
    instance.SetValue(kHighGain, c.highGain);
    instance.SetValue(kLowGain, c.lowGain);
    KAVRInspector::Connect(plugin, 2);
    plugin.currentSampleRate = c.rate;
    plugin.ResetProcessing();
    // Half a second of a 200 Hz sine at each rate, in blocks of up to 512 frames.
    const int frames = int(c.rate / 2);
    Stereo in(frames), out(frames);
    // 10^(-12/20) is about 0.251.
    const double amplitude = std::pow(10.0, -12.0 / 20.0);  // -12 dBFS, 200 Hz
    for (int i = 0; i < frames; ++i)
      in.left[size_t(i)] = in.right[size_t(i)] = amplitude * std::sin(2 * M_PI * 200 * i / c.rate);
    for (int first = 0; first < frames; first += 512)
      Process(plugin, in, out, first, std::min(512, frames - first));
    const int first5ms = int(c.rate * 0.005);
    const double steady = Peak(out.left, frames / 2, frames);
    // Neither channel's first 5 ms may peak more than 10% above the peak of the second half.
    EXPECT_LE(Peak(out.left, 0, first5ms), 1.1 * steady);
    EXPECT_LE(Peak(out.right, 0, first5ms), 1.1 * steady);
  }
}

TEST(OnePoleSmoother, AZeroOrSubnormalStepBecomesPositiveZero) {
  OnePoleSmoother smoother;
  smoother.SetCoefficient(48000);
  // The smallest normal number, its negative, -0.0 and the smallest subnormal are each snapped in
  // as the state. One step towards 0 must give exactly +0.0, both as the return and in the state.
  for (double start : {std::numeric_limits<double>::min(), -std::numeric_limits<double>::min(), -0.0,
                       std::numeric_limits<double>::denorm_min()}) {
    smoother.Snap(start);
    EXPECT_TRUE(SameBits(smoother.Next(0.0), 0.0)) << start;
    EXPECT_TRUE(SameBits(smoother.state, 0.0));
  }
  smoother.Snap(0.0);
  // From exact zero, a step towards 1 still moves the state up.
  EXPECT_GT(smoother.Next(1.0), 0.0);
}

TEST(OnePoleSmoother, HasAHundredHertzPoleAtItsRate) {
  OnePoleSmoother smoother;
  smoother.SetCoefficient(24000);
  // At 24000 Hz, 2π·100/24000 is 0.0261799..., so the coefficient is exp(-2π·100/rate): a pole at
  // 100 Hz.
  EXPECT_EQ(smoother.coefficient, std::exp(-0.02617993877991494));
  EXPECT_EQ(smoother.complement, 1.0 - smoother.coefficient);
}

TEST(ProcessAudioBlock, NonFiniteOrHugeInputNeverReachesTheOutputAndTheSoundComesBack) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bursts[] = {nan, inf, -inf, 1e300, -1e300, 1e30, 1e308};
  // 16 bad samples on the left at frame 4000; from frame 28000 on, output must be within 1e-3 of a
  // run whose burst was replaced by zeros.
  constexpr int kFrames = 48000, kBurstAt = 4000, kBurstLength = 16, kSettled = 24000;
  for (int oversampling = 0; oversampling < 2; ++oversampling)
    for (double burst : bursts) {
      SCOPED_TRACE(testing::Message() << "oversampling " << oversampling << " burst " << burst);
      const Stereo clean = Noise(kFrames, 0.5, 5);
      Stereo dirty = clean;
      for (int i = kBurstAt; i < kBurstAt + kBurstLength; ++i) dirty.left[size_t(i)] = burst;
      Stereo zeroed = clean;
      for (int i = kBurstAt; i < kBurstAt + kBurstLength; ++i) zeroed.left[size_t(i)] = 0.0;

      Stereo outputs[2] = {Stereo(kFrames), Stereo(kFrames)};
      const Stereo* inputs[2] = {&dirty, &zeroed};
      for (int k = 0; k < 2; ++k) {
        InstanceHolder instance;
        instance.SetValue(kOversampling, oversampling);
        // Gain 1 and Level 20 are the hottest settings tried here, so a huge value is driven hard
        // through the saturator.
        instance.SetValue(kGain, 1);
        instance.SetValue(kLevel, 20);
        KAVRInspector::Connect(*instance.plugin, 2);
        instance.plugin->ResetProcessing();
        // Both runs use blocks of 500 frames, so the burst lies inside a block.
        for (int first = 0; first < kFrames; first += 500)
          Process(*instance.plugin, *inputs[k], outputs[k], first, 500);
      }
      for (int i = 0; i < kFrames; ++i) {
        // Every output sample of the run with the burst must be finite, including those during the
        // burst itself.
        ASSERT_TRUE(std::isfinite(outputs[0].left[size_t(i)])) << i;
        ASSERT_TRUE(std::isfinite(outputs[0].right[size_t(i)])) << i;
      }
      for (int i = kBurstAt + kSettled; i < kFrames; ++i)
        ASSERT_NEAR(outputs[0].left[size_t(i)], outputs[1].left[size_t(i)], 1e-3) << i;
    }
}

// The samples a block gives may not depend on how the host cuts the stream into blocks: a non-finite
// sample met in the middle of a long block must leave the chain as it leaves it at the end of a block of
// one frame, in every mode and curve, for every kind of burst.
TEST(ProcessAudioBlock, RecoveryInTheMiddleOfABlockGivesTheBitsOfBlocksOfOneFrame) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Burst {
    int at, length;
    double value;
    bool bothChannels;
  };
  // Bursts of NaN, of both infinities and of huge finite values, from 1 to 64 frames long. Where
  // both channels are hit, the right one gets the negated value.
  const Burst bursts[] = {{700, 1, nan, false},   {1300, 5, inf, true},   {1901, 3, -1e300, false},
                          {2563, 1, 1e308, true}, {3071, 2, -inf, false}, {3200, 64, nan, true}};
  constexpr int kFrames = 4500;
  Stereo in = Noise(kFrames, 0.6, 9);
  for (const Burst& b : bursts)
    for (int i = b.at; i < b.at + b.length; ++i) {
      in.left[size_t(i)] = b.value;
      if (b.bothChannels) in.right[size_t(i)] = -b.value;
    }
  for (InstructionSet set : RunnableInstructionSets())
    for (int oversampling = 0; oversampling < 2; ++oversampling)
      for (int curve = 0; curve < 2; ++curve) {
        SCOPED_TRACE(testing::Message()
                     << "oversampling " << oversampling << ", curve " << curve << ", " << NameOf(set));
        const InstructionSetInScope path(set);
        // Blocks of 625 frames span the chain's runs of 256 frames.
        const int blockLengths[3] = {1, 250, 625};
        Stereo outputs[3] = {Stereo(kFrames), Stereo(kFrames), Stereo(kFrames)};
        std::vector<uint64_t> states[3];
        for (int k = 0; k < 3; ++k) {
          InstanceHolder instance;
          instance.SetValue(kOversampling, oversampling);
          instance.SetValue(kSaturationCurve, curve);
          instance.SetValue(kGain, 1);
          instance.SetValue(kLevel, 16);
          KAVRInspector::Connect(*instance.plugin, 2);
          instance.plugin->currentSampleRate = 48000;
          instance.plugin->ResetProcessing();
          // A level change while the bursts come, so that the drive gain is still moving at some of them, and
          // a tone change, so that the tone controls are too.
          for (int first = 0; first < kFrames; first += blockLengths[k]) {
            // Frames 1250 and 2500 are block starts for all three lengths (1250 = 5·250 = 2·625),
            // so each change lands on the same frame in every run.
            if (first == 1250) instance.SetValue(kLevel, 4);
            if (first == 2500) instance.SetValue(kHighGain, 0);
            Process(*instance.plugin, in, outputs[k], first, std::min(blockLengths[k], kFrames - first));
          }
          // The final state is compared as bits as well, so the histories left behind must match
          // and not only the output.
          states[k] = Bits(KAVRInspector::State(*instance.plugin));
        }
        for (int k = 1; k < 3; ++k) {
          int mismatches = 0;
          for (int i = 0; i < kFrames; ++i)
            if (!SameBits(outputs[0].left[size_t(i)], outputs[k].left[size_t(i)]) ||
                !SameBits(outputs[0].right[size_t(i)], outputs[k].right[size_t(i)]))
              ++mismatches;
          EXPECT_EQ(mismatches, 0) << "blocks of " << blockLengths[k];
          // The 250- and 625-frame runs are each compared with the one-frame run, in outputs and
          // in final state.
          EXPECT_EQ(states[0], states[k]) << "blocks of " << blockLengths[k];
        }
      }
}

}  // namespace
