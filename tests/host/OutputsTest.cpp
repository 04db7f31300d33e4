// Where the outputs go: through symbolic links, straight into FIFOs, devices and standard output, over
// existing files that keep their permissions and owner (and, written over in place, their other names,
// attributes and owner); never over another file of the same run, never half-written after a signal, all
// of a run's outputs or none; the same bytes for the same run, a valid file for an empty input.
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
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

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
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

  // A run whose input, the FIFO in.fifo, is fed here with the start of a ten-second file: it has prepared its
  // outputs, written part of the audio, and waits for the rest, which ends when `feed` is closed.
  struct WaitingRun {
    pid_t child = -1;
    int feed = -1;
  };
  WaitingRun StartWaitingForInput(const std::vector<std::string>& args) {
    // A header for ten seconds of stereo float, of which a megabyte comes.
    WriteAudio(root / "header.wav", Noise(2, 480000, 12));
    std::vector<uint8_t> stream = ReadBytes(root / "header.wav");
    WaitingRun run{Start(args), -1};
    if (run.child < 0) return run;
    // Read and write, so that it opens at once and never ends the run's input before it is closed.
    run.feed = open(Path("in.fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const int watch = int(syscall(SYS_pidfd_open, run.child, 0));
    EXPECT_GE(run.feed, 0);
    EXPECT_GE(watch, 0);
    // The run reads its input a chunk of 512 KiB at a time and writes each before it reads on: once more
    // than the pipe holds and a chunk are in, it has written one and waits for more.
    stream.resize(size_t(fcntl(run.feed, F_GETPIPE_SZ)) + (1 << 20));
    size_t fed = 0;
    bool ended = false;
    while (fed < stream.size() && !ended) {
      pollfd waits[] = {{run.feed, POLLOUT, 0}, {watch, POLLIN, 0}};
      if (poll(waits, 2, -1) <= 0) break;
      ended = (waits[1].revents & POLLIN) != 0;
      const ssize_t wrote = write(run.feed, stream.data() + fed, stream.size() - fed);
      if (wrote > 0) fed += size_t(wrote);
    }
    EXPECT_FALSE(ended) << "the run ended before its input";
    close(watch);
    return run;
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

// A signal to the run while it waits for the rest of its input, with part of its output written: the
// existing outputs untouched, nothing pending left, the status the signal's.
TEST_F(HostOutputsTest, AnInterruptedRunLeavesNothingBehindAndEndsByItsSignal) {
  std::ofstream(folder / "out.wav") << "an earlier result";
  std::ofstream(folder / "out.chunk") << "an earlier chunk";
  ASSERT_EQ(mkfifo(Path("in.fifo").c_str(), 0666), 0);
  const std::vector<std::string> before = Files();

  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    const WaitingRun waiting =
        StartWaitingForInput({"process", KAVR_MODULE, "in.fifo", "out.wav", "--state-out", "out.chunk"});
    ASSERT_GT(waiting.child, 0);
    kill(waiting.child, signal);
    const HostRun run = Finish(waiting.child);
    close(waiting.feed);
    EXPECT_EQ(run.status, 128 + signal) << run.err;
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Text(folder / "out.wav"), "an earlier result");
    EXPECT_EQ(Text(folder / "out.chunk"), "an earlier chunk");
  }
}

// A signal that arrives while the outputs are put in place, after the first is renamed: the run still
// puts every one in place before it ends by the signal, so that OUT and the state never disagree.
TEST_F(HostOutputsTest, ASignalDuringTheCommitFindsEveryOutputInPlace) {
  const std::string module = KAVR_MODULE;
  struct CommitCase {
    const char* what;
    std::vector<std::string> args;
    const char* first;  // the output renamed first, then the state
  };
  const CommitCase cases[] = {
      {"process", {"process", module, "in.wav", "out.wav", "--state-out", "out.chunk"}, "out.wav"},
      {"editor", {"editor", module, "--png", "out.png", "--state-out", "out.chunk"}, "out.png"},
  };
  for (const CommitCase& c : cases)
    for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
      SCOPED_TRACE(std::string(c.what) + ", " + strsignal(signal));
      std::ofstream(folder / c.first) << "an earlier result";
      std::ofstream(folder / "out.chunk") << "an earlier chunk";
      const std::vector<std::string> before = Files();
      PreloadFaults({"KAVR_SHIM_SIGNAL_AFTER_RENAME=" + std::to_string(signal)});
      const HostRun run = Run(c.args);
      EXPECT_EQ(run.status, 128 + signal) << run.err;
      EXPECT_NE(Text(folder / c.first), "an earlier result");
      EXPECT_EQ(ReadBytes(folder / "out.chunk").size(), 92u);
      EXPECT_EQ(Files(), before);
    }
}

