// `process --change FRAME NAME=VALUE`: a setting that changes during the file, as automation between two
// blocks, landing at its frame of the input whatever the block size, with the output kept aligned with
// the input when the change moves the latency.
#include <cmath>

#include "tests/host/HostFixture.h"

namespace {

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<float> Slice(const Audio& audio, int64_t from, int64_t to) {
  return {audio.samples.begin() + from * audio.channels, audio.samples.begin() + to * audio.channels};
}

// The frame of the largest sample of a channel between two frames.
int64_t PeakFrame(const Audio& audio, int channel, int64_t from, int64_t to) {
  int64_t peak = from;
  for (int64_t i = from; i < to; ++i)
    if (std::fabs(audio.At(i, channel)) > std::fabs(audio.At(peak, channel))) peak = i;
  return peak;
}

constexpr int64_t kChange = 1000;

TEST_F(HostTest, AChangeLandsAtItsFrameWhateverTheBlockSize) {
  WriteAudio(folder / "in.wav", Noise(2, 6000, 21));
  const Audio in = ReadAudio(folder / "in.wav");
  struct ChangeCase {
    const char* what;
    std::vector<std::string> options;
    bool passesBefore;  // the input itself comes out before the change, else after it
  };
  const std::string at = std::to_string(kChange);
  const ChangeCase cases[] = {
      {"the master bypass engaged", {"--change", at, "Master Bypass=1"}, false},
      {"Bypass to its pass-through", {"--change", at, "Bypass=0"}, false},
      {"the master bypass released", {"--bypass", "--change", at, "MasterBypass=0"}, true},
      {"Bypass from its pass-through", {"--set", "Bypass=0", "--change", at, "7=1"}, true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Audio reference = Process("in.wav", Joined(c.options, {"--block", "512"}), "reference.wav");
    ASSERT_EQ(reference.Frames(), in.Frames());
    const int64_t passFrom = c.passesBefore ? 0 : kChange, passTo = c.passesBefore ? kChange : in.Frames();
    EXPECT_EQ(Slice(reference, passFrom, passTo), Slice(in, passFrom, passTo));
    // The processed side differs from the input up to the change's frame, and no further.
    const int64_t edge = c.passesBefore ? kChange : kChange - 1;
    EXPECT_NE(reference.At(edge, 0), in.At(edge, 0));
    for (const char* block : {"1", "64", "300", "999", "1000", "1001", "4096"}) {
      SCOPED_TRACE(block);
      EXPECT_EQ(Process("in.wav", Joined(c.options, {"--block", block})).samples, reference.samples);
    }
  }
}

TEST_F(HostTest, ChangesApplyInTheOrderOfTheirFramesAndAsGivenAtOneFrame) {
  WriteAudio(folder / "in.wav", Noise(2, 6000, 22));
  const Audio in = ReadAudio(folder / "in.wav");
  // Out of order on the line; at 3000 the last one given wins.
  const Audio out = Process("in.wav", {"--change", "3000", "Bypass=0", "--change", "3000", "Bypass=1",
                                       "--change", "1000", "Bypass=0", "--change", "5000", "Bypass=0"});
  EXPECT_EQ(Slice(out, 1000, 3000), Slice(in, 1000, 3000));
  EXPECT_NE(Slice(out, 3000, 5000), Slice(in, 3000, 5000));
  EXPECT_EQ(Slice(out, 5000, 6000), Slice(in, 5000, 6000));
}

// Impulses before and after a change of "Oversampling", which moves the latency between 0 and 64: with
// compensation each stays at its input frame and the output keeps the input's length; without it, the
// impulses under oversampling come 64 frames late.
TEST_F(HostTest, AChangeOfLatencyKeepsTheOutputAlignedWithTheInput) {
  Audio in = Impulse(2, 12000, 3000, 0.25f);
  for (int c = 0; c < 2; ++c) in.samples[size_t(9000 * 2 + c)] = 0.25f;
  WriteAudio(folder / "in.wav", in);
  const Audio plain = Process("in.wav", {}, "plain.wav");
  const int64_t plainOffset = PeakFrame(plain, 0, 2900, 3500) - 3000;  // the chain's own delay, if any
  struct LatencyCase {
    const char* what;
    std::vector<std::string> options;
    int64_t lateBefore, lateAfter;  // frames, against the compensated input
  };
  const LatencyCase cases[] = {
      {"on at the change", {"--change", "6000", "Oversampling=1"}, 0, 0},
      {"off at the change", {"--set", "Oversampling=1", "--change", "6000", "Oversampling=0"}, 0, 0},
      {"on at the change, raw", {"--change", "6000", "Oversampling=1", "--no-compensation"}, 0, 64},
      {"off at the change, raw",
       {"--set", "Oversampling=1", "--change", "6000", "Oversampling=0", "--no-compensation"},
       64,
       0},
  };
  for (const LatencyCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* block : {"512", "100", "4096"}) {
      SCOPED_TRACE(block);
      const Audio out = Process("in.wav", Joined(c.options, {"--block", block}));
      ASSERT_EQ(out.Frames(), in.Frames());
      for (int channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(PeakFrame(out, channel, 2000, 5000), 3000 + plainOffset + c.lateBefore);
        EXPECT_EQ(PeakFrame(out, channel, 8000, 11000), 9000 + plainOffset + c.lateAfter);
      }
    }
  }
}

}  // namespace
