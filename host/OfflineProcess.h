// A whole file through an instance, as a host's offline processing runs it: the input read and the output
// written on the main thread in large chunks, every chunk rendered on the audio thread in blocks.
#pragma once

#include <cstdint>

#include "host/AudioFile.h"
#include "host/AudioThread.h"
#include "host/HostController.h"

struct OfflineSettings {
  int blockFrames = 512;
  // Aligns the output with the input: the latency the instance reports after its first block is trimmed
  // from the start, and as many frames of silence are rendered after the end of the input.
  bool compensate = true;
};

struct OfflineResult {
  int64_t frames = 0;      // written
  int32_t latency = 0;     // reported by the instance at the end
  double wallSeconds = 0;  // the time the whole run took
};

OfflineResult ProcessOffline(SoundFileReader& input, SoundFileWriter& output, AudioThread& audio,
                             const HostController& controller, const OfflineSettings& settings);
