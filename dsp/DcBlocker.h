// First-order DC blocker at the end of the chain: y[n] = x[n] - x[n-1] + 0.999 y[n-1],
// H(z) = (1 - z^-1) / (1 - 0.999 z^-1). Fixed coefficient, so its corner moves with the host rate.
#pragma once

struct DcBlocker {
  double x = 0.0;   // last input
  double y = 0.0;   // last output
  double x1 = 0.0;  // previous input
  double y1 = 0.0;  // previous output

  double ProcessSample(double input) {
    const double out = (input - x1) + 0.999 * y1;
    x = input;
    x1 = input;
    y = out;
    y1 = out;
    return out;
  }
};
