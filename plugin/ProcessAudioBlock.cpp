// The per-block processor: pad and stepped drive into the selected waveshaper, the post filter (at the host
// rate or between the two half-band stages at twice that rate), the tone filter, output level and trim,
// polarity, DC blocking, and the alternating denormal-guard offset around it all.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "plugin/KAVR.h"

// The settings one block is processed with. Loaded once at the start of the block: every sample of the
// block then sees one consistent "Oversampling" combination, and a change made on another thread during the
// block takes effect at the next block, which is the reader's next load.
struct BlockSettings {
  OversamplingCombination oversampling;
  double highPot, lowPot, outputGain, padGain, driveGain;
  int32_t processingOn, saturationCurve, invertPolarity;
};

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Frames taken through the chain a stage at a time (see ProcessSamples).
constexpr int kRunFrames = 64;

// The drive gain for a Level step count at a gain step: 10^(steps x dB / 20).
double DriveGain(int32_t levelSteps, double gainStepDb) {
  return std::pow(10.0, double(levelSteps) * gainStepDb / 20.0);
}

BlockSettings LoadBlockSettings(const EngineSettings& s) {
  return {*s.oversampling.load(kRelaxed), s.highPot.load(kRelaxed),
          s.lowPot.load(kRelaxed),        s.outputGain.load(kRelaxed),
          s.padGain.load(kRelaxed),       DriveGain(s.levelSteps.load(kRelaxed), s.gainStepDb.load(kRelaxed)),
          s.processingOn.load(kRelaxed),  s.saturationCurve.load(kRelaxed),
          s.invertPolarity.load(kRelaxed)};
}

// The saturators' band-pass has a zero at the Nyquist frequency, so it cancels the alternating offset, and
// in silence its history would decay into subnormal values, which are slow to compute with. While a block
// is processed, subnormal results and operands count as zero. Every sum of the chain also holds terms of
// the offset's size or larger, beside which a subnormal is far below half a unit in the last place: the
// output samples are the same.
class FlushSubnormalsInScope {
 public:
#if defined(__SSE2__)
  FlushSubnormalsInScope() : saved(_mm_getcsr()) {
    _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
  }
  ~FlushSubnormalsInScope() {
    _mm_setcsr(saved);
  }

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved;
#endif
};

// Clears a recursive block's histories and keeps its coefficients.
void ClearHistory(IirBlock& block) {
  block.x = block.y = 0.0;
  block.x1 = block.x2 = block.x3 = block.x4 = block.x5 = 0.0;
  block.y1 = block.y2 = block.y3 = block.y4 = block.y5 = 0.0;
}

}  // namespace

void KAVR::InitialiseEngine() {
  for (HalfBandFir* stage : {&upsamplerL, &downsamplerL, &upsamplerR, &downsamplerR}) {
    stage->denormalOffset = 1e-15;
    stage->Reset();
  }
  for (OnePoleSmoother* smoother :
       {&highSmoother, &lowSmoother, &driveSmoother, &padSmoother, &outputSmoother}) {
    smoother->coefficient = std::exp(-0.02617993877991494);  // a 100 Hz pole at 24 kHz
    smoother->complement = 1.0 - smoother->coefficient;
    smoother->state = 0.0;
  }
  denormalOffset = 1e-15;
  const double none = std::numeric_limits<double>::quiet_NaN();
  smootherRate = toneRate = pathRate = none;
}

// Coefficients depend on the rate alone, so they are computed only when a rate changes: the samples are
// the same as computing them before every sample.
void KAVR::UpdateCoefficients(double hostRate, double newPathRate) {
  if (hostRate != toneRate) {
    toneFilterL.ComputeCoefficients(hostRate);
    toneFilterR.ComputeCoefficients(hostRate);
    toneRate = hostRate;
  }
  if (newPathRate != pathRate) {
    postFilterL.ComputeCoefficients(newPathRate);
    postFilterR.ComputeCoefficients(newPathRate);
    saturatorBL.ComputeCoefficients(newPathRate);
    saturatorBR.ComputeCoefficients(newPathRate);
    saturatorAL.ComputeCoefficients(newPathRate);
    saturatorAR.ComputeCoefficients(newPathRate);
    pathRate = newPathRate;
  }
}

// Empties every block that runs at the path rate: the saturators, the post filters and the half-band stages.
void KAVR::ClearPathRateHistories() {
  for (IirBlock* block : {static_cast<IirBlock*>(&postFilterL), static_cast<IirBlock*>(&postFilterR),
                          static_cast<IirBlock*>(&saturatorBL), static_cast<IirBlock*>(&saturatorBR),
                          static_cast<IirBlock*>(&saturatorAL), static_cast<IirBlock*>(&saturatorAR)})
    ClearHistory(*block);
  for (HalfBandFir* stage : {&upsamplerL, &downsamplerL, &upsamplerR, &downsamplerR}) stage->Reset();
}

