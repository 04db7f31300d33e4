/*
 * Builds test signals, checks and compares outputs, and runs one component instance for the
 * validator. TestInstance builds its controller, instance and audio thread in that order. The
 * audio thread is given WatchedRender, which forwards each call to the module procedure held in a
 * file-wide atomic, so a RenderScope brackets every render call. Render, both Process forms and
 * BackgroundRender turn a window of a Signal into per-channel pointers for that thread.
 * ValidationController writes latency reports into room allocated up front, and TakeReports drains
 * them on the main thread.
 */
#include "host/validate/ValidationHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "host/HostError.h"
#include "host/StemFormats.h"
#include "host/validate/RealtimeWatch.h"

namespace {

// The module's render procedure behind the watched one the audio threads call.
std::atomic<AAX_CRenderProc> gModuleRender{nullptr};

// Audio thread: one render call of the module, watched.
void WatchedRender(AAX_SRenderInfo* const instancesBegin[], const void* instancesEnd) {
  const realtime::RenderScope scope;
  // All instances share this one pointer; building a TestInstance replaces it, so every watched
  // render calls the procedure of the most recently built instance.
  gModuleRender.load(std::memory_order_relaxed)(instancesBegin, instancesEnd);
}

// Runs from TestInstance's member initialisers, so the store happens before the AudioThread member
// is built; RenderProcForChannels throws HostError first when no component has this channel count.
AAX_CRenderProc WatchedRenderFor(const Module& module, int channels) {
  gModuleRender.store(RenderProcForChannels(module, channels), std::memory_order_relaxed);
  return WatchedRender;
}

}  // namespace

Signal Signal::Slice(int64_t first, int64_t frames) const {
  Signal slice(Channels(), frames);
  // silent is the number of leading frames that fall before frame 0 and stay zero; e.g. first -3,
  // frames 10: silent 3, and source frames 0..6 fill slice frames 3..9.
  const int64_t silent = std::clamp<int64_t>(-first, 0, frames);
  for (int c = 0; c < Channels(); ++c)
    std::copy_n(channels[size_t(c)].begin() + first + silent, frames - silent,
                slice.channels[size_t(c)].begin() + silent);
  return slice;
}

Signal Noise(int channels, int64_t frames, float amplitude, std::mt19937_64& random) {
  Signal signal(channels, frames);
  // The one generator feeds channel after channel, so each channel gets different noise.
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  for (auto& channel : signal.channels)
    for (float& sample : channel) sample = uniform(random);
  return signal;
}

Signal Constant(int channels, int64_t frames, float value) {
  Signal signal(channels, frames);
  for (auto& channel : signal.channels) std::fill(channel.begin(), channel.end(), value);
  return signal;
}

Signal Impulse(int channels, int64_t frames, int64_t at, float height) {
  Signal signal(channels, frames);
  for (auto& channel : signal.channels) channel[size_t(at)] = height;
  return signal;
}

Signal FullScaleSquare(int channels, int64_t frames, int period) {
  Signal signal(channels, frames);
  for (auto& channel : signal.channels)
    for (int64_t i = 0; i < frames; ++i) channel[size_t(i)] = (i % period) < period / 2 ? 1.f : -1.f;
  return signal;
}

OutputScan Scan(const Signal& output, int64_t first) {
  OutputScan scan;
  // -1 means none yet; channels are scanned one after another, so a later channel can still lower
  // the first frame found.
  auto earliest = [](int64_t& at, int64_t i) { at = at < 0 ? i : std::min(at, i); };
  for (const auto& channel : output.channels)
    for (int64_t i = first; i < int64_t(channel.size()); ++i) {
      const float sample = channel[size_t(i)];
      // Non-finite samples count here only, never toward peak or subnormal.
      if (!std::isfinite(sample)) {
        ++scan.nonFinite;
        earliest(scan.firstNonFinite, i);
        continue;
      }
      // Zero is excluded; a subnormal still counts toward peak below.
      if (sample != 0.f && std::fabs(sample) < FLT_MIN) {
        ++scan.subnormal;
        earliest(scan.firstSubnormal, i);
      }
      scan.peak = std::max(scan.peak, std::fabs(sample));
    }
  return scan;
}

