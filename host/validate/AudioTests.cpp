// Audio through the render callback: every rate, block size, component and mode with plain signals;
// latency against the reported figure; the two bypasses; bursts of numbers that are not audio.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "host/validate/RealtimeWatch.h"
#include "host/validate/ValidationHost.h"
#include "host/validate/Validator.h"

namespace {

// Far above anything the plug-in produces from input up to full scale (+12 dB output on a saturated
// signal), far below what an unstable filter reaches.
constexpr float kOutputBound = 16.f;
// The framework's block size when an instance is new: a longer block makes it reset the processor.
constexpr int kInitialBlockSize = 512;
constexpr int kChannelCounts[] = {1, 2};
constexpr int kOversamplingModes[] = {0, 1};

struct TestSignal {
  const char* name;
  Signal (*make)(int channels, int64_t frames, std::mt19937_64& random);
};

const TestSignal kSignals[] = {
    {"noise", [](int c, int64_t n, std::mt19937_64& r) { return Noise(c, n, 0.5f, r); }},
    {"silence", [](int c, int64_t n, std::mt19937_64&) { return Constant(c, n, 0.f); }},
    {"impulse", [](int c, int64_t n, std::mt19937_64&) { return Impulse(c, n, 100, 1.f); }},
    {"DC", [](int c, int64_t n, std::mt19937_64&) { return Constant(c, n, 0.5f); }},
    {"full scale", [](int c, int64_t n, std::mt19937_64&) { return FullScaleSquare(c, n, 64); }},
};

std::string Blocks(std::span<const int> sizes) {
  if (sizes.size() == 1) return "blocks of " + std::to_string(sizes[0]);
  return std::to_string(sizes.size()) + " random block sizes";
}

std::unique_ptr<TestInstance> NewInstance(const Module& module, int channels, double rate, int oversampling) {
  auto instance = std::make_unique<TestInstance>(module, channels, rate);
  instance->SetValue("Oversampling", oversampling);
  return instance;
}

// The frames before the first reset that comes after audio has started: a block longer than any before
// (and than the framework's initial size) resets the resamplers and smoothers. A reset before the first
// block finds them as they are.
int64_t FramesBeforeReset(std::span<const int> sizes, int64_t frames) {
  int64_t done = 0;
  int largest = kInitialBlockSize;
  for (size_t next = 0; done < frames; next = (next + 1) % sizes.size()) {
    if (sizes[next] > largest) {
      if (done > 0) return done;
      largest = sizes[next];
    }
    done += sizes[next];
  }
  return frames;
}

std::string Describe(const OutputScan& scan) {
  if (scan.nonFinite > 0)
    return std::to_string(scan.nonFinite) + " samples not finite, the first at frame " +
           std::to_string(scan.firstNonFinite);
  if (scan.subnormal > 0)
    return std::to_string(scan.subnormal) + " subnormal samples, the first at frame " +
           std::to_string(scan.firstSubnormal);
  if (scan.peak > kOutputBound) return "a peak of " + std::to_string(scan.peak);
  return "";
}

// Random sizes from 0 to 1024, a 0 among them for sure.
std::vector<int> RandomBlockSizes(TestContext& context) {
  std::vector<int> sizes(40);
  for (int& size : sizes) size = context.Whole(0, 7) == 0 ? 0 : int(context.Whole(1, 1024));
  sizes[1] = 0;
  return sizes;
}

}  // namespace

