/*
 * Checks how iplug::ChunkBuffer lays out and reads back values. Put appends each value's bytes in
 * little-endian order straight after the last byte, with no padding, and returns the new size. Get
 * reads a value at a given position and returns the position after it, or -1 with the value zeroed
 * when the value does not fit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/iplug/ChunkBuffer.h"

namespace {

using iplug::ChunkBuffer;

std::vector<uint8_t> BytesOf(const ChunkBuffer& chunk) {
  return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

TEST(ChunkBuffer, ValuesAreAppendedLittleEndianWithoutAlignment) {
  ChunkBuffer chunk;
  const uint8_t marker = 0xAB;
  chunk.PutBytes(&marker, 1);
  chunk.Put(int32_t(259));
  chunk.Put(1.0f);
  // The sizes are 1 + 4 + 4 + 8, so Put returns 17 and the double starts at the odd offset 9.
  EXPECT_EQ(chunk.Put(-2.0), 17);
  const std::vector<uint8_t> expected = {0xAB, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0};
  EXPECT_EQ(BytesOf(chunk), expected);

  int32_t width = 0;
  float scale = 0.0f;
  double value = 0.0;
  EXPECT_EQ(chunk.Get(&width, 1), 5);
  EXPECT_EQ(chunk.Get(&scale, 5), 9);
  EXPECT_EQ(chunk.Get(&value, 9), 17);
  EXPECT_EQ(width, 259);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(value, -2.0);
}

TEST(ChunkBuffer, AReadThatDoesNotFitYieldsZeroAndPositionMinusOne) {
  ChunkBuffer chunk;
  for (int i = 0; i < 10; ++i) chunk.Put(int32_t(-1));  // 40 bytes, every one 0xFF
  const struct {
    int pos;
    int expected;
  } cases[] = {{32, 40}, {33, -1}, {40, -1}, {-1, -1}, {1000, -1}};
  for (const auto& c : cases) {
    double value = 123.0;
    EXPECT_EQ(chunk.Get(&value, c.pos), c.expected) << c.pos;
    if (c.expected < 0) {
      EXPECT_EQ(value, 0.0) << c.pos;
    }
  }
}

}  // namespace
