// Counts every heap allocation of the process: malloc, calloc, realloc and the aligned forms are
// replaced here and forward to the C library's own entry points. The C++ library's operator new
// allocates through malloc, and so does Bullet, so one counter sees them all. Kept apart from the
// benchmarks so the compiler never inlines the allocators into code that also frees through them.
#include "support/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

static std::atomic<uint64_t> g_allocations{0};

static AllocationHook g_hook = nullptr;
static thread_local bool t_inHook = false;

uint64_t allocationCount() { return g_allocations.load(std::memory_order_relaxed); }
void setAllocationHook(AllocationHook hook) { g_hook = hook; }

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

static void counted() {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_hook && !t_inHook) {
        t_inHook = true;
        g_hook();
        t_inHook = false;
    }
}

void* malloc(size_t n) {
    counted();
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t n) {
    counted();
    return __libc_calloc(count, n);
}
void* realloc(void* p, size_t n) {
    counted();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t n) {
    counted();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}
