// `process` through the built host and module: pass-through, latency compensation, state, the mono
// component, block sizes, parameter units, the sample rate, output formats and the summary line.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <span>

#include "tests/host/HostFixture.h"
#include "tests/plugin/TestInstance.h"

namespace {

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

int64_t Peak(const std::vector<float>& samples) {
  return std::max_element(samples.begin(), samples.end(),
                          [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
         samples.begin();
}

TEST_F(HostTest, PassThroughGivesBackTheInputSampleForSample) {
  WriteAudio(folder / "in.wav", Noise(2, 6000, 1));
  const Audio in = ReadAudio(folder / "in.wav");
  struct PassThroughCase {
    const char* what;
    std::vector<std::string> options;
  };
  const PassThroughCase cases[] = {
      {"Bypass at 0", {"--set", "Bypass=0"}},
      {"the master bypass", {"--bypass"}},
      // Neither reports latency, so there is nothing to compensate.
      {"Bypass at 0 with oversampling on", {"--set", "Bypass=0", "--set", "Oversampling=1"}},
      {"the master bypass with oversampling on", {"--bypass", "--set", "Oversampling=1"}},
  };
  for (const PassThroughCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Audio out = Process("in.wav", c.options);
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.samples, in.samples);
  }
}

TEST_F(HostTest, OversamplingDelaysAnImpulseBy64FramesUnlessCompensated) {
  WriteAudio(folder / "impulse.wav", Impulse(2, 4000, 1000, 0.25f));
  const Audio plain = Process("impulse.wav", {}, "plain.wav");
  const Audio compensated = Process("impulse.wav", {"--set", "Oversampling=1"}, "compensated.wav");
  const Audio raw = Process("impulse.wav", {"--set", "Oversampling=1", "--no-compensation"}, "raw.wav");
  for (const Audio* out : {&plain, &compensated, &raw}) EXPECT_EQ(out->Frames(), 4000);
  for (int channel = 0; channel < 2; ++channel) {
    EXPECT_EQ(Peak(compensated.Channel(channel)), Peak(plain.Channel(channel)));
    EXPECT_EQ(Peak(raw.Channel(channel)), Peak(plain.Channel(channel)) + 64);
  }
}

TEST_F(HostTest, AStateSavedAfterARunReproducesItsOutputBitForBit) {
  WriteAudio(folder / "in.wav", Noise(2, 8000, 2));
  const std::vector<std::string> settings = {"--set", "Level=14",       "--set", "High Gain=3",
                                             "--set", "Oversampling=1", "--set", "Output=-4.5"};
  const Audio first = Process("in.wav", Joined(settings, {"--state-out", "run.chunk"}), "first.wav");
  const Audio second = Process("in.wav", {"--state-in", "run.chunk"}, "second.wav");
  EXPECT_EQ(ReadBytes(folder / "run.chunk").size(), 92u);
  EXPECT_EQ(second.samples, first.samples);
  EXPECT_NE(Process("in.wav", {}, "plain.wav").samples, first.samples);
}

TEST_F(HostTest, AMonoFileGoesThroughTheMonoComponent) {
  const Audio mono = Noise(1, 5000, 3);
  Audio stereo;  // the same on the left, silence on the right
  for (float sample : mono.samples) stereo.samples.insert(stereo.samples.end(), {sample, 0.0f});
  WriteAudio(folder / "mono.wav", mono);
  WriteAudio(folder / "stereo.wav", stereo);
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--set", "Oversampling=1"}}) {
    SCOPED_TRACE(options.empty() ? "defaults" : "oversampling");
    const Audio monoOut = Process("mono.wav", options, "mono-out.wav");
    const Audio stereoOut = Process("stereo.wav", options, "stereo-out.wav");
    EXPECT_EQ(monoOut.channels, 1);
    EXPECT_EQ(monoOut.Channel(0), stereoOut.Channel(0));
  }
}

TEST_F(HostTest, BlockSizesGiveTheSameOutput) {
  WriteAudio(folder / "in.wav", Noise(2, 10000, 4));
  struct BlockCase {
    const char* what;
    std::vector<std::string> options;
  };
  const BlockCase cases[] = {
      {"defaults", {}},
      {"oversampling", {"--set", "Oversampling=1"}},
      {"oversampling and phase inverted", {"--set", "Oversampling=1", "--set", "Phase Invert=1"}},
      {"smoothed settings moved", {"--set", "Level=20", "--set", "High Gain=3", "--set", "Output=-6"}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Audio reference = Process("in.wav", Joined(c.options, {"--block", "512"}), "reference.wav");
    for (const char* block : {"1", "64", "4096"}) {
      SCOPED_TRACE(block);
      EXPECT_EQ(Process("in.wav", Joined(c.options, {"--block", block})).samples, reference.samples);
    }
  }
}

// A host setting, and the parameter it reaches in the plug-in's own code.
struct Setting {
  const char* name;
  ParamIndex index;
  double value;
};

// Every smoothed control away from its default: the drive (Level, Gain), the pad, both shelves and the
// output.
const Setting kMoved[] = {{"Level", kLevel, 20},       {"Gain", kGain, 1},        {"Pad", kPad, 1},
                          {"High Gain", kHighGain, 3}, {"Low Gain", kLowGain, 0}, {"Output", kOutput, -6}};

std::vector<std::string> Options(const char* flag, std::span<const Setting> settings,
                                 const char* frame = "") {
  std::vector<std::string> options;
  for (const Setting& s : settings) {
    options.push_back(flag);
    if (*frame != '\0') options.push_back(frame);
    char value[32];
    std::snprintf(value, sizeof value, "%g", s.value);
    options.push_back(std::string(s.name) + "=" + value);
  }
  return options;
}

// The file through the plug-in's own code, driven directly in one block: an instance initialised at the
// file's rate, `settled` stored before a reset and `automated` after it, `latency` frames of silence
// flushed after the input and trimmed from the start, as the host does.
std::vector<float> ThroughTheEngine(const Audio& in, std::span<const Setting> settled,
                                    std::span<const Setting> automated, int latency) {
  InstanceHolder instance;
  instance.Initialise(in.sampleRate);
  for (const Setting& s : settled) instance.Automate(s.index, s.value);
  instance.plugin->ResetProcessing();
  for (const Setting& s : automated) instance.Automate(s.index, s.value);
  const int64_t frames = in.Frames() + latency;
  std::vector<double> input[2], output[2];
  for (int c = 0; c < 2; ++c) {
    input[c].assign(size_t(frames), 0.0);
    output[c].assign(size_t(frames), 0.0);
    for (int64_t i = 0; i < in.Frames(); ++i) input[c][size_t(i)] = in.At(i, c);
  }
  double* inputs[2] = {input[0].data(), input[1].data()};
  double* outputs[2] = {output[0].data(), output[1].data()};
  instance.plugin->ProcessAudioBlock(inputs, outputs, int(frames));
  std::vector<float> samples;
  for (int64_t i = latency; i < frames; ++i)
    for (int c = 0; c < 2; ++c) samples.push_back(float(output[c][size_t(i)]));
  return samples;
}

TEST_F(HostTest, ARenderStartsAtItsSettingsWhateverTheBlockSize) {
  // The settings and a restored state are in place when the instance's processing starts, so every
  // smoother and both shelves start on them; a change at frame 0 is automation, and ramps in.
  WriteAudio(folder / "in.wav", Noise(2, 6000, 5));
  const Audio in = ReadAudio(folder / "in.wav");
  ASSERT_EQ(Run(Joined({"state", KAVR_MODULE, "--out", "moved.chunk"}, Options("--set", kMoved))).status, 0);
  std::vector<Setting> movedOversampled(std::begin(kMoved), std::end(kMoved));
  movedOversampled.push_back({"Oversampling", kOversampling, 1});
  struct StartCase {
    const char* what;
    std::vector<std::string> options;
    std::vector<float> expected;
  };
  const StartCase cases[] = {
      {"settings", Options("--set", kMoved), ThroughTheEngine(in, kMoved, {}, 0)},
      {"settings with oversampling", Options("--set", movedOversampled),
       ThroughTheEngine(in, movedOversampled, {}, 64)},
      {"a restored state", {"--state-in", "moved.chunk"}, ThroughTheEngine(in, kMoved, {}, 0)},
      {"changes at frame 0", Options("--change", kMoved, "0"), ThroughTheEngine(in, {}, kMoved, 0)},
  };
  // Settled and ramped starts differ: the cases tell the two apart.
  ASSERT_NE(cases[0].expected, cases[3].expected);
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* block : {"64", "512", "4096"}) {
      SCOPED_TRACE(block);
      EXPECT_EQ(Process("in.wav", Joined(c.options, {"--block", block})).samples, c.expected);
    }
  }
}

