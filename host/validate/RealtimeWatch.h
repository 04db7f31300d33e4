// What the audio thread may not do while the module renders: allocate or free memory, or take a lock.
// The validator marks each render call it makes; aaxhost's interposer (Interposer.cpp) reports every
// allocation, free and lock to Note, which keeps those that happen inside a render call. Without the
// interposer (a program that links the validator alone) nothing is reported and Installed() says so.
#pragma once

#include <cstddef>
#include <cstdint>

namespace realtime {

struct Violation {
  const char* call = nullptr;    // "malloc", "operator new", "pthread_mutex_lock", ...
  size_t bytes = 0;              // of an allocation; 0 for the others
  const void* caller = nullptr;  // the return address of the call
  uint64_t renderCall = 0;       // which render call it happened in, counted from 1
};

struct Record {
  uint64_t count = 0;
  Violation first;
};

// Audio thread: marks one render call of the module.
class RenderScope {
 public:
  RenderScope();
  ~RenderScope();
  RenderScope(const RenderScope&) = delete;
  RenderScope& operator=(const RenderScope&) = delete;
};

// Any thread, from the interposer: no allocation, no lock. Kept only inside a render call, and only once
// for a call that the interposed one makes in turn (operator new's malloc).
void Note(const char* call, size_t bytes, const void* caller);

// Brackets an interposed call that makes another one: the inner one is not noted again.
class Quiet {
 public:
  Quiet();
  ~Quiet();
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

// Main thread, with no render call running: what was noted since the last Take, then forgotten.
Record Take();

// Render calls made so far in the process; the one running now is included.
uint64_t RenderCalls();

// Whether the interposer is linked into this program.
bool Installed();
void MarkInstalled();

// The bytes that live heap blocks take, as the interposer counts them (each block's usable size, whichever
// allocator is behind it), or else as the C library's counters say (which also hold the blocks it keeps
// cached for reuse).
int64_t LiveHeapBytes();
// From the interposer: a block of this usable size was allocated (positive) or freed (negative).
void CountHeap(int64_t bytes);

}  // namespace realtime
