// Waveshaper "MIC": out = (tanh(x) - (0.7 tanh(v^3) + 0.05 tanh(v^2))) + 0.6 atan(v^7), v the band-passed
// input (see SaturatorBandPass.h). A smaller even term than SaturatorA, and a seventh-power atan term.
#pragma once

#include "dsp/IirBlock.h"
#include "dsp/SaturatorBandPass.h"

template <class T>
struct SaturatorBOf : IirBlockOf<T> {
  void ComputeCoefficients(double rate) { SaturatorBandPass::ComputeCoefficients(*this, rate); }

  T ProcessSample(T input) { return SaturatorBandPass::Process(*this, input); }

  // The waveshaper alone, on the input and its band-passed v.
  static T Shape(T input, T v) {
    const T v2 = v * v;
    const T v3 = v2 * v;
    const T v7 = v3 * v * v * v * v;
    return (Tanh(input) - (0.7 * Tanh(v3) + 0.05 * Tanh(v2))) + 0.6 * Atan(v7);
  }
};
using SaturatorB = SaturatorBOf<double>;
