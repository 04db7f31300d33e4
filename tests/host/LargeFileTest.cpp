// Outputs past what 32-bit sizes state: gigabytes through the host, so these run apart from the other
// end-to-end tests (label "slow"). The input is a sparse file; the output takes its room on the disk
// only while the test runs.
#include <sndfile.h>
#include <sys/statvfs.h>

#include "tests/host/HostFixture.h"

namespace {

// 2^32 bytes of stereo float are 2^29 frames: a WAV's sizes would wrap past them, an RF64's do not.
TEST_F(HostTest, AWavPastFourGibibytesIsWrittenAsRf64) {
  constexpr int64_t kFrames = (int64_t(1) << 29) + 100000;
  constexpr uint64_t kOutputBytes = uint64_t(kFrames) * 8;
  struct statvfs disk {};
  ASSERT_EQ(statvfs(folder.c_str(), &disk), 0);
  if (uint64_t(disk.f_bavail) * disk.f_frsize < 2 * kOutputBytes)
    GTEST_SKIP() << "needs " << 2 * kOutputBytes / 1000000000 << " GB free in " << folder;

  // The last frames carry a pattern, so that the end of the output shows where it landed.
  std::vector<int8_t> tail(2000);
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = int8_t(int(i * 7 % 200) - 100);
  WriteSparseAu(folder / "long.au", kFrames, tail);
  // Passed through unchanged: the master bypass from the start.
  const HostRun run = Run({"process", KAVR_MODULE, "long.au", "out.wav", "--bypass"});
  std::filesystem::remove(folder / "long.au");
  ASSERT_EQ(run.status, 0) << run.err;

  SF_INFO info{};
  SNDFILE* file = sf_open(Path("out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
  EXPECT_EQ(info.frames, kFrames);
  const int64_t last = int64_t(tail.size()) / 2;
  std::vector<float> end(tail.size());
  EXPECT_EQ(sf_seek(file, kFrames - last, SEEK_SET), kFrames - last);
  EXPECT_EQ(sf_readf_float(file, end.data(), last), last);
  sf_close(file);
  std::filesystem::remove(folder / "out.wav");
  for (size_t i = 0; i < tail.size(); ++i) ASSERT_EQ(end[i], float(tail[i]) / 128.0f) << i;
}

}  // namespace
