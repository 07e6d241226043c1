// Replaces the global operator new to count allocations; kept apart from the benchmarks so the
// compiler never inlines the pair into code that also frees through it.
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

static std::atomic<uint64_t> g_allocations{0};

uint64_t allocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void* operator new(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
