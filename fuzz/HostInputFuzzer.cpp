// What a user hands aaxhost: command lines for each of its commands, and state files. The first byte
// chooses: odd, the rest is a state file, read the host's way and restored into an instance of the
// module; even, the rest is a command line (arguments separated by NUL bytes) for the command that the
// byte's upper bits pick.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/Commands.h"
#include "host/HostController.h"
#include "host/HostError.h"
#include "host/Instance.h"
#include "host/Module.h"
#include "host/StateFile.h"

namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "host fuzzer: %s\n", what);
  std::abort();
}

// What the parser promises of a line it accepts.
void CheckAccepted(const CommandEntry& command, const CommandLine& line) {
  Require(line.arguments.size() == command.positionals.size(), "positional arguments miscounted");
  Require(line.blockFrames >= 1 && line.blockFrames <= (1 << 20), "a block size outside its range");
  Require(line.strictness >= 1 && line.strictness <= 10, "a strictness outside 1 to 10");
  Require(line.repeat >= 1 && line.repeat <= 1000, "a repeat count outside its range");
  for (double rate : line.sampleRates)
    Require(rate >= 8000 && rate <= 768000, "a sample rate outside its range");
  for (int frames : line.blockSizes)
    Require(frames >= 0 && frames <= 65536, "a validator block size outside its range");
  for (const std::string& name : line.only) Require(!name.empty(), "an empty test name");
  for (const ParameterSetting& setting : line.settings)
    Require(!setting.name.empty(), "a setting without a name");
}

void FuzzCommandLine(unsigned which, const std::string& text) {
  const std::span<const CommandEntry> commands = CommandTable();
  const CommandEntry& command = commands[which % commands.size()];
  std::vector<std::string> arguments;
  size_t start = 0;
  for (size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1)
    arguments.push_back(text.substr(start, nul - start));
  if (start < text.size()) arguments.push_back(text.substr(start));
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    CheckAccepted(command, ParseCommandLine(command, argv));
  } catch (const UsageError&) {
  }
}

void FuzzStateFile(const std::string& bytes) {
  static const Module module(KAVR_MODULE);
  const int file = memfd_create("state", MFD_CLOEXEC);
  Require(file >= 0, "no memory file");
  Require(write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size()), "the memory file took less");
  const std::string path = "/proc/self/fd/" + std::to_string(file);
  const std::vector<uint8_t> data = ReadStateFile(path);
  close(file);
  Require(data == std::vector<uint8_t>(bytes.begin(), bytes.end()),
          "the state file read differs from its bytes");

  HostController controller(48000.0);
  Instance instance(module.Effect(), controller);
  instance.RestoreState(data);  // a chunk of the plug-in's own identifier is never refused
  Require(instance.SaveState().size() == 92, "the state saved after a restore is not 92 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0)
    FuzzStateFile(rest);
  else
    FuzzCommandLine(data[0] >> 1, rest);
  return 0;
}
