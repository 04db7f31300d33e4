// One stage of the twofold oversampling: a 129-tap linear-phase half-band low-pass, delay 64 samples at
// the rate it is stepped at. Centre tap 0.5, even distances 0, the 32 odd-distance taps below.
#pragma once

#include "dsp/StereoSample.h"

struct HalfBandFir {
  static constexpr int kLength = 129;
  static constexpr int kCentre = 64;
  // h(d) for d = 1, 3, ..., 63, shared by the positions kCentre - d and kCentre + d.
  static constexpr double kHalfBandTaps[32] = {
      0.317956, -0.105047, 0.061915, -0.043056, 0.032309, -0.025272, 0.020254, -0.016470,
      0.013505, -0.011119, 0.009163, -0.007542, 0.006187, -0.005051, 0.004099, -0.003301,
      0.002635, -0.002082, 0.001627, -0.001255, 0.000954, -0.000713, 0.000524, -0.000377,
      0.000264, -0.000180, 0.000118, -0.000075, 0.000045, -0.000025, 0.000012, -0.000005,
  };

  // Flips sign at every step; added to every stored input and taken off every output so that silence
  // never decays into subnormal values. The owner sets it (+1e-15) and Reset leaves it alone.
  double denormalOffset = 1e-15;
  // The 129 stored values, written twice kLength apart: position k (0 the newest, 128 the oldest) is
  // delayLine[newest + k]. A step writes one value instead of moving 128.
  double delayLine[2 * kLength] = {};
  int newest = 0;

  void Reset() {
    for (double& value : delayLine) value = 0.0;
  }

  double ProcessSample(double input) {
    Store(input);
    return Convolve(delayLine + newest) - denormalOffset;
  }

  // The filter's sum over 129 stored values, line[k] holding position k (0 the newest), before the offset
  // is taken off. T is the sample type: double, or StereoSample for two lines side by side.
  template <class T>
  static T Convolve(const T* line) {
    return PairSum(line) + 0.5 * line[kCentre];
  }

  // The sum of the 32 pairs alone.
  template <class T>
  static T PairSum(const T* line) {
    // Outermost pair first; each pair is added before it meets its tap.
    T sum{};
#pragma GCC unroll 32
    for (int j = 31; j >= 0; --j) {
      const int d = 2 * j + 1;
      sum = sum + kHalfBandTaps[j] * (line[kCentre - d] + line[kCentre + d]);
    }
    return sum;
  }

  // A step whose output nobody uses (the decimating stage's second output of each pair): the same state
  // change as ProcessSample, without the sum.
  void Store(double input) {
    denormalOffset = -denormalOffset;
    newest = (newest + kLength - 1) % kLength;
    const double stored = input + denormalOffset;
    delayLine[newest] = stored;
    delayLine[newest + kLength] = stored;
  }
};

// The 32 tap pairs' sum of one or more lines at once, from a history split by the parity of its steps (see
// StereoPairedRun): q[j] and q[-1 - j] are the two values of tap j's pair (h(2j + 1)), outermost pair
// first. The lines of consecutive outputs lie one stereo value apart, so a lane type of 2n doubles forms n
// outputs side by side, each summed in the order of HalfBandFir::PairSum.
template <class V>
KAVR_LANE_INLINE V PolyphasePairSum(const StereoSample* q) {
  V sum{};
#pragma GCC unroll 32
  for (int j = 31; j >= 0; --j)
    sum = sum + HalfBandFir::kHalfBandTaps[j] * (LoadLanes<V>(&q[j]) + LoadLanes<V>(&q[-1 - j]));
  return sum;
}

// Two stages, one per channel, stepped in pairs of steps for a run of up to kMaxFrames frames. The stages'
// histories are kept apart by step: `first` holds the values stored by the first step of each pair,
// `second` those of the second, oldest first. Each step's 32 tap pairs then all lie on values of the other
// kind, one stereo value further for each frame, so the outputs of consecutive frames are formed side by
// side in wider lanes.
template <int kMaxFrames>
class StereoPairedRun {
 public:
  StereoPairedRun(const HalfBandFir& left, const HalfBandFir& right)
      : offset{left.denormalOffset, right.denormalOffset} {
    // The line's position 2k - 2 holds the second step of k frames back, 2k - 1 its first step.
    const double* lineL = left.delayLine + left.newest;
    const double* lineR = right.delayLine + right.newest;
    for (int k = 1; k <= kHistory; ++k) {
      second[kHistory - k] = StereoSample{lineL[2 * k - 2], lineR[2 * k - 2]};
      first[kHistory - k] = StereoSample{lineL[2 * k - 1], lineR[2 * k - 1]};
    }
    // The offset flips at every step: the first step of a pair stores with its negation, the second with it.
    for (int lane = 0; lane < 8; lane += 2) {
      firstOffsetLanes[lane] = -offset[0];
      firstOffsetLanes[lane + 1] = -offset[1];
      secondOffsetLanes[lane] = offset[0];
      secondOffsetLanes[lane + 1] = offset[1];
    }
  }

