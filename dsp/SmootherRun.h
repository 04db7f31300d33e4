// A smoother's steps over a run taken all at once, so that several smoothers' chains of steps run side by
// side; a settled smoother's one value stands for all of its steps.
#pragma once

#include <algorithm>

#include "dsp/OnePoleSmoother.h"
#include "dsp/StereoSample.h"

// One smoother's steps over a run towards one target: run[n] is the value of its n-th step.
template <int kMaxSteps>
class SmootherRun {
 public:
  SmootherRun(OnePoleSmoother& smoother, double target) : smoother(smoother), target(target) {}

  double operator[](int n) const { return values[n * stride]; }
  // Whether every step of the run has the same value.
  bool Settled() const { return stride == 0; }

  // Takes `count` steps of every run's smoother, all in one loop, so that their chains run side by side. A
  // step that leaves a state as it was is a fixed point: every further step gives the same value. A
  // smoother whose first step is one has settled, and that one value stands for every step; once all have
  // stopped moving, the rest of the steps are copies.
  template <class... Runs>
  static void TakeSteps(int count, Runs&... runs) {
    SmootherRun* const all[] = {&runs...};
    bool moving = false;
    for (SmootherRun* run : all) {
      run->stride = run->Step(0) ? 1 : 0;
      moving |= run->stride != 0;
    }
    int n = 1;
    for (; n < count && moving; ++n) {
      moving = false;
      for (SmootherRun* run : all)
        if (run->stride != 0) moving |= run->Step(n);
    }
    for (SmootherRun* run : all)
      if (run->stride != 0) std::fill(run->values + n, run->values + count, run->smoother.state);
  }

 private:
  // Whether the step changed the state.
  bool Step(int n) {
    const double before = smoother.state;
    values[n] = smoother.Next(target);
    return !SameLanes(values[n], before);
  }

  OnePoleSmoother& smoother;
  const double target;
  int stride = 1;  // 0 when one value stands for every step
  double values[kMaxSteps];
};
