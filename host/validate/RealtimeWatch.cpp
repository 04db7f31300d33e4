#include "host/validate/RealtimeWatch.h"

#include <malloc.h>

#include <atomic>

namespace realtime {

namespace {

// Constant-initialised, so that the interposer may read them before static initialisation and from any
// thread without a guard.
constinit thread_local int tRenderDepth = 0;
constinit thread_local int tQuietDepth = 0;

std::atomic<uint64_t> gRenderCalls{0};
std::atomic<uint64_t> gCount{0};
std::atomic<bool> gInstalled{false};
std::atomic<int64_t> gHeapBytes{0};
// Written once per Take period, by the thread whose note made the count leave 0; read after rendering.
Violation gFirst;

}  // namespace

RenderScope::RenderScope() {
  gRenderCalls.fetch_add(1, std::memory_order_relaxed);
  ++tRenderDepth;
}

RenderScope::~RenderScope() {
  --tRenderDepth;
}

Quiet::Quiet() {
  ++tQuietDepth;
}

Quiet::~Quiet() {
  --tQuietDepth;
}

void Note(const char* call, size_t bytes, const void* caller) {
  if (tRenderDepth == 0 || tQuietDepth > 0) return;
  if (gCount.fetch_add(1, std::memory_order_relaxed) == 0)
    gFirst = {call, bytes, caller, gRenderCalls.load(std::memory_order_relaxed)};
}

Record Take() {
  Record record{gCount.exchange(0, std::memory_order_acquire), gFirst};
  gFirst = {};
  return record;
}

uint64_t RenderCalls() {
  return gRenderCalls.load(std::memory_order_relaxed);
}

bool Installed() {
  return gInstalled.load(std::memory_order_relaxed);
}

void MarkInstalled() {
  gInstalled.store(true, std::memory_order_relaxed);
}

void CountHeap(int64_t bytes) {
  gHeapBytes.fetch_add(bytes, std::memory_order_relaxed);
}

int64_t LiveHeapBytes() {
  if (Installed()) return gHeapBytes.load(std::memory_order_relaxed);
  const struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks + info.hblkhd);
}

}  // namespace realtime
