// An output of a run. It is prepared before the work, so that a path the run cannot write is refused
// before anything is done, and committed with every other output of the run once all of them are ready.
//
// A regular file (or a path that does not exist yet) is written into an unnamed file and put in place
// at the commit. It replaces its target by a rename (a symbolic link is followed to it), keeping an
// existing file's permissions and owner, unless the rename would not keep the file as it is: a file
// with other hard links or extended attributes, one whose owner the new file cannot be given, or one in
// a folder the user may not write is written over in place, as cp writes it. A FIFO, a character device
// or standard output ("-") is written directly, in order, as the run goes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <initializer_list>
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

 private:
  friend void CommitOutputs(std::initializer_list<OutputFile*> outputs);
  void PrepareRegular(const std::string& target, bool exists);
  // An unnamed file in the folder (or a hidden named one where it takes none); 0, or the errno.
  int OpenTemporary(const std::string& folder);
  // The commit's steps: the first may fail with nothing changed, the others change the target.
  void Stage();
  void WriteInPlace();
  void Rename();
  void Unstage();

  std::string path;
  std::string target;          // the regular file the output becomes, symbolic links followed
  std::string namedTemporary;  // set only where the folder takes no unnamed file
  std::string staged;          // the hidden name linked in the target's folder, until the rename
  int descriptor = -1;
  int inPlace = -1;  // the target opened for writing over, once staged
  bool stream = false;
  bool ownsDescriptor = true;
  bool existed = false;
  bool overwrite = false;  // written over in place at the commit, not renamed
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  bool committed = false;
};

// Puts every output in place, or none: each is staged first (linked under a hidden name, or its
// target opened and given the room it needs), and only when all are staged are they written over and
// renamed, with SIGINT, SIGTERM and SIGHUP held until the last is in place. A failure while staging
// leaves every existing file as it was, and so does a signal that arrives before the first is in place
// (the process then ends by it). Null entries are skipped; streams need nothing.
void CommitOutputs(std::initializer_list<OutputFile*> outputs);

// Writes a whole file the output way.
void WriteOutputFile(const std::string& path, const void* data, size_t size);

// Removes the hidden files of runs that were interrupted by SIGINT, SIGTERM or SIGHUP, then ends the
// process by the signal (exit status 128 + N). Called once at start-up.
void RemovePendingFilesOnSignals();
