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

// The containers the library writes in one pass, never seeking back: the ones a stream can take. (FLAC
// is not among them: its encoder seeks back to complete its first block, and into a stream it would
// append those bytes after the end.)
constexpr int kOnePassContainers[] = {SF_FORMAT_AU, SF_FORMAT_RAW, SF_FORMAT_OGG, SF_FORMAT_MPEG};
constexpr const char* kOnePassExtensions = ".au, .ogg, .mp3 or .raw";

// The bytes of a sample in each sample format whose size is fixed.
struct SampleSize {
  int subtype;
  int bytes;
};
constexpr SampleSize kSampleSizes[] = {{SF_FORMAT_PCM_S8, 1}, {SF_FORMAT_PCM_U8, 1}, {SF_FORMAT_PCM_16, 2},
                                       {SF_FORMAT_PCM_24, 3}, {SF_FORMAT_PCM_32, 4}, {SF_FORMAT_FLOAT, 4},
                                       {SF_FORMAT_DOUBLE, 8}};

int SampleBytes(int format) {
  for (const SampleSize& size : kSampleSizes)
    if (size.subtype == (format & SF_FORMAT_SUBMASK)) return size.bytes;
  return 0;
}

// Containers whose header states the size of their data: what a cut-short file can be measured
// against. The library keeps the stated size when it sees the file go on past it: for most, a view of
// the file as endless; for W64, a view as long as its header states the file to be. An AU's header is
// read as it is, since the library reads no data from one whose stated size it cannot take.
enum class Declaration { EndlessView, StatedLengthView, AuHeader };
struct SizedContainer {
  int container;
  Declaration declaration;
  // Data sizes from here on do not state a length: the markers of a stream whose length was not known
  // when it was written, or, seen through an endless view, the size the library took from the view.
  int64_t unknownFrom;
};
constexpr int64_t k32BitMarkers = 0x7ffff000;
constexpr int64_t kEndlessLength = int64_t(1) << 62;
constexpr int64_t kNearEndless = int64_t(1) << 61;
constexpr SizedContainer kSizedContainers[] = {
    {SF_FORMAT_WAV, Declaration::EndlessView, k32BitMarkers},
    {SF_FORMAT_WAVEX, Declaration::EndlessView, k32BitMarkers},
    {SF_FORMAT_AIFF, Declaration::EndlessView, k32BitMarkers},
    {SF_FORMAT_RF64, Declaration::EndlessView, kNearEndless},
    {SF_FORMAT_CAF, Declaration::EndlessView, kNearEndless},
    {SF_FORMAT_MAT4, Declaration::EndlessView, kNearEndless},
    {SF_FORMAT_W64, Declaration::StatedLengthView, kNearEndless},
    {SF_FORMAT_AU, Declaration::AuHeader, kNearEndless},
};

template <typename Table, typename Key>
bool Contains(const Table& table, Key key) {
  return std::find(std::begin(table), std::end(table), key) != std::end(table);
}

using FileView = SoundFileView;
sf_count_t ViewLength(void* view) {
  return static_cast<FileView*>(view)->length;
}
sf_count_t ViewSeek(sf_count_t offset, int whence, void* view) {
  return lseek(static_cast<FileView*>(view)->descriptor, offset, whence);
}
sf_count_t ViewRead(void* data, sf_count_t count, void* view) {
  const ssize_t got = read(static_cast<FileView*>(view)->descriptor, data, size_t(count));
  return got < 0 ? 0 : got;
}
sf_count_t ViewWrite(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t ViewTell(void* view) {
  return lseek(static_cast<FileView*>(view)->descriptor, 0, SEEK_CUR);
}

uint64_t Unsigned(const unsigned char* bytes, int count, bool bigEndian) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= uint64_t(bytes[bigEndian ? count - 1 - i : i]) << (8 * i);
  return value;
}

SF_VIRTUAL_IO gViewCalls{ViewLength, ViewSeek, ViewRead, ViewWrite, ViewTell};

// The frames the library takes from the header when the file is seen as `length` bytes long.
int64_t FramesInView(int descriptor, int64_t length) {
  FileView view{descriptor, length};
  SF_INFO declared{};
  SNDFILE* file = sf_open_virtual(&gViewCalls, SFM_READ, &declared, &view);
  if (file == nullptr) return -1;
  sf_close(file);
  return declared.frames;
}

