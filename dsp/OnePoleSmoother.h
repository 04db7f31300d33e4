// One-pole low-pass that follows a parameter target one step at a time: 100 Hz corner at the rate it is
// stepped. state = state * a + target * (1 - a).
#pragma once

#include <cfloat>
#include <cmath>

struct OnePoleSmoother {
  double coefficient = 0.0;  // the pole a, 0 <= a < 1
  double complement = 1.0;   // 1 - a
  double state = 0.0;

  void SetCoefficient(double sampleRate) {
    coefficient = std::exp(-6.283185307179586 / (sampleRate * 0.01));
    complement = 1.0 - coefficient;
  }

  // Reading a smoothed value and advancing it are one act. A zero or subnormal result becomes +0, so the
  // state never lingers in subnormal values.
  double Next(double target) {
    state = NextFrom(state, target);
    return state;
  }

  // The value a step from `from` towards the target gives, without taking it.
  double NextFrom(double from, double target) const {
    const double next = from * coefficient + target * complement;
    return std::fabs(next) < DBL_MIN ? 0.0 : next;
  }

  void Snap(double value) { state = value; }
};
