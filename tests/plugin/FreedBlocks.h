// The last block this test binary's global operator delete freed: to see an instance's memory released.
#pragma once

#include <atomic>

std::atomic<void*>& LastFreedBlock();
