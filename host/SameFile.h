// The files a command reads and writes, each named by its role, told apart before any work: two roles
// naming one file would read a file while replacing it, or write one output over another.
#pragma once

#include <initializer_list>
#include <string>

struct FileRole {
  const char* role;  // "IN", "--state-out", ...
  std::string path;  // empty: not given; "-": standard input or output
  bool output;
};

// Throws UsageError naming the first two roles that are one file: the same device and inode where the
// file exists, the same resolved path where it does not.
void RefuseSameFile(std::initializer_list<FileRole> roles);