TEST_F(HostTest, OutputIsSetInDecibels) {
  WriteAudio(folder / "in.wav", Noise(2, 6000, 6));
  // The output smoother starts on the setting, so that the whole output is scaled: no ramp lingers in the
  // filters after it.
  const Audio plain = Process("in.wav", {}, "plain.wav");
  const Audio quieter = Process("in.wav", {"--set", "Output=-6"}, "quieter.wav");
  const double gain = std::pow(10.0, -6.0 / 20.0);
  ASSERT_EQ(quieter.samples.size(), plain.samples.size());
  for (size_t i = 0; i < plain.samples.size(); ++i)
    ASSERT_NEAR(quieter.samples[i], plain.samples[i] * gain, 1e-5 * std::fabs(plain.samples[i]) + 1e-7) << i;
}

TEST_F(HostTest, TheInstanceRunsAtTheFilesSampleRate) {
  Audio at44 = Noise(2, 6000, 7), at48 = at44;
  at44.sampleRate = 44100;
  WriteAudio(folder / "44.wav", at44);
  WriteAudio(folder / "48.wav", at48);
  const Audio out44 = Process("44.wav", {}, "out44.wav");
  const Audio out48 = Process("48.wav", {}, "out48.wav");
  EXPECT_EQ(out44.sampleRate, 44100);
  EXPECT_EQ(out48.sampleRate, 48000);
  // The filters' coefficients follow the rate.
  EXPECT_NE(out44.samples, out48.samples);
}

