/*
 * Lists each command aaxhost runs with its positional arguments, its required and optional options
 * and the function that runs it. ParseCommandLine checks a command line against one entry, and the
 * usage prints the entries in this order.
 */
#include "host/Commands.h"

namespace {

const CommandEntry kCommands[] = {
    {"describe", {"MODULE"}, {}, {}, RunDescribe},
    {"process",
     {"MODULE", "IN", "OUT"},
     {},
     {Option::Set, Option::Change, Option::StateIn, Option::StateOut, Option::Block, Option::Bypass,
      Option::NoCompensation},
     RunProcess},
    {"state", {"MODULE"}, {Option::Out}, {Option::Set, Option::StateIn}, RunState},
    {"editor",
     {"MODULE"},
     {},
     {Option::StateIn, Option::StateOut, Option::Set, Option::ScreenScale, Option::Click, Option::DoubleClick,
      Option::RightClick, Option::Drag, Option::Wheel, Option::ResizeDrag, Option::Png, Option::Window},
     RunEditor},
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
