// One instance of an effect as the host holds it: made by the effect's create procedure, initialised with
// the host's controller, driven through its host parameters and its state chunk on the main thread, and
// released at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/Description.h"
#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectParameters.h"

class Instance {
 public:
  // Main thread. Throws HostError when the effect has no create procedure, or the instance cannot be
  // created or initialised.
  Instance(const EffectDescription& effect, AAX_IController& controller);
  // Main thread, with no render call running.
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  AAX_IEffectParameters* Effect() const { return effect; }

  // The host parameters in the instance's order, the master bypass among them.
  std::vector<AAX_IParameter*> HostParameters() const;

  // Main thread: a host parameter by name (in any case) or identifier; throws HostError for none.
  AAX_IParameter& FindParameter(const std::string& nameOrIdentifier) const;

  // Main thread, before any render call or editor: every name of a setting and a change checked (a name
  // of no parameter is a wrong command line: UsageError), then the state file restored, then each setting
  // in order.
  void SetUp(const CommandLine& line);
  // Main thread, once the set-up is done and before the first render call: rendering starts, in blocks
  // of up to `maxBlockFrames`, from the values set up, as playback starts after a session is restored.
  void StartProcessing(int maxBlockFrames);

  // Main thread, as automation: the value in the parameter's own units, normalised through its taper.
  // A value the parameter constrains (out of its range, between its steps) gets one line on stderr
  // saying what was applied.
  void Automate(const ParameterSetting& setting);
  void SetMasterBypass(bool on);

  // Main thread: the instance's state chunk; throws HostError when the instance refuses.
  std::vector<uint8_t> SaveState() const;
  void RestoreState(const std::vector<uint8_t>& data);
  // A state file: refused when empty or longer than the chunk the instance reports; a shorter one is
  // restored as far as it goes, with one line on stderr.
  void RestoreStateFile(const std::string& path);

 private:
  AAX_CTypeID StateChunkId() const;
  // The parameter by name (in any case) or identifier, or null.
  AAX_IParameter* Lookup(const std::string& nameOrIdentifier) const;

  AAX_IEffectParameters* effect = nullptr;
};
