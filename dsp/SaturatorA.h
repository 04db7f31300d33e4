// Waveshaper "LINE": out = tanh(x) - (0.6 tanh(v^4) + 0.7 tanh(v^3)), v the band-passed input
// (see SaturatorBandPass.h). The even term is never negative and always subtracted: an asymmetric curve.
#pragma once

#include "dsp/IirBlock.h"
#include "dsp/SaturatorBandPass.h"
#include "dsp/Tanh.h"

template <class T>
struct SaturatorAOf : IirBlockOf<T> {
  void ComputeCoefficients(double rate) { SaturatorBandPass::ComputeCoefficients(*this, rate); }

  T ProcessSample(T input) { return SaturatorBandPass::Process(*this, input); }

  // The waveshaper alone, on the input and its band-passed v; V is the sample type or any lane type.
  template <class V>
  KAVR_LANE_INLINE static V Shape(V input, V v) {
    const V v2 = v * v;
    const V v3 = v2 * v;
    const V v4 = v3 * v;
    const Bundle<V, 3> t = TanhOf(Bundle<V, 3>{{input, v4, v3}});
    return t.part[0] - (0.6 * t.part[1] + 0.7 * t.part[2]);
  }
};
using SaturatorA = SaturatorAOf<double>;
