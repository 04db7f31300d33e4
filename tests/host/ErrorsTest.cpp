// What goes wrong: one line on stderr naming the problem, exit status 2 for a wrong command line (a bad
// coordinate among them) and 1 for everything else, and never an output file, whole or half-written.
#include <fstream>

#include "tests/host/HostFixture.h"

namespace {

// Gives every error case the same folder: a stereo noise file, a three-channel one, a text file
// that is neither audio nor module, and an empty subfolder. The resulting listing is recorded so
// each case can check that nothing was added or removed.
class HostErrorsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    WriteAudio(folder / "stereo.wav", Noise(2, 2000, 1));
    WriteAudio(folder / "three.wav", Noise(3, 2000, 2));
    std::ofstream(folder / "notes.txt") << "not audio, not a module\n";
    std::filesystem::create_directory(folder / "folder");
    // This listing is taken after every input exists. Any output a failing run leaves, whole or
    // partial, then shows up as an extra name in Files().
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
  // The module path is held in a string so the lambda can insert it beside the other arguments.
  const std::string module = KAVR_MODULE;
  // The editor's gestures and settings, with both of its outputs asked for.
  auto editor = [&module](std::vector<std::string> options) {
    // The outputs go in front of the case's options, so a gesture option such as a bare --click
    // really is last on the line, as the case built from it needs.
    options.insert(options.begin(), {"editor", module, "--png", "out.png", "--state-out", "out.chunk"});
    return options;
  };
  // Status 2 is for faults in the command line itself: names, values, frames, block sizes,
  // coordinates, gesture fields and options. Status 1 is for modules, audio, state files and
  // outputs that cannot be loaded, read or written. Bounds follow the inputs: stereo.wav has 2000
  // frames, so 1999 is the last frame a change may use. The editor is 259 x 658 points, so X must
  // stay below 259 and Y below 658, even after a resize drag, which moves only the scale. Messages
  // are matched as substrings.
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
       2,
       "no parameter is named Drive"},
      {"a value that is not a number",
       {"process", module, "stereo.wav", "out.wav", "--set", "Level=loud"},
       2,
       "the value of Level is not a number"},
      {"an infinite value",
       {"process", module, "stereo.wav", "out.wav", "--set", "Level=inf"},
       2,
       "--set Level=inf: the value of Level is not a finite number"},
      {"a value beyond the range of a double",
       {"process", module, "stereo.wav", "out.wav", "--set", "Level=1e400"},
       2,
       "the value of Level is not a finite number"},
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
      // Every output is prepared before the work: none is written when one cannot be.
      {"a state output into a missing folder",
       {"process", module, "stereo.wav", "out.wav", "--state-out", "missing/out.chunk"},
       1,
       "cannot write missing/out.chunk"},
      {"a state output that is a folder",
       {"process", module, "stereo.wav", "out.wav", "--state-out", "folder"},
       1,
       "cannot write folder: it is a folder"},
      {"an output that is a folder",
       {"process", module, "stereo.wav", "folder"},
       1,
       "cannot write folder: it is a folder"},
      {"an editor's state output that is a folder",
       {"editor", module, "--png", "out.png", "--state-out", "folder"},
       1,
       "cannot write folder: it is a folder"},
      {"a picture without a name", {"editor", module, "--png", ""}, 2, "--png needs a file name"},
      {"a state output without a name", {"state", module, "--out", ""}, 2, "--out needs a file name"},
      {"a change at a negative frame",
       {"process", module, "stereo.wav", "out.wav", "--change", "-1", "Level=3"},
       2,
       "--change -1 Level=3: FRAME must be a whole number of frames from 0"},
      {"a change at part of a frame",
       {"process", module, "stereo.wav", "out.wav", "--change", "1.5", "Level=3"},
       2,
       "FRAME must be a whole number"},
      {"a change at no number",
       {"process", module, "stereo.wav", "out.wav", "--change", "x", "Level=3"},
       2,
       "FRAME must be a whole number"},
      {"a change past the end of the file",
       {"process", module, "stereo.wav", "out.wav", "--change", "2000", "Level=3"},
       2,
       "frame 2000 is past the end of stereo.wav, which has 2000 frames"},
      {"a change without its setting",
       {"process", module, "stereo.wav", "out.wav", "--change", "10"},
       2,
       "--change needs FRAME NAME=VALUE"},
      {"a change without a value",
       {"process", module, "stereo.wav", "out.wav", "--change", "10", "Level"},
       2,
       "expected NAME=VALUE"},
      {"a change to a value that is not a number",
       {"process", module, "stereo.wav", "out.wav", "--change", "10", "Level=loud"},
       2,
       "the value of Level is not a number"},
      {"a change to an infinite value",
       {"process", module, "stereo.wav", "out.wav", "--change", "10", "Level=-inf"},
       2,
       "the value of Level is not a finite number"},
      {"a change of no parameter",
       {"process", module, "stereo.wav", "out.wav", "--change", "10", "Drive=3"},
       2,
       "no parameter is named Drive"},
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
      {"a coordinate that is not a number", editor({"--click", "10,x"}), 2,
       "--click 10,x: Y is not a number"},
      {"a coordinate beyond the range of a double", editor({"--click", "1e999,10"}), 2,
       "--click 1e999,10: X is not a finite number"},
      {"a negative coordinate", editor({"--double-click", "-1,10"}), 2,
       "--double-click -1,10: X is negative"},
      {"a point right of the editor", editor({"--click", "259,10"}), 2,
       "--click 259,10: outside the editor, which is 259 x 658 points"},
      {"a point below the editor", editor({"--right-click", "10,658"}), 2, "--right-click 10,658: outside"},
      // Its scale changes, its size in points does not.
      {"a point right of the editor after a resize",
       editor({"--resize-drag", "250,650,-60,-150", "--click", "259,10"}), 2,
       "--click 259,10: outside the editor, which is 259 x 658 points"},
      {"a point outside the editor after a gesture that played",
       editor({"--click", "128,31", "--click", "300,10"}), 2, "--click 300,10: outside the editor"},
      {"a drag without its distance", editor({"--drag", "129,458"}), 2, "expected X,Y,DY[,shift]"},
      {"a drag with a modifier it does not know", editor({"--drag", "129,458,10,ctrl"}), 2, "X,Y,DY[,shift]"},
      {"a resize drag without its vertical distance", editor({"--resize-drag", "250,650,10"}), 2,
       "expected X,Y,DX,DY"},
      {"part of a wheel notch", editor({"--wheel", "168,198,0.5"}), 2, "NOTCHES must be a whole number"},
      {"a drag farther than any pointer goes", editor({"--drag", "129,458,5e37"}), 2,
       "--drag 129,458,5e37: DY must be a distance from -100000 to 100000 points"},
      {"a resize drag farther than any pointer goes", editor({"--resize-drag", "250,650,-2e5,10"}), 2,
       "DX must be a distance from -100000 to 100000 points"},
      // Last on the line: an option followed by another takes it as its value.
      {"a click without its point", editor({"--click"}), 2, "--click needs X,Y"},
      {"an option the editor does not have", editor({"--tap", "128,31"}), 2, "editor has no option --tap"},
      {"an option of another command", editor({"--block", "64"}), 2, "editor has no option --block"},
      {"a negative screen scale", editor({"--screen-scale", "-1"}), 2, "--screen-scale -1"},
      {"a screen scale that is not a number", editor({"--screen-scale", "big"}), 2, "--screen-scale big"},
      {"an editor without its module", {"editor"}, 2, "editor takes MODULE"},
      {"a setting of no parameter before the editor opens", editor({"--set", "Drive=3"}), 2,
       "no parameter is named Drive"},
      {"a state setting of no parameter",
       {"state", module, "--out", "out.chunk", "--set", "Drive=3"},
       2,
       "no parameter is named Drive"},
      {"a picture into a full device",
       {"editor", module, "--png", "/dev/full"},
       1,
       "cannot write /dev/full: No space left on device"},
      {"a picture into a missing folder",
       {"editor", module, "--state-out", "out.chunk", "--png", "missing/out.png"},
       1,
       "cannot write missing/out.png"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is one run of the host against the same folder. The output names the cases use do
    // not exist beforehand, so any that appears breaks the listing check.
    const HostRun run = Run(c.args);
    EXPECT_EQ(run.status, c.status);
    const std::vector<std::string> lines = Lines(run.err);
    // There must be exactly one line on stderr, so a second message or a usage text fails the
    // case. The assert also keeps lines[0] in bounds.
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_TRUE(lines[0].starts_with("aaxhost: ")) << lines[0];
    // The expected text may be any part of the line after the prefix, so cases can leave out the
    // command-line echo some messages begin with.
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    // A failure writes nothing to stdout, not even part of a table or a description.
    EXPECT_EQ(run.out, "");
    // The folder must list exactly what SetUp made: no output left behind, and no input removed.
    EXPECT_EQ(Files(), inputs);
  }
}

// An output that already exists must survive a failed run. The unwritable state output has to be
// found before out.wav is opened, or its earlier bytes would be truncated or replaced.
TEST_F(HostErrorsTest, AFailedRunLeavesAnEarlierOutputAsItWas) {
  // The earlier content is plain text rather than audio, so any rewrite by the host, even of valid
  // audio, would change the bytes compared below.
  std::ofstream(folder / "out.wav") << "an earlier result";
  const HostRun run =
      Run({"process", KAVR_MODULE, "stereo.wav", "out.wav", "--state-out", "missing/out.chunk"});
  EXPECT_EQ(run.status, 1);
  const std::vector<uint8_t> bytes = ReadBytes(folder / "out.wav");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "an earlier result");
}

}  // namespace
