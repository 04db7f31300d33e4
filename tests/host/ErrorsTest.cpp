// What goes wrong: one line on stderr naming the problem, exit status 2 for a wrong command line and 1
// for everything else, and never an output file, whole or half-written.
#include <fstream>

#include "tests/host/HostFixture.h"

namespace {

class HostErrorsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    WriteAudio(folder / "stereo.wav", Noise(2, 2000, 1));
    WriteAudio(folder / "three.wav", Noise(3, 2000, 2));
    std::ofstream(folder / "notes.txt") << "not audio, not a module\n";
    std::filesystem::create_directory(folder / "folder");
    inputs = Files();
  }
  std::vector<std::string> inputs;
};

TEST_F(HostErrorsTest, EachFailureNamesItsProblemExitsWithItsStatusAndLeavesNoOutput) {
  struct ErrorCase {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const std::string module = KAVR_MODULE;
  const ErrorCase cases[] = {
      {"a module that does not exist",
       {"process", "missing.aaxplugin", "stereo.wav", "out.wav"},
       1,
       "cannot load module missing.aaxplugin"},
      {"a file that is no module",
       {"process", "notes.txt", "stereo.wav", "out.wav"},
       1,
       "cannot load module notes.txt"},
      {"a library without the entry points",
       {"process", PLAIN_LIBRARY, "stereo.wav", "out.wav"},
       1,
       "is not a plug-in module: it has no entry point"},
      {"an input that does not exist",
       {"process", module, "missing.wav", "out.wav"},
       1,
       "cannot read audio file missing.wav"},
      {"an input that is not audio",
       {"process", module, "notes.txt", "out.wav"},
       1,
       "cannot read audio file notes.txt"},
      {"an input of three channels",
       {"process", module, "three.wav", "out.wav"},
       1,
       "three.wav has 3 channels"},
      {"an output extension no format has",
       {"process", module, "stereo.wav", "out.xyz"},
       1,
       "no audio format has the extension .xyz"},
      {"an unknown parameter",
       {"process", module, "stereo.wav", "out.wav", "--set", "Drive=3"},
       1,
       "no parameter is named Drive"},
      {"a value that is not a number",
       {"process", module, "stereo.wav", "out.wav", "--set", "Level=loud"},
       2,
       "the value of Level is not a number"},
      {"a setting without a value",
       {"process", module, "stereo.wav", "out.wav", "--set", "Level"},
       2,
       "expected NAME=VALUE"},
      {"a state file that does not exist",
       {"process", module, "stereo.wav", "out.wav", "--state-in", "missing.chunk"},
       1,
       "cannot read state file missing.chunk"},
      {"a state file that is a folder",
       {"process", module, "stereo.wav", "out.wav", "--state-in", "folder"},
       1,
       "cannot read state file folder"},
      // The audio is complete by then, and still goes.
      {"a state output into a missing folder",
       {"process", module, "stereo.wav", "out.wav", "--state-out", "missing/out.chunk"},
       1,
       "cannot write missing/out.chunk"},
      {"a block of no frames", {"process", module, "stereo.wav", "out.wav", "--block", "0"}, 2, "--block 0"},
      {"a block that is not a number",
       {"process", module, "stereo.wav", "out.wav", "--block", "many"},
       2,
       "--block many"},
      {"an unknown option",
       {"process", module, "stereo.wav", "out.wav", "--drive", "3"},
       2,
       "no option --drive"},
      {"a missing argument", {"process", module, "stereo.wav"}, 2, "process takes MODULE IN OUT"},
      {"an unknown command", {"render", module}, 2, "no command render"},
      {"state without its output", {"state", module}, 2, "state needs --out FILE"},
      {"state from a state file that cannot be read",
       {"state", module, "--out", "out.wav", "--state-in", "missing"},
       1,
       "cannot read state file missing"},
      {"describe of a module that does not exist",
       {"describe", "missing.aaxplugin"},
       1,
       "cannot load module"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const HostRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("aaxhost: ")) << lines[0];
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Files(), inputs);
  }
}

TEST_F(HostErrorsTest, AFailedRunLeavesAnEarlierOutputAsItWas) {
  std::ofstream(folder / "out.wav") << "an earlier result";
  const HostRun run =
      Run({"process", KAVR_MODULE, "stereo.wav", "out.wav", "--state-out", "missing/out.chunk"});
  EXPECT_EQ(run.status, 1);
  const std::vector<uint8_t> bytes = ReadBytes(folder / "out.wav");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an earlier result");
}

}  // namespace
