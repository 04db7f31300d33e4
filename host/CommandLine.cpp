/*
 * Turns the arguments after a command's name into a CommandLine by looking each --flag up in one
 * table, kOptions, whose rows give the value's name, whether the option may repeat and the
 * function that parses its value into the CommandLine. ParseCommandLine takes only the options the
 * CommandEntry lists as required or optional and keeps every other argument as a positional. It
 * checks the count of positionals and the required options only once every argument has been read.
 * UsageText builds its text from the same two tables, so a new option needs its Option, its row in
 * kOptions and a place in a command's lists. Every number goes through ParseNumber, which refuses
 * anything but one finite number.
 */
#include "host/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/HostError.h"
#include "host/SampleRates.h"

namespace {

// The largest --block, 1 << 20 = 1048576 frames; the check against it also keeps the cast to int
// in ApplyBlock in range.
constexpr int kMaxBlockFrames = 1 << 20;
// Beyond any display; the bound keeps the editor's surface within memory.
constexpr double kMaxScreenScale = 4.0;

// Cuts the C locale's whitespace from both ends; text made only of whitespace gives the empty
// string. For " 4 " first is 1 and the last non-space is at 2, so the length is 2 - 1 + 1 = 1 and
// the result is "4".
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\n\v\f\r") - first + 1);
}

// NAME=VALUE, spaces around either part ignored.
ParameterSetting ParseSetting(const std::string& flag, const std::string& text) {
  // Without an '=', equals is npos and substr(0, npos) takes the whole text as the name; the check
  // below then refuses it, as it refuses "=5", whose name is empty.
  const size_t equals = text.find('=');
  const std::string name = Trimmed(text.substr(0, equals));
  if (name.empty() || equals == std::string::npos)
    throw UsageError(flag + " " + text + ": expected NAME=VALUE");
  // The value is everything after the first '=', so "a=b=1" gives the name "a" and the value
  // "b=1", which ParseNumber refuses.
  const double value = ParseNumber(text.substr(equals + 1));
  // NaN is ParseNumber's only way of refusing, so NumberProblem reads the text again to tell an
  // infinity apart from text that is not a number.
  if (std::isnan(value))
    throw UsageError(flag + " " + text + ": the value of " + name + " is " +
                     NumberProblem(text.substr(equals + 1)));
  return {name, value};
}

void ApplySet(CommandLine& line, const std::string& text) {
  line.settings.push_back(ParseSetting("--set", text));
}

void ApplyChange(CommandLine& line, const std::string& frameText, const std::string& setting) {
  const std::string given = "--change " + frameText + " " + setting;
  const double frame = ParseNumber(frameText);
  // Written as a negated test so that NaN, for which every comparison is false, is refused too.
  // 9.2e18 lies below INT64_MAX (about 9.22e18), so the cast to int64_t below stays in range.
  if (!(frame >= 0 && frame == std::floor(frame) && frame < 9.2e18))
    throw UsageError(given + ": FRAME must be a whole number of frames from 0");
  const ParameterChange change{int64_t(frame), ParseSetting("--change", setting)};
  // upper_bound finds the first change at a later frame, so the new change goes after every change
  // at its own frame and the list stays sorted by frame. Changes given at frames 100, 50, 100 end
  // up as 50, the first 100, then the second 100.
  const auto later = std::upper_bound(line.changes.begin(), line.changes.end(), change.frame,
                                      [](int64_t f, const ParameterChange& c) { return f < c.frame; });
  line.changes.insert(later, change);
}

// A file name; an empty one would name nothing.
void ApplyFile(std::string_view flag, std::string& field, const std::string& text) {
  if (text.empty()) throw UsageError(std::string(flag) + " needs a file name");
  field = text;
}

void ApplyBlock(CommandLine& line, const std::string& text) {
  const double frames = ParseNumber(text);
  // Refuses NaN, fractions and anything outside 1 to 1048576 in one test, since NaN fails every
  // comparison.
  if (!(frames >= 1 && frames <= kMaxBlockFrames && frames == std::floor(frames)))
    throw UsageError("--block " + text + ": expected a whole number of frames from 1 to " +
                     std::to_string(kMaxBlockFrames));
  line.blockFrames = int(frames);
}

