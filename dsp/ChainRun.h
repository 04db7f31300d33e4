// The chain over a run of frames, both channels side by side, stage by stage: the smoothers' steps, the
// inputs with the offset (and the up-sampling), pad and drive, the saturators' band-pass, the waveshaper, the
// post filter (and the down-sampling), then tone, output level, polarity, DC blocking and the offset taken
// off.
//
// Within one frame the chain is one long line of dependent steps. Here every stage works on a group of
// frames at a time, a fixed number of groups behind the stage before it, so that the stages in one step
// of the schedule take inputs that are ready and their recursions run side by side while the waveshaper's
// lanes are computed. The band-pass does not depend on the waveshaper's output, so a whole group's
// band-passed values are ready before the waveshaper takes them, several lanes at once. Every block,
// smoother and offset still sees its own steps, in the same order, with the same values, as in the plain
// per-sample loop.
#pragma once

#include <array>
#include <cmath>
#include <type_traits>

#include "dsp/DcBlocker.h"
#include "dsp/HalfBandFir.h"
#include "dsp/Lanes.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/PostFilter.h"
#include "dsp/SaturatorA.h"
#include "dsp/SaturatorB.h"
#include "dsp/StereoSample.h"
#include "dsp/ToneFilter.h"

constexpr int kRunFrames = 256;

// A smoother the run steps towards its target. A settled one (its next step would leave it as it is) keeps
// its value for every step, as every further step would give it.
struct RunSmoother {
  OnePoleSmoother& smoother;
  double target;
  bool settled;
};

// What the caller works out for a run before it starts.
struct RunControls {
  const double* offsets;  // per frame, the offset of that frame (its sign already flipped)
  // Each pass of the saturation stage takes four steps of the drive and of the pad smoother, each frame two
  // steps of the tone and output smoothers, the first for the left channel.
  RunSmoother drive, pad, high, low, gain;
  bool toneSettled;  // the tone filter's controls stay where they are for the whole run
  bool invert;
  double trim;
};

// Which of a pass's four steps (0 to 3) of the drive and the pad smoother scale the saturator's input of
// each channel, and which its output is divided by, the drive's first and then the pad's.
struct StepsUsed {
  int padIn[2], driveIn[2], driveOut[2], padOut[2];
};
template <bool kOversampled, class Saturator>
constexpr StepsUsed kStepsUsed =
    kOversampled                                            ? StepsUsed{{0, 3}, {0, 3}, {1, 2}, {1, 2}}
    : std::is_same_v<Saturator, SaturatorAOf<StereoSample>> ? StepsUsed{{0, 2}, {0, 2}, {1, 3}, {1, 3}}
                                                            : StepsUsed{{0, 2}, {0, 3}, {1, 2}, {1, 3}};

// The chain's stereo blocks while a run is processed. Saturator is SaturatorAOf<StereoSample> or
// SaturatorBOf<StereoSample>.
template <class Saturator>
struct ChainBlocks {
  Saturator saturator;
  PostFilterOf<StereoSample> postFilter;
  ToneFilterOf<StereoSample> toneFilter;
  DcBlockerOf<StereoSample> dcBlocker;
};

// The half-band stages of both channels, used with oversampling only.
struct HalfBandStages {
  HalfBandFir& upsamplerL;
  HalfBandFir& upsamplerR;
  HalfBandFir& downsamplerL;
  HalfBandFir& downsamplerR;
};

// How a run ended: the frames output, and whether the last of them was not finite (the run stops there).
struct RunResult {
  int frames;
  bool nonFinite;
};

// Whether a smoother or the tone filter's own smoothing moves in the run.
inline bool AnyMoves(const RunControls& controls) {
  return !(controls.drive.settled && controls.pad.settled && controls.high.settled && controls.low.settled &&
           controls.gain.settled && controls.toneSettled);
}

