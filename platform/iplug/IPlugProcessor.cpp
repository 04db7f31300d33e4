/*
 * Turns the configuration's layout text into IOConfig records and gives the processor's defaults:
 * a pass-through block, latency reporting and connected-channel counts. The constructor parses the
 * layouts once into ioConfigs, and the queries only read that list and the pair that
 * SetConnectedChannels fills.
 */
#include "platform/iplug/IPlugProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace iplug {

namespace {

// "2.1" -> {2, 1}; empty on anything that is not a positive count.
std::vector<int> ParseBuses(const std::string& text) {
  std::vector<int> buses;
  std::stringstream stream(text);
  std::string item;
  // Splits on '.', so "2.1" yields "2" and "1"; a trailing dot adds no item, while a leading or
  // doubled dot gives an empty item that rejects the whole text.
  while (std::getline(stream, item, '.')) {
    char* end = nullptr;
    const long channels = std::strtol(item.c_str(), &end, 10);
    // Any remainder after the digits, as in "2x", leaves end short of the terminator; counts
    // outside 1..64 are rejected too.
    if (item.empty() || *end != '\0' || channels <= 0 || channels > 64) return {};
    buses.push_back(int(channels));
  }
  return buses;
}

}  // namespace

int IOConfig::NChannels(ERoute direction, int bus) const {
  const std::vector<int>& buses = direction == ERoute::kInput ? inputBuses : outputBuses;
  return bus >= 0 && bus < int(buses.size()) ? buses[size_t(bus)] : 0;
}

int ParseChannelLayouts(const char* text, std::vector<std::unique_ptr<IOConfig>>& configs, int& maxInputChannels,
                        int& maxOutputChannels, int& maxInputBuses, int& maxOutputBuses) {
  std::stringstream stream(text != nullptr ? text : "");
  std::string token;
  while (stream >> token) {
    const size_t dash = token.find('-');
    // The split is at the first dash, so "1-2-3" leaves "2-3" for the outputs, which fails to
    // parse and drops the token.
    if (dash == std::string::npos) continue;
    auto config = std::make_unique<IOConfig>();
    config->inputBuses = ParseBuses(token.substr(0, dash));
    config->outputBuses = ParseBuses(token.substr(dash + 1));
    if (config->inputBuses.empty() || config->outputBuses.empty()) continue;
    int inputs = 0, outputs = 0;
    for (int channels : config->inputBuses) inputs += channels;
    for (int channels : config->outputBuses) outputs += channels;
    // The counters are only raised, so callers start them at zero; "1-1 2.1-2" gives 3 input
    // channels, 2 output channels, 2 input buses and 1 output bus.
    maxInputChannels = std::max(maxInputChannels, inputs);
    maxOutputChannels = std::max(maxOutputChannels, outputs);
    maxInputBuses = std::max(maxInputBuses, config->NBuses(ERoute::kInput));
    maxOutputBuses = std::max(maxOutputBuses, config->NBuses(ERoute::kOutput));
    configs.push_back(std::move(config));
  }
  // Also counts records that were already in the list before the call.
  return int(configs.size());
}

IPlugProcessor::IPlugProcessor(const PluginConfig& config) : currentLatency(config.initialLatency) {
  int maxInputChannels = 0, maxOutputChannels = 0, maxInputBuses = 0, maxOutputBuses = 0;
  ParseChannelLayouts(config.channelLayouts, ioConfigs, maxInputChannels, maxOutputChannels, maxInputBuses,
                      maxOutputBuses);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessAudioBlock(sample** inputs, sample** outputs, int nFrames) {
  // Zero until SetConnectedChannels runs, and then nothing is written.
  const int channels = CountConnectedChannels(ERoute::kOutput);
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < nFrames; ++i) outputs[c][i] = inputs[c][i];
}

void IPlugProcessor::ReportLatency(int samples) {
  // Stored first, so an override of SendLatencyToHost that reads GetLatency sees the new value.
  currentLatency = samples;
  SendLatencyToHost(samples);
}

int IPlugProcessor::CountConnectedChannels(ERoute direction) const { return connectedChannels[int(direction)]; }

}  // namespace iplug
