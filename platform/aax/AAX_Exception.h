// The SDK's exception for a failed host call, and the result holder that throws it.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/aax/AAX.h"

namespace AAX::Exception {

class ResultError : public std::runtime_error {
 public:
  explicit ResultError(AAX_Result result)
      : std::runtime_error("AAX result " + std::to_string(result)), result(result) {}
  AAX_Result Result() const { return result; }
  const char* What() const { return what(); }

 private:
  AAX_Result result;
};

}  // namespace AAX::Exception

// Takes on results one after another; a failing one throws ResultError, so a sequence of host calls
// stops at its first failure.
class AAX_CheckedResult {
 public:
  AAX_CheckedResult& operator=(AAX_Result result) {
    if (result != AAX_SUCCESS) throw AAX::Exception::ResultError(result);
    return *this;
  }
};
