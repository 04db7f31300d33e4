/*
 * Defines the rows behind every parameter and the order the constructor sets them up in. Each
 * stepped row runs from 0 to one less than its text count. For example, Level spans 0 to 20 with
 * 21 texts, matching the 21 values OnParamChange accepts for it.
 */
#include "plugin/Parameters.h"

namespace {

constexpr ValueText kGainTexts[] = {{0, "Low Gain"}, {1, "High Gain"}};
constexpr ValueText kHighGainTexts[] = {{0, "-6dB"}, {1, "0dB"}, {2, "3dB"}, {3, "6dB"}};
constexpr ValueText kLowGainTexts[] = {{0, "-6dB"}, {1, "0dB"}, {2, "6dB"}};
// Each step reads one more decibel than its number; 19 and 20 both read "20dB", the top of the scale.
constexpr ValueText kLevelTexts[] = {{0, "1dB"},   {1, "2dB"},   {2, "3dB"},   {3, "4dB"},   {4, "5dB"},
                                     {5, "6dB"},   {6, "7dB"},   {7, "8dB"},   {8, "9dB"},   {9, "10dB"},
                                     {10, "11dB"}, {11, "12dB"}, {12, "13dB"}, {13, "14dB"}, {14, "15dB"},
                                     {15, "16dB"}, {16, "17dB"}, {17, "18dB"}, {18, "19dB"}, {19, "20dB"},
                                     {20, "20dB"}};
constexpr ValueText kOversamplingTexts[] = {{0, "Oversampling Off"}, {1, "Oversampling On"}};

// Takes the length from the array itself, so a row's textCount cannot drift from its texts.
template <size_t N>
constexpr int32_t Count(const ValueText (&)[N]) {
  return int32_t(N);
}

using Row = ParameterRow;

}  // namespace

// Output is the only continuous row, from -96 to 12 dB with default 0. The nameless kNoType row is
// left out of kParameterSetupOrder.
const std::array<ParameterRow, kParamCount> kParameterTable = {{
    {kOutput, "Output", Row::kDouble, 0, -96, 12, nullptr, 0},
    {kGain, "Gain", Row::kInteger, 0, 0, 1, kGainTexts, Count(kGainTexts)},
    {kHighGain, "High Gain", Row::kInteger, 1, 0, 3, kHighGainTexts, Count(kHighGainTexts)},
    {kLowGain, "Low Gain", Row::kInteger, 1, 0, 2, kLowGainTexts, Count(kLowGainTexts)},
    {kLevel, "Level", Row::kInteger, 6, 0, 20, kLevelTexts, Count(kLevelTexts)},
    {kOversampling, "Oversampling", Row::kInteger, 0, 0, 1, kOversamplingTexts, Count(kOversamplingTexts)},
    {kBypass, "Bypass", Row::kInteger, 1, 0, 1, nullptr, 0},
    {kSaturationCurve, "", Row::kNoType, 0, 0, 1, nullptr, 0},
    {kPhaseInvert, "Phase Invert", Row::kInteger, 0, 0, 1, nullptr, 0},
    {kPad, "Pad", Row::kInteger, 0, 0, 1, nullptr, 0},
}};

// Nine entries, one fewer than kParamCount, with kSaturationCurve omitted and kOversampling placed
// last.
const std::array<ParamIndex, kParamCount - 1> kParameterSetupOrder = {
    kOutput, kGain, kHighGain, kLowGain, kLevel, kBypass, kPhaseInvert, kPad, kOversampling};
