// The instance under threads: automation from the main thread while the audio thread renders (the editor
// open on the main thread), two threads setting "Oversampling" at once, and the audio thread's render
// calls watched for allocations, frees and locks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <thread>

#include "host/validate/KavrParameters.h"
#include "host/validate/RealtimeWatch.h"
#include "host/validate/ValidationEditor.h"
#include "host/validate/ValidationHost.h"
#include "host/validate/Validator.h"

namespace {

constexpr int kAutomationBlock = 64;
// The editor's "Oversampling" switch (the maker's word mark), in points of the editor at scale 1.
constexpr float kOversamplingSwitchX = 130, kOversamplingSwitchY = 253;
constexpr const char* kOversampling = "6";
constexpr double kSettleSeconds = 0.5, kWindowSeconds = 0.1;
constexpr size_t kDrawnChanges = 4096;

std::vector<const ExpectedParameter*> AutomatedParameters() {
  std::vector<const ExpectedParameter*> parameters;
  for (const ExpectedParameter& expected : kExpectedParameters)
    if (expected.identifier != nullptr) parameters.push_back(&expected);
  return parameters;
}

}  // namespace

Outcome Automation(TestContext& context) {
  const Module& module = context.SharedModule();
  const double rate = context.Settings().sampleRates.front();
  const int blocks = context.Strictness() > 5 ? 10000 : 2000;
  const bool withEditor = !context.Settings().skipGui && HasEditor(module);
  Problems problems;

  TestInstance instance(module, 2, rate);
  std::optional<TestEditor> editor;
  if (withEditor) {
    editor.emplace(module, instance.Effect());
    if (editor->Open() != AAX_SUCCESS) problems.Add("the editor did not open");
  }
  const std::vector<const ExpectedParameter*> parameters = AutomatedParameters();
  std::vector<double> lastSet(parameters.size(), NAN);
  // Everything random is drawn before the threads start, so that a seed gives the same signals and the
  // same list of changes however the threads run; the main thread goes round the list until the audio is
  // done. How many changes land, and in which block each, is the threads' timing.
  const Signal in = Noise(2, int64_t(blocks) * kAutomationBlock, 0.5f, context.Random());
  const Signal tail = Noise(2, int64_t((kSettleSeconds + kWindowSeconds) * rate), 0.5f, context.Random());
  std::vector<std::pair<size_t, double>> drawn(kDrawnChanges);  // which parameter, its normalised value
  for (auto& [which, value] : drawn) {
    which = size_t(context.Whole(0, int64_t(parameters.size()) - 1));
    value = context.Uniform(0.0, 1.0);
  }
  Signal out(2, in.Frames());
  int changes = 0;
  {
    BackgroundRender render(instance, in, out, kAutomationBlock);
    while (!render.Done()) {
      const auto& [which, value] = drawn[size_t(changes) % drawn.size()];
      lastSet[which] = value;
      instance.SetNormalized(parameters[which]->identifier, value);
      if (++changes % 16 == 0 && editor) editor->Pump();
    }
  }
  // Bounded as any output: a switch of "Oversampling" brings no burst.
  const OutputScan scan = Scan(out);
  if (const std::string problem = Describe(scan); !problem.empty())
    problems.Add("under automation, " + problem);
  for (size_t i = 0; i < parameters.size(); ++i)
    if (!std::isnan(lastSet[i]) && instance.Normalized(parameters[i]->identifier) != lastSet[i])
      problems.Add(std::string(parameters[i]->name) + " holds " +
                   std::to_string(instance.Normalized(parameters[i]->identifier)) + ", not the " +
                   std::to_string(lastSet[i]) + " set last");

  // What a host can see of the engine's settings. A new instance restored to the state holds the same
  // values, and renders exactly as a new instance automated to them directly. The automated instance itself
  // is only compared for the record: its tone filters, DC blockers and smoothers carry what the automation
  // left in them.
  const std::vector<uint8_t> finalState = instance.Host().SaveState();
  TestInstance restored(module, 2, rate), automated(module, 2, rate);
  restored.Host().RestoreState(finalState);
  for (size_t i = 0; i < parameters.size(); ++i)
    if (!std::isnan(lastSet[i])) automated.SetNormalized(parameters[i]->identifier, lastSet[i]);
  if (restored.Host().SaveState() != finalState) problems.Add("the final state does not restore to itself");
  const Signal restoredOut = restored.Process(tail, 512);
  if (const Difference difference = Compare(restoredOut, automated.Process(tail, 512)); difference.at >= 0)
    problems.Add(
        "a new instance restored to the final state renders differently from one automated to it, "
        "from frame " +
        std::to_string(difference.at));
  const Difference residue =
      Compare(instance.Process(tail, 512), restoredOut, int64_t(kSettleSeconds * rate));
  char summary[448];
  std::snprintf(
      summary, sizeof summary,
      "%d changes from the main thread over %d blocks on the audio thread%s: finite, peak %.3g (bound %g), "
      "the values set last held, and the final state restored renders as the values automated; %g s "
      "later the automated instance still differed by %.3g (the count, the peak and the difference depend "
      "on the threads' timing)",
      changes, blocks, withEditor ? " with the editor open" : "", double(scan.peak), double(kOutputBound),
      kSettleSeconds, residue.largest);
  return problems.Result(summary);
}

