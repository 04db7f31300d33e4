// The plug-in class: one object per instance the host creates, at once the framework's plug-in, its audio
// processor and the AAX effect-parameters object the host holds by reference count.
#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/HalfBandFir.h"
#include "dsp/OnePoleSmoother.h"
#include "dsp/PostFilter.h"
#include "dsp/SaturatorA.h"
#include "dsp/SaturatorB.h"
#include "dsp/ToneFilter.h"
#include "platform/iplug/IPlugAAX.h"
#include "plugin/EngineSettings.h"

enum ParamIndex : int32_t {
  kOutput = 0,
  kGain,
  kHighGain,
  kLowGain,
  kLevel,
  kOversampling,
  kBypass,
  kSaturationCurve,
  kPhaseInvert,
  kPad,
  kParamCount
};

class KAVR final : public iplug::IPlugAAX {
 public:
  // Host thread calling the create procedure, inside the factory's lock.
  explicit KAVR(const iplug::CreationInfo& info);
  ~KAVR() override;

  // Thread of the change (main, user interface, or the constructor): maps one parameter into the settings.
  // No allocation, no lock.
  void OnParamChange(int paramIndex) override;

  // Audio thread: no allocation, no lock.
  void ProcessAudioBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  // Main thread before rendering, or audio thread before a longer block than before.
  void ResetProcessing() override;

  // Main thread, from the host's chunk requests: the editor's size and scale, then every parameter value.
  bool WriteState(iplug::ChunkBuffer& chunk) const override;
  // Main thread: returns the position after the values, or -1 when the data ended early.
  int ReadState(const iplug::ChunkBuffer& chunk, int startPos) override;
  // Main thread: the stored parameter values against the current ones, the editor's part left aside.
  bool StateMatches(const iplug::ChunkBuffer& chunk, int startPos) const override;

  const EngineSettings& GetEngineSettings() const { return settings; }

  // The five smoothers, for the per-block processor's helpers.
  struct Smoothers {
    OnePoleSmoother &high, &low, &drive, &pad, &output;
  };

 private:
  friend struct KAVRInspector;  // tests look at the engine's state

  template <bool kOversampled, template <class> class Saturator>
  void ProcessSamples(iplug::sample** inputs, iplug::sample** outputs, int nFrames, Saturator<double>& left,
                      Saturator<double>& right, const struct BlockSettings& block);
  void InitialiseEngine();
  void UpdateCoefficients(double hostRate, double pathRate);
  void ClearPathRateHistories();
  void RecoverFromNonFiniteOutput(double hostRate, double pathRate);

  // The audio engine, in declaration order; L serves channel 0, R channel 1.
  PostFilter postFilterL, postFilterR;
  ToneFilter toneFilterL, toneFilterR;
  SaturatorB saturatorBL, saturatorBR;
  SaturatorA saturatorAL, saturatorAR;
  HalfBandFir upsamplerL, downsamplerL, upsamplerR, downsamplerR;
  DcBlocker dcBlockerL, dcBlockerR;
  OnePoleSmoother highSmoother, lowSmoother, driveSmoother, padSmoother, outputSmoother;
  EngineSettings settings;
  double outputTrim;
  double denormalOffset = 1e-15;

  // The rates the coefficients were last computed for; NaN until the first block.
  double smootherRate, toneRate, pathRate;
  // The oversampling factor of the last block processed (1 for the host rate, 2 for twice it). Neither a
  // pass-through block, a host rate change nor ResetProcessing changes it: only processing at the other
  // factor does. 1 at construction, when every history is empty anyway.
  int32_t pathFactor = 1;
};

// The configuration the constructor hands to the framework.
iplug::PluginConfig MakePluginConfig();
