// The parameter table: names, kinds, defaults, ranges and display texts, in ParamIndex order.
#pragma once

#include <array>
#include <cstdint>

#include "plugin/KAVR.h"

struct ValueText {
  double value;
  const char* text;
};

struct ParameterRow {
  enum Kind { kNoType, kInteger, kDouble };
  ParamIndex index;
  const char* name;
  Kind kind;
  double defaultValue;
  double minimum;
  double maximum;
  const ValueText* texts;
  int32_t textCount;
};

extern const std::array<ParameterRow, kParamCount> kParameterTable;

// The order in which the constructor sets the parameters up; index 7 is left as the framework made it.
extern const std::array<ParamIndex, kParamCount - 1> kParameterSetupOrder;

inline constexpr double kOutputStep = 0.1;
inline constexpr double kOutputShapeExponent = 0.17;
inline constexpr const char* kOutputLabel = "dB";
