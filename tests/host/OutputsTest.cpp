// Where the outputs go: through symbolic links, straight into FIFOs, devices and standard output, over
// existing files that keep their permissions and owner; never over another file of the same run, never
// half-written after a signal, and none at all when one of them cannot be written.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/host/HostFixture.h"

namespace {

std::string Text(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Everything written into a FIFO while `run` runs, read on a thread of its own. The FIFO is opened for
// writing once `run` is done, so that a reader still waiting for a writer that never came ends too.
std::vector<uint8_t> ReadFifoDuring(const std::filesystem::path& fifo, const std::function<void()>& run) {
  std::vector<uint8_t> bytes;
  std::thread reader([&] {
    const int descriptor = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return;
    char buffer[65536];
    for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + got);
    close(descriptor);
  });
  run();
  const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (unblock >= 0) close(unblock);
  reader.join();
  return bytes;
}

class HostOutputsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    WriteAudio(folder / "in.wav", Noise(2, 3000, 11));
    std::filesystem::create_directory(folder / "folder");
    // A device that takes and drops every byte, as /dev/null does.
    for (const char* name : {"null", "null.wav", "null.flac", "null.au"})
      ASSERT_EQ(mknod(Path(name).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
  }
  HostRun ProcessRun(const std::string& out, const std::vector<std::string>& options = {}) const {
    return Run(Joined({"process", KAVR_MODULE, "in.wav", out}, options));
  }
};

TEST_F(HostOutputsTest, ADeviceIsWrittenInOnePassAndStaysADevice) {
  struct DeviceCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message;  // on stderr; empty for none but the summary
  };
  const std::string module = KAVR_MODULE;
  const DeviceCase cases[] = {
      {"audio without an extension", {"process", module, "in.wav", "null"}, 0, ""},
      {"audio in a one-pass format", {"process", module, "in.wav", "null.au"}, 0, ""},
      {"audio in a format that seeks back",
       {"process", module, "in.wav", "null.wav"},
       1,
       "cannot write null.wav: a .wav file is completed by seeking back"},
      // Its encoder seeks back to complete the stream's first block: into a stream those bytes would
      // follow the end.
      {"audio in FLAC",
       {"process", module, "in.wav", "null.flac"},
       1,
       "cannot write null.flac: a .flac file is completed by seeking back"},
      {"a state chunk", {"process", module, "in.wav", "out.wav", "--state-out", "null"}, 0, ""},
      {"a state file", {"state", module, "--out", "null"}, 0, ""},
      {"a picture", {"editor", module, "--png", "null"}, 0, ""},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HostRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    for (const char* name : {"null", "null.wav", "null.flac", "null.au"})
      EXPECT_TRUE(std::filesystem::is_character_file(folder / name)) << name;
  }
}