TEST_F(HostTest, TheOutputFormatFollowsItsExtensionAndPassThroughSurvivesIt) {
  // 16-bit samples, both ends of full scale among them, written as they are.
  std::vector<short> pcm;
  for (float sample : Noise(2, 3000, 8).samples) pcm.push_back(short(std::lround(sample * 32767.0f)));
  pcm[0] = -32768;
  pcm[1] = 32767;
  WritePcm16(folder / "in.wav", 2, pcm);
  Audio in;
  for (short sample : pcm) in.samples.push_back(float(sample) / 32768.0f);

  struct FormatCase {
    const char* name;
    int format;
  };
  const FormatCase cases[] = {
      {"out.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},    {"out", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"out.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},  {"out.AIF", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
      {"out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24}, {"out.voc", SF_FORMAT_VOC | SF_FORMAT_PCM_16},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Audio out = Process("in.wav", {"--set", "Bypass=0"}, c.name);
    EXPECT_EQ(AudioFormat(folder / c.name), c.format);
    EXPECT_EQ(out.samples, in.samples);
  }
}

TEST_F(HostTest, ARunWritesOnlyItsSummaryWhenStderrIsNoTerminal) {
  WriteAudio(folder / "in.wav", Noise(2, 24000, 9));
  struct SummaryCase {
    std::vector<std::string> options;
    const char* latency;
  };
  const SummaryCase cases[] = {
      {{}, "0"},
      {{"--set", "Oversampling=1"}, "64"},
      {{"--set", "Oversampling=1", "--no-compensation"}, "64"},
  };
  for (const SummaryCase& c : cases) {
    const HostRun run = Run(Joined({"process", KAVR_MODULE, "in.wav", "out.wav"}, c.options));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::regex summary(
        std::string("aaxhost: 24000 frames, 0\\.50 s of audio, [0-9.]+x real time, latency ") + c.latency +
        " frames\n");
    EXPECT_TRUE(std::regex_match(run.err, summary)) << run.err;
  }
}

}  // namespace