// The data size an AU header states, in bytes (-1 where it states none), and the file's size.
struct AuSizes {
  int64_t data = -1;
  int64_t offset = 0;
};
AuSizes AuHeaderSizes(int descriptor) {
  unsigned char header[12];
  if (pread(descriptor, header, sizeof header, 0) != ssize_t(sizeof header)) return {};
  const bool bigEndian = std::memcmp(header, ".snd", 4) == 0;
  if (!bigEndian && std::memcmp(header, "dns.", 4) != 0) return {};
  const uint64_t data = Unsigned(header + 8, 4, bigEndian);
  if (data == 0xffffffff) return {};
  return {int64_t(data), int64_t(Unsigned(header + 4, 4, bigEndian))};
}

// The frames a regular file's header states, where its container states them; 0 when it does not.
// Throws HostError for an AU whose data the library reads none of although the file holds some.
int64_t DeclaredFrames(const std::string& path, const SF_INFO& info) {
  const auto sized = std::find_if(
      std::begin(kSizedContainers), std::end(kSizedContainers),
      [&](const SizedContainer& c) { return c.container == (info.format & SF_FORMAT_TYPEMASK); });
  const int64_t frameBytes = int64_t(SampleBytes(info.format)) * info.channels;
  if (sized == std::end(kSizedContainers) || frameBytes == 0) return 0;
  auto stated = [&](int64_t frames) {
    return frames >= 0 && frames < sized->unknownFrom / frameBytes ? frames : 0;
  };
  // Read from a FIFO, the library keeps the stated size anyway.
  if (!std::filesystem::is_regular_file(path)) return stated(info.frames);
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return 0;
  int64_t frames = 0;
  switch (sized->declaration) {
    case Declaration::EndlessView:
      frames = stated(FramesInView(descriptor, kEndlessLength));
      break;
    case Declaration::StatedLengthView: {
      unsigned char length[8];
      if (pread(descriptor, length, sizeof length, 16) == ssize_t(sizeof length))
        frames = stated(FramesInView(descriptor, int64_t(Unsigned(length, 8, false) & (kEndlessLength - 1))));
      break;
    }
    case Declaration::AuHeader: {
      const AuSizes sizes = AuHeaderSizes(descriptor);
      struct stat status {};
      const bool holdsData = fstat(descriptor, &status) == 0 && status.st_size > sizes.offset;
      frames = sizes.data < 0 ? 0 : sizes.data / frameBytes;
      if (frames > 0 && info.frames == 0 && holdsData) {
        close(descriptor);
        throw HostError("cannot read audio file " + path + ": its header states " + std::to_string(frames) +
                        " frames, more than the library reads, and it reads none of them");
      }
      break;
    }
  }
  close(descriptor);
  return frames;
}

// The most audio data a container's sizes can state, where a run may write more: a WAV that may pass
// it becomes RF64; an output of another is refused, before the work where the input's length is known.
struct ContainerLimit {
  int container;
  int64_t bytes;
  const char* name;
};
// Their sizes are 32 bits wide and count the chunks around the data too, which take well under this.
constexpr int64_t kHeaderRoom = 4096;
constexpr ContainerLimit kContainerLimits[] = {{SF_FORMAT_WAV, 0xffffffffLL - kHeaderRoom, "a WAV"},
                                               {SF_FORMAT_AIFF, 0xffffffffLL - kHeaderRoom, "an AIFF"}};

// Containers whose header the library writes with the first frames: an empty one gets it at the end.
constexpr int kHeaderWithFirstFrames[] = {SF_FORMAT_FLAC, SF_FORMAT_MPEG};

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
  if (file == nullptr) {
    const std::string refusal = sf_strerror(nullptr);
    // A CAF cut short is malformed to the library, which reads it all the same seen as going on.
    view.descriptor = std::filesystem::is_regular_file(path) ? open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    view.length = kEndlessLength;
    if (view.descriptor >= 0) file = sf_open_virtual(&gViewCalls, SFM_READ, &info, &view);
    if (file != nullptr && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_CAF) {
      sf_close(file);
      file = nullptr;
    }
    if (file == nullptr) {
      if (view.descriptor >= 0) close(view.descriptor);
      throw HostError("cannot read audio file " + path + ": " + refusal);
    }
  }
  channels = info.channels;
  sampleRate = info.samplerate;
  frames = info.frames;
  try {
    declaredFrames = DeclaredFrames(path, info);
  } catch (...) {
    sf_close(file);
    if (view.descriptor >= 0) close(view.descriptor);
    throw;
  }
}

