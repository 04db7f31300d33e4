// Subnormal values counted as zero while an object of this class lives.
#pragma once

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The saturators' band-pass has a zero at the Nyquist frequency, so it cancels the alternating offset, and
// in silence its history would decay into subnormal values, which are slow to compute with. While a block
// is processed, subnormal results and operands count as zero. Every sum of the chain also holds terms of
// the offset's size or larger, beside which a subnormal is far below half a unit in the last place: the
// output samples are the same.
class FlushSubnormalsInScope {
 public:
#if defined(__SSE2__)
  FlushSubnormalsInScope() : saved(_mm_getcsr()) {
    _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
  }
  ~FlushSubnormalsInScope() {
    _mm_setcsr(saved);
  }

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved;
#endif
};
