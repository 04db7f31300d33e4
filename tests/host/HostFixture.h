// Runs the built aaxhost in a folder of its own, with audio files written and read through libsndfile.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct HostRun {
  int status;  // as a shell gives it: 128 + N for a run ended by signal N
  std::string out;
  std::string err;
};

// Interleaved float samples.
struct Audio {
  int channels = 2;
  int sampleRate = 48000;
  std::vector<float> samples;

  int64_t Frames() const { return int64_t(samples.size()) / channels; }
  float At(int64_t frame, int channel) const { return samples[size_t(frame * channels + channel)]; }
  std::vector<float> Channel(int channel) const;
};

Audio Noise(int channels, int64_t frames, unsigned seed, float amplitude = 0.5f);
Audio Impulse(int channels, int64_t frames, int64_t at, float height);

void WriteAudio(const std::filesystem::path& path, const Audio& audio, int format);
// 32-bit float WAV.
void WriteAudio(const std::filesystem::path& path, const Audio& audio);
// An AU of unknown length at 48 kHz, 8-bit stereo, whose frames (silence, but for the samples of
// `tail` at the end) are a hole in the file: gigabytes of input that take no room on the disk.
void WriteSparseAu(const std::filesystem::path& path, int64_t frames, const std::vector<int8_t>& tail);
// 16-bit WAV at 48 kHz from interleaved samples.
void WritePcm16(const std::filesystem::path& path, int channels, const std::vector<short>& samples);
Audio ReadAudio(const std::filesystem::path& path);
// The format code (container and sample format) of an audio file.
int AudioFormat(const std::filesystem::path& path);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file in the run's folder.
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  // The names in the run's folder.
  std::vector<std::string> Files() const;

  // aaxhost with these arguments, run in the folder.
  HostRun Run(const std::vector<std::string>& args) const;
  // The same, started in the background (one at a time); -1 when it cannot be started.
  pid_t Start(const std::vector<std::string>& args) const;
  // Waits for the started run to end.
  HostRun Finish(pid_t child) const;
  // The same as another user (the test runs as root), in a folder that user may write.
  HostRun RunAs(uid_t user, gid_t group, const std::vector<std::string>& args) const;

  // Runs from here on get the fault shim preloaded, with these settings ("KAVR_SHIM_...=VALUE").
  void PreloadFaults(const std::vector<std::string>& settings);

  // `process` with the module, expected to succeed; returns what it wrote.
  Audio Process(const std::string& in, const std::vector<std::string>& options,
                const std::string& out = "out.wav") const;

  std::filesystem::path root;            // holds the folder and the captured streams
  std::filesystem::path folder;          // where the files of a test go
  std::vector<std::string> environment;  // "NAME=VALUE" entries every run gets beside the test's own

 private:
  std::vector<char*> Environment() const;
};

// The lines of a text.
std::vector<std::string> Lines(const std::string& text);
