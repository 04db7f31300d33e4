/*
 * Builds the inputs a host test needs and runs aaxhost on them. Audio is held as interleaved float
 * samples made in memory (noise, impulses), written to disk through libsndfile in a chosen format
 * and read back the same way; raw byte helpers cover files the library would not write. HostTest
 * gives each test a fresh temporary root holding a `run` folder. Every run starts aaxhost in that
 * folder with stdout and stderr captured to files in the root, so a listing of the folder shows
 * only what the test and the host wrote. Entries set through PreloadFaults are laid over the
 * inherited environment for every later run.
 */
#include "tests/host/HostFixture.h"

#include <endian.h>
#include <fcntl.h>
#include <grp.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

// The process's own environment, passed on to each child except where an entry of `environment`
// sets the same name.
extern char** environ;

// De-interleaves one channel: with 2 channels, channel 1 takes samples 1, 3, 5 and so on.
std::vector<float> Audio::Channel(int channel) const {
  std::vector<float> values;
  for (int64_t i = 0; i < Frames(); ++i) values.push_back(At(i, channel));
  return values;
}

// Fills frames × channels interleaved samples uniformly within ±amplitude; the sample rate stays
// at the default 48000. A fixed seed lets a test make the same input again.
Audio Noise(int channels, int64_t frames, unsigned seed, float amplitude) {
  Audio audio;
  audio.channels = channels;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
  for (int64_t i = 0; i < frames * channels; ++i) audio.samples.push_back(uniform(random));
  return audio;
}

// Silence with every channel of frame `at` set to `height`; `at` must be below `frames`. With 2
// channels and at 10, samples 20 and 21 are set.
Audio Impulse(int channels, int64_t frames, int64_t at, float height) {
  Audio audio;
  audio.channels = channels;
  audio.samples.assign(size_t(frames * channels), 0.0f);
  for (int c = 0; c < channels; ++c) audio.samples[size_t(at * channels + c)] = height;
  return audio;
}

namespace {

// Reports a failed open through EXPECT because ASSERT cannot be used in a function that returns a
// value; callers must check for null and stop.
SNDFILE* OpenForWriting(const std::filesystem::path& path, int channels, int sampleRate, int format) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = sampleRate;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  return file;
}

}  // namespace

// Writes all frames in one call and expects the library to report every one of them written;
// `format` picks both the container and the sample format.
void WriteAudio(const std::filesystem::path& path, const Audio& audio, int format) {
  SNDFILE* file = OpenForWriting(path, audio.channels, audio.sampleRate, format);
  if (file == nullptr) return;
  EXPECT_EQ(sf_writef_float(file, audio.samples.data(), audio.Frames()), audio.Frames());
  sf_close(file);
}

// The file is the header followed by frames × 2 bytes: for 1000 frames and a 4-byte tail, 24 +
// 2000 = 2024 bytes, with the tail at bytes 2020 to 2023. The tail must be no longer than the
// frame bytes.
void WriteSparseAu(const std::filesystem::path& path, int64_t frames, const std::vector<int8_t>& tail) {
  // Its six fields: the magic, the data's offset, its size (none stated), 8-bit linear PCM, the rate
  // and the channels.
  const uint32_t header[] = {htobe32(0x2e736e64), htobe32(24),    htobe32(0xffffffff),
                             htobe32(2),          htobe32(48000), htobe32(2)};
  // The temporary stream closes at the end of this statement, so the header is on disk before the
  // file is extended.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
  // Extending the file adds zero bytes without writing them, and that leaves the silence as a
  // hole.
  std::filesystem::resize_file(path, sizeof header + uint64_t(frames) * 2);
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(std::streamoff(sizeof header + uint64_t(frames) * 2 - tail.size()));
  file.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
}

