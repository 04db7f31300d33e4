// `aaxhost process` and `aaxhost state`: an instance set up from a state file and settings, then a file
// rendered through it, or its state saved.
#include <cstdio>

#include "host/AudioFile.h"
#include "host/AudioThread.h"
#include "host/Commands.h"
#include "host/HostController.h"
#include "host/HostError.h"
#include "host/Instance.h"
#include "host/Module.h"
#include "host/OfflineProcess.h"
#include "host/StateFile.h"
#include "host/StemFormats.h"

namespace {

// What the `state` command's instance runs at; the chunk does not depend on it.
constexpr double kStateSampleRate = 48000.0;

// The component whose input and output take the file's channels, with its render procedure.
AAX_CRenderProc RenderProcFor(const EffectDescription& effect, int channels, const std::string& path) {
  if (const ComponentDescription* component = FindComponentForChannels(effect, channels))
    return component->renderProcs.front();

  std::string offered;
  for (const ComponentDescription& component : effect.components) {
    const auto input = component.Property(AAX_EProperty::InputStemFormat);
    offered += (offered.empty() ? "" : ", ") + StemFormatName(input.value_or(AAX_eStemFormat_None));
  }
  throw HostError(path + " has " + std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") +
                  "; the effect takes " + (offered.empty() ? "none" : offered));
}

void PrintSummary(const OfflineResult& result, int sampleRate) {
  const double seconds = double(result.frames) / sampleRate;
  std::fprintf(stderr, "aaxhost: %lld frames, %.2f s of audio, %.1fx real time, latency %d frames\n",
               static_cast<long long>(result.frames), seconds,
               result.wallSeconds > 0 ? seconds / result.wallSeconds : 0.0, result.latency);
}

}  // namespace

int RunProcess(const CommandLine& line) {
  const Module module(line.arguments[0]);
  SoundFileReader input(line.arguments[1]);
  const AAX_CRenderProc renderProc = RenderProcFor(module.Effect(), input.Channels(), line.arguments[1]);

  HostController controller(input.SampleRate());
  Instance instance(module.Effect(), controller);
  instance.SetUp(line);
  if (line.bypass) instance.SetMasterBypass(true);

  SoundFileWriter output(line.arguments[2], input.Channels(), input.SampleRate());
  OfflineResult result;
  {
    AudioThread audio(renderProc, instance.Effect(), input.Channels());
    result = ProcessOffline(input, output, audio, controller, {line.blockFrames, line.compensate});
  }

  if (line.stateOut.empty()) {
    output.Commit();
  } else {
    PendingFile state(line.stateOut);
    const std::vector<uint8_t> chunk = instance.SaveState();
    state.WriteAll(chunk.data(), chunk.size());
    output.Commit();
    state.Commit();
  }
  PrintSummary(result, input.SampleRate());
  return 0;
}

int RunState(const CommandLine& line) {
  const Module module(line.arguments[0]);
  HostController controller(kStateSampleRate);
  Instance instance(module.Effect(), controller);
  instance.SetUp(line);
  const std::vector<uint8_t> chunk = instance.SaveState();
  WriteFileAtomically(line.out, chunk.data(), chunk.size());
  return 0;
}
