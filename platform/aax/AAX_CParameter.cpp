/*
 * Converts host-parameter values between the normalised 0 to 1 position and real values, and
 * formats them for display. The linear taper maps by straight interpolation. AAX_CParameter clamps
 * values before and after calling its taper, and rounds every type except Double. Its stored
 * normalised value starts at the position of the default.
 */
#include "platform/aax/AAX_CParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

double AAX_CLinearTaperDelegate::NormalizedToReal(double normalized) const {
  // No clamping here: with minimum -60 and maximum 12, a normalised 0.5 gives -60 + 0.5 × 72 =
  // -24.
  return minimum + normalized * (maximum - minimum);
}

double AAX_CLinearTaperDelegate::RealToNormalized(double real) const {
  // An empty range (minimum equal to maximum) returns 0 instead of dividing by zero.
  return maximum == minimum ? 0.0 : (real - minimum) / (maximum - minimum);
}

// normalizedValue is computed through this->taper, not through the parameter, because the
// parameter has already been moved from. This only works because taper is declared, and so
// initialised, before normalizedValue.
AAX_CParameter::AAX_CParameter(std::string identifier, std::string name, AAX_EParameterType type, double minimum,
                               double maximum, double defaultValue, std::unique_ptr<AAX_ITaperDelegate> taper,
                               std::string label, int precision)
    : identifier(std::move(identifier)),
      name(std::move(name)),
      type(type),
      minimum(minimum),
      maximum(maximum),
      defaultValue(defaultValue),
      taper(std::move(taper)),
      label(std::move(label)),
      precision(precision),
      normalizedValue(this->taper->RealToNormalized(defaultValue)) {}

double AAX_CParameter::NormalizedToReal(double normalized) const {
  // Input outside 0 to 1 is clamped first, so the taper only ever sees positions inside its range.
  const double real = taper->NormalizedToReal(std::clamp(normalized, 0.0, 1.0));
  // Bool and Integer values are rounded to whole numbers. For example, an Integer parameter over 0
  // to 4 at position 0.6 gives 2.4, which becomes 2.
  return type == AAX_EParameterType::Double ? real : std::round(real);
}

double AAX_CParameter::RealToNormalized(double real) const {
  // The real value is clamped to the parameter's range before the taper sees it, and the taper's
  // result is clamped again. For example, 20 on a -60 to 12 range becomes 12, then 1.0.
  return std::clamp(taper->RealToNormalized(std::clamp(real, minimum, maximum)), 0.0, 1.0);
}

void AAX_CParameter::FormatValue(double real, char* text, size_t size) const {
  // precision sets the number of decimals. With precision 1, -24 gives "-24.0", and a label is
  // appended after a space; snprintf truncates to size.
  if (label.empty())
    std::snprintf(text, size, "%.*f", precision, real);
  else
    std::snprintf(text, size, "%.*f %s", precision, real, label.c_str());
}
