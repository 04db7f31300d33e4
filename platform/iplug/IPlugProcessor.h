// The framework's audio processor: channel configurations, sample rate, latency and the per-block hooks.
#pragma once

#include <memory>
#include <vector>

#include "platform/iplug/PluginConfig.h"

namespace iplug {

using sample = double;

enum class ERoute { kInput = 0, kOutput = 1 };

// One channel configuration: the channel count of each input bus and each output bus.
struct IOConfig {
  std::vector<int> inputBuses;
  std::vector<int> outputBuses;
  int NBuses(ERoute direction) const { return int(direction == ERoute::kInput ? inputBuses.size() : outputBuses.size()); }
  int NChannels(ERoute direction, int bus) const;
};

// Parses "1-1 2-2" (configurations separated by blanks, inputs and outputs by '-', buses by '.') in text
// order into the list; the four counters receive the largest channel and bus counts. Returns the number of
// configurations.
int ParseChannelLayouts(const char* text, std::vector<std::unique_ptr<IOConfig>>& configs, int& maxInputChannels,
                        int& maxOutputChannels, int& maxInputBuses, int& maxOutputBuses);

class IPlugProcessor {
 public:
  explicit IPlugProcessor(const PluginConfig& config);
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;
  virtual ~IPlugProcessor();

  // Audio thread: no allocation, no lock. The default passes the connected channels through.
  virtual void ProcessAudioBlock(sample** inputs, sample** outputs, int nFrames);
  // Main thread before rendering, or audio thread before a block.
  virtual void ResetProcessing() {}

  // Audio or main thread: records the latency and tells the host.
  void ReportLatency(int samples);
  int CountConnectedChannels(ERoute direction) const;

  const std::vector<std::unique_ptr<IOConfig>>& GetIOConfigs() const { return ioConfigs; }
  int GetLatency() const { return currentLatency; }
  double GetSampleRate() const { return currentSampleRate; }

  double currentSampleRate = 44100.0;
  int currentLatency;

 protected:
  // How the latency reaches the host; the host wrapper overrides it.
  virtual void SendLatencyToHost(int /*samples*/) {}
  void SetConnectedChannels(ERoute direction, int count) { connectedChannels[int(direction)] = count; }

 private:
  std::vector<std::unique_ptr<IOConfig>> ioConfigs;
  int connectedChannels[2] = {0, 0};
};

}  // namespace iplug
