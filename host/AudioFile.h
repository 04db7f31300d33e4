// Audio files through libsndfile, in large blocks of interleaved float samples. The input may be any
// format the library reads; the output's format follows its extension (32-bit float where the format
// holds it) and it is written as an OutputFile: in place only when complete, or straight into a FIFO,
// a device or standard output in a format written in one pass.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/HostError.h"
#include "host/OutputFile.h"

struct sf_private_tag;

// A regular file as the library sees it through the reader's own calls: going on to `length` bytes,
// so that the library keeps the size the file's header states.
struct SoundFileView {
  int descriptor;
  int64_t length;
};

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
  // The frames a run will read: SF_COUNT_MAX when not known before (a FIFO, whose header may not say).
  int64_t KnownFrames() const;

  // Reads up to `count` frames; fewer only at the end of the file.
  int64_t Read(float* interleaved, int64_t count);
  // How many of the frames the file's header declares were not there, once it has been read to its end.
  int64_t MissingFrames() const;

 private:
  std::string path;
  int64_t declaredFrames = 0;  // by the header, where it states the data's size; 0 otherwise
  int64_t framesRead = 0;
  sf_private_tag* file = nullptr;
  SoundFileView view{-1, 0};  // where the file is read through one
  int channels = 0;
  int sampleRate = 0;
  int64_t frames = 0;
};

class StreamPump;

class SoundFileWriter {
 public:
  // Throws HostError for an extension that names no format, a format that cannot take the channels or
  // the rate, or one that must seek back into a stream, and for a container that cannot hold `frames`
  // (SF_COUNT_MAX: not known). A path without an extension gets 32-bit float WAV (RF64 where a WAV
  // cannot hold it), or 32-bit float AU on a stream, which is written in one pass.
  SoundFileWriter(const std::string& path, int channels, int sampleRate, int64_t frames);
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Writes `count` frames. Samples the format cannot hold are changed in place first: a sample that is
  // not finite becomes 0, and for an integer format every sample is scaled to its full scale.
  void Write(float* interleaved, int64_t count);

  // Completes the file, ready to be committed.
  void Finish();
  // The file, for the commit of the run's outputs.
  OutputFile& Output() { return output; }
  // One line on stderr for samples written as 0 and one for samples clipped, where there were any.
  void ReportChangedSamples() const;

 private:
  const int container;
  OutputFile output;
  std::unique_ptr<StreamPump> pump;  // between the library and a stream, which it then never seeks
  sf_private_tag* file = nullptr;
  int channels;
  // Integer formats are written unnormalised with this full scale, so that samples read from a file of
  // the same format come back exactly (the library's own scaling is not symmetric); 0 for the others.
  float fullScale = 0.0f;
  bool holdsNonFinite = false;
  int64_t nonFinite = 0;
  int64_t clipped = 0;
  float peak = 0.0f;
  int64_t frameBytes = 0;
  int64_t written = 0;
  int64_t maxFrames = INT64_MAX;   // what the container's sizes can state
  const char* containerName = "";  // "an AIFF", where its sizes limit it

  HostError TooLong(int64_t frames) const;
};
