// A saved state chunk as a file: its bytes, nothing around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A chunk is small; a file is read up to one byte beyond this, which is enough to refuse it.
inline constexpr size_t kMaxStateFileBytes = size_t(1) << 24;

// The file's bytes: a regular file, or whatever a FIFO or a device gives until its end (opened without
// waiting for a writer). Throws HostError when the file cannot be read or is a folder.
std::vector<uint8_t> ReadStateFile(const std::string& path);