// A non-finite sample (from a non-finite or overflowing input) would stay in every recursive history for the
// rest of the instance's life. Clear the histories so that the next finite input is processed normally.
void KAVR::RecoverFromNonFiniteOutput(double hostRate, double currentPathRate) {
  ClearPathRateHistories();
  for (ToneFilter* tone : {&toneFilterL, &toneFilterR}) {
    const double low = tone->smoothedLowComplement, high = tone->smoothedHigh;
    *tone = ToneFilter{};
    tone->smoothedLowComplement = std::isfinite(low) ? low : 0.0;
    tone->smoothedHigh = std::isfinite(high) ? high : 0.0;
  }
  toneRate = std::numeric_limits<double>::quiet_NaN();
  UpdateCoefficients(hostRate, currentPathRate);
  dcBlockerL = DcBlocker{};
  dcBlockerR = DcBlocker{};
}

// One smoother's steps over a run towards one target: run[n] is the value of its n-th step.
template <int kMaxSteps>
class SmootherRun {
 public:
  SmootherRun(OnePoleSmoother& smoother, double target) : smoother(smoother), target(target) {}

  double operator[](int n) const { return values[n * stride]; }
  // Whether every step of the run has the same value.
  bool Settled() const { return stride == 0; }

  // Takes `count` steps of every run's smoother, all in one loop, so that their chains run side by side. A
  // step that leaves a state as it was is a fixed point: every further step gives the same value. A
  // smoother whose first step is one has settled, and that one value stands for every step; once all have
  // stopped moving, the rest of the steps are copies.
  template <class... Runs>
  static void TakeSteps(int count, Runs&... runs) {
    SmootherRun* const all[] = {&runs...};
    bool moving = false;
    for (SmootherRun* run : all) {
      run->stride = run->Step(0) ? 1 : 0;
      moving |= run->stride != 0;
    }
    int n = 1;
    for (; n < count && moving; ++n) {
      moving = false;
      for (SmootherRun* run : all)
        if (run->stride != 0) moving |= run->Step(n);
    }
    for (SmootherRun* run : all)
      if (run->stride != 0) std::fill(run->values + n, run->values + count, run->smoother.state);
  }

 private:
  // Whether the step changed the state.
  bool Step(int n) {
    const double before = smoother.state;
    values[n] = smoother.Next(target);
    return !SameLanes(values[n], before);
  }

  OnePoleSmoother& smoother;
  const double target;
  int stride = 1;  // 0 when one value stands for every step
  double values[kMaxSteps];
};

