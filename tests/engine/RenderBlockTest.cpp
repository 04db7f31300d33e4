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

// Renders the input through the framework's render callback in blocks of the given length.
HostBuffers Render(InstanceHolder& instance, HostBuffers& in, int block) {
  const int channels = int(in.data.size());
  const int frames = int(in.data[0].size());
  HostBuffers out(channels, frames);
  for (int first = 0; first < frames; first += block) {
    const int length = std::min(block, frames - first);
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
  InstanceHolder instance;
  instance.Initialise();
  instance.Automate(kBypass, 0);
  HostBuffers in = FloatNoise(2, 3000, 1);
  EXPECT_EQ(Render(instance, in, 512).data, in.data);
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
  InstanceHolder instance;
  instance.Initialise();
  for (int oversampling = 0; oversampling < 2; ++oversampling) {
    instance.Automate(kOversampling, oversampling);
    HostBuffers in = FloatNoise(2, 512, 5), out(2, 512);
    std::vector<const float*> inputs = {in.data[0].data(), in.data[1].data()};
    std::vector<float*> outputs = out.Pointers();
    AAX_SRenderInfo info{instance.parameters, inputs.data(), 2, outputs.data(), 2, 512};
    AAX_SRenderInfo* infos[1] = {&info};
    AllocationCount().store(0);
    CountAllocations().store(true);
    for (int block = 0; block < 8; ++block) iplug::RenderCallback(infos, infos + 1);
    CountAllocations().store(false);
    EXPECT_EQ(AllocationCount().load(), 0) << oversampling;
  }
}

}  // namespace
