// `aaxhost validate` as a user runs it: each test finds the fault it is aimed at in a module that carries
// it, the module itself passes, and a wrong command line is refused.
#include <string>
#include <vector>

#include "tests/host/HostFixture.h"

namespace {

// Prefixes the directory that the FAULT_MODULES macro gives, then adds the module's name and the
// .aaxplugin ending.
std::string FaultModule(const std::string& name) {
  return std::string(FAULT_MODULES) + "/" + name + ".aaxplugin";
}

// The result line of a test, or an empty text.
std::string ResultLine(const HostRun& run, const std::string& test) {
  // The leading space and the trailing colon keep a test name from matching inside a longer name.
  // The first matching line is returned.
  for (const std::string& line : Lines(run.out))
    if (line.find(" " + test + ": ") != std::string::npos) return line;
  return "";
}

using ValidateTest = HostTest;

// Each module changes one behaviour of the plug-in. BypassesEarly appears twice because both the
// latency and the bypass tests must catch it.
TEST_F(ValidateTest, EachTestFindsTheFaultItIsAimedAt) {
  const struct {
    const char* module;
    const char* test;
    const char* finding;
  } cases[] = {
      {"RenderAllocates", "realtime-safety", "operator new(64 bytes)"},
      {"RenderLocks", "realtime-safety", "pthread_mutex_lock"},
      {"PassesNonFinite", "bad-input", "samples not finite"},
      {"BypassesEarly", "latency",
       "through the master bypass with oversampling on, the impulse does not come"},
      {"BypassesEarly", "bypass", "the master bypass on: the input does not pass 64 frames late"},
      {"ReportsOneMore", "latency", "latency reports for one mode"},
      {"ReadsPastChunk", "state", "read outside its data"},
      {"LeaksAtLoad", "open-close", "heap bytes more after 40 loads and unloads"},
      {"ChangesLocale", "editor", "opening the editor set the locale to C"},
      {"CannotBypass", "description", "component's can bypass is 0, not 1"},
  };
  for (const auto& fault : cases) {
    // --only limits the run to one test, so the summary must count exactly one failure. The fixed
    // seed keeps every run the same.
    const HostRun run = Run({"validate", FaultModule(fault.module), "--only", fault.test, "--seed", "1"});
    EXPECT_NE(run.status, 0) << fault.module << "\n" << run.out << run.err;
    // In a sanitizer build the sanitizer may be first to see an over-read or a leak, and ends the run.
    if (run.err.find("Sanitizer") != std::string::npos) continue;
    // Status 1 means the tests ran and one failed. It is set apart from 2, which marks a refused
    // command line.
    EXPECT_EQ(run.status, 1) << fault.module;
    const std::string line = ResultLine(run, fault.test);
    // The line must start with FAIL and carry the finding expected of this module.
    EXPECT_TRUE(line.starts_with("FAIL ")) << fault.module << ": " << line;
    EXPECT_NE(line.find(fault.finding), std::string::npos) << fault.module << ": " << line;
    EXPECT_EQ(Lines(run.out).back(), "validate: 0 passed, 1 failed") << fault.module;
  }
}

TEST_F(ValidateTest, TheModuleItselfPassesWithTheSeedPrintedFirstAndTheCountLast) {
  const HostRun run = Run({"validate", KAVR_MODULE, "--strictness", "3", "--seed", "7", "--skip-gui",
                           "--sample-rates", "44100,96000"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u);
  // The first line names the strictness and the seed. The last line must count every PASS and FAIL
  // line in between.
  EXPECT_NE(lines.front().find("strictness 3, seed 7"), std::string::npos) << lines.front();
  int results = 0;
  // Each bool adds 0 or 1, so a line counts at most once.
  for (const std::string& line : lines) results += line.starts_with("PASS ") + line.starts_with("FAIL ");
  EXPECT_EQ(lines.back(), "validate: " + std::to_string(results) + " passed, 0 failed");
  EXPECT_GE(results, 6);
}

// Rates at the ends of the accepted range, where time constants counted in samples are longest in seconds
// (bad-input) or an impulse's largest sample moves by a frame (latency).
TEST_F(ValidateTest, TheModulePassesAtEveryRateItAccepts) {
  // Strictness 10 is the top of the accepted range, and 123456.5 shows that a rate may have a
  // fraction.
  const HostRun run = Run({"validate", KAVR_MODULE, "--only", "latency,bad-input", "--seed", "1",
                           "--strictness", "10", "--sample-rates", "8000,11025,123456.5,768000"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(Lines(run.out).back(), "validate: 2 passed, 0 failed") << run.out;
}

TEST_F(ValidateTest, EmptyBlocksAloneStillAdvanceTheRun) {
  // A block size of 0 gives only empty blocks, yet the test must still finish and pass.
  const HostRun run = Run({"validate", KAVR_MODULE, "--only", "audio-processing", "--block-sizes", "0",
                           "--sample-rates", "48000", "--seed", "3"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(ResultLine(run, "audio-processing").starts_with("PASS ")) << run.out;
}

// The seed gives the same numbers to a test run alone; the time it took is all that may differ.
TEST_F(ValidateTest, OneTestWithASeedRepeatsItsFindings) {
  std::string lines[2];
  for (std::string& line : lines) {
    const HostRun run =
        Run({"validate", KAVR_MODULE, "--only", "bad-input", "--seed", "11", "--sample-rates", "44100"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    line = ResultLine(run, "bad-input");
    // Cuts from the last " [" on, the time taken, which may differ between runs. With no " ["
    // rfind gives npos and substr keeps the whole line.
    line = line.substr(0, line.rfind(" ["));
  }
  // A missing result line would be empty in both runs and compare equal, so emptiness is ruled out
  // first.
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[0], lines[1]);
}

TEST_F(ValidateTest, RepetitionsRunTheTestsAgainWithTheNextSeeds) {
  const HostRun run =
      Run({"validate", KAVR_MODULE, "--only", "description,latency", "--repeat", "2", "--seed", "41"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string out = run.out;
  // Each repetition takes the next seed, 41 then 42. Two tests over two repetitions give four
  // passes.
  EXPECT_NE(out.find("repetition 1 of 2, seed 41\n"), std::string::npos) << out;
  EXPECT_NE(out.find("repetition 2 of 2, seed 42\n"), std::string::npos) << out;
  EXPECT_EQ(Lines(out).back(), "validate: 4 passed, 0 failed");
}

TEST_F(ValidateTest, WithoutTheEditorItsTestIsSkippedAndCountedApart) {
  const HostRun run = Run({"validate", KAVR_MODULE, "--only", "editor", "--skip-gui"});
  EXPECT_EQ(run.status, 0);
  // The skip carries --skip-gui as its reason, and the summary counts it apart from passes and
  // failures.
  EXPECT_TRUE(ResultLine(run, "editor").starts_with("SKIP editor: --skip-gui")) << run.out;
  EXPECT_EQ(Lines(run.out).back(), "validate: 0 passed, 0 failed, 1 skipped");
}

// Each message names the option and the offending value. For a list it names only the bad entry,
// as -1 from 64,-1.
TEST_F(ValidateTest, AWrongCommandLineIsRefusedWithItsReason) {
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--only", "drive"}, "--only drive: no such test (the tests are open-close,"},
      {{"--strictness", "11"}, "--strictness 11: expected a whole number from 1 to 10"},
      {{"--strictness", "2.5"}, "--strictness 2.5: expected a whole number from 1 to 10"},
      {{"--sample-rates", "44100,,48000"}, "expected a list like 1,2,3"},
      {{"--sample-rates", "100"}, "100 is not a rate from 8000 to 768000 Hz"},
      {{"--block-sizes", "64,-1"}, "--block-sizes -1: expected a whole number from 0 to 65536"},
      {{"--seed", "-3"}, "--seed -3: expected a whole number"},
      {{"--repeat", "0"}, "--repeat 0: expected a whole number from 1 to 1000"},
      {{"--skip-gui=yes"}, "--skip-gui takes no value"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"validate", KAVR_MODULE};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostRun run = Run(args);
    // Status 2 marks a refused command line. The reason goes to err and out stays empty, so no
    // test ran.
    EXPECT_EQ(run.status, 2) << c.options[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.options[0];
  }
}

}  // namespace
