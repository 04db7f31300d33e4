#include "host/AudioFile.h"

#include <sndfile.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "host/HostError.h"

namespace {

// Sample formats in order of preference for a container; integer ones with their full scale.
struct SampleFormat {
  int subtype;
  float fullScale;
};
constexpr SampleFormat kSampleFormats[] = {
    {SF_FORMAT_FLOAT, 0.0f},    {SF_FORMAT_PCM_24, 8388608.0f},   {SF_FORMAT_PCM_16, 32768.0f},
    {SF_FORMAT_VORBIS, 0.0f},   {SF_FORMAT_MPEG_LAYER_III, 0.0f}, {SF_FORMAT_PCM_S8, 128.0f},
    {SF_FORMAT_PCM_U8, 128.0f},
};

// Extensions in common use that the library lists under another name.
struct ExtensionAlias {
  std::string_view extension;
  std::string_view listed;
};
constexpr ExtensionAlias kExtensionAliases[] = {{"aif", "aiff"}, {"ogg", "oga"}, {"mp3", "m1a"}};

// The container for an extension: the first of the library's formats that lists it; 0 when none does.
int ContainerFor(std::string extension) {
  for (const ExtensionAlias& alias : kExtensionAliases)
    if (strcasecmp(extension.c_str(), std::string(alias.extension).c_str()) == 0) extension = alias.listed;
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 && info.extension != nullptr &&
        strcasecmp(info.extension, extension.c_str()) == 0)
      return info.format;
  }
  return 0;
}

}  // namespace

SoundFileReader::SoundFileReader(const std::string& filePath) : path(filePath) {
  if (access(path.c_str(), R_OK) != 0)
    throw HostError("cannot read audio file " + path + ": " + std::strerror(errno));
  SF_INFO info{};
  file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw HostError("cannot read audio file " + path + ": " + sf_strerror(nullptr));
  channels = info.channels;
  sampleRate = info.samplerate;
  frames = info.frames;
}

SoundFileReader::~SoundFileReader() {
  sf_close(file);
}

int64_t SoundFileReader::Read(float* interleaved, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const sf_count_t read = sf_readf_float(file, interleaved + done * channels, count - done);
    if (read <= 0) break;
    done += read;
  }
  if (sf_error(file) != SF_ERR_NO_ERROR)
    throw HostError("cannot read audio file " + path + ": " + sf_strerror(file));
  return done;
}

SoundFileWriter::SoundFileWriter(const std::string& path, int channelCount, int sampleRate)
    : pending(path), channels(channelCount) {
  const std::string extension = std::filesystem::path(path).extension().string();
  const int container = extension.empty() ? SF_FORMAT_WAV : ContainerFor(extension.substr(1));
  if (container == 0)
    throw HostError("cannot write " + path + ": no audio format has the extension " + extension);

  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  for (const SampleFormat& format : kSampleFormats) {
    info.format = container | format.subtype;
    if (sf_format_check(&info)) {
      fullScale = format.fullScale;
      break;
    }
    info.format = 0;
  }
  if (info.format == 0)
    throw HostError("cannot write " + path + ": its format cannot hold " + std::to_string(channels) +
                    " channels at " + std::to_string(sampleRate) + " Hz");

  file = sf_open_fd(pending.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
  if (fullScale != 0.0f) {
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
}

SoundFileWriter::~SoundFileWriter() {
  if (file != nullptr) sf_close(file);
}

void SoundFileWriter::Write(float* interleaved, int64_t count) {
  if (fullScale != 0.0f)
    for (int64_t i = 0; i < count * channels; ++i) interleaved[i] *= fullScale;
  if (sf_writef_float(file, interleaved, count) != count)
    throw HostError("cannot write " + pending.FinalPath() + ": " + sf_strerror(file));
}

void SoundFileWriter::Commit() {
  const int result = sf_close(file);
  file = nullptr;
  if (result != 0) throw HostError("cannot write " + pending.FinalPath() + ": " + sf_error_number(result));
  pending.Commit();
}