int64_t SoundFileReader::KnownFrames() const {
  return std::filesystem::is_regular_file(path) ? frames : SF_COUNT_MAX;
}

int64_t SoundFileReader::MissingFrames() const {
  return std::max<int64_t>(0, declaredFrames - framesRead);
}

SoundFileReader::~SoundFileReader() {
  sf_close(file);
  if (view.descriptor >= 0) close(view.descriptor);
}

int64_t SoundFileReader::Read(float* interleaved, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const sf_count_t read = sf_readf_float(file, interleaved + done * channels, count - done);
    // The library reports a decoding error with the frames before it, and forgets it on the next read.
    if (sf_error(file) != SF_ERR_NO_ERROR)
      throw HostError("cannot read audio file " + path + " at frame " +
                      std::to_string(framesRead + done + std::max<sf_count_t>(read, 0)) + ": " +
                      sf_strerror(file));
    if (read <= 0) break;
    done += read;
  }
  framesRead += done;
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

SoundFileWriter::SoundFileWriter(const std::string& path, int channelCount, int sampleRate, int64_t frames)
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

  frameBytes = int64_t(SampleBytes(info.format)) * channels;
  for (const ContainerLimit& limit : kContainerLimits)
    if (limit.container == container && frameBytes > 0) {
      maxFrames = limit.bytes / frameBytes;
      containerName = limit.name;
    }
  // A WAV that would not hold the data is RF64; one of a length not known is begun as RF64, which the
  // library turns back into a WAV at the end where a WAV holds it.
  const bool unknownLength = frames == SF_COUNT_MAX;
  if (container == SF_FORMAT_WAV && !output.IsStream() && (unknownLength || frames > maxFrames)) {
    info.format = SF_FORMAT_RF64 | (info.format & SF_FORMAT_SUBMASK);
    maxFrames = INT64_MAX;
  }
  if (frames > maxFrames && !unknownLength) throw TooLong(frames);

  if (output.IsStream()) pump = std::make_unique<StreamPump>(output.Descriptor(), path);
  file = sf_open_fd(pump ? pump->Input() : output.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) throw HostError("cannot write " + path + ": " + sf_strerror(nullptr));
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 && unknownLength)
    sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  // Its time stamp would make the same run give other bytes. An AIFF's header, written as it opened,
  // kept room for it, and the library sizes the AIFF's data by the file's length at the end: the room
  // goes, or an empty one would read it as frames.
  sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (container == SF_FORMAT_AIFF && ftruncate(output.Descriptor(), 0) != 0)
    throw HostError("cannot write " + path + ": " + std::strerror(errno));
  if (fullScale != 0.0f) {
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  }
}

SoundFileWriter::~SoundFileWriter() {
  if (file != nullptr) sf_close(file);
}

HostError SoundFileWriter::TooLong(int64_t frames) const {
  return HostError("cannot write " + output.Path() + ": " + containerName + " file holds at most " +
                   std::to_string(maxFrames) + " frames of " + std::to_string(channels) +
                   " channels in its sample format, and the output has " + std::to_string(frames));
}

void SoundFileWriter::Write(float* interleaved, int64_t count) {
  if (written + count > maxFrames) throw TooLong(written + count);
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
  written += count;
  if (pump && pump->Failure() != 0)
    throw HostError("cannot write " + output.Path() + ": " + std::strerror(pump->Failure()));
}

void SoundFileWriter::Finish() {
  if (written == 0 && !output.IsStream() && Contains(kHeaderWithFirstFrames, container))
    sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  const int result = sf_close(file);
  file = nullptr;
  if (result != 0) throw HostError("cannot write " + output.Path() + ": " + sf_error_number(result));
  if (pump)
    if (const int failure = pump->Finish(); failure != 0)
      throw HostError("cannot write " + output.Path() + ": " + std::strerror(failure));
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