// One run: `Wide` is the lane type the waveshaper is computed in (Lanes2, Lanes4 or Lanes8); kMoving
// whether AnyMoves.
template <class Saturator, bool kOversampled, class Wide, bool kMoving>
class ChainRun {
 public:
  static constexpr int kPasses = kOversampled ? 2 : 1;  // saturation passes per frame
  static constexpr int kGroupFrames = 16;
  static constexpr int kToneFrames = kLaneCount<Wide> / 2;  // frames per call of the tone coefficients

  // The blocks are copied in and written back at the end, so that their states can stay in registers.
  ChainRun(ChainBlocks<Saturator>& blocks, const RunControls& controls, const double* inL, const double* inR,
           double* outL, double* outR, int frames)
      : caller(blocks),
        blocks(blocks),
        controls(controls),
        inL(inL),
        inR(inR),
        outL(outL),
        outR(outR),
        frames(frames),
        smoothed{controls.drive.smoother.state, controls.pad.smoother.state, controls.high.smoother.state,
                 controls.low.smoother.state, controls.gain.smoother.state} {}

  // Runs every stage over the frames; `stages` only with oversampling. Stops after the first frame whose
  // output is not finite (its output becomes zero).
  KAVR_LANE_INLINE RunResult Process(const HalfBandStages* stages) {
    if (!kMoving || !smoothersMoving) SetOutSettledSmoothers();
    if constexpr (kOversampled) {
      StereoInterpolatingPairsRun<kRunFrames> upsampler(stages->upsamplerL, stages->upsamplerR);
      StereoDecimatingRun<kRunFrames> downsampler(stages->downsamplerL, stages->downsamplerR);
      Schedule(&upsampler, &downsampler);
      upsampler.Finish(stages->upsamplerL, stages->upsamplerR);
      downsampler.Finish(stages->downsamplerL, stages->downsamplerR);
    } else {
      Schedule<void, void>(nullptr, nullptr);
    }
    // The smoothers as the plain loop leaves them after the last frame output.
    const Smoothed& last = kMoving && smoothersMoving ? smoothedAfter[done - 1] : smoothed;
    controls.drive.smoother.state = last.drive;
    controls.pad.smoother.state = last.pad;
    controls.high.smoother.state = last.high;
    controls.low.smoother.state = last.low;
    controls.gain.smoother.state = last.gain;
    if (kMoving && !controls.toneSettled) SettleToneOn(done - 1);
    caller = blocks;
    return {done, nonFinite};
  }

 private:
  using Tone = ToneFilterOf<StereoSample>;
  // The tone filter's smoothed controls and their coefficients for the frames of one group.
  struct ToneGroup {
    StereoSample low[kGroupFrames], high[kGroupFrames];
    StereoSample a[5][kGroupFrames], b[5][kGroupFrames];
  };

  // Which passes (or frames) of the run a stage works on in one step of the schedule: none when its group
  // lies outside the run.
  struct Span {
    int first = 0, count = 0;
  };
  Span Frames(int group) const {
    if (group < 0 || group >= groups) return {};
    return {FirstFrame(group), EndFrame(group) - FirstFrame(group)};
  }
  Span Passes(int group) const {
    const Span frames = Frames(group);
    return {kPasses * frames.first, kPasses * frames.count};
  }

  // The schedule. Stage k works on group step - k, so that every stage in a step takes inputs that the
  // steps before made ready: the smoothers' steps on group step, drive (and up-sampling) on step - 1,
  // band-pass on step - 2, waveshaper on step - 3, post filter on step - 4, down-sampling and the tone
  // coefficients on step - 5, output on step - 6. Everything that carries a value from step to step (the
  // smoothers, band-pass, post filter, tone and DC blocker) is interleaved pass by pass with the
  // waveshaper's calls and the tone coefficients, both computed several lanes at once (see Interleaved),
  // so that the chains of dependent steps and the independent lanes run side by side; up- and
  // down-sampling are sums of stored values and run a group at a time. Without kMoving the smoothers' and
  // the tone coefficients' stages are left out.
  template <class Upsampler, class Downsampler>
  KAVR_LANE_INLINE void Schedule(Upsampler* upsampler, Downsampler* downsampler) {
    for (int step = 0; step < groups + 6; ++step) {
      if (step - 1 >= 0 && step - 1 < groups) Drive(step - 1, upsampler);
      if constexpr (kOversampled)
        if (step - 5 >= 0 && step - 5 < groups) Downsample(step - 5, downsampler);
      if (!Interleaved(step)) return;
    }
  }

