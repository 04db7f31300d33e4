// The framework's growable byte buffer for saved state. Values are stored little-endian at any byte
// position, without alignment; a read that does not fit in the data yields 0 and position -1.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace iplug {

class ChunkBuffer {
 public:
  int Size() const { return int(bytes.size()); }
  const uint8_t* GetData() const { return bytes.data(); }

  // Appends size bytes; returns the new size.
  int PutBytes(const void* data, int size);

  // Appends a 4- or 8-byte value, least significant byte first; returns the new size.
  template <typename T>
  int Put(T value) {
    uint8_t encoded[sizeof(T)];
    const Bits<T> bits = std::bit_cast<Bits<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) encoded[i] = uint8_t(bits >> (8 * i));
    return PutBytes(encoded, int(sizeof(T)));
  }

  // Reads the value at pos; returns the position after it, or -1 (and *value 0) when pos is -1 or the
  // value does not fit in the data.
  template <typename T>
  int Get(T* value, int pos) const {
    if (pos < 0 || size_t(pos) + sizeof(T) > bytes.size()) {
      *value = T{};
      return -1;
    }
    Bits<T> bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) bits |= Bits<T>(bytes[size_t(pos) + i]) << (8 * i);
    *value = std::bit_cast<T>(bits);
    return pos + int(sizeof(T));
  }

 private:
  template <typename T>
  using Bits = std::enable_if_t<sizeof(T) == 4 || sizeof(T) == 8,
                                std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

  std::vector<uint8_t> bytes;
};

}  // namespace iplug
