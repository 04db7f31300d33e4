#include "host/AudioThread.h"

#include <algorithm>

AudioThread::AudioThread(AAX_CRenderProc proc, AAX_IEffectParameters* effect, int channelCount)
    : renderProc(proc), instance(effect), channels(channelCount), thread([this] { Run(); }) {}

AudioThread::~AudioThread() {
  quit = true;
  jobReady.release();
  thread.join();
}

void AudioThread::Render(const float* const* in, float* const* out, int64_t frames, int blockFrames) {
  job = {in, out, frames, blockFrames};
  jobReady.release();
  jobDone.acquire();
}

void AudioThread::Run() {
  for (;;) {
    jobReady.acquire();
    if (quit) return;
    RenderJob();
    jobDone.release();
  }
}

// Audio thread: one render call per block, as a host's audio engine makes them; a job of no frames is one
// empty block, which hosts send too.
void AudioThread::RenderJob() const {
  const float* inputs[kMaxChannels];
  float* outputs[kMaxChannels];
  int64_t first = 0;
  do {
    const int length = int(std::min<int64_t>(job.blockFrames, job.frames - first));
    for (int c = 0; c < channels; ++c) {
      inputs[c] = job.in[c] + first;
      outputs[c] = job.out[c] + first;
    }
    AAX_SRenderInfo info{instance, inputs, channels, outputs, channels, length};
    AAX_SRenderInfo* const instances[] = {&info};
    renderProc(instances, instances + 1);
    first += job.blockFrames;
  } while (first < job.frames);
}
