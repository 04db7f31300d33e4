// Waveshaper "LINE": out = tanh(x) - (0.6 tanh(v^4) + 0.7 tanh(v^3)), v the band-passed input
// (see SaturatorBandPass.h). The even term is never negative and always subtracted: an asymmetric curve.
#pragma once

#include "dsp/IirBlock.h"
#include "dsp/SaturatorBandPass.h"

template <class T>
struct SaturatorAOf : IirBlockOf<T> {
  void ComputeCoefficients(double rate) { SaturatorBandPass::ComputeCoefficients(*this, rate); }

  T ProcessSample(T input) { return SaturatorBandPass::Process(*this, input); }

  // The waveshaper alone, on the input and its band-passed v.
  static T Shape(T input, T v) {
    const T v2 = v * v;
    const T v3 = v2 * v;
    const T v4 = v3 * v;
    return Tanh(input) - (0.6 * Tanh(v4) + 0.7 * Tanh(v3));
  }
};
using SaturatorA = SaturatorAOf<double>;