Outcome AudioProcessing(TestContext& context) {
  const Module& module = context.SharedModule();
  const ValidateSettings& settings = context.Settings();
  std::vector<std::vector<int>> blockLists;
  for (int size : settings.blockSizes) blockLists.push_back({size});
  blockLists.push_back(RandomBlockSizes(context));
  const int largest = *std::max_element(settings.blockSizes.begin(), settings.blockSizes.end());
  const int64_t frames = std::max<int64_t>(8192, 2 * int64_t(largest));

  Problems problems;
  float peak = 0;
  int runs = 0;
  for (double rate : settings.sampleRates)
    for (int channels : kChannelCounts)
      for (int oversampling : kOversamplingModes)
        for (const TestSignal& testSignal : kSignals) {
          const Signal in = testSignal.make(channels, frames, context.Random());
          const std::string where = std::string(testSignal.name) + ", " + Where(rate, channels, oversampling);
          // One frame per block: no block ever outgrows the framework's buffers, so nothing resets.
          const Signal reference = NewInstance(module, channels, rate, oversampling)->Process(in, 1);
          for (const std::vector<int>& sizes : blockLists) {
            const Signal out = sizes == std::vector<int>{1}
                                   ? reference
                                   : NewInstance(module, channels, rate, oversampling)->Process(in, sizes);
            ++runs;
            const OutputScan scan = Scan(out);
            peak = std::max(peak, scan.peak);
            if (const std::string problem = Describe(scan); !problem.empty())
              problems.Add(where + ", " + Blocks(sizes) + ": " + problem);
            const Difference difference = Compare(out, reference, 0, FramesBeforeReset(sizes, frames));
            if (difference.at >= 0)
              problems.Add(where + ", " + Blocks(sizes) + ": differs from blocks of 1 at frame " +
                           std::to_string(difference.at) + " by " + std::to_string(difference.largest));
          }
        }
  char summary[256];
  std::snprintf(
      summary, sizeof summary,
      "%d runs (%zu rates, both components and modes, %zu signals, %zu block sizes and a run of random "
      "ones): finite, no subnormal sample, peak %.3f (bound %g), the same output as blocks of 1 up to "
      "the first reset",
      runs, settings.sampleRates.size(), std::size(kSignals), settings.blockSizes.size(), peak,
      double(kOutputBound));
  return problems.Result(summary);
}

