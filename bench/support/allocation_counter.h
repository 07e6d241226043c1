#pragma once
// Heap allocations made by the process so far (operator new is replaced in allocation_counter.cpp).
#include <cstdint>

uint64_t allocationCount();