// Removed, or made so that nothing can be added to it (immutable, since the tests run as root), while
// the run works: --state-out cannot be linked into its folder, and OUT, ready first, stays as it was.
TEST_F(HostOutputsTest, AnOutputThatCannotBeCommittedLeavesEveryOutputAsItWas) {
  ASSERT_EQ(mkfifo(Path("in.fifo").c_str(), 0666), 0);
  std::ofstream(folder / "out.wav") << "an earlier result";
  auto immutable = [this](bool on) {
    const int descriptor = open(Path("later").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    const bool done = descriptor >= 0 && ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0 &&
                      ioctl(descriptor, FS_IOC_SETFLAGS,
                            &(flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL)) == 0;
    if (descriptor >= 0) close(descriptor);
    return done;
  };
  struct LaterCase {
    const char* what;
    std::function<bool()> spoil;
  };
  const LaterCase cases[] = {
      {"its folder removed", [this] { return std::filesystem::remove(folder / "later"); }},
      {"its folder made immutable", [&] { return immutable(true); }},
  };
  for (const LaterCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> before = Files();
    std::filesystem::create_directory(folder / "later");
    const WaitingRun waiting = StartWaitingForInput(
        {"process", KAVR_MODULE, "in.fifo", "out.wav", "--state-out", "later/out.chunk"});
    ASSERT_GT(waiting.child, 0);
    const bool spoilt = c.spoil();
    close(waiting.feed);
    const HostRun run = Finish(waiting.child);
    if (!spoilt) {
      std::cerr << "not tried: " << c.what << "\n";
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write later/out.chunk"), std::string::npos) << run.err;
    EXPECT_EQ(Text(folder / "out.wav"), "an earlier result");
    if (std::filesystem::exists(folder / "later")) {
      immutable(false);
      EXPECT_TRUE(std::filesystem::is_empty(folder / "later"));
    }
    std::filesystem::remove(folder / "later");
    EXPECT_EQ(Files(), before);
  }
}

// On a filesystem without unnamed files every output is a hidden named one until its commit, which
// SIGKILL leaves behind: the next run into the folder removes it, and only what can be nothing else.
TEST_F(HostOutputsTest, HiddenFilesOfKilledRunsAreRemovedByTheNextRunIntoTheirFolder) {
  ASSERT_EQ(mkfifo(Path("in.fifo").c_str(), 0666), 0);
  const std::vector<std::string> inputs = Files();
  PreloadFaults({"KAVR_SHIM_NO_UNNAMED_FILES=1"});
  const WaitingRun killed =
      StartWaitingForInput({"process", KAVR_MODULE, "in.fifo", "out.wav", "--state-out", "out.chunk"});
  ASSERT_GT(killed.child, 0);
  kill(killed.child, SIGKILL);
  EXPECT_EQ(Finish(killed.child).status, 128 + SIGKILL);
  close(killed.feed);
  const std::string left = ".aaxhost-" + std::to_string(killed.child) + "-";
  EXPECT_EQ(Files(), Sorted(Joined({left + "0", left + "1"}, inputs)));

  // A process that is gone, and names of other files beside it.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = ".aaxhost-" + std::to_string(gone) + "-";
  const std::string live = ".aaxhost-" + std::to_string(getpid()) + "-0";
  for (const std::string& name :
       {dead + "5", dead + "6", live, dead + "7.wav", dead, dead + "x", dead.substr(1) + "1"})
    std::ofstream(folder / name) << "not the host's to remove";
  std::filesystem::create_directory(folder / (dead + "8"));
  // Held as a run of another machine holds its hidden file: its process is not one of this machine's.
  const int held = open(Path(dead + "6").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  const HostRun run = ProcessRun("out.wav", {"--state-out", "out.chunk"});
  close(held);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      Files(),
      Sorted(Joined({dead, dead + "6", dead + "7.wav", dead + "8", dead + "x", live, dead.substr(1) + "1"},
                    Joined(inputs, {"out.chunk", "out.wav"}))));
}

// A file that is more than its bytes: other names, extended attributes, an owner the user cannot give a
// new file, a folder the user may not write. cp writes such a file over, and so does the host.
TEST_F(HostOutputsTest, AFileTheRenameWouldChangeIsWrittenOverInPlace) {
  const Audio expected = Process("in.wav", {}, "plain.wav");
  auto isResult = [&](const std::string& name) {
    return ReadAudio(folder / name).samples == expected.samples;
  };

  std::ofstream(folder / "linked.wav") << "an earlier result";
  std::filesystem::create_hard_link(folder / "linked.wav", folder / "other-name.wav");
  ASSERT_EQ(ProcessRun("linked.wav").status, 0);
  EXPECT_TRUE(std::filesystem::equivalent(folder / "linked.wav", folder / "other-name.wav"));
  EXPECT_TRUE(isResult("other-name.wav"));

  std::ofstream(folder / "marked.wav") << "an earlier result";
  if (setxattr(Path("marked.wav").c_str(), "user.kavr", "kept", 4, 0) == 0) {
    ASSERT_EQ(ProcessRun("marked.wav").status, 0);
    char value[8] = {};
    EXPECT_EQ(getxattr(Path("marked.wav").c_str(), "user.kavr", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    EXPECT_TRUE(isResult("marked.wav"));
  } else {
    std::cerr << "not tried: extended attributes, which " << folder << " does not take\n";
  }

  if (geteuid() != 0) return;
  constexpr uid_t kNobody = 65534;
  std::filesystem::permissions(folder / "in.wav", std::filesystem::perms(0644));
  std::filesystem::create_directory(folder / "shut");
  std::filesystem::permissions(folder / "shut", std::filesystem::perms(0755));
  for (const char* name : {"shut/shared.wav", "shared.wav"}) {
    SCOPED_TRACE(name);
    std::ofstream(folder / name) << "an earlier result";
    std::filesystem::permissions(folder / name, std::filesystem::perms(0666));
    const HostRun run = RunAs(kNobody, kNobody, {"process", KAVR_MODULE, "in.wav", name});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(stat(Path(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    EXPECT_TRUE(isResult(name));
  }
}

// The same input and settings give the same bytes whenever they run (the time is the shim's).
TEST_F(HostOutputsTest, TheSameRunGivesTheSameBytesAtAnyTime) {
  for (const char* extension : {".wav", ".aiff", ".flac", ".au", ".caf", ".w64", ".mp3"}) {
    SCOPED_TRACE(extension);
    for (const char* time : {"1000000000", "2000000000"}) {
      PreloadFaults({std::string("KAVR_SHIM_TIME=") + time});
      ASSERT_EQ(
          ProcessRun(time + std::string(extension), {"--state-out", time + std::string(".chunk")}).status, 0);
    }
    EXPECT_EQ(ReadBytes(folder / ("1000000000" + std::string(extension))),
              ReadBytes(folder / ("2000000000" + std::string(extension))));
    EXPECT_EQ(ReadBytes(folder / "1000000000.chunk"), ReadBytes(folder / "2000000000.chunk"));
  }
}

// Each format's own empty file, which its readers open: one with a header, not nothing.
TEST_F(HostOutputsTest, AnEmptyInputGivesAnEmptyFileOfTheFormat) {
  WriteAudio(folder / "empty.wav", Audio{});
  struct EmptyCase {
    const char* name;
    int container;
  };
  const EmptyCase cases[] = {{"out.wav", SF_FORMAT_WAV},   {"out.aiff", SF_FORMAT_AIFF},
                             {"out.flac", SF_FORMAT_FLAC}, {"out.au", SF_FORMAT_AU},
                             {"out.caf", SF_FORMAT_CAF},   {"out.ogg", SF_FORMAT_OGG},
                             {"out.mp3", SF_FORMAT_MPEG}};
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HostRun run = Run({"process", KAVR_MODULE, "empty.wav", c.name});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(AudioFormat(folder / c.name) & SF_FORMAT_TYPEMASK, c.container);
    EXPECT_EQ(ReadAudio(folder / c.name).Frames(), 0);
  }
}

// Its sizes are 32 bits wide: 2^32 bytes of stereo float are 2^29 frames.
TEST_F(HostOutputsTest, AnAiffThatCannotHoldTheOutputIsRefusedBeforeTheWork) {
  WriteSparseAu(folder / "long.au", (int64_t(1) << 29) + 1000, {});
  const std::vector<std::string> before = Files();
  const HostRun run = Run({"process", KAVR_MODULE, "long.au", "out.aiff"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("cannot write out.aiff: an AIFF file holds at most"), std::string::npos) << run.err;
  EXPECT_EQ(Files(), before);
}
}  // namespace
