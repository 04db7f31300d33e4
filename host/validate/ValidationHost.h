// The validator's side of the host: planar signals, a controller that keeps every latency report, and an
// instance of one component, rendered on the host's audio thread with every render call watched.
#pragma once

#include <atomic>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/AudioThread.h"
#include "host/Instance.h"
#include "host/Module.h"
#include "platform/aax/AAX_IController.h"

// Planar float audio, as the host hands it to the module.
struct Signal {
  Signal(int channelCount, int64_t frames)
      : channels(size_t(channelCount), std::vector<float>(size_t(frames))) {}

  int Channels() const { return int(channels.size()); }
  int64_t Frames() const { return channels.empty() ? 0 : int64_t(channels[0].size()); }
  // Frames [first, first + frames) as a signal of their own; frames before the start are silent.
  Signal Slice(int64_t first, int64_t frames) const;
  bool operator==(const Signal&) const = default;

  std::vector<std::vector<float>> channels;
};

// Test signals. Noise is uniform in [-amplitude, amplitude).
Signal Noise(int channels, int64_t frames, float amplitude, std::mt19937_64& random);
Signal Constant(int channels, int64_t frames, float value);
Signal Impulse(int channels, int64_t frames, int64_t at, float height);
// A square wave between -1 and 1 with this period in frames.
Signal FullScaleSquare(int channels, int64_t frames, int period);

// What a host can say about an output.
struct OutputScan {
  int64_t nonFinite = 0;  // NaN or infinite samples
  int64_t subnormal = 0;  // samples of a magnitude below the smallest normal float
  float peak = 0.f;       // largest finite magnitude
  int64_t firstNonFinite = -1;
  int64_t firstSubnormal = -1;
};
OutputScan Scan(const Signal& output, int64_t first = 0);
// Far above anything the plug-in produces from input up to full scale (+12 dB output on a saturated
// signal), far below what an unstable filter or a burst at a switch reaches.
constexpr float kOutputBound = 16.f;
// What is wrong with an output (not finite, subnormal, above kOutputBound), or nothing.
std::string Describe(const OutputScan& scan);
// The largest difference between two signals over frames [first, last) (last -1: to the end), and where
// (-1: none). A NaN on either side counts as an infinite difference.
struct Difference {
  double largest = 0;
  int64_t at = -1;
};
Difference Compare(const Signal& a, const Signal& b, int64_t first = 0, int64_t last = -1);

struct LatencyReport {
  uint64_t renderCall;  // realtime::RenderCalls() when it came; 0 off the audio thread
  int32_t samples;
};

class ValidationController final : public AAX_IController {
 public:
  explicit ValidationController(double sampleRate);

  // Main or audio thread: the rate never changes for the life of the instance.
  AAX_Result GetSampleRate(double* rate) const override;
  // Audio thread after a block, or main thread: kept with the render call it came in; no allocation, no
  // lock (the room is made up front).
  AAX_Result SetSignalLatency(int32_t samples) override;
  // Any thread: counted.
  void ParameterChangedByPlugin(AAX_CParamID identifier, double normalizedValue) override;

  int32_t Latency() const { return latency.load(std::memory_order_relaxed); }
  uint64_t ParameterChanges() const { return parameterChanges.load(std::memory_order_relaxed); }
  // Main thread, with no render call running: the reports since the last call, in order. More than the
  // room holds are counted in `lost`.
  std::vector<LatencyReport> TakeReports(uint64_t* lost = nullptr);

 private:
  static constexpr size_t kReportRoom = size_t(1) << 16;

  const double sampleRate;
  std::atomic<int32_t> latency{0};
  std::vector<LatencyReport> reports;
  std::atomic<size_t> reportCount{0};
  std::atomic<uint64_t> parameterChanges{0};
};

// One instance of the component for a channel count, initialised at a rate, with its own audio thread.
class TestInstance {
 public:
  // Main thread. Throws HostError when the effect has no component for the channels or the instance
  // cannot be made.
  TestInstance(const Module& module, int channels, double sampleRate);

  AAX_IEffectParameters& Effect() const { return *instance.Effect(); }
  const Instance& Host() const { return instance; }
  Instance& Host() { return instance; }
  ValidationController& Controller() { return controller; }
  int Channels() const { return channels; }
  double SampleRate() const { return sampleRate; }

  // Main thread: frames [first, first + frames) of `in` into `out`, in blocks of blockFrames on the audio
  // thread (no frames: one empty block). Returns when they are done.
  void Render(const Signal& in, Signal& out, int64_t first, int64_t frames, int blockFrames);
  // The whole signal in blocks of this size.
  Signal Process(const Signal& in, int blockFrames);
  // The whole signal in blocks of these sizes in turn, from the first again when they run out (a 0 is an
  // empty block); the last block is cut at the end of the signal. See AdvancingBlockSizes.
  Signal Process(const Signal& in, std::span<const int> blockSizes);

  // Main thread, as automation: a host parameter by name (any case) or identifier.
  void SetNormalized(const std::string& parameter, double normalized);
  void SetValue(const std::string& parameter, double value);  // in the parameter's own units
  double Normalized(const std::string& parameter) const;
  void SetMasterBypass(bool on) { instance.SetMasterBypass(on); }

 private:
  const int channels;
  const double sampleRate;
  ValidationController controller;
  Instance instance;
  AudioThread audio;  // last: it renders the instance until it is destroyed
};

// A job rendered on an instance's audio thread while the calling thread goes on, as a host's engine feeds
// its audio thread from a thread of its own.
class BackgroundRender {
 public:
  BackgroundRender(TestInstance& instance, const Signal& in, Signal& out, int blockFrames);
  // Waits for the job.
  ~BackgroundRender();
  BackgroundRender(const BackgroundRender&) = delete;
  BackgroundRender& operator=(const BackgroundRender&) = delete;

  bool Done() const { return done.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> done{false};
  std::thread thread;
};

// Block sizes as a run takes them in turn: sizes that are all 0 would never advance, so a block of one
// frame follows them.
std::vector<int> AdvancingBlockSizes(std::span<const int> sizes);

// The first render procedure of the component for the channels; throws HostError when there is none.
AAX_CRenderProc RenderProcForChannels(const Module& module, int channels);

// "48000 Hz", and "48000 Hz, stereo, oversampling on" for a run of one component in one mode.
std::string Hz(double rate);
std::string Where(double rate, int channels, int oversampling);

// A code address as a host can name it: "KAVR.aaxplugin+0x1a2b (symbol)".
std::string DescribeAddress(const void* address);
