// The command line of aaxhost: a command, its positional arguments and its options, each command and
// each option described once in a table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/EditorGesture.h"

// A host parameter by name or identifier, and a value in its own units.
struct ParameterSetting {
  std::string name;
  double value;
};

// A setting applied as automation at a frame of the input, between two blocks.
struct ParameterChange {
  int64_t frame;
  ParameterSetting setting;
};

struct CommandLine {
  std::vector<std::string> arguments;  // the positional ones, in order
  std::vector<ParameterSetting> settings;
  std::vector<ParameterChange> changes;  // in the order of their frames, and as given at one frame
  std::string stateIn;
  std::string stateOut;
  std::string out;
  int blockFrames = 512;
  bool bypass = false;
  bool compensate = true;
  std::vector<EditorGesture> gestures;  // in the order given
  float screenScale = 0.f;              // 0: the display's own
  std::string png;
  bool window = false;
  // validate
  int strictness = 5;
  std::optional<uint64_t> seed;
  std::vector<double> sampleRates;  // empty: the validator's own
  std::vector<int> blockSizes;      // empty: the validator's own
  int repeat = 1;
  std::vector<std::string> only;  // test names; empty: every test up to the strictness
  bool skipGui = false;
};

enum class Option {
  Set,
  Change,
  StateIn,
  StateOut,
  Out,
  Block,
  Bypass,
  NoCompensation,
  Click,
  DoubleClick,
  RightClick,
  Drag,
  Wheel,
  ResizeDrag,
  ScreenScale,
  Png,
  Window,
  Strictness,
  Seed,
  SampleRates,
  BlockSizes,
  Repeat,
  Only,
  SkipGui
};

struct CommandEntry {
  std::string_view name;
  std::vector<std::string_view> positionals;
  std::vector<Option> required;
  std::vector<Option> optional;
  int (*run)(const CommandLine&);  // returns the exit status; throws HostError
};

// A finite number in any of strtod's forms, the whole text but for spaces around it; NaN for anything else.
// A number too small for a double is the subnormal or the zero it rounds to.
double ParseNumber(const std::string& text);
// What is wrong with a text that ParseNumber refused: "not a finite number" for an infinity or a number
// beyond the range of a double ("inf", "1e400"), "not a number" for anything else.
std::string NumberProblem(const std::string& text);

// Throws UsageError naming what is wrong.
CommandLine ParseCommandLine(const CommandEntry& command, std::span<const char* const> args);

// One line per command, with its arguments and options.
std::string UsageText(std::span<const CommandEntry> commands);
