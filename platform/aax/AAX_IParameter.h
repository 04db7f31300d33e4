// A host parameter as the host sees it: identifier, name, type, range, default, taper and display.
#pragma once

#include <cstddef>

#include "platform/aax/AAX.h"

enum class AAX_EParameterType : int32_t { Bool, Integer, Double };

class AAX_IParameter {
 public:
  virtual ~AAX_IParameter() = default;

  virtual const char* Identifier() const = 0;
  virtual const char* Name() const = 0;
  virtual AAX_EParameterType Type() const = 0;
  virtual double Minimum() const = 0;                     // real value
  virtual double Maximum() const = 0;                     // real value
  virtual double DefaultValue() const = 0;                // real value
  virtual const char* TaperDescription() const = 0;       // "linear", or "power curve 0.17", ...
  virtual double NormalizedToReal(double normalized) const = 0;
  virtual double RealToNormalized(double real) const = 0;
  virtual double GetNormalizedValue() const = 0;
  // The display of a real value, with the unit label when the parameter has one.
  virtual void FormatValue(double real, char* text, size_t size) const = 0;
};