namespace {

constexpr int64_t kImpulseAt = 1000;
constexpr float kSmallImpulse = 0.1f;  // far from saturation, so the two modes' responses keep their shape
constexpr int kLatencyBlock = 256;

// Where the left channel's response is largest.
int64_t PeakFrame(const Signal& out) {
  const auto& left = out.channels[0];
  return std::max_element(left.begin(), left.end(),
                          [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
         left.begin();
}

// One switch of the sequence below: before block `block`, `parameter` takes `value`.
struct Switch {
  int block;
  const char* parameter;
  int value;
};

// Oversampling on and off, with processing switched off and on between: the latency the host must see
// after each block is 64 x oversampling x processing.
constexpr Switch kLatencySwitches[] = {
    {2, "Oversampling", 1}, {5, "Bypass", 0},        {7, "Bypass", 1},
    {9, "Oversampling", 0}, {10, "Oversampling", 1}, {12, "Oversampling", 0},
    {14, "Bypass", 0},      {15, "Oversampling", 1}, {17, "Bypass", 1},
};
constexpr int kLatencyBlocks = 20;

// Renders the sequence block by block; says what the reports got wrong, or nothing.
std::string CheckLatencyReports(const Module& module, double rate, int32_t oversampledLatency,
                                std::mt19937_64& random) {
  TestInstance instance(module, 2, rate);
  const Signal in = Noise(2, int64_t(kLatencyBlocks) * kLatencyBlock, 0.25f, random);
  Signal out(2, in.Frames());
  int oversampling = 0, processing = 1;
  int32_t expected = 0;
  for (int block = 0; block < kLatencyBlocks; ++block) {
    for (const Switch& change : kLatencySwitches)
      if (change.block == block) {
        instance.SetValue(change.parameter, change.value);
        (std::string(change.parameter) == "Bypass" ? processing : oversampling) = change.value;
      }
    const uint64_t call = realtime::RenderCalls() + 1;
    instance.Render(in, out, int64_t(block) * kLatencyBlock, kLatencyBlock, kLatencyBlock);
    const int32_t wanted = oversampledLatency * oversampling * processing;
    const std::vector<LatencyReport> reports = instance.Controller().TakeReports();
    const std::string at = "block " + std::to_string(block) + " (oversampling " +
                           std::to_string(oversampling) + ", Bypass " + std::to_string(processing) + ")";
    if (wanted != expected &&
        (reports.size() != 1 || reports[0].samples != wanted || reports[0].renderCall != call))
      return at + ": the change of latency to " + std::to_string(wanted) +
             " was not reported once, in that block";
    if (wanted == expected && !reports.empty())
      return at + ": latency " + std::to_string(reports[0].samples) + " reported with no change";
    expected = wanted;
  }
  return "";
}

}  // namespace

Outcome Latency(TestContext& context) {
  const Module& module = context.SharedModule();
  Problems problems;
  int32_t oversampledLatency = 0;
  for (double rate : context.Settings().sampleRates) {
    const Signal impulse = Impulse(2, 8192, kImpulseAt, kSmallImpulse);
    int64_t peaks[2];
    int32_t latencies[2];
    for (int oversampling : kOversamplingModes) {
      const auto instance = NewInstance(module, 2, rate, oversampling);
      const Signal out = instance->Process(impulse, kLatencyBlock);
      peaks[oversampling] = PeakFrame(out);
      latencies[oversampling] = instance->Controller().Latency();
      const std::vector<LatencyReport> reports = instance->Controller().TakeReports();
      const size_t expectedReports = latencies[oversampling] != 0 ? 1 : 0;
      if (reports.size() != expectedReports)
        problems.Add(Where(rate, 2, oversampling) + ": " + std::to_string(reports.size()) +
                     " latency reports for one mode");
    }
    if (latencies[0] != 0) problems.Add(Where(rate, 2, 0) + ": latency " + std::to_string(latencies[0]));
    if (latencies[1] <= 0) problems.Add(Where(rate, 2, 1) + ": no latency reported");
    if (peaks[1] - peaks[0] != latencies[1] - latencies[0])
      problems.Add(Hz(rate) + ": the impulse comes out " + std::to_string(peaks[1] - peaks[0]) +
                   " frames later with oversampling, the reported latency says " +
                   std::to_string(latencies[1] - latencies[0]));
    oversampledLatency = latencies[1];
    if (const std::string problem = CheckLatencyReports(module, rate, oversampledLatency, context.Random());
        !problem.empty())
      problems.Add(Hz(rate) + ", " + problem);
  }
  return problems.Result(
      "an impulse comes out " + std::to_string(oversampledLatency) +
      " frames later with oversampling, as reported, at every rate; each change of latency "
      "through " +
      std::to_string(std::size(kLatencySwitches)) +
      " switches of oversampling and processing was reported once, in its block");
}

Outcome BypassAndProcessingSwitch(TestContext& context) {
  const Module& module = context.SharedModule();
  const double rate = context.Settings().sampleRates.front();
  constexpr int kBlocks = 400;
  Problems problems;
  int switches = 0, passedThrough = 0;
  for (int channels : kChannelCounts)
    for (int oversampling : kOversamplingModes) {
      const auto instance = NewInstance(module, channels, rate, oversampling);
      std::vector<int> sizes(kBlocks);
      for (int& size : sizes) size = int(context.Whole(1, kInitialBlockSize));
      int64_t frames = 0;
      for (int size : sizes) frames += size;
      const Signal in = Noise(channels, frames, 0.5f, context.Random());
      Signal out(channels, frames);
      bool masterBypass = false, processing = true;
      int64_t first = 0;
      for (int block = 0, untilSwitch = 0; block < kBlocks; ++block) {
        if (untilSwitch-- == 0) {
          untilSwitch = int(context.Whole(1, 4));
          if (context.Whole(0, 1) == 0) {
            masterBypass = !masterBypass;
            instance->SetMasterBypass(masterBypass);
          } else {
            processing = !processing;
            instance->SetValue("Bypass", processing ? 1 : 0);
          }
          ++switches;
        }
        // The master bypass keeps the latency reported before it: the host still delays the rest by it.
        const int32_t latency = instance->Controller().Latency();
        instance->Render(in, out, first, sizes[size_t(block)], sizes[size_t(block)]);
        const Signal got = out.Slice(first, sizes[size_t(block)]);
        if (const OutputScan scan = Scan(got); scan.nonFinite > 0)
          problems.Add(Where(rate, channels, oversampling) + ", block " + std::to_string(block) +
                       ": not finite");
        if (masterBypass || !processing) {
          ++passedThrough;
          const int64_t delay = masterBypass ? latency : 0;
          if (!(got == in.Slice(first - delay, sizes[size_t(block)])))
            problems.Add(Where(rate, channels, oversampling) + ", block " + std::to_string(block) + " with " +
                         (masterBypass ? "the master bypass on" : "Bypass 0") + ": the input does not pass " +
                         (delay != 0 ? std::to_string(delay) + " frames late (the latency reported)" : "exactly"));
        }
        first += sizes[size_t(block)];
      }
    }
  return problems.Result(std::to_string(switches) +
                         " switches of the master bypass and of Bypass every 1 to 4 "
                         "blocks, in both components and modes: finite throughout, and " +
                         std::to_string(passedThrough) +
                         " blocks passed through exactly (the master bypass as late as the latency reported)");
}

namespace {

struct BadValue {
  const char* name;
  float value;
};

constexpr BadValue kBadValues[] = {
    {"NaN", NAN}, {"+inf", INFINITY}, {"-inf", -INFINITY}, {"+1e30", 1e30f}, {"-1e30", -1e30f},
};

constexpr double kLeadSeconds = 0.1;
constexpr int kBurstFrames = 64;
// After the burst the instance must give what a new one gives for the same input: within kRecoveryBound
// over kWindowSeconds from kSettleSeconds after the burst. The histories are cleared when the burst reaches
// the output; what is left is rounding (a few units in the last place of a float near full scale).
constexpr double kSettleSeconds = 0.5;
constexpr double kWindowSeconds = 0.1;
constexpr double kRecoveryBound = 1e-5;

}  // namespace

Outcome BadInput(TestContext& context) {
  const Module& module = context.SharedModule();
  const std::vector<double>& rates = context.Settings().sampleRates;
  // Below the highest strictness, the first two rates.
  const size_t rateCount = context.Strictness() >= 10 ? rates.size() : std::min<size_t>(2, rates.size());
  Problems problems;
  double largestAfterSettling = 0, largestRightAfter = 0;
  float peak = 0;
  int runs = 0;
  for (size_t r = 0; r < rateCount; ++r) {
    const double rate = rates[r];
    const int64_t lead = int64_t(kLeadSeconds * rate), settle = int64_t(kSettleSeconds * rate);
    const int64_t window = int64_t(kWindowSeconds * rate);
    for (int oversampling : kOversamplingModes)
      for (const BadValue& bad : kBadValues)
        for (bool bothChannels : {true, false}) {
          const Signal after = Noise(2, settle + window, 0.5f, context.Random());
          Signal in = Noise(2, lead + kBurstFrames, 0.5f, context.Random());
          for (int c = 0; c < (bothChannels ? 2 : 1); ++c)
            std::fill_n(in.channels[size_t(c)].begin() + lead, kBurstFrames, bad.value);
          for (int c = 0; c < 2; ++c)
            in.channels[size_t(c)].insert(in.channels[size_t(c)].end(), after.channels[size_t(c)].begin(),
                                          after.channels[size_t(c)].end());
          const Signal out = NewInstance(module, 2, rate, oversampling)->Process(in, 512);
          const Signal fresh = NewInstance(module, 2, rate, oversampling)->Process(after, 512);
          ++runs;
          const std::string where = std::string(bad.name) +
                                    (bothChannels ? " in both channels, " : " in the left, ") +
                                    Where(rate, 2, oversampling);
          const OutputScan scan = Scan(out);
          peak = std::max(peak, scan.peak);
          if (scan.nonFinite > 0 || scan.peak > kOutputBound) {
            problems.Add(where + ": " + Describe(scan));
            continue;
          }
          const Signal recovered = out.Slice(lead + kBurstFrames, after.Frames());
          largestRightAfter = std::max(largestRightAfter, Compare(recovered, fresh, 0, settle).largest);
          const Difference difference = Compare(recovered, fresh, settle);
          largestAfterSettling = std::max(largestAfterSettling, difference.largest);
          if (difference.largest >= kRecoveryBound)
            problems.Add(where + ": " + std::to_string(kSettleSeconds) +
                         " s after the burst the output still "
                         "differs from a new instance's by " +
                         std::to_string(difference.largest) + " at frame " + std::to_string(difference.at));
        }
  }
  char summary[320];
  std::snprintf(
      summary, sizeof summary,
      "%d bursts of %d frames of NaN, infinities and 1e30: the output never carried them (peak %.3f) and "
      "differed from a new instance's by at most %.3g over %g s from %g s after the burst (bound %g; %.3g "
      "before)",
      runs, kBurstFrames, double(peak), largestAfterSettling, kWindowSeconds, kSettleSeconds, kRecoveryBound,
      largestRightAfter);
  return problems.Result(summary);
}
