// Audio files through libsndfile, in large blocks of interleaved float samples. The input may be any
// format the library reads; the output's format follows its extension (32-bit float where the format
// holds it) and it is written beside its path and renamed into place when complete.
#pragma once

#include <cstdint>
#include <string>

#include "host/PendingFile.h"

struct sf_private_tag;

class SoundFileReader {
 public:
  // Throws HostError when the file cannot be opened or its format is not one the library reads.
  explicit SoundFileReader(const std::string& path);
  ~SoundFileReader();
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  int Channels() const { return channels; }
  int SampleRate() const { return sampleRate; }
  int64_t Frames() const { return frames; }

  // Reads up to `count` frames; fewer only at the end of the file.
  int64_t Read(float* interleaved, int64_t count);

 private:
  std::string path;
  sf_private_tag* file = nullptr;
  int channels = 0;
  int sampleRate = 0;
  int64_t frames = 0;
};

class SoundFileWriter {
 public:
  // Throws HostError for an extension that names no format, or a format that cannot take the channels
  // or the rate. A path without an extension gets 32-bit float WAV.
  SoundFileWriter(const std::string& path, int channels, int sampleRate);
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Writes `count` frames. For an integer format the samples are scaled in place first.
  void Write(float* interleaved, int64_t count);

  // Completes the file and moves it to its path.
  void Commit();

 private:
  PendingFile pending;
  sf_private_tag* file = nullptr;
  int channels;
  // Integer formats are written unnormalised with this full scale, so that samples read from a file of
  // the same format come back exactly (the library's own scaling is not symmetric); 0 for the others.
  float fullScale = 0.0f;
};