std::string Describe(const OutputScan& scan) {
  // Only one finding is reported: non-finite before subnormal before a peak above kOutputBound.
  if (scan.nonFinite > 0)
    return std::to_string(scan.nonFinite) + " samples not finite, the first at frame " +
           std::to_string(scan.firstNonFinite);
  if (scan.subnormal > 0)
    return std::to_string(scan.subnormal) + " subnormal samples, the first at frame " +
           std::to_string(scan.firstSubnormal);
  if (scan.peak > kOutputBound) return "a peak of " + std::to_string(scan.peak);
  return "";
}

Difference Compare(const Signal& a, const Signal& b, int64_t first, int64_t last) {
  Difference difference;
  const int64_t end = std::min(a.Frames(), b.Frames());
  // last -1 means the end of the shorter signal; channels and frames beyond the shorter signal are
  // not compared.
  last = last < 0 ? end : std::min(last, end);
  for (int c = 0; c < std::min(a.Channels(), b.Channels()); ++c) {
    const auto& x = a.channels[size_t(c)];
    const auto& y = b.channels[size_t(c)];
    for (int64_t i = first; i < last; ++i) {
      double d = std::fabs(double(x[size_t(i)]) - double(y[size_t(i)]));
      // A NaN from either side, or infinity minus infinity, becomes INFINITY so it beats any
      // finite difference.
      if (std::isnan(d)) d = INFINITY;
      // Strictly greater, so identical signals keep {0, -1} and a tie keeps the earlier position;
      // at records a frame, not the channel.
      if (d > difference.largest) difference = {d, i};
    }
  }
  return difference;
}

// reports is sized to kReportRoom here, so SetSignalLatency only writes into existing slots.
ValidationController::ValidationController(double rate) : sampleRate(rate), reports(kReportRoom) {}

AAX_Result ValidationController::GetSampleRate(double* rate) const {
  if (rate == nullptr) return AAX_ERROR_NULL_OBJECT;
  *rate = sampleRate;
  return AAX_SUCCESS;
}

AAX_Result ValidationController::SetSignalLatency(int32_t samples) {
  latency.store(samples, std::memory_order_relaxed);
  // fetch_add gives each report its own slot; reports past the room still raise the count, which
  // TakeReports turns into lost.
  const size_t slot = reportCount.fetch_add(1, std::memory_order_relaxed);
  if (slot < kReportRoom) reports[slot] = {realtime::RenderCalls(), samples};
  return AAX_SUCCESS;
}

void ValidationController::ParameterChangedByPlugin(AAX_CParamID, double) {
  parameterChanges.fetch_add(1, std::memory_order_relaxed);
}

std::vector<LatencyReport> ValidationController::TakeReports(uint64_t* lost) {
  // e.g. 70000 reports since the last call keep the first 65536 and set lost to 4464; the count
  // restarts at 0.
  const size_t count = reportCount.exchange(0, std::memory_order_acquire);
  const size_t kept = std::min(count, kReportRoom);
  if (lost != nullptr) *lost = count - kept;
  return {reports.begin(), reports.begin() + ptrdiff_t(kept)};
}

AAX_CRenderProc RenderProcForChannels(const Module& module, int channels) {
  const ComponentDescription* component = FindComponentForChannels(module.Effect(), channels);
  if (component == nullptr)
    throw HostError("the effect has no component for " + std::to_string(channels) + " channels");
  return component->renderProcs.front();
}

TestInstance::TestInstance(const Module& module, int channelCount, double rate)
    : channels(channelCount),
      sampleRate(rate),
      controller(rate),
      instance(module.Effect(), controller),
      audio(WatchedRenderFor(module, channelCount), instance.Effect(), channelCount) {}

