// Audio through the render callback: every rate, block size, component and mode with plain signals;
// latency against the reported figure; the two bypasses; bursts of numbers that are not audio.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "host/validate/RealtimeWatch.h"
#include "host/validate/ValidationHost.h"
#include "host/validate/Validator.h"

namespace {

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

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Blocks(std::span<const int> sizes) {
  if (sizes.size() == 1 && sizes[0] == 0) return "empty blocks, each followed by one of 1 frame";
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
int64_t FramesBeforeReset(std::span<const int> blockSizes, int64_t frames) {
  const std::vector<int> sizes = AdvancingBlockSizes(blockSizes);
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

constexpr int64_t kLongestLag = 1024;

// How many frames later `late` carries what `early` carries: the lag from 0 to kLongestLag at which the two
// left channels correlate best. The two modes' responses to an impulse differ in detail, and at high rates
// their largest samples fall one frame apart; their correlation peaks at the whole response's delay.
int64_t Lag(const Signal& late, const Signal& early) {
  const std::vector<float>&a = late.channels[0], &b = early.channels[0];
  int64_t best = 0;
  double bestSum = -INFINITY;
  for (int64_t lag = 0; lag <= kLongestLag; ++lag) {
    double sum = 0;
    for (size_t n = 0; n + size_t(lag) < a.size(); ++n) sum += double(a[n + size_t(lag)]) * double(b[n]);
    if (sum > bestSum) {
      bestSum = sum;
      best = lag;
    }
  }
  return best;
}

// With oversampling on and its latency reported, an impulse through the master bypass: says what was wrong
// with it, or nothing.
std::string CheckMasterBypassLatency(const Module& module, double rate) {
  TestInstance instance(module, 2, rate);
  instance.SetValue("Oversampling", 1);
  instance.Process(Constant(2, kLatencyBlock, 0.f), kLatencyBlock);
  const int32_t latency = instance.Controller().Latency();
  instance.SetMasterBypass(true);
  const Signal impulse = Impulse(2, 4 * kLatencyBlock, kImpulseAt, kSmallImpulse);
  const Signal out = instance.Process(impulse, kLatencyBlock);
  if (!(out == impulse.Slice(-latency, impulse.Frames())))
    return "through the master bypass with oversampling on, the impulse does not come out exactly " +
           std::to_string(latency) + " frames late, as reported";
  return "";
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

constexpr int kBurstSwitches = 8;
// How far above both modes' steady peak the output may go around a switch of "Oversampling".
constexpr float kSwitchMargin = 1.25f;

// Half a second of noise with "Oversampling" switched at random frames, against the same noise through each
// mode unswitched. Sets the peaks seen; says what was wrong, or nothing.
std::string CheckSwitchesBringNoBurst(const Module& module, double rate, std::mt19937_64& random,
                                      float& switched, float& steady) {
  const Signal in = Noise(2, int64_t(rate / 2), 0.5f, random);
  std::vector<int64_t> switches(kBurstSwitches);
  for (int64_t& frame : switches)
    frame = std::uniform_int_distribution<int64_t>(in.Frames() / 10, in.Frames() - 1)(random);
  std::sort(switches.begin(), switches.end());
  steady = 0.f;
  for (int oversampling : kOversamplingModes)
    steady = std::max(
        steady,
        Scan(NewInstance(module, 2, rate, oversampling)->Process(in, kLatencyBlock), switches[0]).peak);

  TestInstance instance(module, 2, rate);
  Signal out(2, in.Frames());
  int64_t first = 0;
  int oversampling = 0;
  for (size_t s = 0; s <= switches.size(); ++s) {
    const int64_t end = s < switches.size() ? switches[s] : in.Frames();
    instance.Render(in, out, first, end - first, kLatencyBlock);
    instance.SetValue("Oversampling", oversampling = 1 - oversampling);
    first = end;
  }
  const OutputScan scan = Scan(out, switches[0]);
  switched = scan.peak;
  if (scan.nonFinite > 0 || scan.peak > kSwitchMargin * steady)
    return "noise through " + std::to_string(kBurstSwitches) + " switches of Oversampling peaks at " +
           std::to_string(scan.peak) + ", either mode alone at " + std::to_string(steady);
  return "";
}

}  // namespace

Outcome Latency(TestContext& context) {
  const Module& module = context.SharedModule();
  Problems problems;
  int32_t oversampledLatency = 0;
  float worstSwitchRatio = 0.f;
  for (double rate : context.Settings().sampleRates) {
    const Signal impulse = Impulse(2, 8192, kImpulseAt, kSmallImpulse);
    std::optional<Signal> outputs[2];
    int32_t latencies[2];
    for (int oversampling : kOversamplingModes) {
      const auto instance = NewInstance(module, 2, rate, oversampling);
      outputs[oversampling] = instance->Process(impulse, kLatencyBlock);
      latencies[oversampling] = instance->Controller().Latency();
      const std::vector<LatencyReport> reports = instance->Controller().TakeReports();
      const size_t expectedReports = latencies[oversampling] != 0 ? 1 : 0;
      if (reports.size() != expectedReports)
        problems.Add(Where(rate, 2, oversampling) + ": " + std::to_string(reports.size()) +
                     " latency reports for one mode");
    }
    if (latencies[0] != 0) problems.Add(Where(rate, 2, 0) + ": latency " + std::to_string(latencies[0]));
    if (latencies[1] <= 0) problems.Add(Where(rate, 2, 1) + ": no latency reported");
    if (const int64_t lag = Lag(*outputs[1], *outputs[0]); lag != latencies[1] - latencies[0])
      problems.Add(Hz(rate) + ": the impulse comes out " + std::to_string(lag) +
                   " frames later with oversampling, the reported latency says " +
                   std::to_string(latencies[1] - latencies[0]));
    oversampledLatency = latencies[1];
    if (const std::string problem = CheckMasterBypassLatency(module, rate); !problem.empty())
      problems.Add(Hz(rate) + ": " + problem);
    float switched = 0.f, steady = 0.f;
    if (const std::string problem =
            CheckSwitchesBringNoBurst(module, rate, context.Random(), switched, steady);
        !problem.empty())
      problems.Add(Hz(rate) + ": " + problem);
    worstSwitchRatio = std::max(worstSwitchRatio, switched / steady);
    if (const std::string problem = CheckLatencyReports(module, rate, oversampledLatency, context.Random());
        !problem.empty())
      problems.Add(Hz(rate) + ", " + problem);
  }
  return problems.Result(
      "an impulse comes out " + std::to_string(oversampledLatency) +
      " frames later with oversampling, as reported, at every rate, and as late through the master bypass; "
      "each change of latency through " +
      std::to_string(std::size(kLatencySwitches)) +
      " switches of oversampling and processing was reported once, in its block; noise through " +
      std::to_string(kBurstSwitches) + " switches of oversampling peaked at " + Fixed(worstSwitchRatio, 3) +
      " times either mode's own peak at most (bound " + Fixed(kSwitchMargin, 2) + ")");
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
// over kWindowSeconds from the settling time after the burst. The histories are cleared when the burst
// reaches the output; what is left is rounding (a few units in the last place of a float near full scale).
// The settling time is kSettleSeconds, and at least kSettleFrames: the DC blocker's time constant is 1000
// samples, which at a low rate last longer than half a second. Two tails run on it: that of a finite burst
// (1e30 gives a saturated, finite output, so nothing is cleared), and the new instance's own start (its
// tone filter's controls start from 0, with a low-frequency lift that the DC blocker then takes away).
constexpr double kSettleSeconds = 0.5;
constexpr int64_t kSettleFrames = 22050;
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
    const int64_t lead = int64_t(kLeadSeconds * rate);
    const int64_t settle = std::max(int64_t(kSettleSeconds * rate), kSettleFrames);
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
            problems.Add(where + ": " + std::to_string(double(settle) / rate) +
                         " s after the burst the output still "
                         "differs from a new instance's by " +
                         std::to_string(difference.largest) + " at frame " + std::to_string(difference.at));
        }
  }
  char summary[384];
  std::snprintf(
      summary, sizeof summary,
      "%d bursts of %d frames of NaN, infinities and 1e30: the output never carried them (peak %.3f) and "
      "differed from a new instance's by at most %.3g over %g s from %g s (and %lld frames at least) after "
      "the burst (bound %g; %.3g before)",
      runs, kBurstFrames, double(peak), largestAfterSettling, kWindowSeconds, kSettleSeconds,
      static_cast<long long>(kSettleFrames), kRecoveryBound, largestRightAfter);
  return problems.Result(summary);
}
