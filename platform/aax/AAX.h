// What the system needs of the AAX SDK's basic types: result codes, four-character codes, identifiers.
#pragma once

#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;      // a four-character code, first character in the most significant byte
using AAX_CParamID = const char*;  // a host parameter identifier
using AAX_CBoolean = uint8_t;

enum : AAX_Result {
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_UNKNOWN_EXCEPTION = -20042,
  // Codes of this stand-in alone.
  AAX_ERROR_CHUNK_TOO_SMALL = -20100,  // the host's chunk record has no room for the chunk
  AAX_ERROR_UNIMPLEMENTED = -20101,
  AAX_ERROR_MODULE_IN_USE = -20102,        // objects of the module are still alive
  AAX_ERROR_ALREADY_INITIALIZED = -20103,  // an object initialised before
  AAX_ERROR_FILE_WRITE = -20104,           // a file could not be written; errno says why
};

constexpr AAX_CTypeID AAX_FourCharCode(const char (&code)[5]) {
  return (AAX_CTypeID(uint8_t(code[0])) << 24) | (AAX_CTypeID(uint8_t(code[1])) << 16) |
         (AAX_CTypeID(uint8_t(code[2])) << 8) | AAX_CTypeID(uint8_t(code[3]));
}
