// The per-block processor written as plainly as it is described: every coefficient computed before every
// sample, every setting read where it is used, the drive gain's power taken at every smoother step. The
// plug-in's own loop must give the same bits.
#pragma once

#include <cmath>

#include "plugin/KAVR.h"

// Holds one of each stage per channel and one smoother per setting. Process advances the smoothers
// in a fixed interleaved order, and each Next call moves their state, so any change to that order
// changes every later sample.
struct ReferenceChain {
  PostFilter postFilterL, postFilterR;
  ToneFilter toneFilterL, toneFilterR;
  SaturatorB saturatorBL, saturatorBR;
  SaturatorA saturatorAL, saturatorAR;
  HalfBandFir upsamplerL, downsamplerL, upsamplerR, downsamplerR;
  DcBlocker dcBlockerL, dcBlockerR;
  OnePoleSmoother highSmoother, lowSmoother, driveSmoother, padSmoother, outputSmoother;
  double outputTrim = 0.0;
  // Its sign flips once per sample in Process. It is added to the input and subtracted again at
  // the output.
  double denormalOffset = 1e-15;
  int latency = 0;
  int pathFactor = 1;  // the oversampling factor of the last sample processed

  // Each half-band stage gets the same offset and starts empty. Each smoother starts at zero with
  // a fixed coefficient and its complement, until the first Process call recomputes the
  // coefficient from the rate.
  ReferenceChain() {
    for (HalfBandFir* stage : {&upsamplerL, &downsamplerL, &upsamplerR, &downsamplerR}) {
      stage->denormalOffset = 1e-15;
      stage->Reset();
    }
    for (OnePoleSmoother* s : {&highSmoother, &lowSmoother, &driveSmoother, &padSmoother, &outputSmoother}) {
      s->coefficient = std::exp(-0.02617993877991494);
      s->complement = 1.0 - s->coefficient;
      s->state = 0.0;
    }
  }

  // Turns level steps times the step size in dB into a linear gain. For example, 3 steps of 2 dB
  // give 6 dB, and 10^(6/20) ≈ 1.995.
  static double Drive(const EngineSettings& s) {
    return std::pow(10.0, double(s.levelSteps.load()) * s.gainStepDb.load() / 20.0);
  }

  // Snaps every smoother to its current setting so nothing ramps up from zero. It also seeds the
  // tone filters with 1 − lowPot and highPot. The IIR histories, the DC blockers and pathFactor
  // are left as they are.
  void Reset(const EngineSettings& s) {
    upsamplerL.Reset();
    upsamplerR.Reset();
    downsamplerL.Reset();
    downsamplerR.Reset();
    outputSmoother.Snap(s.outputGain.load());
    lowSmoother.Snap(s.lowPot.load());
    highSmoother.Snap(s.highPot.load());
    driveSmoother.Snap(Drive(s));
    padSmoother.Snap(s.padGain.load());
    for (ToneFilter* tone : {&toneFilterL, &toneFilterR}) {
      tone->smoothedLowComplement = 1.0 - s.lowPot.load();
      tone->smoothedHigh = s.highPot.load();
    }
  }

  // A change of path rate starts the saturators, the post filters and the half-band stages from empty.
  void ClearPathRateHistories() {
    // Casting to IirBlock lets one loop zero the delay lines of both saturator types and of the
    // post filters.
    for (IirBlock* b : {static_cast<IirBlock*>(&postFilterL), static_cast<IirBlock*>(&postFilterR),
                        static_cast<IirBlock*>(&saturatorBL), static_cast<IirBlock*>(&saturatorBR),
                        static_cast<IirBlock*>(&saturatorAL), static_cast<IirBlock*>(&saturatorAR)}) {
      b->x = b->y = 0.0;
      b->x1 = b->x2 = b->x3 = b->x4 = b->x5 = 0.0;
      b->y1 = b->y2 = b->y3 = b->y4 = b->y5 = 0.0;
    }
    upsamplerL.Reset();
    downsamplerL.Reset();
    upsamplerR.Reset();
    downsamplerR.Reset();
  }

  template <class Saturator>
  double Saturate(Saturator& sat, PostFilter& post, double in, double p, double d, double div1, double div2) {
    // The input is multiplied by p, then by d, then divided by div1 and then by div2. The callers
    // fill these slots with different smoother values per channel.
    return post.ProcessSample(sat.ProcessSample((in * p) * d) / div1 / div2);
  }