void TestInstance::Render(const Signal& in, Signal& out, int64_t first, int64_t frames, int blockFrames) {
  const float* inputs[AudioThread::kMaxChannels];
  float* outputs[AudioThread::kMaxChannels];
  for (int c = 0; c < channels; ++c) {
    // Pointers start at frame first, so the audio thread sees only the window.
    inputs[c] = in.channels[size_t(c)].data() + first;
    outputs[c] = out.channels[size_t(c)].data() + first;
  }
  audio.Render(inputs, outputs, frames, blockFrames);
}

Signal TestInstance::Process(const Signal& in, int blockFrames) {
  Signal out(channels, in.Frames());
  Render(in, out, 0, in.Frames(), blockFrames);
  return out;
}

std::vector<int> AdvancingBlockSizes(std::span<const int> sizes) {
  std::vector<int> advancing(sizes.begin(), sizes.end());
  // No sizes, or only zeros, gain a trailing 1: {0, 0} becomes {0, 0, 1}, while {0, 4} stays as
  // given.
  if (std::all_of(advancing.begin(), advancing.end(), [](int size) { return size == 0; }))
    advancing.push_back(1);
  return advancing;
}

Signal TestInstance::Process(const Signal& in, std::span<const int> sizes) {
  const std::vector<int> blockSizes = AdvancingBlockSizes(sizes);
  Signal out(channels, in.Frames());
  size_t next = 0;
  for (int64_t first = 0; first < in.Frames();) {
    // Each block takes the next size, cut to what is left; e.g. 10 frames with sizes {4} render 4,
    // 4, 2.
    const int frames = int(std::min<int64_t>(blockSizes[next], in.Frames() - first));
    next = (next + 1) % blockSizes.size();
    Render(in, out, first, frames, frames);
    first += frames;
  }
  return out;
}

void TestInstance::SetNormalized(const std::string& parameter, double normalized) {
  const AAX_IParameter& host = instance.FindParameter(parameter);
  const AAX_Result result = Effect().SetParameterNormalizedValue(host.Identifier(), normalized);
  if (result != AAX_SUCCESS)
    throw HostError("the instance refused a value for " + parameter + " (result " + std::to_string(result) +
                    ")");
}

void TestInstance::SetValue(const std::string& parameter, double value) {
  instance.Automate({parameter, value});
}

double TestInstance::Normalized(const std::string& parameter) const {
  // NaN is returned when the effect does not fill the value, since the call's result is ignored.
  double normalized = NAN;
  Effect().GetParameterNormalizedValue(instance.FindParameter(parameter).Identifier(), &normalized);
  return normalized;
}

BackgroundRender::BackgroundRender(TestInstance& instance, const Signal& in, Signal& out, int blockFrames)
    : thread([this, &instance, &in, &out, blockFrames] {
        instance.Render(in, out, 0, in.Frames(), blockFrames);
        // Release pairs with the acquire in Done(), so a caller that sees true also sees the
        // written output.
        done.store(true, std::memory_order_release);
      }) {}

BackgroundRender::~BackgroundRender() {
  thread.join();
}

std::string Hz(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%g Hz", rate);
  return text;
}

std::string Where(double rate, int channels, int oversampling) {
  // Any channel count but 1 reads as stereo, and any nonzero oversampling as on.
  return Hz(rate) + (channels == 1 ? ", mono" : ", stereo") +
         (oversampling ? ", oversampling on" : ", oversampling off");
}

std::string DescribeAddress(const void* address) {
  Dl_info info{};
  // Falls back to the raw pointer when the address is null, dladdr finds no loaded object, or the
  // object has no file name.
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
  }
  std::string file = info.dli_fname;
  // With no slash, rfind returns npos, and npos + 1 wraps to 0, which keeps the whole name.
  file = file.substr(file.rfind('/') + 1);
  char offset[32];
  std::snprintf(offset, sizeof offset, "+0x%zx",
                size_t(static_cast<const char*>(address) - static_cast<const char*>(info.dli_fbase)));
  return file + offset + (info.dli_sname != nullptr ? std::string(" (") + info.dli_sname + ")" : "");
}
