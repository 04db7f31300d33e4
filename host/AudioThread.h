// The host's audio thread: it renders one instance through its component's render procedure, block by
// block over planar float buffers that the main thread fills and empties between hand-overs.
#pragma once

#include <cstdint>
#include <semaphore>
#include <thread>

#include "platform/aax/AAX_Render.h"

class AudioThread {
 public:
  // More than any stem format the host feeds from a file has.
  static constexpr int kMaxChannels = 8;

  AudioThread(AAX_CRenderProc renderProc, AAX_IEffectParameters* instance, int channels);
  ~AudioThread();
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // Main thread: has `frames` frames of in[c] rendered into out[c] in blocks of `blockFrames` (the last
  // one shorter; no frames: one empty block) and returns when they are done. Between the hand-overs the audio thread allocates
  // nothing and makes no system call.
  void Render(const float* const* in, float* const* out, int64_t frames, int blockFrames);

 private:
  struct Job {
    const float* const* in;
    float* const* out;
    int64_t frames;
    int blockFrames;
  };

  void Run();
  void RenderJob() const;

  const AAX_CRenderProc renderProc;
  AAX_IEffectParameters* const instance;
  const int channels;
  Job job{};
  bool quit = false;
  std::binary_semaphore jobReady{0};
  std::binary_semaphore jobDone{0};
  std::thread thread;  // last, so that it starts once everything it reads exists
};