  // Both steps of frame f of the run (frames in order, from 0).
  void Store(int f, StereoSample firstInput, StereoSample secondInput) {
    first[kHistory + f] = firstInput + -offset;
    second[kHistory + f] = secondInput + offset;
    stored = f + 1;
  }

  // The outputs of the first steps of frames f, f + 1, ... (as many as V holds stereo values), once they
  // are stored.
  template <class V>
  KAVR_LANE_INLINE V FirstOutputs(int f) const {
    const int at = kHistory + f - HalfBandFir::kCentre / 2;
    return (PolyphasePairSum<V>(second + at) + 0.5 * LoadLanes<V>(&first[at])) -
           LoadLanes<V>(firstOffsetLanes);
  }
  // The same for the second steps.
  template <class V>
  KAVR_LANE_INLINE V SecondOutputs(int f) const {
    const int at = kHistory + f - HalfBandFir::kCentre / 2;
    return (PolyphasePairSum<V>(first + at + 1) + 0.5 * LoadLanes<V>(&second[at])) -
           LoadLanes<V>(secondOffsetLanes);
  }

  // After the run: the line's position 2k holds the second step of k frames before the last one, 2k + 1
  // its first step. An even number of steps leaves the offsets' signs as they were.
  void Finish(HalfBandFir& left, HalfBandFir& right) const {
    if (stored == 0) return;
    const int last = kHistory + stored - 1;
    for (int k = 0; k < HalfBandFir::kLength; ++k) {
      const StereoSample value = k % 2 == 0 ? second[last - k / 2] : first[last - k / 2];
      left.delayLine[k] = left.delayLine[k + HalfBandFir::kLength] = value[0];
      right.delayLine[k] = right.delayLine[k + HalfBandFir::kLength] = value[1];
    }
    left.newest = right.newest = 0;
  }

 protected:
  static constexpr int kHistory = HalfBandFir::kCentre;  // frames of history before the run
  StereoSample first[kHistory + kMaxFrames];
  StereoSample second[kHistory + kMaxFrames];
  const StereoSample offset;
  double firstOffsetLanes[8], secondOffsetLanes[8];
  int stored = 0;
};

// The decimating stages: the first step of each pair gives the frame's output, the second is only stored.
template <int kMaxFrames>
using StereoDecimatingRun = StereoPairedRun<kMaxFrames>;

// The interpolating stages: the first step of each pair takes the signal, the second a zero. Such a stage
// stores the same value at every second step, the zero plus that step's offset, and the first step's 32
// tap pairs all lie on those values. Once the line holds nothing else there, those pairs give the same sum
// at every first step, and only the centre tap is left to add.
template <int kMaxFrames>
class StereoInterpolatingPairsRun : public StereoPairedRun<kMaxFrames> {
  using Run = StereoPairedRun<kMaxFrames>;

 public:
  StereoInterpolatingPairsRun(const HalfBandFir& left, const HalfBandFir& right) : Run(left, right) {
    const StereoSample zero = StereoSample{} + this->offset;
    StereoSample zeros[HalfBandFir::kLength];
    for (StereoSample& value : zeros) value = zero;
    const StereoSample sum = HalfBandFir::PairSum(zeros);
    for (int lane = 0; lane < 8; lane += 2) {
      zeroPairSumLanes[lane] = sum[0];
      zeroPairSumLanes[lane + 1] = sum[1];
    }
    for (int k = 0; k < Run::kHistory; ++k) zerosSettled &= !AnyLaneDiffers(this->second[k], zero);
  }

  // Stores frame f's signal and its zero step.
  void Store(int f, StereoSample x) { Run::Store(f, x, StereoSample{}); }

  template <class V>
  KAVR_LANE_INLINE V FirstOutputs(int f) const {
    if (!zerosSettled) return Run::template FirstOutputs<V>(f);
    const int at = Run::kHistory + f - HalfBandFir::kCentre / 2;
    return (LoadLanes<V>(zeroPairSumLanes) + 0.5 * LoadLanes<V>(&this->first[at])) -
           LoadLanes<V>(this->firstOffsetLanes);
  }

 private:
  double zeroPairSumLanes[8];
  bool zerosSettled = true;
};