// Both channels run side by side in the lanes of StereoSample: the blocks' stereo forms are joined from the
// per-channel members at the start and split back into them at the end, so the members stay the state that
// everything else sees.
//
// Within a frame the chain is one long line of dependent steps. The frames therefore go through it a run at
// a time, stage by stage: the inputs (and the up-sampling) of the whole run first; then the saturator, with
// the post filter one pass behind it; then (the down-sampling and) the output stage, one frame behind. A
// stage then takes inputs that are ready and waits only on its own recursion, which runs while the
// saturator's library calls or the half-band sums are in flight. Every block, smoother and offset still
// sees its own steps in the same order with the same values.
template <bool kOversampled, template <class> class Saturator>
void KAVR::ProcessSamples(iplug::sample** inputs, iplug::sample** outputs, int nFrames,
                          Saturator<double>& left, Saturator<double>& right, const BlockSettings& block) {
  constexpr int kPasses = kOversampled ? 2 : 1;  // saturation passes per frame
  constexpr int kRunPasses = kRunFrames * kPasses;
  constexpr bool kCurveA = std::is_same_v<Saturator<double>, SaturatorA>;
  // Which of a pass's four steps (0 to 3) of the drive and the pad smoother scale the saturator's input of
  // each channel, and which its output is divided by, the drive's first and then the pad's.
  struct StepsUsed {
    int padIn[2], driveIn[2], driveOut[2], padOut[2];
  };
  constexpr StepsUsed kUsed = kOversampled ? StepsUsed{{0, 3}, {0, 3}, {1, 2}, {1, 2}}
                              : kCurveA    ? StepsUsed{{0, 2}, {0, 2}, {1, 3}, {1, 3}}
                                           : StepsUsed{{0, 2}, {0, 3}, {1, 2}, {1, 3}};
  const auto gain = [](const SmootherRun<4 * kRunPasses>& steps, int pass, const int(&used)[2]) {
    return StereoSample{steps[4 * pass + used[0]], steps[4 * pass + used[1]]};
  };

  const double hostRate = currentSampleRate;
  const double currentPathRate = double(block.oversampling.oversamplingFactor) * hostRate;
  PostFilterOf<StereoSample> postFilter;
  Saturator<StereoSample> saturator;
  ToneFilterOf<StereoSample> toneFilter;
  DcBlockerOf<StereoSample> dcBlocker;
  const auto join = [&] {
    postFilter = Join(postFilterL, postFilterR);
    saturator = Join(left, right);
    toneFilter = Join(toneFilterL, toneFilterR);
    dcBlocker = Join(dcBlockerL, dcBlockerR);
  };
  const auto split = [&] {
    Split(postFilter, postFilterL, postFilterR);
    Split(saturator, left, right);
    Split(toneFilter, toneFilterL, toneFilterR);
    Split(dcBlocker, dcBlockerL, dcBlockerR);
  };
  join();

  for (int first = 0; first < nFrames;) {
    const int count = std::min(kRunFrames, nFrames - first);
    const int passes = kPasses * count;
    const iplug::sample* inL = inputs[0] + first;
    const iplug::sample* inR = inputs[1] + first;
    iplug::sample* outL = outputs[0] + first;
    iplug::sample* outR = outputs[1] + first;

    // Each pass of the saturation stage takes four steps of the drive and of the pad smoother, each frame
    // two steps of the tone and output smoothers, the first for the left channel.
    SmootherRun<4 * kRunPasses> drives(driveSmoother, block.driveGain), pads(padSmoother, block.padGain);
    SmootherRun<2 * kRunFrames> highs(highSmoother, block.highPot), lows(lowSmoother, block.lowPot),
        gains(outputSmoother, block.outputGain);
    SmootherRun<4 * kRunPasses>::TakeSteps(4 * passes, drives, pads);
    SmootherRun<2 * kRunFrames>::TakeSteps(2 * count, highs, lows, gains);
    // With settled tone controls the tone filter's own smoothing stays where it is for the whole run.
    const bool toneSettled =
        highs.Settled() && lows.Settled() &&
        toneFilter.HasSettledOn(StereoSample{lows[0], lows[0]}, StereoSample{highs[0], highs[0]});
    double offsets[kRunFrames];
    for (int i = 0; i < count; ++i) offsets[i] = denormalOffset = -denormalOffset;

    StereoSample driven[kRunPasses];  // into the saturator, scaled by pad and drive
    StereoSample shaped[kRunPasses];  // out of the saturator, then out of the post filter
    const auto input = [&](int i) { return offsets[i] + StereoSample{inL[i], inR[i]}; };
    const auto drive = [&](int q, StereoSample x) {
      driven[q] = (x * gain(pads, q, kUsed.padIn)) * gain(drives, q, kUsed.driveIn);
    };
    const auto saturate = [&](int q) { shaped[q] = saturator.ProcessSample(driven[q]); };
    const auto filter = [&](int q) {
      shaped[q] =
          postFilter.ProcessSample(shaped[q] / gain(drives, q, kUsed.driveOut) / gain(pads, q, kUsed.padOut));
    };
    // Tone, output level, polarity, DC blocking, the offset taken off; a sample that is not finite becomes
    // zero. Returns whether there was one. Inlined by force: in a function this large the compiler would
    // otherwise keep it out of line, and its states in memory.
    const auto output = [&](int i, StereoSample x) __attribute__((always_inline)) {
      const StereoSample toned = toneSettled
                                     ? toneFilter.ProcessSettledSample(x)
                                     : toneFilter.ProcessSample(x, StereoSample{lows[2 * i], lows[2 * i + 1]},
                                                                StereoSample{highs[2 * i], highs[2 * i + 1]});
      const StereoSample y = (toned * StereoSample{gains[2 * i], gains[2 * i + 1]}) * outputTrim;
      const StereoSample z = dcBlocker.ProcessSample(block.invertPolarity != 0 ? -y : y);
      const double oL = z[0] - offsets[i], oR = z[1] - offsets[i];
      const bool finite = std::isfinite(oL) && std::isfinite(oR);
      outL[i] = std::isfinite(oL) ? oL : 0.0;
      outR[i] = std::isfinite(oR) ? oR : 0.0;
      return !finite;
    };

    int done = 0;            // frames through the output stage
    bool nonFinite = false;  // whether the last of them was not finite
    if constexpr (kOversampled) {
      // The second step of each pair of the interpolating stage takes a zero.
      StereoInterpolatingRun<2 * kRunFrames> upsampler(upsamplerL, upsamplerR, count);
      for (int i = 0; i < count; ++i) {
        StereoSample first, second;
        upsampler.Interpolate(input(i), first, second);
        drive(2 * i, 2.0 * first);
        drive(2 * i + 1, 2.0 * second);
      }
      upsampler.Finish(upsamplerL, upsamplerR);
      for (int q = 0; q <= passes; ++q) {
        if (q < passes) saturate(q);
        if (q > 0) filter(q - 1);
      }
      // Of the two outputs of the decimating stage per frame the first is used, the second only stored.
      StereoHalfBandRun<2 * kRunFrames> downsampler(downsamplerL, downsamplerR, 2 * count);
      StereoSample decimated[kRunFrames];
      for (int i = 0; i <= count && !nonFinite; ++i) {
        if (i < count) {
          decimated[i] = downsampler.ProcessSample(shaped[2 * i]);
          downsampler.Store(shaped[2 * i + 1]);
        }
        if (i > 0) {
          nonFinite = output(done, decimated[done]);
          ++done;
        }
      }
      downsampler.Finish(downsamplerL, downsamplerR);
    } else {
      for (int i = 0; i < count; ++i) drive(i, input(i));
      for (int i = 0; i <= count + 1 && !nonFinite; ++i) {
        if (i < count) saturate(i);
        if (i > 0 && i <= count) filter(i - 1);
        if (i > 1) {
          nonFinite = output(done, shaped[done]);
          ++done;
        }
      }
    }
    if (!nonFinite) [[likely]] {
      first += count;
      continue;
    }

    // The frames after a non-finite one start again from the cleared histories, with the smoothers and the
    // offset where that frame left them, as if the run had ended there. The half-band stages take two
    // steps per frame, so their offsets' signs are already those of the frame after it.
    split();
    RecoverFromNonFiniteOutput(hostRate, currentPathRate);
    driveSmoother.state = drives[4 * kPasses * done - 1];
    padSmoother.state = pads[4 * kPasses * done - 1];
    highSmoother.state = highs[2 * done - 1];
    lowSmoother.state = lows[2 * done - 1];
    outputSmoother.state = gains[2 * done - 1];
    denormalOffset = offsets[done - 1];
    join();
    first += done;
  }
  split();
}

