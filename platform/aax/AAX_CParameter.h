// The SDK's host-parameter record: what the framework registers for each plug-in parameter that the
// host may automate. The value is stored normalised and shared between threads.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/aax/AAX_IParameter.h"

// Converts between a parameter's normalised position and its real value.
class AAX_ITaperDelegate {
 public:
  virtual ~AAX_ITaperDelegate() = default;
  virtual double NormalizedToReal(double normalized) const = 0;
  virtual double RealToNormalized(double real) const = 0;
  // The text that AAX_CParameter::TaperDescription passes on to the host.
  virtual const char* Description() const = 0;
};

class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate {
 public:
  // The bounds are the real range mapped onto 0 to 1; this delegate does no clamping of its own.
  AAX_CLinearTaperDelegate(double minimum, double maximum) : minimum(minimum), maximum(maximum) {}
  double NormalizedToReal(double normalized) const override;
  double RealToNormalized(double real) const override;
  const char* Description() const override { return "linear"; }

 private:
  double minimum;
  double maximum;
};

// Keeps its own minimum and maximum for clamping real values, separate from the bounds held by its
// taper.
class AAX_CParameter final : public AAX_IParameter {
 public:
  AAX_CParameter(std::string identifier, std::string name, AAX_EParameterType type, double minimum, double maximum,
                 double defaultValue, std::unique_ptr<AAX_ITaperDelegate> taper, std::string label, int precision);

  const char* Identifier() const override { return identifier.c_str(); }
  const char* Name() const override { return name.c_str(); }
  AAX_EParameterType Type() const override { return type; }
  double Minimum() const override { return minimum; }
  double Maximum() const override { return maximum; }
  double DefaultValue() const override { return defaultValue; }
  const char* TaperDescription() const override { return taper->Description(); }
  double NormalizedToReal(double normalized) const override;
  double RealToNormalized(double real) const override;
  // The relaxed load makes only this value atomic; it orders no other memory between threads.
  double GetNormalizedValue() const override { return normalizedValue.load(std::memory_order_relaxed); }
  void FormatValue(double real, char* text, size_t size) const override;

  // Any thread: one whole store.
  void SetNormalizedValue(double normalized) { normalizedValue.store(normalized, std::memory_order_relaxed); }

 private:
  std::string identifier;
  std::string name;
  AAX_EParameterType type;
  double minimum;
  double maximum;
  double defaultValue;
  // Dereferenced without a null check, here and in the constructor, so a parameter needs a
  // non-null taper.
  std::unique_ptr<AAX_ITaperDelegate> taper;
  std::string label;
  // The number of decimals FormatValue prints.
  int precision;
  // SetNormalizedValue stores whatever it is given, without clamping to 0 to 1.
  std::atomic<double> normalizedValue;
};
