#pragma once
// Heap allocations made by the process so far, through malloc, calloc, realloc or operator new
// (the C allocators are replaced in allocation_counter.cpp).
#include <cstdint>

uint64_t allocationCount();

// While set, called on every allocation (not for allocations the hook itself makes).
using AllocationHook = void (*)();
void setAllocationHook(AllocationHook hook);