// sf_write_short counts samples, not frames, so the check compares against the whole vector's
// length.
void WritePcm16(const std::filesystem::path& path, int channels, const std::vector<short>& samples) {
  SNDFILE* file = OpenForWriting(path, channels, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  if (file == nullptr) return;
  EXPECT_EQ(sf_write_short(file, samples.data(), sf_count_t(samples.size())), sf_count_t(samples.size()));
  sf_close(file);
}

void WriteAudio(const std::filesystem::path& path, const Audio& audio) {
  WriteAudio(path, audio, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

// An unreadable file adds a failure and returns empty audio that still has the default 2 channels
// and 48000 Hz.
Audio ReadAudio(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Audio audio;
  if (file == nullptr) {
    ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
    return audio;
  }
  audio.channels = info.channels;
  audio.sampleRate = info.samplerate;
  // Read to the end: a file written in one pass may not know its length.
  std::vector<float> block(size_t(4096 * info.channels));
  // sf_readf_float returns frames, so each pass keeps got × channels samples; a short last block
  // keeps only what was read.
  for (sf_count_t got; (got = sf_readf_float(file, block.data(), 4096)) > 0;)
    audio.samples.insert(audio.samples.end(), block.begin(), block.begin() + got * info.channels);
  sf_close(file);
  return audio;
}

// Returns 0 when the file does not open; otherwise it returns the code libsndfile reports, to be
// compared with SF_FORMAT_* values.
int AudioFormat(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return 0;
  sf_close(file);
  return info.format;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_TRUE(file.good()) << "cannot write " << path;
}

// Splits on newlines. A final newline adds no empty line: "a", newline, "b", newline gives 2
// lines, and an empty text gives 0. Tests count stderr lines this way.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

void HostTest::SetUp() {
  // mkdtemp fills in the XXXXXX in place, so afterwards `pattern` names the created directory; a
  // failure stops the test before any path is set.
  std::string pattern = (std::filesystem::temp_directory_path() / "aaxhost-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root = pattern;
  folder = root / "run";
  std::filesystem::create_directory(folder);
}

void HostTest::TearDown() {
  // Removes the captured streams along with the folder, whatever the test left behind.
  std::filesystem::remove_all(root);
}

// Sorted, so a listing can be compared with an earlier one whatever the directory's own order; the
// capture files are in root, not here.
std::vector<std::string> HostTest::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

HostRun HostTest::Run(const std::vector<std::string>& args) const {
  return Finish(Start(args));
}

// Every run truncates the same two capture files in root, so a second Start before Finish would
// overwrite the first run's output.
pid_t HostTest::Start(const std::vector<std::string>& args) const {
  const std::string outPath = (root / "stdout").string(), errPath = (root / "stderr").string();
  // argv[0] is the host's path, followed by the arguments; the pointers borrow from `args`, which
  // outlives the spawn.
  std::vector<char*> argv{const_cast<char*>(AAXHOST)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // The child starts in the folder, so relative file names in the arguments resolve there.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  std::vector<char*> envp = Environment();
  // posix_spawn returns an error number instead of setting errno; 0 means the child started.
  const int spawned = posix_spawn(&child, AAXHOST, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << AAXHOST;
    return -1;
  }
  return child;
}

HostRun HostTest::Finish(pid_t child) const {
  // A run that never started reads as status -1 with no output, so callers need no separate check.
  if (child < 0) return {-1, "", ""};
  int status = 0;
  // The capture files are read only after the child has ended, when it can write nothing more.
  waitpid(child, &status, 0);
  auto text = [](const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
  };
  // Maps the wait status as a shell does: an exit of 3 gives 3, and death by SIGKILL (9) gives
  // 137.
  const int shellStatus = WIFEXITED(status)     ? WEXITSTATUS(status)
                          : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                : -1;
  return {shellStatus, text(root / "stdout"), text(root / "stderr")};
}

// Uses fork and execve rather than posix_spawn so that the child can drop its groups and change
// group and user before exec; it shares the capture paths with Start.
HostRun HostTest::RunAs(uid_t user, gid_t group, const std::vector<std::string>& args) const {
  const std::string outPath = (root / "stdout").string(), errPath = (root / "stderr").string();
  std::vector<char*> argv{const_cast<char*>(AAXHOST)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // Opens root and folder to everyone, so the other user can create the capture files in root and
  // its own files in the folder.
  std::filesystem::permissions(root, std::filesystem::perms::all, std::filesystem::perm_options::add);
  std::filesystem::permissions(folder, std::filesystem::perms::all, std::filesystem::perm_options::add);
  // argv and envp are built before the fork, so the child only has to make system calls.
  std::vector<char*> envp = Environment();
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The order is group list, then group, then user, because once the user changes the process
    // may no longer change its group. Any failure ends the child with 126, which Finish reports as
    // the status.
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
        chdir(folder.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)
      _exit(126);
    execve(AAXHOST, argv.data(), envp.data());
    // execve returns only when it fails; 127 tells that case apart from a failed setup.
    _exit(127);
  }
  return Finish(child);
}

// Keeps each inherited entry whose name no own entry sets, then appends the own entries. Names are
// compared together with their '=', so an own "DISPLAY=:5" drops the inherited DISPLAY but not
// DISPLAYS.
std::vector<char*> HostTest::Environment() const {
  std::vector<char*> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name(*entry, std::strcspn(*entry, "="));
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& own) {
      return own.compare(0, name.size() + 1, std::string(name) + "=") == 0;
    });
    if (!replaced) entries.push_back(*entry);
  }
  // The pointers borrow from `environment` and environ, so the vector is usable only while neither
  // changes.
  for (const std::string& own : environment) entries.push_back(const_cast<char*>(own.c_str()));
  entries.push_back(nullptr);
  return entries;
}

void HostTest::PreloadFaults(const std::vector<std::string>& settings) {
  // Assignment, so any settings from an earlier call are discarded.
  environment = settings;
  environment.push_back(std::string("LD_PRELOAD=") + FAULT_SHIM);
  // Under the address sanitizer its runtime would otherwise insist on being loaded first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Keeps the options the test was started with and adds the one the preload needs, joined with
  // the ':' that separates sanitizer options.
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
                        "verify_asan_link_order=0");
}

Audio HostTest::Process(const std::string& in, const std::vector<std::string>& options,
                        const std::string& out) const {
  // Input and output come before the options. The output is read even after a failed run, in which
  // case ReadAudio adds its own failure.
  std::vector<std::string> args{"process", KAVR_MODULE, in, out};
  args.insert(args.end(), options.begin(), options.end());
  const HostRun run = Run(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadAudio(folder / out);
}
