// The module's hold on the host's services: set by ACFStartup, cleared by ACFShutdown. Before and after,
// reports and log lines go nowhere.
#pragma once

#include <cstdint>

#include "platform/aax/AAX_IHostDescription.h"

namespace AAX {

// Host's main thread, from ACFStartup and ACFShutdown.
void StartHostServices(AAX_IHostServices* hostServices);
void StopHostServices();

// Any thread: one line for the host's log.
void TraceToHost(const char* message);

}  // namespace AAX

// Any thread: a failed check, handed to the host's assertion service; the caller goes on either way.
void ReportAssertionToHost(const char* file, int32_t line, const char* note, int32_t flags);
