// A saved state chunk as a file: its bytes, nothing around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Throws HostError when the file cannot be read or cannot be a chunk.
std::vector<uint8_t> ReadStateFile(const std::string& path);
