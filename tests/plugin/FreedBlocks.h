// The last block this test binary's global operator delete freed: to see an instance's memory released.
// And a size of block its global operator new refuses (0: none), to see allocations fail.
#pragma once

#include <atomic>
#include <cstddef>

std::atomic<void*>& LastFreedBlock();
std::atomic<std::size_t>& RefusedAllocationSize();