  // connected: the number of connected outputs, for the pass-through.
  void Process(const EngineSettings& s, double rate, const double* const* in, double* const* out, int n,
               int connected) {
    for (OnePoleSmoother* sm : {&highSmoother, &lowSmoother, &driveSmoother, &padSmoother, &outputSmoother})
      sm->SetCoefficient(rate);
    // The pass-through copies only the connected channels and reports zero latency.
    if (s.processingOn.load() == 0) {
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < connected; ++c) out[c][i] = in[c][i];
      if (latency != 0) latency = 0;
      return;
    }
    // 10^-0.15 ≈ 0.708, a trim of −3 dB.
    outputTrim = std::pow(10.0, -0.15);
    for (int i = 0; i < n; ++i) {
      // The combination is read again for each sample, so a change within a block takes effect at
      // the next sample.
      const OversamplingCombination& o = *s.oversampling.load();
      // pathFactor starts at 1, so the first sample at factor 2 clears the histories.
      if (o.oversamplingFactor != pathFactor) {
        ClearPathRateHistories();
        pathFactor = o.oversamplingFactor;
      }
      // For example, 48000 Hz at factor 2 gives a path rate of 96000 Hz.
      const double pathRate = double(o.oversamplingFactor) * rate;
      toneFilterL.ComputeCoefficients(rate);
      toneFilterR.ComputeCoefficients(rate);
      postFilterL.ComputeCoefficients(pathRate);
      postFilterR.ComputeCoefficients(pathRate);
      saturatorBL.ComputeCoefficients(pathRate);
      saturatorBR.ComputeCoefficients(pathRate);
      saturatorAL.ComputeCoefficients(pathRate);
      saturatorAR.ComputeCoefficients(pathRate);

      // Starting from 1e-15, the first sample uses −1e-15, the next +1e-15, and so on.
      const double t = -denormalOffset;
      denormalOffset = t;
      const double xL = t + in[0][i], xR = t + in[1][i];
      double wL = xL, wR = xR, oL = 0, oR = 0, bL = 0, bR = 0;
      const bool curveB = s.saturationCurve.load() != 0;

      // Substep 0 feeds the input and later substeps feed zeros. Only substep 0's downsampled
      // result is kept.
      for (int j = 0; j < o.oversampledSubsteps; ++j) {
        if (j > 0) wL = wR = 0;
        wL = upsamplerL.ProcessSample(wL);
        wR = upsamplerR.ProcessSample(wR);
        const double d1 = driveSmoother.Next(Drive(s));
        const double p1 = padSmoother.Next(s.padGain.load());
        const double p2 = padSmoother.Next(s.padGain.load());
        const double d2 = driveSmoother.Next(Drive(s));
        // The left channel multiplies by the first pad and drive values and divides by the second
        // drive and pad values.
        wL = curveB ? Saturate(saturatorBL, postFilterL, 2 * wL, p1, d1, d2, p2)
                    : Saturate(saturatorAL, postFilterL, 2 * wL, p1, d1, d2, p2);
        const double p3 = padSmoother.Next(s.padGain.load());
        const double d3 = driveSmoother.Next(Drive(s));
        const double d4 = driveSmoother.Next(Drive(s));
        const double p4 = padSmoother.Next(s.padGain.load());
        // The right channel swaps roles: the later pair, p4 and d4, multiplies, while d3 and p3
        // divide.
        wR = curveB ? Saturate(saturatorBR, postFilterR, 2 * wR, p4, d4, d3, p3)
                    : Saturate(saturatorAR, postFilterR, 2 * wR, p4, d4, d3, p3);
        wL = downsamplerL.ProcessSample(wL);
        wR = downsamplerR.ProcessSample(wR);
        if (j == 0) {
          oL = wL;
          oR = wR;
        }
      }
      // Each pass saturates the plain input again, and only the last pass's result survives.
      for (int k = 0; k < o.plainPasses; ++k) {
        const double p1 = padSmoother.Next(s.padGain.load());
        const double d1 = driveSmoother.Next(Drive(s));
        const double d2 = driveSmoother.Next(Drive(s));
        const double p2 = padSmoother.Next(s.padGain.load());
        // (p1 x x) x d1 is the same product as (x x p1) x d1.
        bL = curveB ? Saturate(saturatorBL, postFilterL, xL, p1, d1, d2, p2)
                    : Saturate(saturatorAL, postFilterL, xL, p1, d1, d2, p2);
        const double p3 = padSmoother.Next(s.padGain.load());
        const double d3 = driveSmoother.Next(Drive(s));
        // For curve B the pad smoother is read before the drive smoother, and d4 multiplies while
        // d3 divides.
        if (!curveB) {
          const double d4 = driveSmoother.Next(Drive(s));
          const double p4 = padSmoother.Next(s.padGain.load());
          bR = Saturate(saturatorAR, postFilterR, xR, p3, d3, d4, p4);
        } else {
          const double p4 = padSmoother.Next(s.padGain.load());
          const double d4 = driveSmoother.Next(Drive(s));
          bR = Saturate(saturatorBR, postFilterR, xR, p3, d4, d3, p4);
        }
      }
      // Whenever there are oversampled substeps, the plain passes only advance state; their output
      // is dropped.
      const double sL = o.oversampledSubsteps != 0 ? oL : bL;
      const double sR = o.oversampledSubsteps != 0 ? oR : bR;

      // The tone stage runs at the base rate. The right channel gets smoother values one step
      // later than the left.
      double h = highSmoother.Next(s.highPot.load());
      double l = lowSmoother.Next(s.lowPot.load());
      double g = outputSmoother.Next(s.outputGain.load());
      const double yL = (toneFilterL.ProcessSample(sL, l, h) * g) * outputTrim;
      h = highSmoother.Next(s.highPot.load());
      l = lowSmoother.Next(s.lowPot.load());
      g = outputSmoother.Next(s.outputGain.load());
      const double yR = (toneFilterR.ProcessSample(sR, l, h) * g) * outputTrim;

      const bool invert = s.invertPolarity.load() != 0;
      const double zL = dcBlockerL.ProcessSample(invert ? -yL : yL);
      const double zR = dcBlockerR.ProcessSample(invert ? -yR : yR);
      // processingOn is checked again here, so switching it off mid-block gives the dry input even
      // though the chain still ran.
      if (s.processingOn.load() != 0) {
        out[0][i] = zL - t;
        out[1][i] = zR - t;
      } else {
        out[0][i] = in[0][i];
        out[1][i] = in[1][i];
      }
    }
    // With processingOn at 0 the wanted latency is 0. Otherwise it is the current combination's
    // latency.
    const int wanted = s.oversampling.load()->oversamplingLatency * s.processingOn.load();
    if (latency != wanted) latency = wanted;
  }
};
