// aaxhost: a stand-in for an AAX host on the command line. It loads a plug-in module through its exported
// entry points and drives it as a host does: registration, instances, automation, render calls on an
// audio thread, state chunks, the editor.
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <string>

#include "host/Commands.h"
#include "host/HostError.h"
#include "host/OutputFile.h"

namespace {

constexpr int kUsageStatus = 2;
constexpr int kFailureStatus = 1;

// A wrong command line: one line naming the problem.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "aaxhost: %s\n", problem.c_str());
  return kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> args(argv, size_t(argc));
  if (args.size() < 2) {
    std::fputs(UsageText(CommandTable()).c_str(), stderr);
    return kUsageStatus;
  }
  for (const char* help : {"--help", "-h", "help"})
    if (std::strcmp(args[1], help) == 0) {
      std::fputs(UsageText(CommandTable()).c_str(), stdout);
      return 0;
    }
  RemovePendingFilesOnSignals();
  const CommandEntry* command = nullptr;
  for (const CommandEntry& entry : CommandTable())
    if (entry.name == args[1]) command = &entry;
  if (command == nullptr) {
    std::string names;
    for (const CommandEntry& entry : CommandTable())
      names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return Usage(std::string("no command ") + args[1] + " (the commands are " + names + ")");
  }

  // The command's own usage, wherever its options ask for it.
  for (const char* arg : args.subspan(2))
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(UsageText(std::span(command, 1)).c_str(), stdout);
      return 0;
    }
  try {
    return command->run(ParseCommandLine(*command, args.subspan(2)));
  } catch (const UsageError& error) {
    return Usage(error.what());
  } catch (const std::exception& error) {  // HostError, and whatever the standard library throws
    std::fprintf(stderr, "aaxhost: %s\n", error.what());
    return kFailureStatus;
  }
}
