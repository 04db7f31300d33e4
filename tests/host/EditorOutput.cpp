/*
 * Reads back what the editor command leaves, so tests can compare it with expected values.
 * DefaultValues gives a new instance's values, and PrintedValues parses the value column of the
 * printed table. ChunkPrefix and WithPrefix read and overwrite the chunk's 12-byte editor prefix
 * with raw copies in host byte order. PngSize takes the width and height from a PNG's header,
 * where they are stored big-endian.
 */
#include "tests/host/EditorOutput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>

#include "tests/host/HostFixture.h"

std::map<std::string, double> DefaultValues() {
  return {{"MasterBypass", 0},
          {"1", 0},
          {"2", 0},
          {"3", 1},
          {"4", 1},
          {"5", 6},
          {"6", 0},
          {"7", 1},
          {"9", 0},
          {"10", 0}};
}

std::map<std::string, double> PrintedValues(const std::string& out) {
  std::map<std::string, double> values;
  bool inTable = false;
  for (const std::string& line : Lines(out)) {
    std::istringstream columns(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(columns), {}};
    // Rows count only after a header of exactly these three words. A name of several words splits
    // into several words, so the identifier is taken from the front of the row and the value from
    // the end.
    if (words == std::vector<std::string>{"identifier", "name", "value"}) {
      inTable = true;
      continue;
    }
    // A row: identifier, name (one word or more), value, and the unit when there is one.
    if (!inTable || words.size() < 3) continue;
    // A trailing "dB" moves the number one word inward. For "1 Output 12.0 dB", four words with a
    // unit give index 2, which is "12.0".
    const bool hasUnit = words.back() == "dB";
    values[words.front()] = std::stod(words[words.size() - (hasUnit ? 2 : 1)]);
  }
  EXPECT_TRUE(inTable) << out;
  return values;
}

EditorPrefix ChunkPrefix(const std::vector<uint8_t>& chunk) {
  EditorPrefix prefix{};
  // A chunk shorter than the prefix records a test failure and returns a zeroed prefix instead of
  // reading out of bounds.
  if (chunk.size() < 12) {
    ADD_FAILURE() << "a chunk of " << chunk.size() << " bytes";
    return prefix;
  }
  std::memcpy(&prefix.width, chunk.data(), 4);
  std::memcpy(&prefix.height, chunk.data() + 4, 4);
  std::memcpy(&prefix.scale, chunk.data() + 8, 4);
  return prefix;
}

std::vector<uint8_t> WithPrefix(std::vector<uint8_t> chunk, const EditorPrefix& prefix) {
  // A shorter chunk is padded with zeros to 12 bytes so the three copies stay in bounds. Bytes
  // after the twelfth are kept as they were.
  if (chunk.size() < 12) chunk.resize(12);
  std::memcpy(chunk.data(), &prefix.width, 4);
  std::memcpy(chunk.data() + 4, &prefix.height, 4);
  std::memcpy(chunk.data() + 8, &prefix.scale, 4);
  return chunk;
}

std::pair<int, int> PngSize(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // At least 24 bytes are needed: the 8-byte signature, the 4-byte chunk length, the chunk type at
  // offset 12, and width and height at 16 and 20.
  if (bytes.size() < 24 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return {0, 0};
  // Reads four bytes most significant first, the byte order PNG uses for its integers.
  auto word = [&bytes](size_t at) {
    return int(uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               uint32_t(bytes[at + 3]));
  };
  return {word(16), word(20)};
}
