// What the validator expects of this plug-in's host parameters and state chunk, as its documentation gives
// them.
#pragma once

#include <cstdint>

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IParameter.h"

struct ExpectedParameter {
  const char* identifier;  // null: the master bypass, under the identifier the instance names
  const char* name;
  AAX_EParameterType type;
  double minimum, maximum, defaultValue;
  int chunkIndex;  // the value's place among the chunk's values; -1: not in the chunk
};

inline constexpr ExpectedParameter kExpectedParameters[] = {
    {nullptr, "Master Bypass", AAX_EParameterType::Bool, 0, 1, 0, -1},
    {"1", "Output", AAX_EParameterType::Double, -96, 12, 0, 0},
    {"2", "Gain", AAX_EParameterType::Integer, 0, 1, 0, 1},
    {"3", "High Gain", AAX_EParameterType::Integer, 0, 3, 1, 2},
    {"4", "Low Gain", AAX_EParameterType::Integer, 0, 2, 1, 3},
    {"5", "Level", AAX_EParameterType::Integer, 0, 20, 6, 4},
    {"6", "Oversampling", AAX_EParameterType::Integer, 0, 1, 0, 5},
    {"7", "Bypass", AAX_EParameterType::Integer, 0, 1, 1, 6},
    {"9", "Phase Invert", AAX_EParameterType::Integer, 0, 1, 0, 8},
    {"10", "Pad", AAX_EParameterType::Integer, 0, 1, 0, 9},
};

// The curve selector's value is in the chunk (place 7, range 0 to 1) but has no host parameter.
inline constexpr const char* kAbsentIdentifier = "8";
inline constexpr int kCurveChunkIndex = 7;

// The chunk: the editor's width, height and scale (12 bytes), then ten float64 values, little-endian.
inline constexpr AAX_CTypeID kChunkId = AAX_FourCharCode("Kav1");
inline constexpr int kEditorPrefixBytes = 12;
inline constexpr int kChunkValues = 10;
inline constexpr int kChunkBytes = kEditorPrefixBytes + 8 * kChunkValues;
