/*
 * Writes aaxhost's output through printf: labelled lines whose values start at one fixed column,
 * rows padded into aligned columns, a parameter's formatted value, and counts with their nouns.
 */
#include "host/Listing.h"

#include <algorithm>
#include <cstdio>

namespace {

// Where the values of labelled lines start.
constexpr int kLabelWidth = 26;

}  // namespace

void PrintLine(int indent, const std::string& label, const std::string& value) {
  // Padding the label to kLabelWidth - indent puts every value at the same column whatever the
  // indent: indent 2 pads the label to 24 characters.
  std::printf("%*s%-*s %s\n", indent, "", kLabelWidth - indent, label.c_str(), value.c_str());
}

void PrintColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (size_t column = 0; column < row.size(); ++column)
      widths[column] = std::max(widths[column], row[column].size());
  }
  for (const auto& row : rows) {
    std::string text = " ";
    for (size_t column = 0; column < row.size(); ++column) {
      text += " " + row[column];
      // The last entry gets no padding, so no line ends in spaces.
      if (column + 1 < row.size()) text += std::string(widths[column] - row[column].size() + 1, ' ');
    }
    std::printf("%s\n", text.c_str());
  }
}

std::string DisplayedValue(const AAX_IParameter& parameter, double real) {
  char text[64];
  parameter.FormatValue(real, text, sizeof text);
  return text;
}

std::string Counted(int64_t count, const std::string& noun) {
  // Only exactly one takes the singular: "0 samples".
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}