Outcome ParameterThreads(TestContext& context) {
  const Module& module = context.SharedModule();
  const double rate = context.Settings().sampleRates.front();
  constexpr int kBlock = 32;
  const int blocks = context.Strictness() >= 10 ? 20000 : 10000;
  const bool withEditor = !context.Settings().skipGui && HasEditor(module);
  Problems problems;

  // The latency each mode reports.
  int32_t oversampledLatency = 0;
  {
    TestInstance probe(module, 2, rate);
    probe.SetValue("Oversampling", 1);
    probe.Process(Constant(2, kBlock, 0.f), kBlock);
    oversampledLatency = probe.Controller().Latency();
  }

  TestInstance instance(module, 2, rate);
  // Drawn before the threads start, as in the automation test: the seed gives the signal and the values
  // each thread goes round; how many land where is the threads' timing.
  const Signal in = Noise(2, int64_t(blocks) * kBlock, 0.5f, context.Random());
  std::vector<double> mainValues(kDrawnChanges), otherValues(kDrawnChanges);
  for (std::vector<double>* values : {&mainValues, &otherValues})
    for (double& value : *values) value = double(context.Whole(0, 1));
  Signal out(2, in.Frames());
  const uint64_t firstCall = realtime::RenderCalls() + 1;
  std::atomic<bool> stop{false};
  std::atomic<int> otherChanges{0};
  int mainChanges = 0;
  {
    // The other thread: the editor's, clicking the switch; without an editor, a second automation thread.
    std::optional<EditorThread> editor;
    std::optional<std::jthread> second;
    if (withEditor) {
      editor.emplace(module, instance.Effect(), [&](TestEditor& open) {
        open.Click(kOversamplingSwitchX, kOversamplingSwitchY);
        otherChanges.fetch_add(1, std::memory_order_relaxed);
      });
      if (const std::string problem = editor->WaitUntilOpen(); !problem.empty()) problems.Add(problem);
    } else {
      second.emplace([&] {
        for (size_t n = 0; !stop.load(std::memory_order_relaxed); ++n) {
          instance.SetNormalized(kOversampling, otherValues[n % otherValues.size()]);
          otherChanges.fetch_add(1, std::memory_order_relaxed);
          std::this_thread::yield();
        }
      });
    }
    BackgroundRender render(instance, in, out, kBlock);
    while (!render.Done()) {
      instance.SetNormalized(kOversampling, mainValues[size_t(mainChanges) % mainValues.size()]);
      ++mainChanges;
      std::this_thread::yield();
    }
    stop.store(true, std::memory_order_relaxed);
  }

  // Every report is one of the two modes' latencies; from them, the mode each block ended in.
  uint64_t lost = 0;
  const std::vector<LatencyReport> reports = instance.Controller().TakeReports(&lost);
  if (lost > 0) problems.Add(std::to_string(lost) + " latency reports more than the host keeps");
  std::vector<int> modes(size_t(blocks), -1);
  for (const LatencyReport& report : reports) {
    if (report.samples != 0 && report.samples != oversampledLatency) {
      problems.Add("a latency of " + std::to_string(report.samples) + " was reported");
      continue;
    }
    const int64_t block = int64_t(report.renderCall) - int64_t(firstCall);
    if (block < 0 || block >= blocks)
      problems.Add("a latency report outside any block");
    else
      modes[size_t(block)] = report.samples == 0 ? 0 : 1;
  }
  if (const OutputScan scan = Scan(out); scan.nonFinite > 0)
    problems.Add(std::to_string(scan.nonFinite) + " samples not finite");

  // The same blocks again, each mode set between blocks from one thread: the same audio shows that every
  // block was processed whole in one of the two modes. (A block's mode is the one reported after it, or
  // the one before when nothing was reported.)
  TestInstance replay(module, 2, rate);
  Signal again(2, in.Frames());
  int mode = 0, switches = 0;
  for (int block = 0; block < blocks; ++block) {
    if (modes[size_t(block)] >= 0 && modes[size_t(block)] != mode) {
      mode = modes[size_t(block)];
      replay.SetValue("Oversampling", mode);
      ++switches;
    }
    replay.Render(in, again, int64_t(block) * kBlock, kBlock, kBlock);
  }
  if (const Difference difference = Compare(out, again); difference.at >= 0)
    problems.Add("block " + std::to_string(difference.at / kBlock) +
                 " was processed in neither mode whole (it differs from the replay by " +
                 std::to_string(difference.largest) + ")");

  // One writer again: the engine follows the host's value.
  instance.SetValue("Oversampling", 1);
  instance.Process(Constant(2, kBlock, 0.f), kBlock);
  if (instance.Controller().Latency() != oversampledLatency)
    problems.Add("after the threads stopped, Oversampling 1 does not bring its latency back");

  char summary[384];
  std::snprintf(
      summary, sizeof summary,
      "%d changes of Oversampling from the main thread and %d from %s over %d blocks: %zu latency reports, "
      "each 0 or %d; finite; the audio equals a replay of the %d switches at block boundaries (the counts "
      "depend on the threads' timing)",
      mainChanges, otherChanges.load(),
      withEditor ? "clicks in the editor on its own thread" : "a second thread", blocks, reports.size(),
      oversampledLatency, switches);
  return problems.Result(summary);
}