TEST_F(HostOutputsTest, AFifoGetsTheOutputAsAFileWouldHoldIt) {
  ASSERT_EQ(mkfifo(Path("pipe.au").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(Path("pipe.chunk").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0666), 0);
  ASSERT_EQ(mkfifo(Path("pipe.flac").c_str(), 0666), 0);
  HostRun run;
  const std::vector<uint8_t> audio = ReadFifoDuring(folder / "pipe.au", [&] { run = ProcessRun("pipe.au"); });
  ASSERT_EQ(run.status, 0) << run.err;
  WriteBytes(folder / "from-pipe.au", audio);
  EXPECT_EQ(ReadAudio(folder / "from-pipe.au").samples, Process("in.wav", {}, "file.au").samples);

  const std::vector<uint8_t> chunk = ReadFifoDuring(folder / "pipe.chunk", [&] {
    run = Run({"state", KAVR_MODULE, "--out", "pipe.chunk"});
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(chunk.size(), 92u);

  // Refused before the FIFO is opened: no reader is needed to learn it.
  for (const char* name : {"pipe.wav", "pipe.flac"}) {
    SCOPED_TRACE(name);
    run = ProcessRun(name);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("file is completed by seeking back, which a FIFO or a device cannot do"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_fifo(folder / name));
  }
}

TEST_F(HostOutputsTest, AMinusIsStandardOutputWrittenInOnePass) {
  const HostRun run = ProcessRun("-");
  ASSERT_EQ(run.status, 0) << run.err;
  WriteBytes(folder / "stdout.au", std::vector<uint8_t>(run.out.begin(), run.out.end()));
  EXPECT_EQ(AudioFormat(folder / "stdout.au"), SF_FORMAT_AU | SF_FORMAT_FLOAT);
  EXPECT_EQ(ReadAudio(folder / "stdout.au").samples, Process("in.wav", {}, "file.au").samples);
  EXPECT_FALSE(std::filesystem::exists(folder / "-"));

  const HostRun wav = ProcessRun("-.wav");
  EXPECT_EQ(wav.status, 0) << wav.err;  // a file of that name, not standard output
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "-.wav"));
  const HostRun editor = Run({"editor", KAVR_MODULE, "--png", "-"});
  EXPECT_EQ(editor.status, 2);
  EXPECT_NE(editor.err.find("name a file, not -"), std::string::npos) << editor.err;
}

TEST_F(HostOutputsTest, ASymbolicLinkIsWrittenThroughToItsTarget) {
  std::filesystem::create_directory(folder / "elsewhere");
  std::ofstream(folder / "elsewhere" / "target.wav") << "an earlier result";
  std::filesystem::create_symlink("elsewhere/target.wav", folder / "link.wav");
  std::filesystem::create_symlink("elsewhere/new.wav", folder / "dangling.wav");
  std::filesystem::create_symlink("elsewhere/state.chunk", folder / "state-link");
  ASSERT_EQ(ProcessRun("link.wav", {"--state-out", "state-link"}).status, 0);
  ASSERT_EQ(ProcessRun("dangling.wav").status, 0);
  for (const char* link : {"link.wav", "dangling.wav", "state-link"})
    EXPECT_TRUE(std::filesystem::is_symlink(folder / link)) << link;
  const std::vector<float> expected = Process("in.wav", {}, "plain.wav").samples;
  EXPECT_EQ(ReadAudio(folder / "elsewhere" / "target.wav").samples, expected);
  EXPECT_EQ(ReadAudio(folder / "elsewhere" / "new.wav").samples, expected);
  EXPECT_EQ(ReadBytes(folder / "elsewhere" / "state.chunk").size(), 92u);
  // Nothing pending left in either folder.
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"dangling.wav", "elsewhere", "folder", "in.wav", "link.wav", "null",
                                      "null.au", "null.flac", "null.wav", "plain.wav", "state-link"}));
}

TEST_F(HostOutputsTest, AnExistingFileKeepsItsPermissionsAndOwner) {
  std::ofstream(folder / "out.wav") << "an earlier result";
  std::filesystem::permissions(folder / "out.wav", std::filesystem::perms(0640));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(Path("out.wav").c_str(), 1234, 5678), 0);
  }
  ASSERT_EQ(ProcessRun("out.wav").status, 0);
  struct stat status {};
  ASSERT_EQ(stat(Path("out.wav").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 1234u);
    EXPECT_EQ(status.st_gid, 5678u);
  }
  EXPECT_EQ(ReadAudio(folder / "out.wav").Frames(), 3000);
}

// Root may write a file without write permission, and cp does: so does the host. A user who may not
// write the file is refused, as cp refuses it, although the folder would let the file be replaced.
TEST_F(HostOutputsTest, AFileTheUserMayNotWriteIsRefusedAsCpRefusesIt) {
  std::ofstream(folder / "locked.wav") << "an earlier result";
  std::filesystem::permissions(folder / "locked.wav", std::filesystem::perms(0444));
  std::filesystem::permissions(folder / "in.wav", std::filesystem::perms(0644));
  if (geteuid() == 0) {
    constexpr uid_t kNobody = 65534;
    const std::string copy = "cp in.wav " + Path("locked.wav") + " 2>/dev/null";
    const int copied = std::system(("setpriv --reuid=65534 --regid=65534 --clear-groups " + copy).c_str());
    EXPECT_NE(copied, 0) << "cp as another user replaced a file it may not write";
    const HostRun refused = RunAs(kNobody, kNobody, {"process", KAVR_MODULE, "in.wav", "locked.wav"});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("cannot write locked.wav: Permission denied"), std::string::npos)
        << refused.err;
    EXPECT_EQ(Text(folder / "locked.wav"), "an earlier result");
  }
  const HostRun run = ProcessRun("locked.wav");
  if (access(Path("locked.wav").c_str(), W_OK) == 0) {
    EXPECT_EQ(run.status, 0) << run.err;  // as cp, which writes it here
    EXPECT_EQ(ReadAudio(folder / "locked.wav").Frames(), 3000);
    EXPECT_EQ(std::filesystem::status(folder / "locked.wav").permissions(), std::filesystem::perms(0444));
  } else {
    EXPECT_EQ(run.status, 1) << run.err;
  }
}

