/*
 * Holds the host's services in one atomic pointer, so trace and assertion calls from any thread
 * either reach the host or are dropped while none is set.
 */
#include "platform/aax/AAX_HostServices.h"

#include <atomic>

namespace {

std::atomic<AAX_IHostServices*> gHostServices{nullptr};

}  // namespace

namespace AAX {

void StartHostServices(AAX_IHostServices* hostServices) {
  gHostServices.store(hostServices);
}

void StopHostServices() {
  gHostServices.store(nullptr);
}

void TraceToHost(const char* message) {
  // The pointer is read once, so the null test and the call use the same value.
  if (AAX_IHostServices* host = gHostServices.load()) host->Trace(message);
}

}  // namespace AAX

void ReportAssertionToHost(const char* file, int32_t line, const char* note, int32_t flags) {
  if (AAX_IHostServices* host = gHostServices.load()) host->HandleAssertFailure(file, line, note, flags);
}
