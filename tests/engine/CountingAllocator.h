// Counts the global allocations of this test binary while counting is switched on.
#pragma once

#include <atomic>

std::atomic<bool>& CountAllocations();
std::atomic<int>& AllocationCount();