  // One step's smoothers, band-pass, waveshaper, tone coefficients, post filter and output, pass by pass:
  // per pass one step of each recursion and, every kShapePasses passes, one waveshaper call on as many
  // passes as the lane type holds (the tone coefficients likewise, on frames).
  // Each filter still takes its own steps in order; the stages only work on different groups. Returns false
  // after a frame that is not finite.
  KAVR_LANE_INLINE bool Interleaved(int step) {
    constexpr int kShapePasses = kLaneCount<Wide> / 2;
    const Span smooth = kMoving && smoothersMoving ? Passes(step) : Span{}, band = Passes(step - 2),
               shape = Passes(step - 3);
    const Span post = Passes(step - 4), output = Frames(step - 6);
    const Span tone = kMoving && !controls.toneSettled ? Frames(step - 5) : Span{};
    ToneGroup& toneGroup = toneGroups[(step - 5) & 1];
    if (tone.count > 0) SmoothToneControls(toneGroup, tone);
    bool finite = true;
    for (int k = 0; k < kPasses * kGroupFrames; ++k) {
      if (k < smooth.count) Smooth(smooth.first + k);
      if (k < band.count) BandPass(blocks.saturator, band.first + k);
      if (k % kShapePasses == 0 && k + kShapePasses <= shape.count) ShapeLanes<Wide>(shape.first + k);
      if (k % (kPasses * kToneFrames) == 0 && k / kPasses + kToneFrames <= tone.count)
        ToneCoefficientsLanes<Wide>(toneGroup, k / kPasses);
      if (k < post.count) PostFilter(blocks.postFilter, post.first + k);
      if (k % kPasses == 0 && k / kPasses < output.count && !Output(output.first + k / kPasses)) {
        finite = false;
        break;
      }
    }
    if (finite)
      for (int q = shape.first + shape.count / kShapePasses * kShapePasses; q < shape.first + shape.count;
           ++q)
        ShapeLanes<StereoSample>(q);
    if (finite && shape.count > 0) blocks.saturator.y = shaped[shape.first + shape.count - 1];
    if (finite)
      for (int k = tone.count / kToneFrames * kToneFrames; k < tone.count; ++k)
        ToneCoefficientsLanes<StereoSample>(toneGroup, k);
    return finite;
  }

  int FirstFrame(int group) const { return group * kGroupFrames; }
  int EndFrame(int group) const { return std::min(frames, (group + 1) * kGroupFrames); }

