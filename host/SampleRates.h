// The sample rates the host runs instances at, for files it processes and for the validator alike.
#pragma once

inline constexpr double kMinSampleRate = 8000;
inline constexpr double kMaxSampleRate = 768000;

inline bool IsAcceptedSampleRate(double rate) {
  return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}
