// The framework's render road: host float buffers in and out, master bypass, the mono configuration and
// the growth of the framework's buffers.
#include <gtest/gtest.h>

#include "tests/engine/CountingAllocator.h"
#include "tests/engine/EngineFixture.h"

namespace {

struct HostBuffers {
  HostBuffers(int channels, int frames) : data(size_t(channels), std::vector<float>(size_t(frames))) {}
  std::vector<std::vector<float>> data;
  std::vector<float*> Pointers() {
    std::vector<float*> pointers;
    for (auto& channel : data) pointers.push_back(channel.data());
    return pointers;
  }
};

HostBuffers FloatNoise(int channels, int frames, unsigned seed) {
  HostBuffers buffers(channels, frames);
  const Stereo noise = Noise(frames, 0.5, seed);
  for (int i = 0; i < frames; ++i) {
    buffers.data[0][size_t(i)] = float(noise.left[size_t(i)]);
    if (channels > 1) buffers.data[1][size_t(i)] = float(noise.right[size_t(i)]);
  }
  return buffers;
}

struct BypassChange {
  int frame;  // the host's master bypass set before this frame
  bool on;
};

void SetMasterBypass(InstanceHolder& instance, bool on) {
  instance.parameters->SetParameterNormalizedValue(instance.parameters->GetMasterBypassParameterID(),
                                                   on ? 1.0 : 0.0);
}

// Renders the input through the framework's render callback in blocks of the given length, a block ending
// where the master bypass changes.
HostBuffers Render(InstanceHolder& instance, HostBuffers& in, int block,
                   const std::vector<BypassChange>& bypass = {}) {
  const int channels = int(in.data.size());
  const int frames = int(in.data[0].size());
  HostBuffers out(channels, frames);
  size_t next = 0;
  for (int first = 0, length = 0; first < frames; first += length) {
    while (next < bypass.size() && bypass[next].frame == first) SetMasterBypass(instance, bypass[next++].on);
    length = std::min(block, frames - first);
    if (next < bypass.size()) length = std::min(length, bypass[next].frame - first);
    std::vector<const float*> inputs;
    std::vector<float*> outputs;
    for (int c = 0; c < channels; ++c) {
      inputs.push_back(in.data[size_t(c)].data() + first);
      outputs.push_back(out.data[size_t(c)].data() + first);
    }
    AAX_SRenderInfo info{instance.parameters, inputs.data(), channels, outputs.data(), channels, length};
    AAX_SRenderInfo* infos[1] = {&info};
    iplug::RenderCallback(infos, infos + 1);
  }
  return out;
}

TEST(RenderBlock, WithProcessingOffTheHostGetsItsInputBackExactly) {
  for (int block : {512, 37}) {  // whole groups of the conversions, and a rest
    InstanceHolder instance;
    instance.Initialise();
    instance.Automate(kBypass, 0);
    HostBuffers in = FloatNoise(2, 3000, 1);
    EXPECT_EQ(Render(instance, in, block).data, in.data) << block;
  }
}

TEST(RenderBlock, TheHostsMasterBypassPassesAudioWithoutProcessing) {
  InstanceHolder instance;
  instance.Initialise();
  instance.parameters->SetParameterNormalizedValue(instance.parameters->GetMasterBypassParameterID(), 1.0);
  const std::vector<uint64_t> before = Bits(KAVRInspector::State(*instance.plugin));
  HostBuffers in = FloatNoise(2, 2000, 2);
  EXPECT_EQ(Render(instance, in, 256).data, in.data);
  EXPECT_EQ(Bits(KAVRInspector::State(*instance.plugin)), before);
}

// With oversampling on the host delays the rest of its mix by the 64 frames reported; the master bypass keeps
// that delay, from its first frame (the input from before it was kept) to its last.
TEST(RenderBlock, TheHostsMasterBypassDelaysTheInputByTheReportedLatency) {
  for (int channels = 1; channels <= 2; ++channels)
    for (int oversampling = 0; oversampling < 2; ++oversampling) {
      SCOPED_TRACE(testing::Message() << channels << " channel(s), oversampling " << oversampling);
      InstanceHolder instance;
      instance.Initialise();
      instance.Automate(kOversampling, oversampling);
      HostBuffers in = FloatNoise(channels, 3000, 6);
      for (int c = 0; c < channels; ++c)
        std::fill(in.data[size_t(c)].begin() + 1024, in.data[size_t(c)].end(), 0.0f);
      in.data[0][1500] = 1.0f;
      const HostBuffers out = Render(instance, in, 256, {{1000, true}});
      const int latency = oversampling ? 64 : 0;
      ASSERT_EQ(instance.plugin->GetLatency(), latency);
      EXPECT_EQ(out.data[0][size_t(1500 + latency)], 1.0f);
      for (int c = 0; c < channels; ++c)
        for (int i = 1000; i < 3000; ++i)
          ASSERT_EQ(out.data[size_t(c)][size_t(i)], in.data[size_t(c)][size_t(i - latency)]) << c << " " << i;
    }
}

// The input the master bypass gives out first is that of the frames just before it, wherever the blocks
// before it fell on the ring that keeps it: across the ring's end, or longer than the whole ring.
TEST(RenderBlock, TheHostsMasterBypassGivesTheLastInputWhateverTheBlocksBeforeIt) {
  for (int block : {999, 5000}) {
    SCOPED_TRACE(block);
    InstanceHolder instance;
    instance.Initialise();
    instance.Automate(kOversampling, 1);
    HostBuffers in = FloatNoise(2, 12000, 8);
    const HostBuffers out = Render(instance, in, block, {{9990, true}});
    for (int c = 0; c < 2; ++c)
      for (int i = 9990; i < 12000; ++i)
        ASSERT_EQ(out.data[size_t(c)][size_t(i)], in.data[size_t(c)][size_t(i - 64)]) << c << " " << i;
  }
}

int PeakFrame(const std::vector<float>& samples, int first) {
  return int(std::max_element(samples.begin() + first, samples.end(),
                              [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
             samples.begin());
}

// After the release the processor's own delay holds the input of the bypass's end, not of its start: the
// processed sound follows on in time, and nothing of the audio before the bypass comes out again.
TEST(RenderBlock, ReleasingTheMasterBypassMovesNothingInTime) {
  // Noise up to shortly after the bypass goes on, then silence and one impulse well after the release.
  HostBuffers in = FloatNoise(2, 30000, 7);
  for (int c = 0; c < 2; ++c) std::fill(in.data[size_t(c)].begin() + 10100, in.data[size_t(c)].end(), 0.0f);
  in.data[0][20000] = in.data[1][20000] = 0.5f;
  InstanceHolder bypassed, plain;
  for (InstanceHolder* instance : {&bypassed, &plain}) {
    instance->Initialise();
    instance->Automate(kOversampling, 1);
  }
  const HostBuffers out = Render(bypassed, in, 256, {{10000, true}, {11000, false}});
  const HostBuffers expected = Render(plain, in, 256);
  for (int c = 0; c < 2; ++c) {
    // 64 frames of the noise from before the bypass would come out at its level (about 0.5); what is left
    // is the tails of the recursive filters, far below it.
    float stale = 0.0f;
    for (int i = 11000; i < 19000; ++i) stale = std::max(stale, std::fabs(out.data[size_t(c)][size_t(i)]));
    EXPECT_LT(stale, 0.05f) << c;
    EXPECT_EQ(PeakFrame(out.data[size_t(c)], 19000), PeakFrame(expected.data[size_t(c)], 19000)) << c;
  }

  // A bypass shorter than the processor's delay span is taken up whole: the same bits as never bypassed.
  InstanceHolder brief;
  brief.Initialise();
  brief.Automate(kOversampling, 1);
  const HostBuffers briefOut = Render(brief, in, 256, {{5000, true}, {5100, false}});
  for (int c = 0; c < 2; ++c)
    EXPECT_TRUE(std::equal(briefOut.data[size_t(c)].begin() + 5100, briefOut.data[size_t(c)].end(),
                           expected.data[size_t(c)].begin() + 5100))
        << c;
}

TEST(RenderBlock, MonoComputesTheSecondChannelFromSilenceAndDeliversOnlyTheFirst) {
  HostBuffers mono = FloatNoise(1, 2048, 3);
  HostBuffers stereo(2, 2048);
  stereo.data[0] = mono.data[0];
  InstanceHolder monoInstance, stereoInstance;
  monoInstance.Initialise();
  stereoInstance.Initialise();
  const HostBuffers monoOut = Render(monoInstance, mono, 512);
  const HostBuffers stereoOut = Render(stereoInstance, stereo, 512);
  ASSERT_EQ(monoOut.data.size(), 1u);
  EXPECT_EQ(monoOut.data[0], stereoOut.data[0]);
}

TEST(RenderBlock, ALongerBlockResetsOnlyTheResamplersAndSmoothers) {
  // Grown buffers: one block of 1024 after 512s; the same as an explicit reset before two blocks of 512.
  HostBuffers in = FloatNoise(2, 512 + 1024, 4);
  InstanceHolder grown, explicitReset;
  for (InstanceHolder* instance : {&grown, &explicitReset}) {
    instance->Initialise();
    instance->Automate(kOversampling, 1);
    instance->Automate(kLevel, 15);  // the drive is still moving when the reset comes
  }
  HostBuffers first(2, 512), second(2, 1024);
  for (int c = 0; c < 2; ++c) {
    first.data[size_t(c)].assign(in.data[size_t(c)].begin(), in.data[size_t(c)].begin() + 512);
    second.data[size_t(c)].assign(in.data[size_t(c)].begin() + 512, in.data[size_t(c)].end());
  }
  const HostBuffers a1 = Render(grown, first, 512), a2 = Render(grown, second, 1024);
  const HostBuffers b1 = Render(explicitReset, first, 512);
  explicitReset.plugin->ResetProcessing();
  const HostBuffers b2 = Render(explicitReset, second, 512);
  EXPECT_EQ(a1.data, b1.data);
  EXPECT_EQ(a2.data, b2.data);

  // Without the reset the second block differs: the reset really happened.
  InstanceHolder noReset;
  noReset.Initialise();
  noReset.Automate(kOversampling, 1);
  noReset.Automate(kLevel, 15);
  Render(noReset, first, 512);
  EXPECT_NE(Render(noReset, second, 512).data, a2.data);
}

TEST(RenderBlock, RenderingAllocatesNothingOnceTheBuffersFit) {
  // Blocks of the size the buffers have after construction, and longer ones that the host announced
  // as its processing started.
  for (const int frames : {512, 4096}) {
    SCOPED_TRACE(frames);
    InstanceHolder instance;
    instance.Initialise();
    if (frames > 512) {
      ASSERT_EQ(instance.parameters->StartProcessing(frames), AAX_SUCCESS);
    }
    for (int oversampling = 0; oversampling < 2; ++oversampling) {
      instance.Automate(kOversampling, oversampling);
      HostBuffers in = FloatNoise(2, frames, 5), out(2, frames);
      std::vector<const float*> inputs = {in.data[0].data(), in.data[1].data()};
      std::vector<float*> outputs = out.Pointers();
      AAX_SRenderInfo info{instance.parameters, inputs.data(), 2, outputs.data(), 2, frames};
      AAX_SRenderInfo* infos[1] = {&info};
      AllocationCount().store(0);
      CountAllocations().store(true);
      for (int block = 0; block < 8; ++block) iplug::RenderCallback(infos, infos + 1);
      CountAllocations().store(false);
      EXPECT_EQ(AllocationCount().load(), 0) << oversampling;
    }
  }
}

}  // namespace