  // The steps of the drive and pad smoothers that pass q takes, and after a frame's last pass the frame's
  // steps of the tone and output smoothers, in lanes as the stages take them.
  KAVR_LANE_INLINE void Smooth(int q) {
    double drives[4], pads[4];
#pragma GCC unroll 4
    for (int n = 0; n < 4; ++n) {
      drives[n] = Step(controls.drive, smoothed.drive);
      pads[n] = Step(controls.pad, smoothed.pad);
    }
    constexpr StepsUsed used = kStepsUsed<kOversampled, Saturator>;
    padIn[q] = StereoSample{pads[used.padIn[0]], pads[used.padIn[1]]};
    driveIn[q] = StereoSample{drives[used.driveIn[0]], drives[used.driveIn[1]]};
    driveOut[q] = StereoSample{drives[used.driveOut[0]], drives[used.driveOut[1]]};
    padOut[q] = StereoSample{pads[used.padOut[0]], pads[used.padOut[1]]};
    if (q % kPasses != kPasses - 1) return;
    const int i = q / kPasses;
    const double high0 = Step(controls.high, smoothed.high), low0 = Step(controls.low, smoothed.low);
    const double gain0 = Step(controls.gain, smoothed.gain);
    high[i] = StereoSample{high0, Step(controls.high, smoothed.high)};
    low[i] = StereoSample{low0, Step(controls.low, smoothed.low)};
    gain[i] = StereoSample{gain0, Step(controls.gain, smoothed.gain)};
    smoothedAfter[i] = smoothed;
  }
  // With every smoother settled, each keeps its value for every step.
  void SetOutSettledSmoothers() {
    for (int q = 0; q < kPasses * frames; ++q) {
      padIn[q] = padOut[q] = Splat<StereoSample>(smoothed.pad);
      driveIn[q] = driveOut[q] = Splat<StereoSample>(smoothed.drive);
    }
    for (int i = 0; i < frames; ++i) {
      high[i] = Splat<StereoSample>(smoothed.high);
      low[i] = Splat<StereoSample>(smoothed.low);
      gain[i] = Splat<StereoSample>(smoothed.gain);
    }
  }
  KAVR_LANE_INLINE static double Step(const RunSmoother& run, double& state) {
    if (!run.settled) state = run.smoother.NextFrom(state, run.target);
    return state;
  }

  // The input plus the offset, up-sampled with oversampling (each frame's second step takes a zero, and
  // the factor 2 makes up the half that the zero steps leave out), scaled by pad and drive. The group's
  // up-sampled values are formed as many at a time as the lane type holds.
  template <class Upsampler>
  KAVR_LANE_INLINE void Drive(int group, Upsampler* upsampler) {
    const int end = EndFrame(group);
    for (int i = FirstFrame(group); i < end; ++i) {
      const StereoSample x = controls.offsets[i] + StereoSample{inL[i], inR[i]};
      if constexpr (kOversampled)
        upsampler->Store(i, x);
      else
        Scale(i, x);
    }
    if constexpr (kOversampled) {
      StereoSample firsts[kGroupFrames], seconds[kGroupFrames];
      int i = FirstFrame(group);
      for (; i + kLaneCount<Wide> / 2 <= end; i += kLaneCount<Wide> / 2)
        Interpolate<Wide>(upsampler, i, firsts + (i - FirstFrame(group)), seconds + (i - FirstFrame(group)));
      for (; i < end; ++i)
        Interpolate<StereoSample>(upsampler, i, firsts + (i - FirstFrame(group)),
                                  seconds + (i - FirstFrame(group)));
      for (i = FirstFrame(group); i < end; ++i) {
        Scale(2 * i, 2.0 * firsts[i - FirstFrame(group)]);
        Scale(2 * i + 1, 2.0 * seconds[i - FirstFrame(group)]);
      }
    }
  }
  // Both steps' outputs of frame i and the ones after it, as many as V holds.
  template <class V, class Upsampler>
  KAVR_LANE_INLINE static void Interpolate(Upsampler* upsampler, int i, StereoSample* firsts,
                                           StereoSample* seconds) {
    StoreLanes(firsts, upsampler->template FirstOutputs<V>(i));
    StoreLanes(seconds, upsampler->template SecondOutputs<V>(i));
  }

  KAVR_LANE_INLINE void Scale(int pass, StereoSample x) {
    driven[pass] = (x * padIn[pass]) * driveIn[pass];
  }

  // The saturators' band-pass: v of pass q, with the saturator's histories.
  KAVR_LANE_INLINE void BandPass(Saturator& saturator, int q) {
    bandPassed[q] = SaturatorBandPass::Step(saturator, driven[q]);
  }

