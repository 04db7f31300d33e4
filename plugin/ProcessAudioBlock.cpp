// The per-block processor: pad and stepped drive into the selected waveshaper, the post filter (at the host
// rate or between the two half-band stages at twice that rate), the tone filter, output level and trim,
// polarity, DC blocking, and the alternating denormal-guard offset around it all.
#include <cmath>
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

// A non-finite sample (from a non-finite or overflowing input) would stay in every recursive history for the
// rest of the instance's life. Clear the histories so that the next finite input is processed normally.
void KAVR::RecoverFromNonFiniteOutput(double hostRate, double currentPathRate) {
  for (IirBlock* block : {static_cast<IirBlock*>(&postFilterL), static_cast<IirBlock*>(&postFilterR),
                          static_cast<IirBlock*>(&saturatorBL), static_cast<IirBlock*>(&saturatorBR),
                          static_cast<IirBlock*>(&saturatorAL), static_cast<IirBlock*>(&saturatorAR)})
    ClearHistory(*block);
  for (ToneFilter* tone : {&toneFilterL, &toneFilterR}) {
    const double low = tone->smoothedLowComplement, high = tone->smoothedHigh;
    *tone = ToneFilter{};
    tone->smoothedLowComplement = std::isfinite(low) ? low : 0.0;
    tone->smoothedHigh = std::isfinite(high) ? high : 0.0;
  }
  toneRate = std::numeric_limits<double>::quiet_NaN();
  UpdateCoefficients(hostRate, currentPathRate);
  for (HalfBandFir* stage : {&upsamplerL, &downsamplerL, &upsamplerR, &downsamplerR}) stage->Reset();
  dcBlockerL = DcBlocker{};
  dcBlockerR = DcBlocker{};
}

// Both channels run side by side in the lanes of StereoSample: the blocks' stereo forms are joined from the
// per-channel members at the start and split back into them at the end, so the members stay the state that
// everything else sees.
template <bool kOversampled, template <class> class Saturator>
void KAVR::ProcessSamples(iplug::sample** inputs, iplug::sample** outputs, int nFrames,
                          Saturator<double>& left, Saturator<double>& right, const BlockSettings& block) {
  const double hostRate = currentSampleRate;
  const double currentPathRate = double(block.oversampling.oversamplingFactor) * hostRate;
  const double drive = block.driveGain, pad = block.padGain;
  const iplug::sample* inL = inputs[0];
  const iplug::sample* inR = inputs[1];
  iplug::sample* outL = outputs[0];
  iplug::sample* outR = outputs[1];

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

  for (int i = 0; i < nFrames; ++i) {
    const double t = -denormalOffset;
    denormalOffset = t;
    const StereoSample x = t + StereoSample{inL[i], inR[i]};

    StereoSample s{};
    if constexpr (kOversampled) {
      // Both steps of the interpolating stage first: the second one takes a zero and does not wait for the
      // first pass, so the four sums can run side by side. Each block still sees its steps in order.
      const double uL[2] = {upsamplerL.ProcessSample(x[0]), upsamplerL.ProcessSample(0.0)};
      const double uR[2] = {upsamplerR.ProcessSample(x[1]), upsamplerR.ProcessSample(0.0)};
      for (int j = 0; j < 2; ++j) {
        const double d1 = driveSmoother.Next(drive), p1 = padSmoother.Next(pad);
        const double p2 = padSmoother.Next(pad), d2 = driveSmoother.Next(drive);
        const double p3 = padSmoother.Next(pad), d3 = driveSmoother.Next(drive);
        const double d4 = driveSmoother.Next(drive), p4 = padSmoother.Next(pad);
        const StereoSample u = {uL[j], uR[j]};
        const StereoSample w = postFilter.ProcessSample(
            saturator.ProcessSample(((2.0 * u) * StereoSample{p1, p4}) * StereoSample{d1, d4}) /
            StereoSample{d2, d3} / StereoSample{p2, p3});
        // Of the two outputs of the decimating stage the first is used; the second is only stored.
        if (j == 0) {
          s = StereoSample{downsamplerL.ProcessSample(w[0]), downsamplerR.ProcessSample(w[1])};
        } else {
          downsamplerL.Store(w[0]);
          downsamplerR.Store(w[1]);
        }
      }
    } else {
      const double p1 = padSmoother.Next(pad), d1 = driveSmoother.Next(drive);
      const double d2 = driveSmoother.Next(drive), p2 = padSmoother.Next(pad);
      const double p3 = padSmoother.Next(pad), d3 = driveSmoother.Next(drive);
      // The right channel's last two steps come in the curve's own order, and so do the gains they give.
      StereoSample drives, divisors;
      double p4;
      if constexpr (std::is_same_v<Saturator<double>, SaturatorA>) {
        const double d4 = driveSmoother.Next(drive);
        p4 = padSmoother.Next(pad);
        drives = StereoSample{d1, d3};
        divisors = StereoSample{d2, d4};
      } else {
        p4 = padSmoother.Next(pad);
        const double d4 = driveSmoother.Next(drive);
        drives = StereoSample{d1, d4};
        divisors = StereoSample{d2, d3};
      }
      s = postFilter.ProcessSample(saturator.ProcessSample((StereoSample{p1, p3} * x) * drives) / divisors /
                                   StereoSample{p2, p4});
    }

    const double h1 = highSmoother.Next(block.highPot), l1 = lowSmoother.Next(block.lowPot);
    const double g1 = outputSmoother.Next(block.outputGain);
    const double h2 = highSmoother.Next(block.highPot), l2 = lowSmoother.Next(block.lowPot);
    const double g2 = outputSmoother.Next(block.outputGain);
    const StereoSample y =
        (toneFilter.ProcessSample(s, StereoSample{l1, l2}, StereoSample{h1, h2}) * StereoSample{g1, g2}) *
        outputTrim;
    const StereoSample z = dcBlocker.ProcessSample(block.invertPolarity != 0 ? -y : y);

    double oL = z[0] - t, oR = z[1] - t;
    if (!std::isfinite(oL) || !std::isfinite(oR)) [[unlikely]] {
      split();
      RecoverFromNonFiniteOutput(hostRate, currentPathRate);
      join();
      if (!std::isfinite(oL)) oL = 0.0;
      if (!std::isfinite(oR)) oR = 0.0;
    }
    outL[i] = oL;
    outR[i] = oR;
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
