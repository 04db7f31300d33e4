// An output of a run. It is prepared before the work, so that a path the run cannot write is refused
// before anything is done, and committed only once every output of the run is ready.
//
// A regular file (or a path that does not exist yet) is written into an unnamed file in the folder of
// its target (a symbolic link is followed to it) and linked in over the target at the commit, keeping an
// existing file's permissions and owner; an interrupted run leaves nothing behind. A FIFO, a character
// device or standard output ("-") is written directly, in order, as the run goes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

class OutputFile {
 public:
  // Throws HostError when the path cannot be written: a folder, a block device, an existing file the
  // user may not write, a folder that does not exist or cannot take a file.
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Discards the unnamed file unless it was committed.
  ~OutputFile();

  const std::string& Path() const { return path; }
  bool IsStream() const { return stream; }
  int Descriptor() const { return descriptor; }
  // The file by a name, for a writer that opens it itself.
  std::string OpenablePath() const;

  void WriteAll(const void* data, size_t size);
  // Links the file in at its target; nothing for a stream.
  void Commit();

 private:
  void PrepareRegular(const std::string& target, bool exists);
  void LinkIn();

  std::string path;
  std::string target;          // the regular file the output becomes, symbolic links followed
  std::string namedTemporary;  // set only where the folder takes no unnamed file
  int descriptor = -1;
  bool stream = false;
  bool ownsDescriptor = true;
  bool existed = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  bool committed = false;
};

// Writes a whole file the output way.
void WriteOutputFile(const std::string& path, const void* data, size_t size);

// Removes the hidden files of runs that were interrupted by SIGINT, SIGTERM or SIGHUP, then ends the
// process by the signal (exit status 128 + N). Called once at start-up.
void RemovePendingFilesOnSignals();
