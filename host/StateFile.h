// A saved state chunk as a file: its bytes, read whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Main thread. Throws HostError naming the file when it cannot be read, is a folder or special file, or is
// larger than any chunk (16 MiB).
std::vector<uint8_t> ReadStateFile(const std::string& path);
