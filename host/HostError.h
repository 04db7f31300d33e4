// The host's two kinds of failure, each carrying the one line it prints: a wrong command line (exit
// status 2) and everything else (exit status 1).
#pragma once

#include <stdexcept>

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
