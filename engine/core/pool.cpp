#include "engine/core/pool.h"

#include <algorithm>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_POOL_OFF 1
#endif
#endif

namespace engine::pool {
namespace {
// Classes are 16 bytes apart, so every block keeps the alignment operator new gives.
constexpr std::size_t kStep = 16, kClasses = kLargestBlock / kStep + 1, kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    FreeBlock* free[kClasses] = {};
    std::byte* slab = nullptr;  // the unused rest of the newest slab
    std::size_t slabLeft = 0;
};
thread_local Lists t_lists;

std::size_t classOf(std::size_t size) { return (size + kStep - 1) / kStep; }
}  // namespace

void* allocate(std::size_t size) {
#ifdef ENGINE_POOL_OFF
    return ::operator new(size);
#else
    const std::size_t c = classOf(size == 0 ? 1 : size);
    if (c >= kClasses) return ::operator new(size);
    Lists& l = t_lists;
    if (FreeBlock* b = l.free[c]) {
        l.free[c] = b->next;
        return b;
    }
    const std::size_t bytes = c * kStep;
    if (l.slabLeft < bytes) {
        // The rest of the old slab is too small for this class: it goes to the lists it fits.
        while (l.slabLeft >= kStep) {
            const std::size_t k = std::min(l.slabLeft / kStep, kClasses - 1);
            auto* b = reinterpret_cast<FreeBlock*>(l.slab);
            b->next = l.free[k];
            l.free[k] = b;
            l.slab += k * kStep;
            l.slabLeft -= k * kStep;
        }
        l.slab = static_cast<std::byte*>(::operator new(kSlabBytes));
        l.slabLeft = kSlabBytes;
    }
    void* block = l.slab;
    l.slab += bytes;
    l.slabLeft -= bytes;
    return block;
#endif
}

void release(void* block, std::size_t size) noexcept {
    if (!block) return;
#ifdef ENGINE_POOL_OFF
    ::operator delete(block);
#else
    const std::size_t c = classOf(size == 0 ? 1 : size);
    if (c >= kClasses) return ::operator delete(block);
    auto* b = static_cast<FreeBlock*>(block);
    Lists& l = t_lists;
    b->next = l.free[c];
    l.free[c] = b;
#endif
}

}  // namespace engine::pool
