#include "host/OfflineProcess.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t kChunkFrames = 65536;
// Files shorter than this are done before a progress line would help.
constexpr double kProgressAfterSeconds = 5.0;

// One line on stderr, rewritten in place while a long file is processed; only on a terminal.
class ProgressLine {
 public:
  ProgressLine(int64_t totalFrames, int sampleRate)
      : total(totalFrames),
        rate(sampleRate),
        shown(isatty(STDERR_FILENO) && totalFrames > kProgressAfterSeconds * sampleRate) {}
  ~ProgressLine() {
    if (shown && percent >= 0) std::fprintf(stderr, "\r\033[K");
  }

  void Update(int64_t done) {
    if (!shown) return;
    const int now = int(std::min<int64_t>(100, done * 100 / total));
    if (now == percent) return;
    percent = now;
    std::fprintf(stderr, "\raaxhost: processing %3d%% (%.1f of %.1f s)", percent, double(done) / rate,
                 double(total) / rate);
  }

 private:
  const int64_t total;
  const int rate;
  const bool shown;
  int percent = -1;
};

// Planar buffers of one chunk, and the interleaved one the files use.
struct ChunkBuffers {
  ChunkBuffers(int channels, int64_t frames)
      : interleaved(size_t(channels * frames)),
        in(size_t(channels), std::vector<float>(size_t(frames))),
        out(size_t(channels), std::vector<float>(size_t(frames))) {
    for (int c = 0; c < channels; ++c) {
      inPointers.push_back(in[size_t(c)].data());
      outPointers.push_back(out[size_t(c)].data());
    }
  }

  void Deinterleave(int64_t frames) {
    const size_t channels = in.size();
    for (size_t c = 0; c < channels; ++c)
      for (int64_t i = 0; i < frames; ++i) in[c][size_t(i)] = interleaved[size_t(i) * channels + c];
  }

  void Silence(int64_t first, int64_t frames) {
    for (auto& channel : in) std::fill_n(channel.begin() + first, frames, 0.0f);
  }

  // The output frames from `first` up to `end` into the interleaved buffer, from its start.
  void Interleave(int64_t first, int64_t end) {
    const size_t channels = out.size();
    for (size_t c = 0; c < channels; ++c)
      for (int64_t i = first; i < end; ++i) interleaved[size_t(i - first) * channels + c] = out[c][size_t(i)];
  }

  std::vector<float> interleaved;
  std::vector<std::vector<float>> in, out;
  std::vector<const float*> inPointers;
  std::vector<float*> outPointers;
};

}  // namespace

OfflineResult ProcessOffline(SoundFileReader& input, SoundFileWriter& output, AudioThread& audio,
                             const HostController& controller, const OfflineSettings& settings,
                             std::span<const ParameterChange> changes,
                             const std::function<void(const ParameterChange&)>& apply) {
  const auto start = std::chrono::steady_clock::now();
  // Chunks hold whole blocks, so that the blocks run on unbroken across them; a change ends a chunk, and
  // the blocks start again from it.
  const int64_t chunkFrames =
      std::max<int64_t>(settings.blockFrames, kChunkFrames / settings.blockFrames * settings.blockFrames);
  ChunkBuffers buffers(input.Channels(), chunkFrames);
  ProgressLine progress(input.Frames(), input.SampleRate());

  int64_t rendered = 0;     // frames of the stream, from the first render call
  int64_t written = 0;      // frames of the output, each at its input frame when compensating
  int64_t inputFrames = 0;  // read so far
  bool inputEnded = false;
  // The latency of the frames since the start or the last change, known once a block of them was rendered.
  int32_t latency = 0;
  bool latencyKnown = false;
  size_t next = 0;
  for (;;) {
    for (; next < changes.size() && changes[next].frame == rendered; ++next) {
      apply(changes[next]);
      latencyKnown = false;
    }
    const int64_t room =
        next < changes.size() ? std::min(chunkFrames, changes[next].frame - rendered) : chunkFrames;
    int64_t frames = inputEnded ? 0 : input.Read(buffers.interleaved.data(), room);
    buffers.Deinterleave(frames);
    inputFrames += frames;
    if (!inputEnded && frames < room) {
      inputEnded = true;
      next = changes.size();  // a change beyond the frames there are does not come
    }
    // The silence that flushes the latency follows the input's last frame, once a block has shown how
    // long the latency is.
    if (inputEnded && latencyKnown) {
      const int64_t silence =
          std::clamp<int64_t>(inputFrames + latency - rendered - frames, 0, room - frames);
      buffers.Silence(frames, silence);
      frames += silence;
    }
    if (frames == 0) break;

    audio.Render(buffers.inPointers.data(), buffers.outPointers.data(), frames, settings.blockFrames);
    latency = settings.compensate ? std::max(0, controller.SignalLatency()) : 0;
    latencyKnown = true;

    // These frames of the stream are the output's from `first` on. Before what is written already: the
    // start, or a latency grown at a change, whose first frames are dropped. Beyond it: a latency shrunk
    // at a change, whose gap (the frames the instance still held as it changed) is silence.
    const int64_t first = rendered - latency;
    const int64_t dropped = std::clamp<int64_t>(written - first, 0, frames);
    for (int64_t gap = first - written; gap > 0;) {
      const int64_t part = std::min(gap, chunkFrames);
      std::fill_n(buffers.interleaved.begin(), part * input.Channels(), 0.0f);
      output.Write(buffers.interleaved.data(), part);
      written += part;
      gap -= part;
    }
    buffers.Interleave(dropped, frames);
    output.Write(buffers.interleaved.data(), frames - dropped);
    written += frames - dropped;
    rendered += frames;
    progress.Update(written);
  }
  OfflineResult result;
  result.frames = written;
  result.latency = controller.SignalLatency();
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}