  // The waveshaper on the input and v of pass q and the ones after it, as many as V holds, and its output
  // divided by drive and pad, as the post filter takes it.
  template <class V>
  KAVR_LANE_INLINE void ShapeLanes(int q) {
    const V x = LoadLanes<V>(&driven[q]);
    const V v = LoadLanes<V>(&bandPassed[q]);
    const V out = Saturator::Shape(x, v);
    StoreLanes(&shaped[q], out);
    StoreLanes(&scaled[q], out / LoadLanes<V>(&driveOut[q]) / LoadLanes<V>(&padOut[q]));
  }

  KAVR_LANE_INLINE void PostFilter(PostFilterOf<StereoSample>& postFilter, int q) {
    filtered[q] = postFilter.ProcessSample(scaled[q]);
  }

  // Of the two outputs of the decimating stage per frame the first is used, the second only stored. The
  // group's outputs are formed as many at a time as the lane type holds.
  template <class Downsampler>
  KAVR_LANE_INLINE void Downsample(int group, Downsampler* downsampler) {
    const int end = EndFrame(group);
    for (int i = FirstFrame(group); i < end; ++i) downsampler->Store(i, filtered[2 * i], filtered[2 * i + 1]);
    int i = FirstFrame(group);
    for (; i + kLaneCount<Wide> / 2 <= end; i += kLaneCount<Wide> / 2)
      StoreLanes(&decimated[i], downsampler->template FirstOutputs<Wide>(i));
    for (; i < end; ++i) StoreLanes(&decimated[i], downsampler->template FirstOutputs<StereoSample>(i));
  }

  // While the tone controls move: the tone filter's smoothed controls of a group's frames, each formed
  // from the one before, and then (ToneCoefficientsLanes) the coefficients for them, as many frames at
  // once as the lane type holds. Formed a step before the output takes them, into the half of toneGroups
  // the group's parity picks.
  KAVR_LANE_INLINE void SmoothToneControls(ToneGroup& t, Span span) {
    for (int k = 0; k < span.count; ++k) {
      t.low[k] = toneLow = Tone::NextLowComplement(toneLow, low[span.first + k]);
      t.high[k] = toneHigh = Tone::NextHigh(toneHigh, high[span.first + k]);
    }
  }
  template <class V>
  KAVR_LANE_INLINE void ToneCoefficientsLanes(ToneGroup& t, int k) const {
    const ToneRateTerms<V> rate{LoadLanes<V>(toneRateLanes[0].data()), LoadLanes<V>(toneRateLanes[1].data()),
                                LoadLanes<V>(toneRateLanes[2].data()), LoadLanes<V>(toneRateLanes[3].data())};
    const ToneCoefficients<V> c =
        Tone::CoefficientsAt(LoadLanes<V>(&t.low[k]), LoadLanes<V>(&t.high[k]), rate);
    for (int j = 0; j < 5; ++j) {
      StoreLanes(&t.a[j][k], c.a[j]);
      StoreLanes(&t.b[j][k], c.b[j]);
    }
  }
  static std::array<std::array<double, 8>, 4> Repeated(const ToneRateTerms<StereoSample>& r) {
    std::array<std::array<double, 8>, 4> lanes;
    for (int lane = 0; lane < 8; ++lane) {
      lanes[0][lane] = r.f[lane % 2];
      lanes[1][lane] = r.f2[lane % 2];
      lanes[2][lane] = r.f3[lane % 2];
      lanes[3][lane] = r.f4[lane % 2];
    }
    return lanes;
  }
  KAVR_LANE_INLINE typename Tone::Coefficients ToneCoefficientsOf(int i) const {
    const ToneGroup& t = toneGroups[i / kGroupFrames % 2];
    const int k = i % kGroupFrames;
    return {{t.a[0][k], t.a[1][k], t.a[2][k], t.a[3][k], t.a[4][k]},
            {t.b[0][k], t.b[1][k], t.b[2][k], t.b[3][k], t.b[4][k]}};
  }
  // The tone filter as the plain loop leaves it after frame i: its smoothed controls, and the coefficients
  // last formed, which are those of these controls.
  void SettleToneOn(int i) {
    const ToneGroup& t = toneGroups[i / kGroupFrames % 2];
    Tone& filter = blocks.toneFilter;
    filter.smoothedLowComplement = filter.lastLowComplement = t.low[i % kGroupFrames];
    filter.smoothedHigh = filter.lastHigh = t.high[i % kGroupFrames];
    filter.lastCoefficients = ToneCoefficientsOf(i);
  }

