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
  return {*s.oversampling.load(kRelaxed),
          s.highPot.load(kRelaxed),
          s.lowPot.load(kRelaxed),
          s.outputGain.load(kRelaxed),
          s.padGain.load(kRelaxed),
          DriveGain(s.levelSteps.load(kRelaxed), s.gainStepDb.load(kRelaxed)),
          s.processingOn.load(kRelaxed),
          s.saturationCurve.load(kRelaxed),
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
  FlushSubnormalsInScope() : saved(_mm_getcsr()) { _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero); }
  ~FlushSubnormalsInScope() { _mm_setcsr(saved); }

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
  for (OnePoleSmoother* smoother : {&highSmoother, &lowSmoother, &driveSmoother, &padSmoother, &outputSmoother}) {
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

template <bool kOversampled, class Saturator>
void KAVR::ProcessSamples(iplug::sample** inputs, iplug::sample** outputs, int nFrames, Saturator& left,
                          Saturator& right, const BlockSettings& block) {
  const double hostRate = currentSampleRate;
  const double currentPathRate = double(block.oversampling.oversamplingFactor) * hostRate;
  const double drive = block.driveGain, pad = block.padGain;
  const iplug::sample* inL = inputs[0];
  const iplug::sample* inR = inputs[1];
  iplug::sample* outL = outputs[0];
  iplug::sample* outR = outputs[1];

  for (int i = 0; i < nFrames; ++i) {
    const double t = -denormalOffset;
    denormalOffset = t;
    const double xL = t + inL[i];
    const double xR = t + inR[i];

    double sL = 0.0, sR = 0.0;
    if constexpr (kOversampled) {
      // Both steps of the interpolating stage first: the second one takes a zero and does not wait for the
      // first pass, so the four sums can run side by side. Each block still sees its steps in order.
      const double uL[2] = {upsamplerL.ProcessSample(xL), upsamplerL.ProcessSample(0.0)};
      const double uR[2] = {upsamplerR.ProcessSample(xR), upsamplerR.ProcessSample(0.0)};
      for (int j = 0; j < 2; ++j) {
        const double d1 = driveSmoother.Next(drive), p1 = padSmoother.Next(pad);
        const double p2 = padSmoother.Next(pad), d2 = driveSmoother.Next(drive);
        const double wL = postFilterL.ProcessSample(left.ProcessSample(((2.0 * uL[j]) * p1) * d1) / d2 / p2);
        const double p3 = padSmoother.Next(pad), d3 = driveSmoother.Next(drive);
        const double d4 = driveSmoother.Next(drive), p4 = padSmoother.Next(pad);
        const double wR = postFilterR.ProcessSample(right.ProcessSample(((2.0 * uR[j]) * p4) * d4) / d3 / p3);
        // Of the two outputs of the decimating stage the first is used; the second is only stored.
        if (j == 0) {
          sL = downsamplerL.ProcessSample(wL);
          sR = downsamplerR.ProcessSample(wR);
        } else {
          downsamplerL.Store(wL);
          downsamplerR.Store(wR);
        }
      }
    } else {
      const double p1 = padSmoother.Next(pad), d1 = driveSmoother.Next(drive);
      const double d2 = driveSmoother.Next(drive), p2 = padSmoother.Next(pad);
      sL = postFilterL.ProcessSample(left.ProcessSample((p1 * xL) * d1) / d2 / p2);
      const double p3 = padSmoother.Next(pad), d3 = driveSmoother.Next(drive);
      if constexpr (std::is_same_v<Saturator, SaturatorA>) {
        const double d4 = driveSmoother.Next(drive), p4 = padSmoother.Next(pad);
        sR = postFilterR.ProcessSample(right.ProcessSample((p3 * xR) * d3) / d4 / p4);
      } else {
        const double p4 = padSmoother.Next(pad), d4 = driveSmoother.Next(drive);
        sR = postFilterR.ProcessSample(right.ProcessSample((p3 * xR) * d4) / d3 / p4);
      }
    }

    double h = highSmoother.Next(block.highPot), l = lowSmoother.Next(block.lowPot);
    double g = outputSmoother.Next(block.outputGain);
    const double yL = (toneFilterL.ProcessSample(sL, l, h) * g) * outputTrim;
    h = highSmoother.Next(block.highPot);
    l = lowSmoother.Next(block.lowPot);
    g = outputSmoother.Next(block.outputGain);
    const double yR = (toneFilterR.ProcessSample(sR, l, h) * g) * outputTrim;

    const double zL = dcBlockerL.ProcessSample(block.invertPolarity != 0 ? -yL : yL);
    const double zR = dcBlockerR.ProcessSample(block.invertPolarity != 0 ? -yR : yR);

    double oL = zL - t, oR = zR - t;
    if (!std::isfinite(oL) || !std::isfinite(oR)) [[unlikely]] {
      RecoverFromNonFiniteOutput(hostRate, currentPathRate);
      if (!std::isfinite(oL)) oL = 0.0;
      if (!std::isfinite(oR)) oR = 0.0;
    }
    outL[i] = oL;
    outR[i] = oR;
  }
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
      ProcessSamples<true>(inputs, outputs, nFrames, saturatorAL, saturatorAR, block);
    else
      ProcessSamples<false>(inputs, outputs, nFrames, saturatorAL, saturatorAR, block);
  } else {
    if (oversampled)
      ProcessSamples<true>(inputs, outputs, nFrames, saturatorBL, saturatorBR, block);
    else
      ProcessSamples<false>(inputs, outputs, nFrames, saturatorBL, saturatorBR, block);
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
