// The commands of aaxhost. Each returns the exit status of a run that went through and throws
// HostError for one that did not.
#pragma once

#include <span>

#include "host/CommandLine.h"

// Every command with its arguments and options, in the order the usage lists them.
std::span<const CommandEntry> CommandTable();

// MODULE: the module's description, then the host parameters of one instance.
int RunDescribe(const CommandLine& line);

// MODULE IN OUT: the input file through one instance of the component that takes its channels.
int RunProcess(const CommandLine& line);

// MODULE --out FILE: the state chunk of a new instance after the restored state and the settings.
int RunState(const CommandLine& line);

// MODULE: the validator's tests through the module's exports, one line each; exit status 1 when any fails.
int RunValidate(const CommandLine& line);
// MODULE: the editor of one instance, off-screen or in a window, with the gestures played on it; a
// picture of it, its state, then the host parameters.
int RunEditor(const CommandLine& line);