TEST_F(HostOutputsTest, TwoRolesOfOneFileAreRefusedBeforeAnyWork) {
  std::ofstream(folder / "run.chunk") << "an earlier chunk";
  std::filesystem::create_symlink("in.wav", folder / "link.wav");
  std::filesystem::create_hard_link(folder / "in.wav", folder / "hard.wav");
  const std::string module = KAVR_MODULE;
  struct SameFileCase {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  };
  const SameFileCase cases[] = {
      {"OUT as IN", {"process", module, "in.wav", "in.wav"}, "IN in.wav and OUT in.wav are the same file"},
      {"OUT as IN by another path", {"process", module, "in.wav", "./folder/../in.wav"}, "are the same file"},
      {"OUT as IN through a link", {"process", module, "in.wav", "link.wav"}, "are the same file"},
      {"OUT as IN by a hard link", {"process", module, "in.wav", "hard.wav"}, "are the same file"},
      {"--state-out as OUT",
       {"process", module, "in.wav", "new.wav", "--state-out", "./new.wav"},
       "OUT new.wav and --state-out ./new.wav are the same file"},
      {"--state-in as IN",
       {"process", module, "in.wav", "new.wav", "--state-in", "in.wav"},
       "are the same file"},
      {"--state-out as --state-in",
       {"process", module, "in.wav", "new.wav", "--state-in", "run.chunk", "--state-out", "run.chunk"},
       "are the same file"},
      {"--state-out as IN",
       {"process", module, "in.wav", "new.wav", "--state-out", "in.wav"},
       "are the same file"},
      {"state --out as --state-in",
       {"state", module, "--out", "run.chunk", "--state-in", "run.chunk"},
       "are the same file"},
      {"--png as --state-out",
       {"editor", module, "--png", "new.png", "--state-out", "new.png"},
       "are the same file"},
  };
  const std::vector<std::string> before = Files();
  for (const SameFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HostRun run = Run(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(ReadAudio(folder / "in.wav").Frames(), 3000);
    EXPECT_EQ(Text(folder / "run.chunk"), "an earlier chunk");
  }
}

TEST_F(HostOutputsTest, NamesUpToTheLongestAFolderTakesAreWritten) {
  for (size_t length : {235u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string audio = std::string(length - 4, 'a') + ".wav";
    const std::string chunk = std::string(length, 'c');
    const HostRun run = ProcessRun(audio, {"--state-out", chunk});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAudio(folder / audio).Frames(), 3000);
    EXPECT_EQ(ReadBytes(folder / chunk).size(), 92u);
  }
}

// A signal to the run while it waits for the rest of its input, a FIFO fed here, with part of its output
// written: the existing outputs untouched, nothing pending left, the status the signal's.
TEST_F(HostOutputsTest, AnInterruptedRunLeavesNothingBehindAndEndsByItsSignal) {
  ASSERT_EQ(mkfifo(Path("in.fifo").c_str(), 0666), 0);
  std::ofstream(folder / "out.wav") << "an earlier result";
  std::ofstream(folder / "out.chunk") << "an earlier chunk";
  // A header for ten seconds of stereo float, of which a megabyte comes.
  WriteAudio(folder / "header.wav", Noise(2, 480000, 12));
  std::vector<uint8_t> stream = ReadBytes(folder / "header.wav");
  std::filesystem::remove(folder / "header.wav");
  const std::vector<std::string> before = Files();

  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t child = Start({"process", KAVR_MODULE, "in.fifo", "out.wav", "--state-out", "out.chunk"});
    ASSERT_GT(child, 0);
    // Read and write, so that it opens at once and never ends the run's input by closing.
    const int feed = open(Path("in.fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int watch = int(syscall(SYS_pidfd_open, child, 0));
    ASSERT_GE(feed, 0);
    ASSERT_GE(watch, 0);
    // The run reads its input a chunk of 512 KiB at a time and writes each before it reads on: once more
    // than the pipe holds and a chunk are in, it has written one and waits for more.
    stream.resize(size_t(fcntl(feed, F_GETPIPE_SZ)) + (1 << 20));
    size_t fed = 0;
    bool ended = false;
    while (fed < stream.size() && !ended) {
      pollfd waits[] = {{feed, POLLOUT, 0}, {watch, POLLIN, 0}};
      ASSERT_GT(poll(waits, 2, -1), 0);
      ended = (waits[1].revents & POLLIN) != 0;
      const ssize_t wrote = write(feed, stream.data() + fed, stream.size() - fed);
      if (wrote > 0) fed += size_t(wrote);
    }
    EXPECT_FALSE(ended) << "the run ended before its input";
    kill(child, signal);
    const HostRun run = Finish(child);
    close(feed);
    close(watch);
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Text(folder / "out.wav"), "an earlier result");
    EXPECT_EQ(Text(folder / "out.chunk"), "an earlier chunk");
  }
}

}  // namespace
