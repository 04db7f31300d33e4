/*
 * Answers the resource calls from this binary's build-generated table; a resource handle is a
 * pointer to the matching table row.
 */
#include "platform/win/Resources.h"

#include <strings.h>

namespace {

bool IsThisModule(HMODULE module) { return module != nullptr && module == win::CurrentModuleHandle(); }

}  // namespace

HRSRC FindResourceA(HMODULE module, const char* name, const char* type) {
  if (!IsThisModule(module) || name == nullptr || type == nullptr) return nullptr;
  for (const win::ResourceRecord& record : win::ModuleResourceTable()) {
    // A linear scan; the first matching row wins when names repeat.
    if (strcasecmp(record.name, name) == 0 && strcasecmp(record.type, type) == 0) return &record;
  }
  return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  return IsThisModule(module) && resource != nullptr ? resource->data : nullptr;
}

// The data already lies in memory, so locking returns it unchanged.
const void* LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  return IsThisModule(module) && resource != nullptr ? static_cast<DWORD>(resource->size) : 0;
}
