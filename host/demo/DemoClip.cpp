// Writes the demo clip: a few seconds of strummed, plucked-string chords in stereo at 48 kHz, as 32-bit
// float WAV. Each string is a Karplus-Strong loop: a noise burst circulating through a delay line one
// period long, averaged and damped on every pass.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kSampleRate = 48000;
constexpr double kChordSeconds = 1.5;
constexpr double kTailSeconds = 1.0;
constexpr double kStrumSeconds = 0.014;  // between one string and the next
constexpr double kPeak = 0.7;            // about -3 dB full scale

// MIDI note numbers, low string first; 0 ends a chord early.
constexpr int kChords[][5] = {
    {45, 52, 57, 60, 64},  // A minor
    {41, 48, 53, 57, 60},  // F major
    {48, 55, 60, 64, 67},  // C major
    {43, 50, 55, 59, 62},  // G major
};

double Frequency(int note) {
  return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// Adds one plucked string from `start` on, panned between left (0) and right (1).
void Pluck(std::vector<float>& left, std::vector<float>& right, size_t start, double frequency, double pan,
           std::mt19937& random) {
  const size_t period = size_t(std::lround(kSampleRate / frequency));
  std::uniform_real_distribution<double> noise(-1.0, 1.0);
  std::vector<double> loop(period);
  for (double& sample : loop) sample = noise(random);
  const double leftGain = std::cos(pan * M_PI / 2), rightGain = std::sin(pan * M_PI / 2);
  for (size_t i = start, n = 0; i < left.size(); ++i, ++n) {
    const size_t here = n % period, next = (n + 1) % period;
    const double out = loop[here];
    loop[here] = 0.996 * 0.5 * (loop[here] + loop[next]);
    left[i] += float(out * leftGain);
    right[i] += float(out * rightGain);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
    return 2;
  }
  const size_t frames = size_t((std::size(kChords) * kChordSeconds + kTailSeconds) * kSampleRate);
  std::vector<float> left(frames), right(frames);
  std::mt19937 random(2024);
  for (size_t chord = 0; chord < std::size(kChords); ++chord) {
    for (size_t string = 0; string < 5; ++string) {
      const double seconds = chord * kChordSeconds + string * kStrumSeconds;
      Pluck(left, right, size_t(seconds * kSampleRate), Frequency(kChords[chord][string]),
            0.2 + 0.15 * string, random);
    }
  }

  float peak = 0.0f;
  for (size_t i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  std::vector<float> interleaved(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    interleaved[2 * i] = float(left[i] * kPeak / peak);
    interleaved[2 * i + 1] = float(right[i] * kPeak / peak);
  }

  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], argv[1], sf_strerror(nullptr));
    return 1;
  }
  const bool complete = sf_writef_float(file, interleaved.data(), sf_count_t(frames)) == sf_count_t(frames);
  if (sf_close(file) != 0 || !complete) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