// A whole number from `minimum` to `maximum`, or UsageError naming the option.
long ParseWhole(std::string_view flag, const std::string& text, long minimum, long maximum) {
  const double number = ParseNumber(text);
  // The bounds passed here (at most 65536) are exact as doubles. A NaN fails every comparison and
  // is refused, so the cast to long below only sees a whole number in range.
  if (!(number >= double(minimum) && number <= double(maximum) && number == std::floor(number)))
    throw UsageError(std::string(flag) + " " + text + ": expected a whole number from " +
                     std::to_string(minimum) + " to " + std::to_string(maximum));
  return long(number);
}

// "a,b,c" -> {"a", "b", "c"}; an empty item is an error.
std::vector<std::string> SplitList(std::string_view flag, const std::string& text) {
  // The items are not trimmed here; for numbers, ParseNumber trims them later.
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Each item runs from start to the next comma, and the last one runs to the end of the text.
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    // Refuses "1,,2", a trailing comma as in "1," and an empty text, because each of them pushes
    // an empty item.
    if (items.back().empty())
      throw UsageError(std::string(flag) + " " + text + ": expected a list like 1,2,3");
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

void ApplySeed(CommandLine& line, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  // errno is cleared first because strtoull sets it only on overflow, where it gives ERANGE for
  // anything above 18446744073709551615.
  const unsigned long long seed = std::strtoull(text.c_str(), &end, 10);
  // strtoull would skip leading spaces and take a sign (wrapping "-1" to the largest value), so
  // the first character must be a digit. *end must then be the terminator, so no text may follow
  // the number.
  if (text.empty() || text[0] < '0' || text[0] > '9' || *end != '\0' || errno == ERANGE)
    throw UsageError("--seed " + text + ": expected a whole number from 0 to 18446744073709551615");
  line.seed = seed;
}

// The largest item --block-sizes takes; ApplyBlockSizes accepts 0 as its smallest.
constexpr long kMaxValidateBlockFrames = 65536;

void ApplySampleRates(CommandLine& line, const std::string& text) {
  line.sampleRates.clear();
  for (const std::string& item : SplitList("--sample-rates", text)) {
    const double rate = ParseNumber(item);
    if (!IsAcceptedSampleRate(rate))
      throw UsageError("--sample-rates " + text + ": " + item + " is not a rate from " +
                       std::to_string(int(kMinSampleRate)) + " to " + std::to_string(int(kMaxSampleRate)) +
                       " Hz");
    line.sampleRates.push_back(rate);
  }
}

void ApplyBlockSizes(CommandLine& line, const std::string& text) {
  line.blockSizes.clear();
  for (const std::string& item : SplitList("--block-sizes", text))
    line.blockSizes.push_back(int(ParseWhole("--block-sizes", item, 0, kMaxValidateBlockFrames)));
}

void ApplyScreenScale(CommandLine& line, const std::string& text) {
  const double scale = ParseNumber(text);
  // 0 passes and stands for the display's own scale; a NaN fails both comparisons and is refused.
  if (!(scale >= 0 && scale <= kMaxScreenScale))
    throw UsageError("--screen-scale " + text + ": expected a scale above 0 and up to " +
                     std::to_string(int(kMaxScreenScale)) + ", or 0 for the display's own");
  line.screenScale = float(scale);
}

// Each gesture kind gets its own instantiation, so every gesture row of kOptions has a plain
// function pointer, while ParseGesture reads the value according to the kind.
template <GestureKind kind>
void ApplyGesture(CommandLine& line, const std::string& text) {
  line.gestures.push_back(ParseGesture(kind, text));
}

// One row per option. An option that is not repeatable may appear at most once on a command line,
// and an empty valueName marks a switch that takes no value.
struct OptionEntry {
  Option option;
  std::string_view flag;
  std::string_view valueName;  // empty for a switch
  bool repeatable;
  void (*apply)(CommandLine&, const std::string& value);
  // For an option of two values, in place of `apply`.
  void (*applyPair)(CommandLine&, const std::string& first, const std::string& second) = nullptr;
};

// The order of these rows is only the order in which a flag is searched for; the usage follows
// each command's own lists. The lambdas capture nothing, so they convert to the function pointers
// of OptionEntry.
constexpr OptionEntry kOptions[] = {
    {Option::Set, "--set", "NAME=VALUE", true, ApplySet},
    {Option::Change, "--change", "FRAME NAME=VALUE", true, nullptr, ApplyChange},
    {Option::StateIn, "--state-in", "FILE", false,
     [](CommandLine& l, const std::string& v) { ApplyFile("--state-in", l.stateIn, v); }},
    {Option::StateOut, "--state-out", "FILE", false,
     [](CommandLine& l, const std::string& v) { ApplyFile("--state-out", l.stateOut, v); }},
    {Option::Out, "--out", "FILE", false,
     [](CommandLine& l, const std::string& v) { ApplyFile("--out", l.out, v); }},
    {Option::Block, "--block", "N", false, ApplyBlock},
    {Option::Bypass, "--bypass", "", false, [](CommandLine& l, const std::string&) { l.bypass = true; }},
    {Option::NoCompensation, "--no-compensation", "", false,
     [](CommandLine& l, const std::string&) { l.compensate = false; }},
    {Option::Strictness, "--strictness", "1..10", false,
     [](CommandLine& l, const std::string& v) { l.strictness = int(ParseWhole("--strictness", v, 1, 10)); }},
    {Option::Seed, "--seed", "N", false, ApplySeed},
    {Option::SampleRates, "--sample-rates", "LIST", false, ApplySampleRates},
    {Option::BlockSizes, "--block-sizes", "LIST", false, ApplyBlockSizes},
    {Option::Repeat, "--repeat", "N", false,
     [](CommandLine& l, const std::string& v) { l.repeat = int(ParseWhole("--repeat", v, 1, 1000)); }},
    {Option::Only, "--only", "NAME", true,
     [](CommandLine& l, const std::string& v) {
       // --only repeats and each value is a list, so "--only a,b --only c" collects a, b and c in
       // that order.
       for (std::string& name : SplitList("--only", v)) l.only.push_back(std::move(name));
     }},
    {Option::SkipGui, "--skip-gui", "", false, [](CommandLine& l, const std::string&) { l.skipGui = true; }},
    {Option::Click, "--click", "X,Y", true, ApplyGesture<GestureKind::Click>},
    {Option::DoubleClick, "--double-click", "X,Y", true, ApplyGesture<GestureKind::DoubleClick>},
    {Option::RightClick, "--right-click", "X,Y", true, ApplyGesture<GestureKind::RightClick>},
    {Option::Drag, "--drag", "X,Y,DY[,shift]", true, ApplyGesture<GestureKind::Drag>},
    {Option::Wheel, "--wheel", "X,Y,NOTCHES", true, ApplyGesture<GestureKind::Wheel>},
    {Option::ResizeDrag, "--resize-drag", "X,Y,DX,DY", true, ApplyGesture<GestureKind::ResizeDrag>},
    {Option::ScreenScale, "--screen-scale", "S", false, ApplyScreenScale},
    {Option::Png, "--png", "FILE", false,
     [](CommandLine& l, const std::string& v) { ApplyFile("--png", l.png, v); }},
    {Option::Window, "--window", "", false, [](CommandLine& l, const std::string&) { l.window = true; }},
};

// The result of find_if is dereferenced without a check, so every Option a command lists must have
// a row in kOptions.
const OptionEntry& Entry(Option option) {
  return *std::find_if(std::begin(kOptions), std::end(kOptions),
                       [option](const OptionEntry& entry) { return entry.option == option; });
}

// An option is offered when the command lists it as either required or optional.
bool Offers(const CommandEntry& command, Option option) {
  return std::ranges::count(command.required, option) + std::ranges::count(command.optional, option) > 0;
}

// "--block N" for an option with a value, and just "--bypass" for a switch.
std::string OptionUsage(const OptionEntry& entry) {
  std::string text(entry.flag);
  if (!entry.valueName.empty()) text += " " + std::string(entry.valueName);
  return text;
}

}  // namespace

