#include "host/AudioFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "host/HostError.h"
#include "host/Listing.h"

namespace {

// Sample formats in order of preference for a container; integer ones with their full scale.
struct SampleFormat {
  int subtype;
  float fullScale;
  bool holdsNonFinite;
};
constexpr SampleFormat kSampleFormats[] = {
    {SF_FORMAT_FLOAT, 0.0f, true},           {SF_FORMAT_PCM_24, 8388608.0f, false},
    {SF_FORMAT_PCM_16, 32768.0f, false},     {SF_FORMAT_VORBIS, 0.0f, false},
    {SF_FORMAT_MPEG_LAYER_III, 0.0f, false}, {SF_FORMAT_PCM_S8, 128.0f, false},
    {SF_FORMAT_PCM_U8, 128.0f, false},
};

// The containers the library writes in one pass, never seeking back: the ones a stream can take.
constexpr int kOnePassContainers[] = {SF_FORMAT_AU, SF_FORMAT_RAW, SF_FORMAT_FLAC, SF_FORMAT_OGG,
                                      SF_FORMAT_MPEG};
constexpr const char* kOnePassExtensions = ".au, .flac, .ogg, .mp3 or .raw";

// Containers whose header states the size of their data, and the bytes of a sample in each sample
// format whose size is fixed: what a cut-short file can be measured against.
constexpr int kSizedContainers[] = {SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_AIFF};
struct SampleSize {
  int subtype;
  int bytes;
};
constexpr SampleSize kSampleSizes[] = {{SF_FORMAT_PCM_S8, 1}, {SF_FORMAT_PCM_U8, 1}, {SF_FORMAT_PCM_16, 2},
                                       {SF_FORMAT_PCM_24, 3}, {SF_FORMAT_PCM_32, 4}, {SF_FORMAT_FLOAT, 4},
                                       {SF_FORMAT_DOUBLE, 8}};
// Data sizes from here on are the markers of a stream whose length was not known when it was written.
constexpr int64_t kUnknownDataSize = 0x7ffff000;

template <typename Table, typename Key>
bool Contains(const Table& table, Key key) {
  return std::find(std::begin(table), std::end(table), key) != std::end(table);
}

// The file seen as going on past its end, so that the library keeps the size its header states.
struct EndlessView {
  int descriptor;
};
sf_count_t EndlessLength(void*) {
  return sf_count_t(1) << 62;
}
sf_count_t EndlessSeek(sf_count_t offset, int whence, void* view) {
  return lseek(static_cast<EndlessView*>(view)->descriptor, offset, whence);
}
sf_count_t EndlessRead(void* data, sf_count_t count, void* view) {
  const ssize_t got = read(static_cast<EndlessView*>(view)->descriptor, data, size_t(count));
  return got < 0 ? 0 : got;
}
sf_count_t EndlessWrite(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t EndlessTell(void* view) {
  return lseek(static_cast<EndlessView*>(view)->descriptor, 0, SEEK_CUR);
}

// The frames a regular file's header states, where its container states them; 0 when it does not.
int64_t DeclaredFrames(const std::string& path, const SF_INFO& info) {
  const auto size = std::find_if(std::begin(kSampleSizes), std::end(kSampleSizes), [&](const SampleSize& s) {
    return s.subtype == (info.format & SF_FORMAT_SUBMASK);
  });
  if (!Contains(kSizedContainers, info.format & SF_FORMAT_TYPEMASK) || size == std::end(kSampleSizes))
    return 0;
  // Read from a FIFO, the library keeps the stated size anyway.
  if (!std::filesystem::is_regular_file(path))
    return info.frames * info.channels * size->bytes < kUnknownDataSize ? info.frames : 0;
  EndlessView view{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (view.descriptor < 0) return 0;
  SF_VIRTUAL_IO io{EndlessLength, EndlessSeek, EndlessRead, EndlessWrite, EndlessTell};
  SF_INFO declared{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &declared, &view);
  int64_t frames = 0;
  if (file != nullptr && declared.frames * info.channels * size->bytes < kUnknownDataSize)
    frames = declared.frames;
  if (file != nullptr) sf_close(file);
  close(view.descriptor);
  return frames;
}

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
  declaredFrames = DeclaredFrames(path, info);
}

int64_t SoundFileReader::MissingFrames() const {
  return std::max<int64_t>(0, declaredFrames - framesRead);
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
  framesRead += done;
  if (sf_error(file) != SF_ERR_NO_ERROR)
    throw HostError("cannot read audio file " + path + ": " + sf_strerror(file));
  return done;
}

// Carries what the library writes into a pipe on to a stream, so that the library writes a stream in
// one pass as it writes a pipe. A failure of the stream is kept, and the pipe drained on, so that the
// library never waits on it.
class StreamPump {
 public:
  StreamPump(int destination, const std::string& path) : destination(destination) {
    if (pipe2(ends, O_CLOEXEC) != 0) throw HostError("cannot write " + path + ": " + std::strerror(errno));
    thread = std::thread([this] { Run(); });
  }
  ~StreamPump() { Finish(); }
  StreamPump(const StreamPump&) = delete;
  StreamPump& operator=(const StreamPump&) = delete;

  int Input() const { return ends[1]; }
  // The errno of the stream's first failure; 0 while it takes everything.
  int Failure() const { return failure.load(); }

  // Closes the pipe and waits until the stream has taken everything.
  int Finish() {
    if (thread.joinable()) {
      close(ends[1]);
      thread.join();
      close(ends[0]);
    }
    return Failure();
  }

 private:
  void Run() {
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(ends[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      for (ssize_t done = 0; done < got && failure.load() == 0;) {
        const ssize_t written = write(destination, buffer + done, size_t(got - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) failure.store(written < 0 ? errno : EIO);
        done += written > 0 ? written : 0;
      }
    }
  }

  const int destination;
  int ends[2] = {-1, -1};
  std::atomic<int> failure{0};
  std::thread thread;
};

namespace {

// The container an output's extension names, checked against a stream before the stream is opened (a
// FIFO's open waits for its reader).
int OutputContainer(const std::string& path) {
  struct stat status {};
  const bool stream = path == "-" || (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
                                      !S_ISDIR(status.st_mode) && !S_ISBLK(status.st_mode));
  const std::string extension = std::filesystem::path(path).extension().string();
  const int container =
      extension.empty() ? (stream ? SF_FORMAT_AU : SF_FORMAT_WAV) : ContainerFor(extension.substr(1));
  if (container == 0)
    throw HostError("cannot write " + path + ": no audio format has the extension " + extension);
  if (stream && !Contains(kOnePassContainers, container))
    throw HostError(
        "cannot write " + path + ": a " + extension + " file is completed by seeking back, which " +
        (path == "-" ? "standard output" : "a FIFO or a device") + " cannot do; use " + kOnePassExtensions);
  return container;
}

}  // namespace

SoundFileWriter::SoundFileWriter(const std::string& path, int channelCount, int sampleRate)
    : container(OutputContainer(path)), output(path), channels(channelCount) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  for (const SampleFormat& format : kSampleFormats) {
    info.format = container | format.subtype;
    if (sf_format_check(&info)) {
      fullScale = format.fullScale;
      holdsNonFinite = format.holdsNonFinite;
      break;
    }
    info.format = 0;
  }
  if (info.format == 0)
    throw HostError("cannot write " + path + ": its format cannot hold " + std::to_string(channels) +
                    " channels at " + std::to_string(sampleRate) + " Hz");

  if (output.IsStream()) pump = std::make_unique<StreamPump>(output.Descriptor(), path);
  file = sf_open_fd(pump ? pump->Input() : output.Descriptor(), SFM_WRITE, &info, SF_FALSE);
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
  for (int64_t i = 0; i < count * channels; ++i) {
    float& sample = interleaved[i];
    if (!holdsNonFinite && !std::isfinite(sample)) {
      sample = 0.0f;
      ++nonFinite;
    }
    if (fullScale == 0.0f) continue;
    peak = std::max(peak, std::fabs(sample));
    sample *= fullScale;
    if (sample > fullScale - 1.0f || sample < -fullScale) ++clipped;
  }
  if (sf_writef_float(file, interleaved, count) != count)
    throw HostError("cannot write " + output.Path() + ": " + sf_strerror(file));
  if (pump && pump->Failure() != 0)
    throw HostError("cannot write " + output.Path() + ": " + std::strerror(pump->Failure()));
}

void SoundFileWriter::Finish() {
  const int result = sf_close(file);
  file = nullptr;
  if (result != 0) throw HostError("cannot write " + output.Path() + ": " + sf_error_number(result));
  if (pump)
    if (const int failure = pump->Finish(); failure != 0)
      throw HostError("cannot write " + output.Path() + ": " + std::strerror(failure));
}

void SoundFileWriter::Commit() {
  output.Commit();
}

void SoundFileWriter::ReportChangedSamples() const {
  const char* path = output.Path() == "-" ? "standard output" : output.Path().c_str();
  const auto were = [](int64_t count) { return count == 1 ? "was" : "were"; };
  if (nonFinite > 0)
    std::fprintf(stderr, "aaxhost: %s that %s not finite (NaN or infinite) %s written as 0 into %s\n",
                 Counted(nonFinite, "sample").c_str(), were(nonFinite), were(nonFinite), path);
  if (clipped > 0)
    std::fprintf(stderr, "aaxhost: %s %s clipped at full scale in %s; the peak was %.3g (%+.1f dBFS)\n",
                 Counted(clipped, "sample").c_str(), were(clipped), path, double(peak),
                 20.0 * std::log10(double(peak)));
}
