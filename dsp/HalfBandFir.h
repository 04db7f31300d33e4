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

// Two stages, one per channel, stepped together for a run of up to kMaxSteps steps with their values side
// by side. The run starts from the stages' lines and offsets and writes them back when it finishes. Each
// step stores its value just below the values the line keeps, so the line of every step of the run stays
// in memory at once: the steps' sums do not wait on one another.
template <int kMaxSteps>
class StereoHalfBandRun {
 public:
  // steps: how many steps the run will take, at least 1.
  StereoHalfBandRun(const HalfBandFir& left, const HalfBandFir& right, int steps)
      : offset{left.denormalOffset, right.denormalOffset}, next(steps - 1) {
    const double* lineL = left.delayLine + left.newest;
    const double* lineR = right.delayLine + right.newest;
    for (int k = 0; k < HalfBandFir::kLength - 1; ++k) values[steps + k] = StereoSample{lineL[k], lineR[k]};
  }

  StereoSample ProcessSample(StereoSample input) {
    Store(input);
    return HalfBandFir::Convolve(values + (next + 1)) - offset;
  }

  // A step whose output nobody uses.
  void Store(StereoSample input) {
    offset = -offset;
    values[next--] = input + offset;
  }

  // After the last step: the line is values[0 .. kLength - 1], position 0 first.
  void Finish(HalfBandFir& left, HalfBandFir& right) const {
    for (int k = 0; k < HalfBandFir::kLength; ++k) {
      left.delayLine[k] = left.delayLine[k + HalfBandFir::kLength] = values[k][0];
      right.delayLine[k] = right.delayLine[k + HalfBandFir::kLength] = values[k][1];
    }
    left.newest = right.newest = 0;
    left.denormalOffset = offset[0];
    right.denormalOffset = offset[1];
  }

 protected:
  StereoSample values[kMaxSteps + HalfBandFir::kLength - 1];
  StereoSample offset;
  int next;  // where the next step stores its value
};

// A run of two interpolating stages, stepped only in pairs: the first step of a pair takes the signal, the
// second a zero. Such a stage stores the same value at every second step, the zero plus that step's
// offset, and the first step's 32 tap pairs all lie on those values. Once the line holds nothing else
// there, those pairs give the same sum at every first step, and only the centre tap is left to add.
template <int kMaxSteps>
class StereoInterpolatingRun : public StereoHalfBandRun<kMaxSteps> {
  using Run = StereoHalfBandRun<kMaxSteps>;

 public:
  StereoInterpolatingRun(const HalfBandFir& left, const HalfBandFir& right, int pairs)
      : Run(left, right, 2 * pairs) {
    // The zero steps keep the offset's sign at the start of the run (it flips twice per pair). The line
    // before the run holds their values at its even positions.
    const StereoSample zero = StereoSample{} + this->offset;
    StereoSample zeros[HalfBandFir::kLength];
    for (StereoSample& value : zeros) value = zero;
    zeroPairSum = HalfBandFir::PairSum(zeros);
    const StereoSample* before = this->values + 2 * pairs;
    for (int k = 0; k < HalfBandFir::kLength - 1; k += 2) zerosSettled &= !AnyLaneDiffers(before[k], zero);
  }

  // Both steps of a pair: the first takes x, the second a zero.
  void Interpolate(StereoSample x, StereoSample& first, StereoSample& second) {
    if (zerosSettled) {
      this->Store(x);
      first = (zeroPairSum + 0.5 * this->values[this->next + 1 + HalfBandFir::kCentre]) - this->offset;
    } else {
      first = this->ProcessSample(x);
    }
    second = this->ProcessSample(StereoSample{});
  }

 private:
  StereoSample zeroPairSum;
  bool zerosSettled = true;
};
