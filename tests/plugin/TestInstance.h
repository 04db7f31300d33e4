// A created, initialised instance and a host controller that records what the instance tells it.
#pragma once

#include <string>
#include <vector>

#include "plugin/Factory.h"

struct RecordingController final : AAX_IController {
  double sampleRate = 48000.0;
  std::vector<int32_t> latencies;
  std::vector<std::pair<std::string, double>> parameterChanges;

  AAX_Result GetSampleRate(double* rate) const override {
    *rate = sampleRate;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t samples) override {
    latencies.push_back(samples);
    return AAX_SUCCESS;
  }
  void ParameterChangedByPlugin(AAX_CParamID identifier, double normalized) override {
    parameterChanges.emplace_back(identifier, normalized);
  }
};

// Owns one reference to a new instance.
struct InstanceHolder {
  InstanceHolder() : parameters(CreateParametersObject()), plugin(static_cast<KAVR*>(parameters)) {}
  ~InstanceHolder() {
    if (parameters != nullptr) parameters->DropReference();
  }
  InstanceHolder(const InstanceHolder&) = delete;
  InstanceHolder& operator=(const InstanceHolder&) = delete;

  void Initialise(double sampleRate = 48000.0) {
    controller.sampleRate = sampleRate;
    parameters->Initialize(&controller);
  }

  // The host's automation road, in the parameter's own units.
  void Automate(int paramIndex, double value) {
    const std::string id = iplug::IPlugAAX::HostParameterID(paramIndex);
    parameters->SetParameterNormalizedValue(id.c_str(), plugin->GetParam(paramIndex)->ToNormalized(value));
  }

  // A value stored by the framework's own road (as a restore does), then the change notification.
  void SetValue(int paramIndex, double value) {
    plugin->GetParam(paramIndex)->Set(value);
    plugin->OnParamChange(paramIndex);
  }

  AAX_CEffectParameters* parameters;
  KAVR* plugin;
  RecordingController controller;
};
