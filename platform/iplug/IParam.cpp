/*
 * Sets up a parameter, constrains its values, converts them to and from the normalised 0 to 1
 * position, and formats them for display. SetupDouble fills every field and then stores the
 * constrained default. Later conversions use that range, step and shape. ToNormalized and
 * FromNormalized run each value through Constrain and the cloned shape. GetDisplay first tries the
 * exact-value texts, then the display function, then a number formatted at the precision derived
 * from the step.
 */
#include "platform/iplug/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace iplug {

namespace {

// A null source gives an empty text, and a longer source is cut to fit the array.
void CopyText(char (&destination)[IParam::kMaxTextLength], const char* source) {
  std::snprintf(destination, sizeof destination, "%s", source != nullptr ? source : "");
}

// Decimal places of the step, at most 6: 1 for 0.1, 0 for 1.
int DecimalPlaces(double step) {
  int places = 0;
  double scaled = step;
  // The step is scaled by 10 until it is a whole number, so 0.25 becomes 2.5 and then 25, giving 2
  // places.
  while (places < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, std::fabs(scaled))) {
    scaled *= 10.0;
    ++places;
  }
  return places;
}

}  // namespace

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const {
  return param.minimum + normalized * (param.maximum - param.minimum);
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const {
  return (value - param.minimum) / (param.maximum - param.minimum);
}

double IParam::ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const {
  return param.minimum + (param.maximum - param.minimum) * std::pow(normalized, exponent);
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const {
  return std::pow((value - param.minimum) / (param.maximum - param.minimum), 1.0 / exponent);
}

IParam::IParam() : currentValue(0.0), shape(std::make_unique<ShapeLinear>()) {}

void IParam::SetupDouble(const char* newName, double newDefault, double newMinimum, double newMaximum,
                         double newStep, const char* newLabel, int newFlags, const char* newGroup,
                         const Shape& newShape, EParamUnit newUnit, DisplayFunc newDisplayFunc) {
  // SetupInt sets the type first, so this keeps kTypeInt for integer parameters.
  if (type == kTypeNone) type = kTypeDouble;
  CopyText(name, newName);
  CopyText(label, newLabel);
  CopyText(group, newGroup);
  minimum = newMinimum;
  // This keeps the range at least one step wide: minimum 0, maximum 0 and step 0.5 give a maximum
  // of 0.5.
  maximum = std::max(newMaximum, newMinimum + newStep);
  step = newStep;
  defaultValue = newDefault;
  flags = newFlags;
  unit = newUnit;
  displayFunc = std::move(newDisplayFunc);
  displayPrecision = DecimalPlaces(step);
  // Constrain reads the flags, range and step, so it must run after they are set.
  currentValue.store(Constrain(newDefault), std::memory_order_relaxed);
  shape = newShape.Clone();
  // Init runs last, so the shape sees the finished range.
  shape->Init(*this);
}

void IParam::SetupInt(const char* newName, int newDefault, int newMinimum, int newMaximum, const char* newLabel,
                      int newFlags, const char* newGroup) {
  if (type == kTypeNone) type = kTypeInt;
  SetupDouble(newName, newDefault, newMinimum, newMaximum, 1.0, newLabel, newFlags | kFlagStepped, newGroup,
              ShapeLinear(), kUnitCustom, nullptr);
}

void IParam::AddValueText(double value, const char* text) {
  DisplayText entry{value, {}};
  CopyText(entry.text, text);
  displayTexts.push_back(entry);
}

double IParam::Constrain(double value) const {
  // Rounding counts whole steps from the minimum: minimum 0, step 0.25 and value 0.3 give 0.25.
  if (GetStepped()) value = minimum + std::round((value - minimum) / step) * step;
  if (value < minimum) return minimum;
  if (value > maximum) return maximum;
  return value;
}

double IParam::ToNormalized(double value) const {
  return std::clamp(shape->ValueToNormalized(Constrain(value), *this), 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const {
  return Constrain(shape->NormalizedToValue(std::clamp(normalized, 0.0, 1.0), *this));
}

const char* IParam::GetDisplayText(double value) const {
  // Values are matched exactly, and the first of any duplicate values wins.
  for (const DisplayText& entry : displayTexts)
    if (entry.value == value) return entry.text;
  return nullptr;
}

std::string IParam::GetDisplay(double value) const {
  if (const char* text = GetDisplayText(value)) return text;
  if (displayFunc) {
    std::string display;
    displayFunc(value, display);
    return display;
  }
  char number[64];
  // A display precision of 2 shows 0.5 as "0.50".
  std::snprintf(number, sizeof number, "%.*f", displayPrecision, value);
  return number;
}

}  // namespace iplug
