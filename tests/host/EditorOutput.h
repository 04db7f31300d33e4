// What `aaxhost editor` leaves: the values it prints, the editor part of the chunk it saves, the size of
// the picture it draws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A new instance's host parameter values by identifier, the master bypass among them.
std::map<std::string, double> DefaultValues();

// The value column of the printed parameters, by identifier; the numbers only, without a unit.
std::map<std::string, double> PrintedValues(const std::string& out);

// The chunk's first 12 bytes: the editor's width and height in points, and its draw scale.
struct EditorPrefix {
  int32_t width;
  int32_t height;
  float scale;
  bool operator==(const EditorPrefix&) const = default;
};
EditorPrefix ChunkPrefix(const std::vector<uint8_t>& chunk);
// The chunk with another prefix.
std::vector<uint8_t> WithPrefix(std::vector<uint8_t> chunk, const EditorPrefix& prefix);

// Width and height from the PNG's header; 0 × 0 for a file that is not a PNG.
std::pair<int, int> PngSize(const std::filesystem::path& path);
