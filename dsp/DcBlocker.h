// First-order DC blocker at the end of the chain: y[n] = x[n] - x[n-1] + 0.999 y[n-1],
// H(z) = (1 - z^-1) / (1 - 0.999 z^-1). Fixed coefficient, so its corner moves with the host rate.
#pragma once

#include "dsp/StereoSample.h"

// T is the sample type: double for one channel, StereoSample for both side by side.
template <class T>
struct DcBlockerOf {
  T x{};   // last input
  T y{};   // last output
  T x1{};  // previous input
  T y1{};  // previous output

  T ProcessSample(T input) {
    const T out = (input - x1) + 0.999 * y1;
    x = input;
    x1 = input;
    y = out;
    y1 = out;
    return out;
  }
};
using DcBlocker = DcBlockerOf<double>;
