// An instance driven directly through its per-block processor, and a look at its engine's state.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/ChainPaths.h"
#include "tests/plugin/TestInstance.h"

struct KAVRInspector {
  static OnePoleSmoother& Drive(KAVR& p) { return p.driveSmoother; }
  static OnePoleSmoother& Pad(KAVR& p) { return p.padSmoother; }
  static OnePoleSmoother& High(KAVR& p) { return p.highSmoother; }
  static OnePoleSmoother& Low(KAVR& p) { return p.lowSmoother; }
  static OnePoleSmoother& Output(KAVR& p) { return p.outputSmoother; }
  static ToneFilter& ToneL(KAVR& p) { return p.toneFilterL; }
  static ToneFilter& ToneR(KAVR& p) { return p.toneFilterR; }
  static double Offset(const KAVR& p) { return p.denormalOffset; }
  static void Connect(KAVR& p, int channels) {
    p.SetConnectedChannels(iplug::ERoute::kInput, channels);
    p.SetConnectedChannels(iplug::ERoute::kOutput, channels);
  }

  // Every value of every signal block, smoother and offset, in one list.
  static std::vector<double> State(const KAVR& p) {
    std::vector<double> values;
    auto add = [&values](const auto& block) {
      const size_t count = sizeof block / sizeof(double);
      const double* first = reinterpret_cast<const double*>(&block);
      values.insert(values.end(), first, first + count);
    };
    add(p.postFilterL), add(p.postFilterR), add(p.toneFilterL), add(p.toneFilterR);
    add(p.saturatorBL), add(p.saturatorBR), add(p.saturatorAL), add(p.saturatorAR);
    for (const HalfBandFir* stage : {&p.upsamplerL, &p.downsamplerL, &p.upsamplerR, &p.downsamplerR}) {
      values.push_back(stage->denormalOffset);
      values.insert(values.end(), std::begin(stage->delayLine), std::end(stage->delayLine));
    }
    add(p.dcBlockerL), add(p.dcBlockerR);
    add(p.highSmoother), add(p.lowSmoother), add(p.driveSmoother), add(p.padSmoother), add(p.outputSmoother);
    values.push_back(p.denormalOffset);
    return values;
  }
};

// Two channels of double samples.
struct Stereo {
  explicit Stereo(int frames, double fill = 0.0) : left(size_t(frames), fill), right(size_t(frames), fill) {}
  std::vector<double> left, right;
  int Frames() const { return int(left.size()); }
};

inline Stereo Noise(int frames, double amplitude, unsigned seed) {
  Stereo s(frames);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
  for (int i = 0; i < frames; ++i) {
    s.left[size_t(i)] = uniform(random);
    s.right[size_t(i)] = uniform(random);
  }
  return s;
}

// Pink noise (a sum of one-pole filtered white noise, -3 dB per octave across the audio band), scaled to the
// given peak over both channels.
inline Stereo PinkNoise(int frames, double peak, unsigned seed) {
  Stereo s(frames);
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  constexpr double kPoles[6] = {0.99886, 0.99332, 0.96900, 0.86650, 0.55000, -0.7616};
  constexpr double kWeights[6] = {0.0555179, 0.0750759, 0.1538520, 0.3104856, 0.5329522, -0.0168980};
  double largest = 0.0;
  for (std::vector<double>* channel : {&s.left, &s.right}) {
    double state[6] = {}, previous = 0.0;
    for (double& v : *channel) {
      const double w = white(random);
      v = w * 0.5362 + previous;
      for (int k = 0; k < 6; ++k) v += state[k] = kPoles[k] * state[k] + w * kWeights[k];
      previous = w * 0.115926;
      largest = std::max(largest, std::fabs(v));
    }
  }
  for (std::vector<double>* channel : {&s.left, &s.right})
    for (double& v : *channel) v *= peak / largest;
  return s;
}

inline double Peak(const std::vector<double>& samples, int first, int last) {
  double peak = 0.0;
  for (int i = first; i < last; ++i) peak = std::max(peak, std::fabs(samples[size_t(i)]));
  return peak;
}

// Runs frames [first, first + count) of the input through the plug-in's per-block processor.
inline void Process(KAVR& plugin, const Stereo& in, Stereo& out, int first, int count) {
  double* inputs[2] = {const_cast<double*>(in.left.data()) + first,
                       const_cast<double*>(in.right.data()) + first};
  double* outputs[2] = {out.left.data() + first, out.right.data() + first};
  plugin.ProcessAudioBlock(inputs, outputs, count);
}

inline bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Bit patterns, so that states holding NaN compare equal to themselves.
inline std::vector<uint64_t> Bits(const std::vector<double>& values) {
  std::vector<uint64_t> bits(values.size());
  std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
  return bits;
}

// The instruction sets whose paths this machine runs.
inline std::vector<InstructionSet> RunnableInstructionSets() {
  std::vector<InstructionSet> sets;
  for (InstructionSet set : kInstructionSets)
    if (CpuRuns(set)) sets.push_back(set);
  return sets;
}

// The chain runs on the given path while this lives.
class InstructionSetInScope {
 public:
  explicit InstructionSetInScope(InstructionSet set) : saved(CurrentInstructionSet()) {
    UseInstructionSet(set);
  }
  ~InstructionSetInScope() { UseInstructionSet(saved); }

 private:
  InstructionSet saved;
};
