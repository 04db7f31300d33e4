// `describe` and `state` through the built host and module: what the module registers, the host
// parameters of an instance, and the 92-byte chunk.
#include <cstring>
#include <regex>

#include "tests/host/HostFixture.h"

namespace {

// The lines of one component's block: from its "component" line up to the next one at its depth or less.
std::vector<std::string> ComponentBlock(const std::vector<std::string>& lines, const std::string& layout) {
  // The layout is put into the pattern as it stands. "1-1" and "2-2" match themselves because a
  // dash outside brackets is literal. The heading must be the whole line: two spaces, "component",
  // one or more spaces, then the layout.
  const std::regex heading("^  component +" + layout + "$");
  std::vector<std::string> block;
  bool inside = false;
  for (const std::string& line : lines) {
    // A component's own lines are indented by four spaces or more. The first line without that
    // indent ends the block, so neither the heading nor the next component's two-space heading is
    // ever taken.
    if (inside && line.rfind("    ", 0) != 0) break;
    if (inside) block.push_back(line);
    // This is checked after the push, so the heading turns inside on without being added. If the
    // layout never appears, the block stays empty and every search in it returns false.
    if (std::regex_match(line, heading)) inside = true;
  }
  return block;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& pattern) {
  // regex_match needs the whole line to match. That is why the patterns start with " +" to take
  // the indent and end with " .*" where a value is followed by more text.
  const std::regex wanted(pattern);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return std::regex_match(l, wanted); });
}

// A parameter row: columns apart by two spaces or more.
std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  // Splitting on runs of two or more spaces keeps names such as "Master Bypass" and "power curve
  // 0.17" in one column. Submatch -1 yields the text between separators; the empty token a leading
  // indent produces is dropped.
  const std::regex separator(" {2,}");
  for (std::sregex_token_iterator it(line.begin(), line.end(), separator, -1), end; it != end; ++it)
    if (it->length() > 0) columns.push_back(*it);
  return columns;
}

TEST_F(HostTest, DescribeListsTheTwoComponentsWithTheirFormatsAndCodes) {
  // The status is asserted first, so a module that fails to load shows its stderr instead of a
  // string of missing-line failures.
  const HostRun run = Run({"describe", KAVR_MODULE});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // The whole output must have exactly two component headings: the 1-1 and 2-2 layouts examined
  // one by one below.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.starts_with("  component"); }),
            2);

  struct ComponentCase {
    const char* layout;
    const char* stemFormat;
    const char* nativeType;
    const char* audioSuiteType;
  };
  // Each layout is searched only in its own block, so a code printed under the other component
  // cannot satisfy the check. The parentheses in the stem formats are escaped because every string
  // here is a regex.
  for (const ComponentCase& c : {ComponentCase{"1-1", "mono \\(0x00000001\\)", "IEF1", "IEA1"},
                                 ComponentCase{"2-2", "stereo \\(0x00010002\\)", "IEF2", "IEA2"}}) {
    SCOPED_TRACE(c.layout);
    const std::vector<std::string> block = ComponentBlock(lines, c.layout);
    for (const std::string& pattern : {
             std::string(" +input stem format +") + c.stemFormat,
             std::string(" +output stem format +") + c.stemFormat,
             std::string(" +native type +") + c.nativeType + " .*",
             std::string(" +audiosuite type +") + c.audioSuiteType + " .*",
             std::string(" +manufacturer +Kvro .*"),
             std::string(" +product +Kav1 .*"),
             std::string(" +can bypass +1"),
             std::string(" +latency +0"),
             std::string(" +midi node +transport .*"),
             std::string(" +render procedures +1"),
         })
      EXPECT_TRUE(HasLine(block, pattern)) << pattern;
  }
  // These are searched across the whole output, not inside a component block. The dots in the
  // version are escaped so they match only literal dots.
  EXPECT_TRUE(HasLine(lines, "vendor +Kelvaro"));
  EXPECT_TRUE(HasLine(lines, "version +3\\.0\\.0 .*"));
  EXPECT_TRUE(HasLine(lines, "  title +KAVR"));
}

