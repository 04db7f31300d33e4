// Waveshaper "MIC": out = (tanh(x) - (0.7 tanh(v^3) + 0.05 tanh(v^2))) + 0.6 atan(v^7), v the band-passed
// input (see SaturatorBandPass.h). A smaller even term than SaturatorA, and a seventh-power atan term.
#pragma once

#include "dsp/Atan.h"
#include "dsp/IirBlock.h"
#include "dsp/SaturatorBandPass.h"
#include "dsp/Tanh.h"

template <class T>
struct SaturatorBOf : IirBlockOf<T> {
  void ComputeCoefficients(double rate) { SaturatorBandPass::ComputeCoefficients(*this, rate); }

  T ProcessSample(T input) { return SaturatorBandPass::Process(*this, input); }

  // The waveshaper alone, on the input and its band-passed v; V is the sample type or any lane type.
  template <class V>
  KAVR_LANE_INLINE static V Shape(V input, V v) {
    const V v2 = v * v;
    const V v3 = v2 * v;
    const V v7 = v3 * v * v * v * v;
    const Bundle<V, 3> t = TanhOf(Bundle<V, 3>{{input, v3, v2}});
    return (t.part[0] - (0.7 * t.part[1] + 0.05 * t.part[2])) + 0.6 * AtanOf(v7);
  }
};
using SaturatorB = SaturatorBOf<double>;
