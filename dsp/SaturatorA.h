// Waveshaper "LINE": out = tanh(x) - (0.6 tanh(v^4) + 0.7 tanh(v^3)), v the band-passed input
// (see SaturatorBandPass.h). The even term is never negative and always subtracted: an asymmetric curve.
#pragma once

#include <cmath>

#include "dsp/IirBlock.h"
#include "dsp/SaturatorBandPass.h"

struct SaturatorA : IirBlock {
  void ComputeCoefficients(double rate) { SaturatorBandPass::ComputeCoefficients(*this, rate); }

  double ProcessSample(double input) {
    const double v = SaturatorBandPass::Step(*this, input);
    const double v2 = v * v;
    const double v3 = v2 * v;
    const double v4 = v3 * v;
    const double out = std::tanh(input) - (0.6 * std::tanh(v4) + 0.7 * std::tanh(v3));
    y = out;
    return out;
  }
};
