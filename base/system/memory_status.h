#pragma once

#include <cstdint>

// Total physical memory in bytes; 0 when the system gives no figure.
std::uint64_t GetMemoryStatus();
