// A whole file through an instance, as a host's offline processing runs it: the input read and the output
// written on the main thread in large chunks, every chunk rendered on the audio thread in blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "host/AudioFile.h"
#include "host/AudioThread.h"
#include "host/CommandLine.h"
#include "host/HostController.h"

struct OfflineSettings {
  int blockFrames = 512;
  // Aligns the output with the input: the latency the instance reports is trimmed from the start, as
  // many frames of silence are rendered after the end of the input, and a change of latency during the
  // file is met at the change, so that every output frame stays at its input frame.
  bool compensate = true;
};

struct OfflineResult {
  int64_t frames = 0;      // written
  int32_t latency = 0;     // reported by the instance at the end
  double wallSeconds = 0;  // the time the whole run took
};

// `changes` in the order of their frames; each is applied on the main thread between the block that ends
// at its frame of the input and the next one, through `apply`.
OfflineResult ProcessOffline(SoundFileReader& input, SoundFileWriter& output, AudioThread& audio,
                             const HostController& controller, const OfflineSettings& settings,
                             std::span<const ParameterChange> changes,
                             const std::function<void(const ParameterChange&)>& apply);
