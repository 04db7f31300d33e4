// What aaxhost prints: lines of a label and a value, so that a person can read them and a script can pick
// out a line by its label, and tables of rows in columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/aax/AAX_IParameter.h"

void PrintLine(int indent, const std::string& label, const std::string& value);

// Each row indented, in columns as wide as their longest entry, two spaces apart.
void PrintColumns(const std::vector<std::vector<std::string>>& rows);

// The parameter's display of a real value, as the host shows it.
std::string DisplayedValue(const AAX_IParameter& parameter, double real);

// A count and its noun, singular for one: "1 sample", "2 samples".
std::string Counted(int64_t count, const std::string& noun);