Outcome RealtimeSafety(TestContext& context) {
  if (!realtime::Installed())
    return Skip("the interposer that watches the audio thread is not in this program");
  const Module& module = context.SharedModule();
  const ValidateSettings& settings = context.Settings();
  const size_t rateCount = context.Strictness() >= 10 ? settings.sampleRates.size()
                                                      : std::min<size_t>(2, settings.sampleRates.size());
  const int largest =
      std::max(1024, *std::max_element(settings.blockSizes.begin(), settings.blockSizes.end()));
  const std::vector<const ExpectedParameter*> parameters = AutomatedParameters();
  Problems problems;
  realtime::Take();
  uint64_t checkedCalls = 0, primingNotes = 0;
  for (size_t r = 0; r < rateCount; ++r)
    for (int channels : {1, 2})
      for (int oversampling : {0, 1}) {
        const double rate = settings.sampleRates[r];
        TestInstance instance(module, channels, rate);
        instance.SetValue("Oversampling", oversampling);
        // The framework enlarges its buffers for a block longer than any before: allowed once, here, for
        // the largest block of the run.
        instance.Process(Noise(channels, largest, 0.5f, context.Random()), largest);
        primingNotes += realtime::Take().count;

        std::vector<int> sizes = settings.blockSizes;
        for (int i = 0; i < 64; ++i)
          sizes.push_back(context.Whole(0, 5) == 0 ? 0 : int(context.Whole(1, largest)));
        const int64_t frames = std::accumulate(sizes.begin(), sizes.end(), int64_t(0));
        const Signal in = Noise(channels, frames, 0.5f, context.Random());
        Signal out(channels, frames);
        std::vector<std::pair<uint64_t, std::string>> blocks;  // render call, what it was
        int64_t first = 0;
        for (int size : sizes) {
          // Between blocks, on the main thread: automation, the master bypass, processing on and off.
          switch (context.Whole(0, 3)) {
            case 0:
              instance.SetMasterBypass(context.Whole(0, 1) == 1);
              break;
            case 1:
              instance.SetValue("Bypass", double(context.Whole(0, 1)));
              break;
            default: {
              const ExpectedParameter& parameter =
                  *parameters[size_t(context.Whole(0, int64_t(parameters.size()) - 1))];
              instance.SetNormalized(parameter.identifier, context.Uniform(0.0, 1.0));
            }
          }
          blocks.emplace_back(
              realtime::RenderCalls() + 1,
              Where(rate, channels, oversampling) + ", a block of " + std::to_string(size) + " frames");
          instance.Render(in, out, first, size, size);
          first += size;
        }
        checkedCalls += sizes.size();
        const realtime::Record record = realtime::Take();
        if (record.count > 0) {
          std::string block = "a render call";
          for (const auto& [call, what] : blocks)
            if (call == record.first.renderCall) block = what;
          problems.Add(block + ": " + record.first.call +
                       (record.first.bytes > 0 ? "(" + std::to_string(record.first.bytes) + " bytes)" : "") +
                       " from " + DescribeAddress(record.first.caller) + ", " + std::to_string(record.count) +
                       " such calls in all");
        }
      }
  char summary[320];
  std::snprintf(
      summary, sizeof summary,
      "%llu render calls of every block size, 0 included, with automation, bypass and processing "
      "switches between them: no allocation, free or lock (after one block of %d frames per instance, "
      "in which the framework enlarged its buffers: %llu calls)",
      static_cast<unsigned long long>(checkedCalls), largest, static_cast<unsigned long long>(primingNotes));
  return problems.Result(summary);
}
