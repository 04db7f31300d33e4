#include "host/Commands.h"

namespace {

const CommandEntry kCommands[] = {
    {"describe", {"MODULE"}, {}, {}, RunDescribe},
    {"process",
     {"MODULE", "IN", "OUT"},
     {},
     {Option::Set, Option::StateIn, Option::StateOut, Option::Block, Option::Bypass, Option::NoCompensation},
     RunProcess},
    {"state", {"MODULE"}, {Option::Out}, {Option::Set, Option::StateIn}, RunState},
    {"validate",
     {"MODULE"},
     {},
     {Option::Strictness, Option::Seed, Option::SampleRates, Option::BlockSizes, Option::Repeat, Option::Only,
      Option::SkipGui},
     RunValidate},
};

}  // namespace

std::span<const CommandEntry> CommandTable() {
  return kCommands;
}
