// Waveshaper "MIC": out = (tanh(x) - (0.7 tanh(v^3) + 0.05 tanh(v^2))) + 0.6 atan(v^7), v the band-passed
// input (see SaturatorBandPass.h). A smaller even term than SaturatorA, and a seventh-power atan term.
#pragma once

#include <cmath>

#include "dsp/IirBlock.h"
#include "dsp/SaturatorBandPass.h"

struct SaturatorB : IirBlock {
  void ComputeCoefficients(double rate) { SaturatorBandPass::ComputeCoefficients(*this, rate); }

  double ProcessSample(double input) {
    const double v = SaturatorBandPass::Step(*this, input);
    const double v2 = v * v;
    const double v3 = v2 * v;
    const double v7 = v3 * v * v * v * v;
    const double out =
        (std::tanh(input) - (0.7 * std::tanh(v3) + 0.05 * std::tanh(v2))) + 0.6 * std::atan(v7);
    y = out;
    return out;
  }
};