void KAVR::ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) {
  const double hostRate = currentSampleRate;
  if (hostRate != smootherRate) {
    for (OnePoleSmoother* smoother :
         {&highSmoother, &lowSmoother, &driveSmoother, &padSmoother, &outputSmoother})
      smoother->SetCoefficient(hostRate);
    smootherRate = hostRate;
  }

  const BlockSettings block = LoadBlockSettings(settings);
  if (block.processingOn == 0) {
    const int channels = CountConnectedChannels(iplug::ERoute::kOutput);
    for (int i = 0; i < nFrames; ++i)
      for (int c = 0; c < channels; ++c) outputs[c][i] = inputs[c][i];
    if (currentLatency != 0) ReportLatency(0);
    return;
  }

  const FlushSubnormalsInScope flushSubnormals;
  outputTrim = std::pow(10.0, -0.15);
  // Histories made at the other path rate would meet the new rate's coefficients, and the half-band stages
  // would resume from the last time oversampling was on: a burst. Start the path from empty instead.
  if (block.oversampling.oversamplingFactor != pathFactor) {
    ClearPathRateHistories();
    pathFactor = block.oversampling.oversamplingFactor;
  }
  UpdateCoefficients(hostRate, double(block.oversampling.oversamplingFactor) * hostRate);
  const bool oversampled = block.oversampling.oversampledSubsteps != 0;
  if (block.saturationCurve == 0) {
    if (oversampled)
      ProcessSamples<true, SaturatorAOf>(inputs, outputs, nFrames, saturatorAL, saturatorAR, block);
    else
      ProcessSamples<false, SaturatorAOf>(inputs, outputs, nFrames, saturatorAL, saturatorAR, block);
  } else {
    if (oversampled)
      ProcessSamples<true, SaturatorBOf>(inputs, outputs, nFrames, saturatorBL, saturatorBR, block);
    else
      ProcessSamples<false, SaturatorBOf>(inputs, outputs, nFrames, saturatorBL, saturatorBR, block);
  }

  const int wanted = block.oversampling.oversamplingLatency * block.processingOn;
  if (currentLatency != wanted) ReportLatency(wanted);
}

void KAVR::ResetProcessing() {
  for (HalfBandFir* stage : {&upsamplerL, &upsamplerR, &downsamplerL, &downsamplerR}) stage->Reset();
  outputSmoother.Snap(settings.outputGain.load(kRelaxed));
  lowSmoother.Snap(settings.lowPot.load(kRelaxed));
  highSmoother.Snap(settings.highPot.load(kRelaxed));
  driveSmoother.Snap(DriveGain(settings.levelSteps.load(kRelaxed), settings.gainStepDb.load(kRelaxed)));
  padSmoother.Snap(settings.padGain.load(kRelaxed));
}