double ParseNumber(const std::string& given) {
  const std::string text = Trimmed(given);
  char* end = nullptr;
  // strtod must read the whole trimmed text, or the text is refused: for "1x" end stops on 'x'. A
  // "nan" that strtod reads is refused by the isfinite test.
  const double value = std::strtod(text.c_str(), &end);
  // Beyond the largest double it is infinite; below the smallest it underflows to what it rounds to.
  if (text.empty() || *end != '\0' || !std::isfinite(value)) return NAN;
  return value;
}

std::string NumberProblem(const std::string& given) {
  const std::string text = Trimmed(given);
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // Repeats ParseNumber's parse. Only a text that strtod reads to its end but that comes out
  // infinite, such as "inf" or "1e400", is called not finite.
  return !text.empty() && *end == '\0' && std::isinf(value) ? "not a finite number" : "not a number";
}

CommandLine ParseCommandLine(const CommandEntry& command, std::span<const char* const> args) {
  CommandLine line;
  std::vector<Option> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    // Any argument not starting with "--" is positional, including "-" and "-x". A value is taken
    // by index below without this test, so "--block -1" reads "-1" as the value of --block.
    if (!arg.starts_with("--")) {
      line.arguments.push_back(arg);
      continue;
    }
    // "--flag value" and "--flag=value" are the same.
    const size_t equals = arg.find('=');
    // With no '=', equals is npos and the flag is the whole argument.
    const std::string flag = arg.substr(0, equals);
    const auto entry = std::find_if(std::begin(kOptions), std::end(kOptions),
                                    [&](const OptionEntry& s) { return s.flag == flag; });
    // A flag that is in the table but not offered by this command gets the same message as an
    // unknown one.
    if (entry == std::end(kOptions) || !Offers(command, entry->option))
      throw UsageError(std::string(command.name) + " has no option " + flag);
    // seen records each option before its value is parsed, so a second use of a non-repeatable
    // option is refused even when the first one failed later.
    if (!entry->repeatable && std::ranges::count(seen, entry->option) > 0)
      throw UsageError(flag + " is given twice");
    seen.push_back(entry->option);

    std::string value;
    if (entry->valueName.empty()) {
      // "--bypass=" is refused as well, because even an empty value follows an '='.
      if (equals != std::string::npos) throw UsageError(flag + " takes no value");
    } else if (equals != std::string::npos) {
      // "--out=" gives an empty value, which each parser then refuses in its own way.
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      throw UsageError(flag + " needs " + std::string(entry->valueName));
    }
    // --change takes its first value in either form and then always the next argument as its
    // second, so "--change=100 gain=1" and "--change 100 gain=1" are the same.
    if (entry->applyPair != nullptr) {
      if (i + 1 >= args.size()) throw UsageError(flag + " needs " + std::string(entry->valueName));
      entry->applyPair(line, value, args[++i]);
    } else {
      entry->apply(line, value);
    }
  }

  // Checked only after every argument has been read, so an unknown option is reported before a
  // wrong number of positionals.
  if (line.arguments.size() != command.positionals.size()) {
    std::string expected;
    for (std::string_view name : command.positionals) expected += " " + std::string(name);
    throw UsageError(std::string(command.name) + " takes" + expected);
  }
  // Reported one at a time, in the order of the command's required list.
  for (Option option : command.required)
    if (std::ranges::count(seen, option) == 0)
      throw UsageError(std::string(command.name) + " needs " + OptionUsage(Entry(option)));
  return line;
}

std::string UsageText(std::span<const CommandEntry> commands) {
  std::string text;
  for (const CommandEntry& command : commands) {
    // "usage: " and the seven spaces have the same width, so the following commands line up under
    // the first.
    text += text.empty() ? "usage: aaxhost " : "       aaxhost ";
    text += command.name;
    for (std::string_view name : command.positionals) text += " " + std::string(name);
    for (Option option : command.required) text += " " + OptionUsage(Entry(option));
    for (Option option : command.optional) {
      const OptionEntry& entry = Entry(option);
      // A repeatable option gets "..." after its brackets, as in "[--set NAME=VALUE]...".
      text += " [" + OptionUsage(entry) + "]" + (entry.repeatable ? "..." : "");
    }
    text += "\n";
  }
  return text;
}
