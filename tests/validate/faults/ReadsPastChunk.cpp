// Copying a host's chunk takes one byte more than the chunk has (values of 4 and 8 bytes are left alone).
extern "C" int __real__ZN5iplug11ChunkBuffer8PutBytesEPKvi(void* buffer, const void* data, int size);

extern "C" int __wrap__ZN5iplug11ChunkBuffer8PutBytesEPKvi(void* buffer, const void* data, int size) {
  return __real__ZN5iplug11ChunkBuffer8PutBytesEPKvi(buffer, data, size > 8 ? size + 1 : size);
}
