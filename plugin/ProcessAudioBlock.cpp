// The per-block processor: pad and stepped drive into the selected waveshaper, the post filter (at the host
// rate or between the two half-band stages at twice that rate), the tone filter, output level and trim,
// polarity, DC blocking, and the alternating denormal-guard offset around it all.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "dsp/ChainPaths.h"
#include "dsp/FlushSubnormals.h"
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

namespace {

// What a run needs worked out before it starts: the offsets of its frames, and whether each smoother has
// settled.
struct RunSteps {
  double offsets[kRunFrames];

  RunSteps(double& denormalOffset, int frames) {
    for (int i = 0; i < frames; ++i) offsets[i] = denormalOffset = -denormalOffset;
  }

  RunControls Controls(KAVR::Smoothers smoothers, const ToneFilterOf<StereoSample>& tone,
                       const BlockSettings& block, double trim) const {
    const auto run = [](OnePoleSmoother& smoother, double target) {
      return RunSmoother{smoother, target,
                         SameLanes(smoother.NextFrom(smoother.state, target), smoother.state)};
    };
    const RunSmoother high = run(smoothers.high, block.highPot), low = run(smoothers.low, block.lowPot);
    // With settled tone controls the tone filter's own smoothing stays where it is for the whole run.
    const bool toneSettled =
        high.settled && low.settled &&
        tone.HasSettledOn(Splat<StereoSample>(low.smoother.state), Splat<StereoSample>(high.smoother.state));
    return {offsets,
            run(smoothers.drive, block.driveGain),
            run(smoothers.pad, block.padGain),
            high,
            low,
            run(smoothers.output, block.outputGain),
            toneSettled,
            block.invertPolarity != 0,
            trim};
  }

  // Sets the offset to where it stood after `frames` frames.
  void StopAfter(int frames, double& denormalOffset) const { denormalOffset = offsets[frames - 1]; }
};

}  // namespace

// Both channels run side by side in the lanes of StereoSample: the blocks' stereo forms are joined from the
// per-channel members at the start and split back into them at the end, so the members stay the state that
// everything else sees. The frames go through the chain a run at a time (see ChainRun), on the widest
// instruction set this CPU has.
template <bool kOversampled, template <class> class Saturator>
void KAVR::ProcessSamples(iplug::sample** inputs, iplug::sample** outputs, int nFrames,
                          Saturator<double>& left, Saturator<double>& right, const BlockSettings& block) {
  using Stereo = Saturator<StereoSample>;
  const ChainRunFunction<Stereo> runChain = CurrentChainPath().For<Stereo>(kOversampled);
  const HalfBandStages stages{upsamplerL, upsamplerR, downsamplerL, downsamplerR};
  const auto join = [&] {
    return ChainBlocks<Stereo>{Join(left, right), Join(postFilterL, postFilterR),
                               Join(toneFilterL, toneFilterR), Join(dcBlockerL, dcBlockerR)};
  };
  const auto split = [&](const ChainBlocks<Stereo>& blocks) {
    Split(blocks.saturator, left, right);
    Split(blocks.postFilter, postFilterL, postFilterR);
    Split(blocks.toneFilter, toneFilterL, toneFilterR);
    Split(blocks.dcBlocker, dcBlockerL, dcBlockerR);
  };
  ChainBlocks<Stereo> blocks = join();
  const Smoothers smoothers{highSmoother, lowSmoother, driveSmoother, padSmoother, outputSmoother};
  for (int first = 0; first < nFrames;) {
    const int count = std::min(kRunFrames, nFrames - first);
    const RunSteps steps(denormalOffset, count);
    const RunControls controls = steps.Controls(smoothers, blocks.toneFilter, block, outputTrim);
    const RunResult result = runChain(blocks, controls, inputs[0] + first, inputs[1] + first,
                                      outputs[0] + first, outputs[1] + first, count, &stages);
    first += result.frames;
    if (!result.nonFinite) [[likely]]
      continue;
    // The frames after a non-finite one start again from the cleared histories, with the smoothers and the
    // offset where that frame left them, as if the run had ended there. The half-band stages take two
    // steps per frame, so their offsets' signs are already those of the frame after it.
    split(blocks);
    RecoverFromNonFiniteOutput(currentSampleRate,
                               double(block.oversampling.oversamplingFactor) * currentSampleRate);
    steps.StopAfter(result.frames, denormalOffset);
    blocks = join();
  }
  split(blocks);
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
    for (int c = 0; c < channels; ++c)
      if (nFrames > 0 && outputs[c] != inputs[c])
        std::memmove(outputs[c], inputs[c], sizeof(double) * size_t(nFrames));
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
  // The tone filters smooth their controls once more by themselves; settled too, so that the samples after a
  // reset are not swept in from another curve. Their histories carry on.
  for (ToneFilter* tone : {&toneFilterL, &toneFilterR}) {
    tone->smoothedLowComplement = 1.0 - lowSmoother.state;
    tone->smoothedHigh = highSmoother.state;
  }
}
