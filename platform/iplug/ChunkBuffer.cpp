/*
 * Appends raw bytes; a size of zero or less leaves the buffer untouched.
 */
#include "platform/iplug/ChunkBuffer.h"

namespace iplug {

int ChunkBuffer::PutBytes(const void* data, int size) {
  if (size > 0) {
    const auto* first = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + size);
  }
  return Size();
}

}  // namespace iplug