  // Tone, output level and trim, polarity, DC blocking, the offset taken off. A sample that is not finite
  // becomes zero and ends the run after its frame; returns false then.
  KAVR_LANE_INLINE bool Output(int i) {
    ToneFilterOf<StereoSample>& tone = blocks.toneFilter;
    const StereoSample x = kOversampled ? decimated[i] : filtered[i];
    const StereoSample toned = !kMoving || controls.toneSettled
                                   ? tone.ProcessSettledSample(x)
                                   : tone.ProcessSampleWith(ToneCoefficientsOf(i), x);
    const StereoSample y = (toned * gain[i]) * controls.trim;
    const StereoSample z = blocks.dcBlocker.ProcessSample(controls.invert ? -y : y);
    const double oL = z[0] - controls.offsets[i], oR = z[1] - controls.offsets[i];
    const bool finite = std::isfinite(oL) && std::isfinite(oR);
    outL[i] = std::isfinite(oL) ? oL : 0.0;
    outR[i] = std::isfinite(oR) ? oR : 0.0;
    ++done;
    if (!finite) [[unlikely]]
      nonFinite = true;
    return finite;
  }

  ChainBlocks<Saturator>& caller;
  ChainBlocks<Saturator> blocks;
  const RunControls controls;
  const double* inL;
  const double* inR;
  double* outL;
  double* outR;
  const int frames;
  const int groups = (frames + kGroupFrames - 1) / kGroupFrames;
  // The smoothers' states while the run steps them, and after each frame.
  struct Smoothed {
    double drive, pad, high, low, gain;
  };
  Smoothed smoothed;
  // Whether any smoother moves in the run; if none does, their values are set out before the schedule.
  const bool smoothersMoving = !(controls.drive.settled && controls.pad.settled && controls.high.settled &&
                                 controls.low.settled && controls.gain.settled);
  Smoothed smoothedAfter[kRunFrames];
  int done = 0;  // frames output
  bool nonFinite = false;

  // The smoothers' values per pass: the pad and drive gains that scale the saturator's input, and the drive
  // and pad gains its output is divided by; per frame: the tone controls and the output gain.
  StereoSample padIn[kPasses * kRunFrames], driveIn[kPasses * kRunFrames];
  StereoSample driveOut[kPasses * kRunFrames], padOut[kPasses * kRunFrames];
  StereoSample low[kRunFrames], high[kRunFrames], gain[kRunFrames];
  StereoSample driven[kPasses * kRunFrames];              // into the saturator, scaled by pad and drive
  StereoSample bandPassed[kPasses * kRunFrames];          // the band-pass's v
  StereoSample shaped[kPasses * kRunFrames];              // out of the waveshaper
  StereoSample scaled[kPasses * kRunFrames];              // that divided by drive and pad
  StereoSample filtered[kPasses * kRunFrames];            // out of the post filter
  StereoSample decimated[kOversampled ? kRunFrames : 1];  // out of the decimating stage
  ToneGroup toneGroups[2];
  // The tone filter's smoothed controls of the last frame formed.
  StereoSample toneLow = blocks.toneFilter.smoothedLowComplement, toneHigh = blocks.toneFilter.smoothedHigh;
  // The tone filter's F, F², F³ and F⁴, each channel's repeated in 8 lanes.
  const std::array<std::array<double, 8>, 4> toneRateLanes = Repeated(blocks.toneFilter.rateTerms);
};
