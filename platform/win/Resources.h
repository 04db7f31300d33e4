// What the module needs of Windows' resource section, stood in on Linux: resources found by name and type
// in the binary that holds them. Names and types are compared without regard to case, as on Windows.
#pragma once

#include <cstddef>
#include <span>

#include "platform/win/Windows.h"

namespace win {

// One embedded resource: a row of the table that the build generates from the module's resource script.
struct ResourceRecord {
  const char* name;
  const char* type;
  const unsigned char* data;
  std::size_t size;
};

// The table of the binary that links it; generated at build time.
std::span<const ResourceRecord> ModuleResourceTable();

}  // namespace win

using HRSRC = const win::ResourceRecord*;
using HGLOBAL = const void*;

// Any thread. A null or foreign module handle, or an unknown name or type, finds nothing (null).
HRSRC FindResourceA(HMODULE module, const char* name, const char* type);

// The resource's bytes, valid for the module's life; null for a null resource or a foreign module.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL loaded);

// The resource's size in bytes; 0 for a null resource or a foreign module.
DWORD SizeofResource(HMODULE module, HRSRC resource);
