// The validator's frame: the table of tests, what each test gets to work with, and how it reports.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/Module.h"

// One test's result: one line.
struct Outcome {
  enum class Kind { Pass, Fail, Skip };
  Kind kind;
  std::string reason;
};

Outcome Pass(std::string reason);
Outcome Skip(std::string reason);

// The problems one test finds: the first is reported, the others counted.
class Problems {
 public:
  void Add(std::string problem);
  bool Any() const { return count > 0; }
  // Fail with the first problem, or pass with this reason.
  Outcome Result(std::string passReason) const;

 private:
  int count = 0;
  std::string first;
};

struct ValidateSettings {
  int strictness;
  uint64_t seed;
  std::vector<double> sampleRates;
  std::vector<int> blockSizes;
  bool skipGui;
};

class TestContext {
 public:
  TestContext(const std::string& modulePath, const ValidateSettings& settings, uint64_t testSeed,
              std::unique_ptr<Module>& sharedModule);

  const std::string& ModulePath() const { return modulePath; }
  const ValidateSettings& Settings() const { return settings; }
  int Strictness() const { return settings.strictness; }
  // The module, loaded on first use and kept for the rest of the repetition's tests.
  const Module& SharedModule();
  // Seeded from the run's seed and the test's name: the same test sees the same numbers, with --only too.
  std::mt19937_64& Random() { return random; }
  // A number in [low, high).
  double Uniform(double low, double high);
  // A whole number in [low, high].
  int64_t Whole(int64_t low, int64_t high);

 private:
  const std::string& modulePath;
  const ValidateSettings& settings;
  std::mt19937_64 random;
  std::unique_ptr<Module>& sharedModule;
};

struct ValidatorTest {
  const char* name;
  int strictness;  // the lowest strictness that runs it
  Outcome (*run)(TestContext& context);
};

// The tests, in the order they run.
std::span<const ValidatorTest> ValidatorTests();

// The tests, one function each.
Outcome OpenColdAndWarm(TestContext& context);
Outcome DescriptionAndParameters(TestContext& context);
Outcome AudioProcessing(TestContext& context);
Outcome Latency(TestContext& context);
Outcome Automation(TestContext& context);
Outcome ParameterThreads(TestContext& context);
Outcome State(TestContext& context);
Outcome BypassAndProcessingSwitch(TestContext& context);
Outcome BadInput(TestContext& context);
Outcome RealtimeSafety(TestContext& context);
Outcome Editor(TestContext& context);
