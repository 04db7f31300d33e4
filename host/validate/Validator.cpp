// `aaxhost validate`: the tests of the table, each through the module's exports alone, one line each.
#include "host/validate/Validator.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "host/Commands.h"
#include "host/HostError.h"

namespace {

// Used when the command line names no sample rates or no block sizes.
constexpr double kDefaultSampleRates[] = {44100, 48000, 88200, 96000, 192000};
constexpr int kDefaultBlockSizes[] = {1, 32, 64, 500, 512, 1024, 4096};

// Tests run in this order; the number is the lowest strictness that runs a test, unless --only
// names it.
const ValidatorTest kTests[] = {
    {"open-close", 1, OpenColdAndWarm},
    {"description", 1, DescriptionAndParameters},
    {"state", 2, State},
    {"audio-processing", 3, AudioProcessing},
    {"latency", 3, Latency},
    {"bypass", 3, BypassAndProcessingSwitch},
    {"bad-input", 4, BadInput},
    {"realtime-safety", 4, RealtimeSafety},
    {"automation", 5, Automation},
    {"editor", 5, Editor},
    {"parameter-threads", 6, ParameterThreads},
};

// FNV-1a: a test's own seed from its name.
uint64_t NameHash(const char* name) {
  // FNV-1a 64-bit: start from the offset basis, then for each byte XOR it in and multiply by the
  // FNV prime, wrapping modulo 2^64; the uint8_t cast keeps bytes above 127 from sign-extending.
  uint64_t hash = 14695981039346656037ull;
  for (const char* c = name; *c != '\0'; ++c) hash = (hash ^ uint8_t(*c)) * 1099511628211ull;
  return hash;
}

const char* KindWord(Outcome::Kind kind) {
  switch (kind) {
    case Outcome::Kind::Pass:
      return "PASS";
    case Outcome::Kind::Fail:
      return "FAIL";
    case Outcome::Kind::Skip:
      return "SKIP";
  }
  // Reached only with a value outside the three enumerators.
  return "?";
}

bool Selected(const ValidatorTest& test, const CommandLine& line) {
  // --only overrides strictness: a named test runs at any strictness, and an unnamed one never
  // runs.
  if (line.only.empty()) return test.strictness <= line.strictness;
  for (const std::string& name : line.only)
    if (name == test.name) return true;
  return false;
}

void CheckNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    bool known = false;
    std::string all;
    for (const ValidatorTest& test : kTests) {
      known = known || name == test.name;
      all += (all.empty() ? "" : ", ") + std::string(test.name);
    }
    // Unknown names fail before any module is loaded, and the message lists every test in table
    // order; repeated names are accepted.
    if (!known) throw UsageError("--only " + name + ": no such test (the tests are " + all + ")");
  }
}

}  // namespace

Outcome Pass(std::string reason) {
  return {Outcome::Kind::Pass, std::move(reason)};
}

Outcome Skip(std::string reason) {
  return {Outcome::Kind::Skip, std::move(reason)};
}

void Problems::Add(std::string problem) {
  // Only the first problem's text is kept; later ones only raise count.
  if (count++ == 0) first = std::move(problem);
}

Outcome Problems::Result(std::string passReason) const {
  if (count == 0) return Pass(std::move(passReason));
  // e.g. three problems give the first text followed by " (and 2 more)".
  return {Outcome::Kind::Fail, first + (count > 1 ? " (and " + std::to_string(count - 1) + " more)" : "")};
}

// Holds references to the path, settings and shared module pointer, so all three must outlive the
// context; RunValidate keeps them alive for the whole repetition.
TestContext::TestContext(const std::string& path, const ValidateSettings& validateSettings, uint64_t testSeed,
                         std::unique_ptr<Module>& module)
    : modulePath(path), settings(validateSettings), random(testSeed), sharedModule(module) {}

const Module& TestContext::SharedModule() {
  // The unique_ptr belongs to RunValidate's repetition, so later tests in it reuse this module.
  if (sharedModule == nullptr) sharedModule = std::make_unique<Module>(modulePath);
  return *sharedModule;
}

double TestContext::Uniform(double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

int64_t TestContext::Whole(int64_t low, int64_t high) {
  return std::uniform_int_distribution<int64_t>(low, high)(random);
}

std::span<const ValidatorTest> ValidatorTests() {
  return kTests;
}

int RunValidate(const CommandLine& line) {
  CheckNames(line.only);
  // Without --seed a random seed is drawn and printed below, so the run can be repeated with the
  // same numbers.
  ValidateSettings settings{line.strictness, line.seed.value_or(std::random_device()()), line.sampleRates,
                            line.blockSizes, line.skipGui};
  if (settings.sampleRates.empty())
    settings.sampleRates.assign(std::begin(kDefaultSampleRates), std::end(kDefaultSampleRates));
  if (settings.blockSizes.empty())
    settings.blockSizes.assign(std::begin(kDefaultBlockSizes), std::end(kDefaultBlockSizes));
  // arguments must hold at least one entry, the module's path.
  const std::string& path = line.arguments[0];

  std::printf("validate: %s, strictness %d, seed %llu\n", path.c_str(), settings.strictness,
              static_cast<unsigned long long>(settings.seed));
  // Flushed after each line so progress shows while long tests run, even when output is piped.
  std::fflush(stdout);
  int passed = 0, failed = 0, skipped = 0;
  for (int repetition = 0; repetition < line.repeat; ++repetition) {
    // Each repetition shifts the seed by one, e.g. seed 7 with --repeat 3 uses 7, 8 and 9; the XOR
    // with the name hash then gives each test its own seed.
    const uint64_t seed = settings.seed + uint64_t(repetition);
    if (line.repeat > 1)
      std::printf("repetition %d of %d, seed %llu\n", repetition + 1, line.repeat,
                  static_cast<unsigned long long>(seed));
    // Loaded by the first test that needs it, unloaded at the end of the repetition, so that the first
    // test of each repetition meets the module unloaded.
    std::unique_ptr<Module> shared;
    for (const ValidatorTest& test : kTests) {
      if (!Selected(test, line)) continue;
      TestContext context(path, settings, seed ^ NameHash(test.name), shared);
      const auto start = std::chrono::steady_clock::now();
      // Replaced either by the test's outcome or by the message of a caught exception.
      Outcome outcome{Outcome::Kind::Fail, ""};
      try {
        outcome = test.run(context);
      } catch (const std::exception& error) {  // HostError, and whatever the standard library throws
        outcome = {Outcome::Kind::Fail, error.what()};
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%s %s: %s [%.1f s]\n", KindWord(outcome.kind), test.name, outcome.reason.c_str(), seconds);
      std::fflush(stdout);
      // Counts add up over all repetitions; one failure anywhere makes the exit status 1.
      passed += outcome.kind == Outcome::Kind::Pass;
      failed += outcome.kind == Outcome::Kind::Fail;
      skipped += outcome.kind == Outcome::Kind::Skip;
    }
  }
  if (skipped > 0)
    std::printf("validate: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
  else
    std::printf("validate: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