TEST_F(HostTest, DescribeListsTheNineParametersBesideTheMasterBypass) {
  const HostRun run = Run({"describe", KAVR_MODULE});
  ASSERT_EQ(run.status, 0) << run.err;

  struct ParameterRow {
    std::string identifier, name, type;
    double minimum, maximum, defaultValue;
    std::string taper;
  };
  // The rows are compared in order, so this list also fixes the order in which describe prints
  // them. MasterBypass comes first, and no identifier 8 may appear.
  const std::vector<ParameterRow> expected = {
      {"MasterBypass", "Master Bypass", "bool", 0, 1, 0, "linear"},
      {"1", "Output", "double", -96, 12, 0, "power curve 0.17"},
      {"2", "Gain", "integer", 0, 1, 0, "linear"},
      {"3", "High Gain", "integer", 0, 3, 1, "linear"},
      {"4", "Low Gain", "integer", 0, 2, 1, "linear"},
      {"5", "Level", "integer", 0, 20, 6, "linear"},
      {"6", "Oversampling", "integer", 0, 1, 0, "linear"},
      {"7", "Bypass", "integer", 0, 1, 1, "linear"},
      {"9", "Phase Invert", "integer", 0, 1, 0, "linear"},
      {"10", "Pad", "integer", 0, 1, 0, "linear"},
  };

  const std::vector<std::string> lines = Lines(run.out);
  // The header is the one line whose columns are exactly these seven words. Every line after it is
  // read as a parameter row.
  const auto header = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return Columns(l) ==
           std::vector<std::string>{"identifier", "name", "type", "minimum", "maximum", "default", "taper"};
  });
  ASSERT_NE(header, lines.end()) << run.out;
  // The header must be followed by exactly one line per expected parameter, so an extra or missing
  // row fails here before any row is read.
  ASSERT_EQ(lines.end() - header - 1, ptrdiff_t(expected.size())) << run.out;
  for (size_t i = 0; i < expected.size(); ++i) {
    const ParameterRow& row = expected[i];
    SCOPED_TRACE(row.name);
    std::vector<std::string> columns = Columns(header[ptrdiff_t(i) + 1]);
    // Seven columns are asserted before indexing. A row where only one space separates two fields
    // merges them, fails here, and never reads past the vector.
    ASSERT_EQ(columns.size(), 7u);
    EXPECT_EQ(columns[0], row.identifier);
    EXPECT_EQ(columns[1], row.name);
    EXPECT_EQ(columns[2], row.type);
    // The columns are compared as parsed doubles, so "-96" and "-96.0" both match -96.
    EXPECT_EQ(std::stod(columns[3]), row.minimum);
    EXPECT_EQ(std::stod(columns[4]), row.maximum);
    EXPECT_EQ(std::stod(columns[5]), row.defaultValue);
    EXPECT_EQ(columns[6], row.taper);
  }
}

// The chunk's parameter values, after the 12-byte editor prefix.
std::vector<double> ChunkValues(const std::vector<uint8_t>& chunk) {
  // Ten doubles are 80 bytes, which with the 12-byte prefix make up the 92 checked in the test.
  // For any other size, ten zeros come back.
  std::vector<double> values(10);
  if (chunk.size() == 92) std::memcpy(values.data(), chunk.data() + 12, 80);
  return values;
}

TEST_F(HostTest, StateWritesTheChunkOfTheRestoredStateAndTheSettings) {
  // "Output", "Gain", "High Gain", "Low Gain", "Level", "Oversampling", "Bypass", the curve, "Phase
  // Invert", "Pad": a new instance's values, then what each case changes.
  const std::vector<double> defaults = {0.0, 0.0, 1.0, 1.0, 6.0, 0.0, 1.0, 0.0, 0.0, 0.0};
  // The chunk is saved once with Level 20 and Gain 1, and the two restore cases read it. The
  // assert stops the test if it cannot be made.
  ASSERT_EQ(
      Run({"state", KAVR_MODULE, "--out", "saved.chunk", "--set", "Level=20", "--set", "Gain=1"}).status, 0);

  struct StateCase {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::pair<int, double>> changes;  // index, value
  };
  // Indices follow the order of defaults: High Gain (identifier 3) is 2, Level is 4, Oversampling
  // is 5, Pad (identifier 10) is 9. Output=-6 must come back as -6, and a --set after --state-in
  // overrides the restored Level 20 with 2 while the restored Gain 1 stays.
  const StateCase cases[] = {
      {"a new instance", {}, {}},
      {"steps by name", {"--set", "Level=7", "--set", "Oversampling=1"}, {{4, 7.0}, {5, 1.0}}},
      {"steps by identifier", {"--set", "3=3", "--set", "10=1"}, {{2, 3.0}, {9, 1.0}}},
      {"decibels through the taper", {"--set", "Output=-6"}, {{0, -6.0}}},
      {"a restored chunk", {"--state-in", "saved.chunk"}, {{4, 20.0}, {1, 1.0}}},
      {"settings after a restored chunk",
       {"--state-in", "saved.chunk", "--set", "Level=2"},
       {{4, 2.0}, {1, 1.0}}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's options go after --out, so every run writes the same state.chunk and the
    // assertions read that file fresh each time.
    std::vector<std::string> args{"state", KAVR_MODULE, "--out", "state.chunk"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> chunk = ReadBytes(folder / "state.chunk");
    ASSERT_EQ(chunk.size(), 92u);
    // The state command's chunk must carry a 12-byte prefix of zeros. Only the ten values after it
    // differ between cases.
    EXPECT_EQ(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 12), std::vector<uint8_t>(12, 0));
    std::vector<double> wanted = defaults;
    for (const auto& [index, value] : c.changes) wanted[size_t(index)] = value;
    const std::vector<double> values = ChunkValues(chunk);
    // The 1e-9 tolerance lets a decibel value taken through the taper and back pass without
    // matching bit for bit.
    for (size_t i = 0; i < wanted.size(); ++i) EXPECT_NEAR(values[i], wanted[i], 1e-9) << "index " << i;
  }
}

}  // namespace
