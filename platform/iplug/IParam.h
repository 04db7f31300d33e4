// The framework's parameter object: type, names, range, step, shape, display texts and the current real
// value, which automation, the editor and a restore write from their own threads.
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

// Where a parameter change came from.
enum EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kUnknown };

class IParam {
 public:
  enum EParamType { kTypeNone, kTypeInt, kTypeDouble };
  enum EFlags { kFlagsNone = 0, kFlagStepped = 1 << 0 };
  enum EParamUnit { kUnitCustom = 21 };
  static constexpr int kMaxTextLength = 32;  // texts hold up to 31 characters

  using DisplayFunc = std::function<void(double, std::string&)>;

  // Converts between the real value and the normalised position 0 to 1.
  struct Shape {
    virtual ~Shape() = default;
    virtual std::unique_ptr<Shape> Clone() const = 0;
    virtual void Init(const IParam& /*param*/) {}
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
    virtual bool IsLinear() const { return false; }
    virtual double Exponent() const { return 1.0; }
  };

  struct ShapeLinear : Shape {
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapeLinear>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    bool IsLinear() const override { return true; }
  };

  // value = min + (max - min) * n^exponent
  struct ShapePowCurve : Shape {
    explicit ShapePowCurve(double exponent) : exponent(exponent) {}
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapePowCurve>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    double Exponent() const override { return exponent; }
    double exponent;
  };

  struct DisplayText {
    double value;
    char text[kMaxTextLength];
  };

  IParam();
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  // Main thread, while the plug-in is constructed.
  void SetupDouble(const char* name, double defaultValue, double minimum, double maximum, double step,
                   const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit,
                   DisplayFunc displayFunc);
  void SetupInt(const char* name, int defaultValue, int minimum, int maximum, const char* label, int flags,
                const char* group);
  void AddValueText(double value, const char* text);

  // Clamps to the range and, for a stepped parameter, rounds to a whole step. A NaN passes unchanged.
  double Constrain(double value) const;

  double ToNormalized(double value) const;
  double FromNormalized(double normalized) const;  // constrained

  // Any thread: each value is stored and loaded whole. A NaN is no value: the parameter keeps its own.
  double Value() const { return currentValue.load(std::memory_order_relaxed); }
  void Set(double value) {
    if (!std::isnan(value)) currentValue.exchange(Constrain(value), std::memory_order_relaxed);
  }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  double GetNormalized() const { return ToNormalized(Value()); }

  // The display text that belongs to exactly this value, or null.
  const char* GetDisplayText(double value) const;
  // The display text for the value, else the number at the display precision (no label).
  std::string GetDisplay(double value) const;
  std::string GetDisplay() const { return GetDisplay(Value()); }

  EParamType Type() const { return type; }
  const char* GetName() const { return name; }
  const char* GetLabel() const { return label; }
  const char* GetGroup() const { return group; }
  double GetDefault() const { return defaultValue; }
  double GetMin() const { return minimum; }
  double GetMax() const { return maximum; }
  double GetStep() const { return step; }
  int GetDisplayPrecision() const { return displayPrecision; }
  int GetFlags() const { return flags; }
  bool GetStepped() const { return (flags & kFlagStepped) != 0; }
  const Shape& GetShape() const { return *shape; }
  EParamUnit GetUnit() const { return unit; }
  const std::vector<DisplayText>& GetDisplayTexts() const { return displayTexts; }

  std::atomic<double> currentValue;

 private:
  EParamType type = kTypeNone;
  char name[kMaxTextLength] = {};
  char label[kMaxTextLength] = {};
  char group[kMaxTextLength] = {};
  double defaultValue = 0.0;
  double minimum = 0.0;
  double maximum = 1.0;
  double step = 1.0;
  int displayPrecision = 0;
  int flags = kFlagsNone;
  std::unique_ptr<Shape> shape;
  EParamUnit unit = kUnitCustom;
  DisplayFunc displayFunc;
  std::vector<DisplayText> displayTexts;
};

}  // namespace iplug
