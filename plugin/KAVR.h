// The plug-in class: one object per instance the host creates, at once the framework's plug-in, its audio
// processor and the AAX effect-parameters object the host holds by reference count.
#pragma once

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

  // Main thread, from the host's chunk requests: the editor's size and scale, then every parameter value.
  bool WriteState(iplug::ChunkBuffer& chunk) const override;
  // Main thread: returns the position after the values, or -1 when the data ended early.
  int ReadState(const iplug::ChunkBuffer& chunk, int startPos) override;
  // Main thread: the stored parameter values against the current ones, the editor's part left aside.
  bool StateMatches(const iplug::ChunkBuffer& chunk, int startPos) const override;

  const EngineSettings& GetEngineSettings() const { return settings; }

 private:
  EngineSettings settings;
};

// The configuration the constructor hands to the framework.
iplug::PluginConfig MakePluginConfig();
