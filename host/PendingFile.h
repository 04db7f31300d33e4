// An output file written under a temporary name beside its final path and renamed into place only when
// complete, so that a failed run never leaves a half-written file behind.
#pragma once

#include <cstddef>
#include <string>

class PendingFile {
 public:
  // Creates the temporary file; throws HostError when the folder cannot take it.
  explicit PendingFile(std::string finalPath);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~PendingFile();

  int Descriptor() const { return descriptor; }
  const std::string& FinalPath() const { return finalPath; }
  // For a writer that opens the file by name itself.
  const std::string& TemporaryPath() const { return temporaryPath; }

  void WriteAll(const void* data, size_t size);
  // Closes the file and renames it to its final path.
  void Commit();

 private:
  std::string finalPath;
  std::string temporaryPath;
  int descriptor = -1;
  bool committed = false;
};

// Writes a whole file the pending way.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);
