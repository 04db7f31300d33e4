// `aaxhost process` and `aaxhost state`: an instance set up from a state file and settings, then a file
// rendered through it, or its state saved.
#include <cstdio>
#include <optional>

#include "host/AudioFile.h"
#include "host/AudioThread.h"
#include "host/Commands.h"
#include "host/HostController.h"
#include "host/HostError.h"
#include "host/Instance.h"
#include "host/Listing.h"
#include "host/Module.h"
#include "host/OfflineProcess.h"
#include "host/OutputFile.h"
#include "host/SameFile.h"
#include "host/SampleRates.h"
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
  std::fprintf(stderr, "aaxhost: %s, %.2f s of audio, %.1fx real time, latency %s\n",
               Counted(result.frames, "frame").c_str(), seconds,
               result.wallSeconds > 0 ? seconds / result.wallSeconds : 0.0,
               Counted(result.latency, "frame").c_str());
}

// A rate the host runs instances at, and changes at frames the input has; before any work.
void CheckInput(const CommandLine& line, const SoundFileReader& input, const std::string& path) {
  if (!IsAcceptedSampleRate(input.SampleRate()))
    throw HostError(path + " is at " + std::to_string(input.SampleRate()) +
                    " Hz; the host runs instances at " + std::to_string(int(kMinSampleRate)) + " to " +
                    std::to_string(int(kMaxSampleRate)) + " Hz");
  for (const ParameterChange& change : line.changes)
    if (change.frame >= input.Frames())
      throw UsageError("--change " + std::to_string(change.frame) + " " + change.setting.name + ": frame " +
                       std::to_string(change.frame) + " is past the end of " + path + ", which has " +
                       Counted(input.Frames(), "frame"));
}

}  // namespace

int RunProcess(const CommandLine& line) {
  const std::string& inPath = line.arguments[1];
  const std::string& outPath = line.arguments[2];
  RefuseSameFile({{"IN", inPath, false},
                  {"OUT", outPath, true},
                  {"--state-in", line.stateIn, false},
                  {"--state-out", line.stateOut, true}});
  const Module module(line.arguments[0]);
  SoundFileReader input(inPath);
  CheckInput(line, input, inPath);
  const AAX_CRenderProc renderProc = RenderProcFor(module.Effect(), input.Channels(), inPath);

  HostController controller(input.SampleRate());
  Instance instance(module.Effect(), controller);
  instance.SetUp(line);
  if (line.bypass) instance.SetMasterBypass(true);
  // The file starts at the settings given: the instance's processing starts from them, whatever the
  // block size. A change at frame 0 comes after this, as automation.
  instance.StartProcessing(line.blockFrames);

  // Every output ready to be written before the work; committed only once all of them are complete.
  SoundFileWriter output(outPath, input.Channels(), input.SampleRate(), input.KnownFrames());
  std::optional<OutputFile> state;
  if (!line.stateOut.empty()) state.emplace(line.stateOut);
  OfflineResult result;
  {
    AudioThread audio(renderProc, instance.Effect(), input.Channels());
    result =
        ProcessOffline(input, output, audio, controller, {line.blockFrames, line.compensate}, line.changes,
                       [&instance](const ParameterChange& change) { instance.Automate(change.setting); });
  }
  output.Finish();
  if (state) {
    const std::vector<uint8_t> chunk = instance.SaveState();
    state->WriteAll(chunk.data(), chunk.size());
  }
  CommitOutputs({&output.Output(), state ? &*state : nullptr});

  if (const int64_t missing = input.MissingFrames(); missing > 0)
    std::fprintf(stderr, "aaxhost: %s is cut short: %lld of the frames its header states %s not there\n",
                 inPath.c_str(), static_cast<long long>(missing), missing == 1 ? "was" : "were");
  output.ReportChangedSamples();
  PrintSummary(result, input.SampleRate());
  return 0;
}

int RunState(const CommandLine& line) {
  RefuseSameFile({{"--state-in", line.stateIn, false}, {"--out", line.out, true}});
  const Module module(line.arguments[0]);
  HostController controller(kStateSampleRate);
  Instance instance(module.Effect(), controller);
  OutputFile out(line.out);
  instance.SetUp(line);
  const std::vector<uint8_t> chunk = instance.SaveState();
  out.WriteAll(chunk.data(), chunk.size());
  CommitOutputs({&out});
  return 0;
}
